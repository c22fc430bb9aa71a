#!/usr/bin/python3
"""Writes the reference images of the Pillow-compatible resampling tests.

Run once by hand with Debian's interpreter, python3-pil and python3-numpy:

    /usr/bin/python3 tools/make_pillow_fixtures.py

The output is committed under
modules/algorithms-module/src/algorithms/tests/fixtures/pillow/; the tests
never run Python. Images are binary PPM (P6, RGB) or PGM (P5, gray) files.

Two kinds of source:
- random noise, the hardest case for a resampler: every kernel lobe matters
  and the bicubic and Lanczos overshoots are clipped often;
- a photo-like picture (gradients, edges, sensor noise) reduced by several
  factors. Its pixels are nudged at a few places so that the Hamming
  reductions land where a window computed with the double constants 0.54 and
  0.46 rounds differently from Pillow's single-precision ones. Such values
  are rare in real photos (a few per hundred million), so a small fixture has
  to be made to show them.

The script carries its own model of Pillow's integer resampling: it must
reproduce every reference exactly (checked before anything is written), and
the same model with the double Hamming constants must miss every photo case.
"""

import functools
import math
import os
import random
import struct
import sys

import numpy as np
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

PHOTO_SIZE = (48, 36)

# (case name, source file, target width, target height). Every case is written
# for every filter. The photo targets are sizes at which the two Hamming
# windows give different fixed-point weights.
CASES = [
    ("reduce", "source_rgb.ppm", 7, 9),      # 24x20 -> 7x9: 3.43 and 2.22 times smaller
    ("enlarge", "source_gray.pgm", 53, 8),   # 40x6 -> 53x8: 1.33 times larger on both axes
    ("mixed", "source_gray.pgm", 9, 11),     # smaller along x, larger along y
    ("rows", "source_gray.pgm", 13, 6),      # only the horizontal pass
    ("photo_third", "photo_rgb.ppm", 16, 12),  # 3 times smaller on both axes
    ("photo_mixed", "photo_rgb.ppm", 25, 29),  # 1.92 and 1.24 times smaller
    ("photo_cols", "photo_rgb.ppm", 29, 36),   # only the horizontal pass, 1.66
    ("photo_rows", "photo_rgb.ppm", 48, 12),   # only the vertical pass, 3
]

# --- A model of Pillow's 8-bit resampling (Resample.c) ----------------------

PRECISION_BITS = 32 - 8 - 2


def single(value):
    """The double nearest to the single-precision constant `value`."""
    return struct.unpack("f", struct.pack("f", value))[0]


def sinc(x):
    if x == 0.0:
        return 1.0
    x = x * math.pi
    return math.sin(x) / x


def box(x):
    return 1.0 if -0.5 < x <= 0.5 else 0.0


def bilinear(x):
    x = abs(x)
    return 1.0 - x if x < 1.0 else 0.0


def hamming_with(c54, c46):
    def hamming(x):
        x = abs(x)
        if x == 0.0:
            return 1.0
        if x >= 1.0:
            return 0.0
        x = x * math.pi
        return math.sin(x) / x * (c54 + c46 * math.cos(x))
    return hamming


def bicubic(x):
    a = -0.5
    x = abs(x)
    if x < 1.0:
        return ((a + 2.0) * x - (a + 3.0)) * x * x + 1
    if x < 2.0:
        return (((x - 5) * x + 8) * x - 4) * a
    return 0.0


def lanczos(x):
    return sinc(x) * sinc(x / 3) if -3.0 <= x < 3.0 else 0.0


MODEL = {
    "box": (box, 0.5),
    "bilinear": (bilinear, 1.0),
    "hamming": (hamming_with(single(0.54), single(0.46)), 1.0),
    "bicubic": (bicubic, 2.0),
    "lanczos": (lanczos, 3.0),
}
DOUBLE_HAMMING = (hamming_with(0.54, 0.46), 1.0)


@functools.lru_cache(maxsize=None)
def weights(in_size, out_size, kernel):
    """Fixed-point weights as a dense out_size x in_size matrix."""
    function, support = kernel
    scale = in_size / out_size
    filterscale = max(scale, 1.0)
    support = support * filterscale
    ss = 1.0 / filterscale
    matrix = np.zeros((out_size, in_size), dtype=np.int64)
    for xx in range(out_size):
        center = (xx + 0.5) * scale
        xmin = max(int(center - support + 0.5), 0)
        xmax = min(int(center + support + 0.5), in_size) - xmin
        k = [function((x + xmin - center + 0.5) * ss) for x in range(xmax)]
        ww = sum(k)
        if ww != 0.0:
            k = [w / ww for w in k]
        for x, w in enumerate(k):
            scaled = w * (1 << PRECISION_BITS)
            matrix[xx, xmin + x] = int(scaled - 0.5) if w < 0 else int(scaled + 0.5)
    return matrix


def clip8(sums):
    values = (sums + (1 << (PRECISION_BITS - 1))) >> PRECISION_BITS
    return np.clip(values, 0, 255)


