#!/usr/bin/python3
"""Times Pillow's own Image.resize for pillow-resize-bench, which runs it with
Debian's interpreter and python3-pil and compares its own times with these.

    pillow_resize_timing.py WIDTH HEIGHT REPETITIONS IMAGE...

Every image (PGM or PPM) is loaded once and resized to WIDTH x HEIGHT with
every filter. A timed repetition runs enough resizes to last about 20 ms; the
fastest repetition, per resize, is printed as one line per image and filter:

    <image path> <filter name> <seconds>
"""

import sys
import time

from PIL import Image

# In the order and with the names that pillow-resize-bench prints.
FILTERS = ("box", "bilinear", "hamming", "bicubic", "lanczos")


def fastest(image, size, resample, repetitions):
    start = time.perf_counter()
    image.resize(size, resample)  # warm-up, and the length of one resize
    once = time.perf_counter() - start
    runs = max(1, int(0.02 / once))
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        for _ in range(runs):
            image.resize(size, resample)
        best = min(best, (time.perf_counter() - start) / runs)
    return best


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    size = (int(argv[1]), int(argv[2]))
    repetitions = int(argv[3])
    for path in argv[4:]:
        with Image.open(path) as image:
            image.load()
            for name in FILTERS:
                resample = Image.Resampling[name.upper()]
                seconds = fastest(image, size, resample, repetitions)
                print(f"{path} {name} {seconds:.9f}", flush=True)


if __name__ == "__main__":
    main(sys.argv)
