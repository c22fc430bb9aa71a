#!/usr/bin/python3
"""The CPU time the built search-backend spends on the whole analysis of
single photos with faces, against another build of the project run beside
it, both on one CPU:

    bench/face_analysis_cost.py --against OTHER/build [--build build]
        [--rounds 7] [--cpu 1] [PHOTO...]

Each round starts both servers (scripts/serve.sh's way, on a fresh folder and
a free port each), has each register a warm-up photo (so that the landmark
model and the networks are read before the measure), then registers each
photo in turn, and reads the CPU seconds the server spent from the request
until the photo was analysed. The builds take turns in an order that
alternates from round to round; the least and the median of the rounds are
printed for each, and their ratios. Without photos: dlib's bald_guys.jpg, 2007_007763.jpg,
2008_002506.jpg and a collage of all dlib's example photos of people (made at
run time, kept nowhere); the warm-up is opencv-doc's portrait 227943776_1.jpg. Every address is on the loopback.
"""

import argparse
import glob
import os
import shutil
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The desktop soak's frames and server, without leaving compiled files in bench/.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "bench"))
import server_desktop_soak as soak  # noqa: E402

FACES = "/usr/share/doc/libdlib19.1/examples/faces/"
WARM_UP = "/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg"
PHOTOS = [FACES + "bald_guys.jpg", FACES + "2007_007763.jpg", FACES + "2008_002506.jpg"]


def make_collage(target):
    """dlib's example photos but the dogs, side by side in rows of three at a
    height of 600 pixels."""
    from PIL import Image
    sources = sorted(p for p in glob.glob(FACES + "*.jpg")
                     if not p.endswith("dogs.jpg"))
    pictures = []
    for path in sources:
        picture = Image.open(path).convert("RGB")
        pictures.append(picture.resize((picture.width * 600 // picture.height, 600),
                                       Image.BICUBIC))
    rows = [pictures[i:i + 3] for i in range(0, len(pictures), 3)]
    width = max(sum(p.width for p in row) for row in rows)
    collage = Image.new("RGB", (width, 600 * len(rows)), (110, 110, 110))
    for r, row in enumerate(rows):
        left = 0
        for picture in row:
            collage.paste(picture, (left, 600 * r))
            left += picture.width
    collage.save(target, quality=92)
    return target


def analysis_seconds(server, photo_id, path):
    """The server's CPU seconds from registering `path` until it is analysed."""
    before = server.cpu_seconds()
    analysed = soak.analyse(server, [(photo_id, path)], limit=600)
    if photo_id not in analysed:
        raise RuntimeError("%s was not analysed" % path)
    return server.cpu_seconds() - before


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--against", required=True, help="the other build folder")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cpu", default="1", help="the CPU both servers run on")
    parser.add_argument("photos", nargs="*")
    args = parser.parse_args()
    builds = [os.path.abspath(args.build), os.path.abspath(args.against)]
    work = tempfile.mkdtemp(prefix="face-analysis-cost-")
    try:
        photos = args.photos or PHOTOS + [make_collage(os.path.join(work, "collage.jpg"))]
        seconds = {(b, p): [] for b in range(2) for p in photos}
        for round_ in range(args.rounds):
            for b in (0, 1) if round_ % 2 == 0 else (1, 0):
                folder = tempfile.mkdtemp(prefix="run-", dir=work)
                server = soak.Server(builds[b], folder, wrapper=["taskset", "-c", args.cpu])
                try:
                    analysis_seconds(server, 1, WARM_UP)
                    for i, photo in enumerate(photos):
                        seconds[(b, photo)].append(analysis_seconds(server, i + 2, photo))
                finally:
                    server.stop()
                    shutil.rmtree(folder, ignore_errors=True)
            print("round %d of %d done" % (round_ + 1, args.rounds), flush=True)
        print("\nCPU seconds of %d rounds on CPU %s, least and median:" % (args.rounds, args.cpu))
        print("%-20s %8s %8s %7s %9s %9s %7s" % ("photo", "build", "against", "ratio",
                                                "build", "against", "ratio"))
        for photo in photos:
            this, other = seconds[(0, photo)], seconds[(1, photo)]
            print("%-20s %8.2f %8.2f %7.2f %9.2f %9.2f %7.2f" % (
                os.path.basename(photo), min(this), min(other), min(this) / min(other),
                statistics.median(this), statistics.median(other),
                statistics.median(this) / statistics.median(other)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