def model_resize(pixels, size, kernel):
    """pixels: height x width x channels uint8 array."""
    height, width = pixels.shape[:2]
    out = pixels.astype(np.int64)
    if size[0] != width:
        out = clip8(np.einsum("xi,yic->yxc", weights(width, size[0], kernel), out))
    if size[1] != height:
        out = clip8(np.einsum("yi,ixc->yxc", weights(height, size[1], kernel), out))
    return out.astype(np.uint8)


# --- Sources ----------------------------------------------------------------


def noise(rng, mode, width, height):
    channels = 3 if mode == "RGB" else 1
    data = bytes(rng.randrange(256) for _ in range(width * height * channels))
    return Image.frombytes(mode, (width, height), data)


def photo(seed):
    """Sky-like gradient, a bright window with hard edges, a dark diagonal
    and sensor noise."""
    width, height = PHOTO_SIZE
    generator = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    base = np.stack([90 + 2.0 * x, 120 + 1.5 * y, 200 - 1.2 * x - 1.0 * y], axis=-1)
    window = (x >= 20) & (x < 31) & (y >= 6) & (y < 17)
    base[window] = [235, 225, 190]
    base[np.abs(x - 1.3 * y - 4) < 2.5] *= 0.35
    base += generator.normal(0.0, 6.0, base.shape)
    return np.clip(np.rint(base), 0, 255).astype(np.uint8)


def differing_outputs(pixels, size):
    single_result = model_resize(pixels, size, MODEL["hamming"])
    double_result = model_resize(pixels, size, DOUBLE_HAMMING)
    return np.argwhere(single_result != double_result)


def nudge(pixels, size, channel, generator):
    """Changes a few pixels by up to 8 levels, in one channel and one small
    patch, until the Hamming reduction to `size` has an output value where
    the single and double window constants round apart."""
    height, width = pixels.shape[:2]
    horizontal = weights(width, size[0], MODEL["hamming"])
    vertical = weights(height, size[1], MODEL["hamming"])
    changed = [
        (axis, index)
        for axis, single_w, double_w in (
            (0, horizontal, weights(width, size[0], DOUBLE_HAMMING)),
            (1, vertical, weights(height, size[1], DOUBLE_HAMMING)),
        )
        for index in np.flatnonzero((single_w != double_w).any(axis=1))
    ]
    for attempt in range(200):
        axis, index = changed[attempt % len(changed)]
        # The output under test and the source patch it reads.
        ox = index if axis == 0 else generator.integers(size[0])
        oy = index if axis == 1 else generator.integers(size[1])
        columns = np.flatnonzero(horizontal[ox]) if size[0] != width else [ox]
        rows = np.flatnonzero(vertical[oy]) if size[1] != height else [oy]
        patch = np.ix_(rows, columns, [channel])
        original = pixels[patch].astype(np.int64)
        trials = original[None] + generator.integers(-8, 9, (4000,) + original.shape)
        trials = np.clip(trials, 0, 255)
        for trial in trials:
            pixels[patch] = trial
            if len(differing_outputs(pixels, size)):
                return
        pixels[patch] = original
    raise RuntimeError(f"no Hamming difference found for {size}")


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(20261213)
    sources = {
        "source_rgb.ppm": noise(rng, "RGB", 24, 20),
        "source_gray.pgm": noise(rng, "L", 40, 6),
    }
    pixels = photo(20261214)
    generator = np.random.default_rng(20261215)
    photo_cases = [case for case in CASES if case[1] == "photo_rgb.ppm"]
    for round_ in range(10):
        missing = [case for case in photo_cases
                   if not len(differing_outputs(pixels, case[2:]))]
        if not missing:
            break
        for number, (_, _, width, height) in enumerate(missing):
            nudge(pixels, (width, height), (round_ + number) % 3, generator)
    else:
        raise RuntimeError("photo cases keep losing their Hamming difference")
    sources["photo_rgb.ppm"] = Image.fromarray(pixels, "RGB")

    results = {}
    for case, source, width, height in CASES:
        image = sources[source]
        as_array = np.asarray(image).reshape(image.height, image.width, -1)
        for filter_name, filter_id in FILTERS.items():
            result = image.resize((width, height), filter_id)
            expected = np.asarray(result).reshape(height, width, -1)
            modelled = model_resize(as_array, (width, height), MODEL[filter_name])
            if not np.array_equal(expected, modelled):
                raise RuntimeError(f"the model differs from Pillow in {case} {filter_name}")
            results[f"{case}_{filter_name}"] = result
        if source == "photo_rgb.ppm":
            found = len(differing_outputs(as_array, (width, height)))
            print(f"{case}: {found} Hamming values differ with double constants",
                  file=sys.stderr)

    for name, image in sources.items():
        image.save(os.path.join(OUT, name))
    for name, image in results.items():
        suffix = ".ppm" if image.mode == "RGB" else ".pgm"
        image.save(os.path.join(OUT, name + suffix))
    print(f"Pillow {PIL.__version__} -> {OUT}", file=sys.stderr)


if __name__ == "__main__":
    main()
