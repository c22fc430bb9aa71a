#!/usr/bin/python3
"""Peak memory and analysis time of a batch of 24-megapixel photos with faces
through the built search-backend, for each bound on the instances of the
networks whose passes are large, against the server with one instance per
analysis thread (QOR_LARGE_PASS_INSTANCES=0, the behaviour before the bound).

    bench/network_memory_bench.py [--build build] [--bounds 1,2,3,4]
        [--rounds 2] [--photos 40] [--idle 180] [--taskset CPUS] [--below-load 8]

Each run starts search-backend (scripts/serve.sh's way) on a fresh folder and
a free port, registers the photos in one batch, and reads the kernel's peak
of the server's resident memory (VmHWM) once the batch has been analysed; the
time runs from the request to the last photo analysed. Every round runs the
anchor and every bound in turn, in an order that alternates from round to
round, so that the load of the machine meets both sides alike; the ratios
compare each bound with the anchor of its own round. With --idle the last
run of the default bound waits that many seconds after its batch and prints
its resident memory every 30 s.

The photos are made once (--photo-folder keeps them between runs) from the
portraits of Debian's opencv-doc and the face photos of dlib's examples, each
scaled to cover 6000 x 4000 and cut to it, mirrored or cut at another place
for the later copies; none is kept in the repository. The server runs the
networks of build/bin/data, the trained ones when the build converted them.
Every address is on the loopback.
"""

import argparse
import glob
import importlib.util
import os
import shutil
import signal
import statistics
import sys
import tempfile
import threading
import time
from concurrent.futures import ProcessPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The desktop soak's frames and server, without leaving compiled files in bench/.
sys.dont_write_bytecode = True
_SPEC = importlib.util.spec_from_file_location(
    "soak", os.path.join(os.path.dirname(os.path.abspath(__file__)), "server_desktop_soak.py"))
soak = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(soak)

WIDTH, HEIGHT = 6000, 4000
SOURCES = (
    ["/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg",
     "/usr/share/doc/opencv-doc/examples/data/messi5.jpg"]
    + sorted(p for p in glob.glob("/usr/share/doc/libdlib19.1/examples/faces/*.jpg")
             if not p.endswith("dogs.jpg")))
VARIABLE = "QOR_LARGE_PASS_INSTANCES"


