#!/usr/bin/python3
"""Writes the reference images of the Pillow-compatible resampling tests.

Run once by hand with Debian's interpreter and python3-pil:

    /usr/bin/python3 tools/make_pillow_fixtures.py

The output is committed under
modules/algorithms-module/src/algorithms/tests/fixtures/pillow/; the tests
never run Python. Images are binary PPM (P6, RGB) or PGM (P5, gray) files.
Sources are random noise, the hardest case for a resampler: every kernel lobe
matters and the bicubic and Lanczos overshoots are clipped often.
"""

import os
import random
import sys

import PIL
from PIL import Image

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "modules",
                   "algorithms-module", "src", "algorithms", "tests", "fixtures",
                   "pillow")

FILTERS = {
    "box": Image.Resampling.BOX,
    "bilinear": Image.Resampling.BILINEAR,
    "hamming": Image.Resampling.HAMMING,
    "bicubic": Image.Resampling.BICUBIC,
    "lanczos": Image.Resampling.LANCZOS,
}

# (case name, source file, target width, target height)
CASES = [
    ("reduce", "source_rgb.ppm", 7, 9),      # 24x20 -> 7x9: 3.43 and 2.22 times smaller
    ("enlarge", "source_gray.pgm", 53, 8),   # 40x6 -> 53x8: 1.33 times larger on both axes
    ("mixed", "source_gray.pgm", 9, 11),     # smaller along x, larger along y
    ("rows", "source_gray.pgm", 13, 6),      # only the horizontal pass
]


def noise(rng, mode, width, height):
    channels = 3 if mode == "RGB" else 1
    data = bytes(rng.randrange(256) for _ in range(width * height * channels))
    return Image.frombytes(mode, (width, height), data)


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(20261213)
    sources = {
        "source_rgb.ppm": noise(rng, "RGB", 24, 20),
        "source_gray.pgm": noise(rng, "L", 40, 6),
    }
    for name, image in sources.items():
        image.save(os.path.join(OUT, name))
    for case, source, width, height in CASES:
        suffix = ".ppm" if source.endswith(".ppm") else ".pgm"
        for filter_name, filter_id in FILTERS.items():
            result = sources[source].resize((width, height), filter_id)
            result.save(os.path.join(OUT, f"{case}_{filter_name}{suffix}"))
    print(f"Pillow {PIL.__version__} -> {OUT}",
          file=sys.stderr)


if __name__ == "__main__":
    main()