def _make_photo(job):
    from PIL import Image, ImageOps
    index, source, target = job
    image = Image.open(source).convert("RGB")
    variant = index // len(SOURCES)
    if variant % 2 == 1:
        image = ImageOps.mirror(image)
    scale = max(WIDTH / image.width, HEIGHT / image.height) * (1.0 + 0.15 * (variant // 2))
    image = image.resize((round(image.width * scale), round(image.height * scale)),
                         Image.BICUBIC)
    # Later copies are cut further from the centre.
    shift = (variant // 2) * 0.3
    left = int((image.width - WIDTH) * (0.5 + shift / 2))
    top = int((image.height - HEIGHT) * (0.5 - shift / 2))
    image.crop((left, top, left + WIDTH, top + HEIGHT)).save(target, quality=90)
    return target


def make_photos(folder, count):
    os.makedirs(folder, exist_ok=True)
    jobs = [(i, SOURCES[i % len(SOURCES)], os.path.join(folder, "photo-%02d.jpg" % i))
            for i in range(count)]
    missing = [job for job in jobs if not os.path.exists(job[2])]
    if missing:
        print("making %d photos of %d x %d in %s" % (len(missing), WIDTH, HEIGHT, folder),
              flush=True)
        with ProcessPoolExecutor(max_workers=3) as pool:
            list(pool.map(_make_photo, missing))
    return [job[2] for job in jobs]


class Sampler:
    """The most threads the server ran while the batch was analysed."""

    def __init__(self, server):
        self.server = server
        self.threads = 0
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while not self.stopped.wait(0.5):
            try:
                self.threads = max(self.threads, self.server.threads())
            except OSError:
                return

    def stop(self):
        self.stopped.set()
        self.thread.join()


def await_load(limit, patience=600):
    """Waits (at most `patience` seconds) until the machine's load over the
    last minute is below `limit`: on a machine shared with other work, runs
    made at like loads compare better."""
    deadline = time.monotonic() + patience
    while limit and os.getloadavg()[0] >= limit and time.monotonic() < deadline:
        time.sleep(5)


def run_once(args, bound, photos, work, idle=0):
    """(seconds, peak MiB, photos analysed, most threads) of one batch."""
    await_load(args.below_load)
    folder = tempfile.mkdtemp(prefix="run-", dir=work)
    wrapper = ["taskset", "-c", args.taskset] if args.taskset else []
    server = soak.Server(args.build, folder, environment={VARIABLE: str(bound)}, wrapper=wrapper)
    try:
        sampler = Sampler(server)
        start = time.monotonic()
        analysed = soak.analyse(server, [(i + 1, path) for i, path in enumerate(photos)],
                                limit=3600)
        seconds = time.monotonic() - start
        sampler.stop()
        peak = server.rss_mib("VmHWM")
        if idle:
            for waited in range(30, idle + 1, 30):
                time.sleep(30)
                print("  idle %3d s: RSS %.0f MiB" % (waited, server.rss_mib()), flush=True)
        return seconds, peak, len(analysed), sampler.threads
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)


def _stop(signum, frame):
    # Ends the run through the finally clauses, which stop its server.
    raise SystemExit(128 + signum)


def main():
    signal.signal(signal.SIGTERM, _stop)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--bounds", default="1,2,3,4",
                        help="bounds to measure against the anchor (0)")
    parser.add_argument("--default", type=int, default=3,
                        help="the bound whose last run waits --idle seconds")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--photos", type=int, default=40)
    parser.add_argument("--photo-folder", default=None)
    parser.add_argument("--idle", type=int, default=0)
    parser.add_argument("--taskset", default="", help="CPUs the server may run on")
    parser.add_argument("--below-load", type=float, default=0,
                        help="start each run once the load is below this (0: at once)")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    bounds = [int(b) for b in args.bounds.split(",") if b]

    work = tempfile.mkdtemp(prefix="network-memory-")
    try:
        photos = make_photos(args.photo_folder or os.path.join(work, "photos"), args.photos)
        print("load average before: %.1f %.1f %.1f" % os.getloadavg(), flush=True)
        results = {bound: [] for bound in [0] + bounds}
        for round_ in range(args.rounds):
            order = [0] + bounds if round_ % 2 == 0 else bounds[::-1] + [0]
            for bound in order:
                last = round_ == args.rounds - 1 and bound == args.default
                seconds, peak, analysed, threads = run_once(
                    args, bound, photos, work, idle=args.idle if last else 0)
                results[bound].append((seconds, peak))
                print("round %d, %s: %.1f s, peak %.0f MiB, %d of %d analysed, %d threads, "
                      "load %.1f" % (round_ + 1, "anchor" if bound == 0 else "bound %d" % bound,
                                     seconds, peak, analysed, len(photos), threads,
                                     os.getloadavg()[0]), flush=True)
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())
        print("\n%-8s %10s %10s %14s %14s" % ("", "time s", "peak MiB", "time/anchor",
                                             "peak/anchor"))
        for bound in [0] + bounds:
            times = [r[0] for r in results[bound]]
            peaks = [r[1] for r in results[bound]]
            # Each run against the anchor of its own round.
            time_ratios = [t / a[0] for t, a in zip(times, results[0])]
            peak_ratios = [p / a[1] for p, a in zip(peaks, results[0])]
            print("%-8s %10.1f %10.0f %14s %14s" % (
                "anchor" if bound == 0 else "bound %d" % bound, statistics.median(times),
                statistics.median(peaks),
                "%.2f (%.2f-%.2f)" % (statistics.median(time_ratios), min(time_ratios),
                                      max(time_ratios)),
                "%.2f (%.2f-%.2f)" % (statistics.median(peak_ratios), min(peak_ratios),
                                      max(peak_ratios))))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
