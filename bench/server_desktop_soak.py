#!/usr/bin/env python3
"""Attacks the built search-backend from outside, as days on a desktop would.

    bench/server_desktop_soak.py [--build build] [--only NAME ...] [--port PORT]

Each check starts search-backend (scripts/serve.sh's way: from build/bin with
-a -r) on a folder of its own and a free port (or --port, taken by each
check's server in turn), speaks to it only over HTTP with hex frames, and
prints its figures:

  memory       RSS before and after 8,000 colour similarity searches on the
               photos of Debian's opencv-doc, and again after the session
               lifetime has passed (--lifetime seconds, default 250); then
               how often the idle server's threads wake
  fuzz         50,000 mutated frames (bodies up to 200 MiB among them) under
               an 8 GiB address-space limit: the pool threads that remain and
               whether GetStatus is still answered
  slow         GetStatus latency while 20 searches wait on an example image
               that a local HTTP server sends one byte a second
  descriptors  2,000 idle connections under nofile 1024: GetStatus latency,
               the log's growth and the server's CPU time meanwhile
  other-user   a client under uid 65534 (needs root): answered or not, and
               whether its backup was written
  resets       2,000 connections that uid 65534 opens and resets at once (with
               --table-pairs idle connections of its own filling the socket
               table; needs root), from the CPU the owner's GetStatus comes
               from: GetStatus latency meanwhile and after
  uploads      two uploads that declare 256 MiB and send a KiB a second:
               GetStatus answered or refused meanwhile; then two that send
               250 and 245 of their 256 MiB, and uploads one byte short of
               64 KiB, 8 KiB, 1 KiB, 128, 16 and 8 bytes, each size until
               one is refused: how many stay open, and GetStatus answered
               or refused meanwhile
  queued       1,100 similar-photo searches by example file sent at once under
               nofile 1024: answered, answered with an error status, or closed
               unanswered; evictions logged
  large-body   a body of 200 MiB and GetStatus from one CPU (so on one loop):
               the slowest GetStatus while the body is read and decoded, against
               the median before
  backup-kill  backups killed with SIGKILL at random moments: files under the
               targets' names (whole or absent, mode), and the temporaries
               left after the next start
  crops        frames of every type that carries crop blocks (InitializePhotos,
               CompletePhotos, UpdatePhotos, ExtendedAnalysis) with fuzzed
               blocks, then (--crop-fuzz-frames) a fuzz of frames of every
               type, a quarter of them such batches, against the same batch
               frames without crop blocks on a second server: the peaks of
               resident memory and their ratio

Every request loop is bounded and every address is on the loopback.
"""

import argparse
import ctypes
import glob
import http.server
import os
import random
import resource
import select
import shutil
import signal
import socket
import sqlite3
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PHOTOS = sorted(glob.glob("/usr/share/doc/opencv-doc/examples/**/*.jpg", recursive=True))


# ---- frames ---------------------------------------------------------------------


class Frame:
    def __init__(self, kind):
        self.data = bytearray([0x1E, kind])

    def pack(self, form, v):
        self.data += struct.pack("<" + form, v)
        return self

    def u8(self, v):
        return self.pack("B", v)

    def u32(self, v):
        return self.pack("I", v)

    def i32(self, v):
        return self.pack("i", v)

    def f32(self, v):
        return self.pack("f", v)

    def text(self, s):
        b = s.encode()
        return self.u32(len(b)).raw(b)

    def raw(self, b):
        self.data += b
        return self

    def body(self):
        return b"\\x" + self.data.hex().encode()


def registration(photos):
    f = Frame(1).u32(len(photos))
    for pid, path in photos:
        f.i32(pid).text(path).u8(0).u8(1).u8(0).u8(0).u8(0)
    return f.u8(0)


def similar_by_ids(ids, limit=100):
    f = Frame(2).u32(limit).u8(0).u8(2).f32(-1.0).u32(0).u8(1).u32(len(ids))
    for i in ids:
        f.i32(i)
    return f.u32(0)


def similar_by_paths(paths, limit=10):
    f = Frame(2).u32(limit).u8(0).u8(2).f32(-1.0).u32(0).u8(0).u32(len(paths))
    for p in paths:
        f.text(p)
    return f.u32(0)


def backup(backend, search):
    return Frame(34).text(backend).text(search)


GET_STATUS = Frame(7).body()


def post(port, body, timeout=60.0, source=None):
    """(status, body bytes) of one exchange; (None, b"") when unanswered."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(
            b"POST / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: %d\r\n\r\n" % (port, len(body))
            + body
        )
        answer = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except (ConnectionResetError, socket.timeout):
            pass
    if not answer.startswith(b"HTTP/1."):
        return None, b""
    head, _, payload = answer.partition(b"\r\n\r\n")
    return int(head.split(b" ")[1]), payload


def frame_of(payload):
    if not payload.startswith(b"\\x"):
        return None
    return bytes.fromhex(payload[2:].decode())


# ---- the server -----------------------------------------------------------------


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    # Set from --port: every check's server takes it in turn.
    port_to_use = None

    def __init__(self, build, folder, limits=(), environment=None, wrapper=()):
        """`environment`: variables added to this process's; `wrapper`: a
        command that runs the server (taskset -c 0, ...)."""
        self.folder = folder
        self.port = Server.port_to_use or free_port()
        os.makedirs(os.path.join(folder, "logs"), exist_ok=True)
        binary = os.path.join(build, "bin", "search-backend")
        command = [binary, "-p", str(self.port), "-d", folder, "-l", os.path.join(folder, "logs"),
                   "-s", os.path.join(folder, "status.txt"), "-a", "-r"]
        if limits:
            command = ["prlimit", *limits, "--"] + command
        command = [*wrapper, *command]
        self.process = subprocess.Popen(command, cwd=os.path.join(build, "bin"),
                                        env={**os.environ, **(environment or {})},
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 120
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("search-backend ended with %d" % self.process.returncode)
            try:
                if post(self.port, GET_STATUS, timeout=2)[1] == b"\\x170600":
                    return
            except OSError:
                pass
            time.sleep(0.2)
        # A server that never answered would otherwise outlive the run.
        self.process.kill()
        self.process.wait()
        raise RuntimeError("search-backend did not answer")

    def ask(self, frame, timeout=600.0):
        status, payload = post(self.port, frame.body() if isinstance(frame, Frame) else frame, timeout)
        return status, frame_of(payload) if status == 200 else payload

    def rss_mib(self, field="VmRSS"):
        """A memory figure of /proc/<pid>/status in MiB: VmRSS, or VmHWM for the peak."""
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024.0
        return -1

    def threads(self):
        return len(os.listdir("/proc/%d/task" % self.process.pid))

    def wakeups(self):
        # Every wake-up of a sleeping thread ends in a context switch.
        total = 0
        for status in glob.glob("/proc/%d/task/*/status" % self.process.pid):
            try:
                with open(status) as f:
                    for line in f:
                        if "ctxt_switches:" in line:
                            total += int(line.split(":")[1])
            except OSError:
                pass
        return total

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def log_bytes(self):
        return sum(os.path.getsize(p) for p in glob.glob(os.path.join(self.folder, "logs", "*")))

    def status_latency(self):
        start = time.monotonic()
        status, payload = post(self.port, GET_STATUS, timeout=60)
        return (time.monotonic() - start) * 1000.0, status == 200 and payload == b"\\x170600"

    def status_latencies(self, count, pause=0.0):
        """Sorted GetStatus latencies in ms; infinity for one unanswered."""
        latencies = []
        for _ in range(count):
            latency, answered = self.status_latency()
            latencies.append(latency if answered else float("inf"))
            time.sleep(pause)
        return sorted(latencies)

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def register(server, count):
    photos = [(i + 1, PHOTOS[i % len(PHOTOS)]) for i in range(count)]
    # The same file under several ids would be one photo: copies of their own.
    folder = os.path.join(server.folder, "photos")
    os.makedirs(folder, exist_ok=True)
    distinct = []
    for pid, path in photos:
        copy = os.path.join(folder, "%d.jpg" % pid)
        with open(path, "rb") as source, open(copy, "wb") as target:
            target.write(source.read())
        distinct.append((pid, copy))
    return analyse(server, distinct)


def analyse(server, photos, limit=600):
    """Registers (id, path) pairs in batches and waits until the server has
    analysed them all (at most `limit` seconds): the ids analysed without
    error, sorted."""
    for start in range(0, len(photos), 50):
        server.ask(registration(photos[start:start + 50]))
    analysed = set()
    deadline = time.time() + limit
    while time.time() < deadline:
        status, frame = server.ask(Frame(29))
        if status == 200 and frame and frame[1] == 2:
            # PhotoAnalysisResponse: a count, then id, partial flag, error code.
            for k in range(struct.unpack("<I", frame[2:6])[0]):
                pid, _, error = struct.unpack("<iBB", frame[6 + 6 * k:12 + 6 * k])
                if error == 0:
                    analysed.add(pid)
        status, frame = server.ask(Frame(30))
        if status == 200 and frame and struct.unpack("<I", frame[2:6])[0] == 0:
            break
        time.sleep(0.5)
    return sorted(analysed)


# ---- the checks -------------------------------------------------------------------


def _run_clients(client, count):
    threads = [threading.Thread(target=client) for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def check_memory(build, work, args):
    server = Server(build, os.path.join(work, "memory"))
    try:
        ids = register(server, 60)
        for i in range(50):
            server.ask(similar_by_ids([ids[i % len(ids)]]))
        start = server.rss_mib()
        failures = 0
        lock = threading.Lock()
        counter = iter(range(args.searches))

        def client():
            nonlocal failures
            for i in counter:
                status, frame = server.ask(similar_by_ids([ids[i % len(ids)]]))
                if status != 200 or not frame or frame[1] != 3:
                    with lock:
                        failures += 1

        _run_clients(client, 4)
        after = server.rss_mib()
        print("memory: RSS %.1f MiB at the start, %.1f MiB after %d searches (%d failed)"
              % (start, after, args.searches, failures), flush=True)
        time.sleep(args.lifetime)
        settled = server.rss_mib()
        print("memory: RSS %.1f MiB after %d s idle: %+.1f MiB from the start"
              % (settled, args.lifetime, settled - start), flush=True)
        before = server.wakeups()
        time.sleep(10)
        print("memory: idle, the server's threads woke %.1f times a second"
              % ((server.wakeups() - before) / 10.0), flush=True)
    finally:
        server.stop()


def _mutations(valid, rng):
    # One frame in 500 is a body near the size limit.
    if rng.randrange(500) == 0:
        return None
    frame = bytearray(rng.choice(valid))
    kind = rng.randrange(5)
    if kind == 0 and frame:
        for _ in range(rng.randrange(1, 8)):
            frame[rng.randrange(len(frame))] = rng.randrange(256)
    elif kind == 1:
        frame = frame[: rng.randrange(len(frame) + 1)]
    elif kind == 2:
        frame += os.urandom(rng.randrange(64))
    elif kind == 3:
        position = rng.randrange(max(1, len(frame) - 3))
        frame[position:position + 4] = struct.pack("<I", rng.choice([0xFFFFFFFF, 0x7FFFFFFF, 1 << 28]))
    else:
        return b"\\x" + bytes(frame).hex().encode() + b"zz"
    # A frame mutated into a ShutdownRequest would end the run.
    if len(frame) > 1 and frame[1] == 6:
        frame[1] = 7
    return b"\\x" + bytes(frame).hex().encode()


def check_fuzz(build, work, args):
    folder = os.path.join(work, "fuzz")
    server = Server(build, folder, limits=("--as=%d" % (8 << 30),))
    rng = random.Random(44)
    try:
        ids = register(server, 10)
        valid = [Frame(7).data, similar_by_ids(ids[:2]).data, Frame(5).data, Frame(11).data,
                 Frame(17).i32(ids[0]).data, Frame(30).data, Frame(31).data,
                 Frame(53).text("step").data, registration([(9999, "/nonexistent.jpg")]).data]
        threads_before = server.threads()
        big = 0
        unanswered = 0
        counter = iter(range(args.frames))
        lock = threading.Lock()

        def client():
            nonlocal big, unanswered
            local = random.Random(rng.random())
            for _ in counter:
                body = _mutations(valid, local)
                if body is None:
                    # A body near the cap, announced and sent.
                    with lock:
                        big += 1
                    size = local.choice([100, 150, 200]) << 20
                    try:
                        with socket.create_connection(("127.0.0.1", server.port), timeout=60) as s:
                            s.sendall(b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % size)
                            chunk = b"\\x" + b"0" * (1 << 20)
                            sent = 0
                            while sent < size:
                                s.sendall(chunk[: min(len(chunk), size - sent)])
                                sent += len(chunk)
                            s.recv(100)
                    except OSError:
                        pass
                    continue
                try:
                    status, _ = post(server.port, body, timeout=60)
                except OSError:
                    status = None
                if status is None:
                    with lock:
                        unanswered += 1

        _run_clients(client, 8)
        latency, answered = server.status_latency()
        print("fuzz: %d frames (%d bodies of 100-200 MiB) under an 8 GiB address-space limit: "
              "%d unanswered; threads %d before, %d after; GetStatus %s in %.1f ms; RSS %.0f MiB"
              % (args.frames, big, unanswered, threads_before, server.threads(),
                 "answered" if answered else "NOT answered", latency, server.rss_mib()), flush=True)
    finally:
        server.stop()


class _SlowImage(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(PHOTOS[0], "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "image/jpeg")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            for i in range(60):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(1)
        except OSError:
            pass

    def log_message(self, *args):
        pass


def check_slow(build, work, args):
    slow = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _SlowImage)
    threading.Thread(target=slow.serve_forever, daemon=True).start()
    server = Server(build, os.path.join(work, "slow"))
    try:
        register(server, 5)
        url = "http://127.0.0.1:%d/photo.jpg" % slow.server_address[1]
        waiting = [threading.Thread(target=_quiet, args=(server.ask, similar_by_paths([url]), 120))
                   for _ in range(20)]
        for t in waiting:
            t.start()
        time.sleep(3)
        latencies = server.status_latencies(20, pause=0.1)
        still = sum(t.is_alive() for t in waiting)
        print("slow: GetStatus median %.1f ms, max %.1f ms while %d of 20 searches waited on a "
              "download sent a byte a second" % (latencies[len(latencies) // 2], latencies[-1], still),
              flush=True)
    finally:
        server.stop()
        slow.shutdown()


def check_descriptors(build, work, args):
    resource.setrlimit(resource.RLIMIT_NOFILE, (8192, 8192))
    server = Server(build, os.path.join(work, "descriptors"), limits=("--nofile=1024",))
    try:
        log_before = server.log_bytes()
        cpu_before = server.cpu_seconds()
        idle = []
        for _ in range(2000):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", server.port))
            idle.append(s)
        time.sleep(2)
        latencies = server.status_latencies(10)
        time.sleep(5)
        cpu = server.cpu_seconds() - cpu_before
        print("descriptors: 2,000 idle connections under nofile 1024: GetStatus %.1f-%.1f ms; "
              "log grew %d bytes; server CPU %.2f s over about 9 s"
              % (min(latencies), max(latencies), server.log_bytes() - log_before, cpu), flush=True)
        for s in idle:
            s.close()
    finally:
        server.stop()


def check_other_user(build, work, args):
    if os.geteuid() != 0:
        print("other-user: skipped (needs root to start a client under uid 65534)")
        return
    folder = os.path.join(work, "other")
    server = Server(build, folder)
    target = os.path.join(work, "theirs")
    os.makedirs(target, exist_ok=True)
    os.chmod(target, 0o777)
    try:
        child = os.fork()
        if child == 0:
            os.setgid(65534)
            os.setuid(65534)
            results = []
            for body in (GET_STATUS, backup(os.path.join(target, "b.db"), os.path.join(target, "s.db")).body()):
                try:
                    results.append(post(server.port, body, timeout=10)[0])
                except OSError:
                    results.append(None)
            os._exit(0 if results == [None, None] else 1)
        _, code = os.waitpid(child, 0)
        written = os.listdir(target)
        refused = "refused connection from port" in open(os.path.join(folder, "logs", "tessiv_search_backend_0.log")).read()
        print("other-user: uid 65534 %s; files written into its folder: %s; refusal logged: %s"
              % ("got no answer" if os.WEXITSTATUS(code) == 0 else "WAS ANSWERED", written or "none", refused),
              flush=True)
    finally:
        server.stop()


def check_backup_kill(build, work, args):
    folder = os.path.join(work, "backup")
    server = Server(build, folder)
    register(server, 20)
    server.stop()
    targets = os.path.join(work, "backups")
    os.makedirs(targets, exist_ok=True)
    rng = random.Random(6)
    partial = whole = absent = wrong_mode = leftovers_after_start = 0
    halves = 0
    for round_ in range(args.kills):
        server = Server(build, folder)
        # What the start left of the earlier round's copies.
        leftovers_after_start = max(leftovers_after_start,
                                    len([n for n in os.listdir(targets) if ".backup-" in n]))
        names = (os.path.join(targets, "backend-%d.db" % round_), os.path.join(targets, "search-%d.db" % round_))
        t = threading.Thread(target=lambda: _quiet(server.ask, backup(*names), 30))
        t.start()
        time.sleep(rng.uniform(0.0, 0.15))
        server.process.kill()
        server.process.wait()
        t.join()
        # The two halves are renamed one after the other.
        halves += os.path.exists(names[0]) != os.path.exists(names[1])
        for name in names:
            if not os.path.exists(name):
                absent += 1
                continue
            if stat.S_IMODE(os.stat(name).st_mode) != 0o600:
                wrong_mode += 1
            try:
                ok = sqlite3.connect(name).execute("PRAGMA quick_check").fetchone()[0] == "ok"
            except sqlite3.DatabaseError:
                ok = False
            whole += ok
            partial += not ok
    server = Server(build, folder)
    leftovers_after_start = max(leftovers_after_start,
                                len([n for n in os.listdir(targets) if ".backup-" in n]))
    server.stop()
    print("backup-kill: %d backups killed at random moments: %d target files whole, %d partial, "
          "%d absent, %d not 0600, %d backups with one half only; temporaries found after a "
          "start, at most: %d" % (args.kills, whole, partial, absent, wrong_mode, halves,
                                  leftovers_after_start), flush=True)


def _crop_block(rng):
    """Six f32 crop values in wire order (x1, y1, x2, y2, angle, aspect ratio)."""
    kind = max(0, rng.randrange(10) - 4)
    if kind == 0:
        # Half of them a crop a client makes: inside the photo or a little past
        # it, straightened.
        x1, y1 = rng.uniform(-0.05, 0.3), rng.uniform(-0.05, 0.3)
        values = [x1, y1, rng.uniform(x1 + 0.6, 1.05), rng.uniform(y1 + 0.6, 1.05),
                  rng.uniform(-45, 45), rng.choice([1.0, 4 / 3, 1.5, 0.75])]
    elif kind == 1:
        # Beyond the photo, up to a hundred times its size.
        scale = rng.choice([1.3, 2, 5, 30, 60, 100])
        values = [0, 0, scale, scale, rng.choice([0, 3, 30]), rng.uniform(0.5, 2)]
    elif kind == 2:
        # Thin and long.
        values = [0, 0.5, rng.choice([3, 30, 300]), 0.5001, rng.uniform(-45, 45), 1.5]
    elif kind == 3:
        # Far off the photo.
        far = rng.choice([1e6, -1e9, 3e38])
        values = [far, 0, far + 1, 1, rng.choice([0, 10]), 1.0]
    elif kind == 4:
        values = [rng.choice([float("nan"), float("inf"), float("-inf"), 0.0, -0.0, 1e30, -1e30,
                              1e-30, 3.4e38]) for _ in range(6)]
    else:
        return os.urandom(24)
    return struct.pack("<6f", *values)


def _batch_frame(kind, photos, rng):
    """A batch frame of `kind` (1, 16, 28 or 55); with an rng, every entry has a
    fuzzed crop block, without, none."""
    f = Frame(kind).u32(len(photos))
    for pid, path in photos:
        f.i32(pid).text(path).u8(0).u8(1).u8(0)
        if kind == 1:
            f.u8(0)  # no alias
        if rng is None:
            f.u8(0)
        else:
            f.u8(1).raw(_crop_block(rng))
    if kind == 28:
        f.u8(1)  # full update
    if kind != 55:
        f.u8(0)  # no limit on parallelism
    return f


def _run_batch(server, frame):
    """Sends a batch and waits until it is done; the error codes of its photos."""
    server.ask(frame)
    codes = []
    deadline = time.time() + 600
    while time.time() < deadline:
        status, answer = server.ask(Frame(29))
        if status == 200 and answer and answer[1] == 2:
            for k in range(struct.unpack("<I", answer[2:6])[0]):
                codes.append(answer[6 + 6 * k + 5])
        status, answer = server.ask(Frame(30))
        if status == 200 and answer and struct.unpack("<I", answer[2:6])[0] == 0:
            status, answer = server.ask(Frame(29))
            if status == 200 and answer and answer[1] == 2:
                for k in range(struct.unpack("<I", answer[2:6])[0]):
                    codes.append(answer[6 + 6 * k + 5])
            break
        time.sleep(0.1)
    return codes


def check_crops(build, work, args):
    photos = []
    folder = os.path.join(work, "crop-photos")
    os.makedirs(folder, exist_ok=True)
    # The largest photos, so that most crops stay above the minimum size.
    largest = sorted(PHOTOS, key=os.path.getsize, reverse=True)[:16]
    for i, source in enumerate(largest):
        copy = os.path.join(folder, "%d.jpg" % (i + 1))
        shutil.copyfile(source, copy)
        photos.append((i + 1, copy))
    peaks = {}
    analysed = {}
    refused = 0
    for fuzzed in (False, True):
        server = Server(build, os.path.join(work, "crops-fuzzed" if fuzzed else "crops-plain"))
        order = random.Random(56)
        crops = random.Random(57) if fuzzed else None
        try:
            # Both start from the photos registered whole.
            _run_batch(server, _batch_frame(1, photos, None))
            for round_ in range(args.crop_rounds):
                for kind in (1, 16, 28, 55):
                    chosen = order.sample(photos, 8)
                    codes = _run_batch(server, _batch_frame(kind, chosen, crops))
                    analysed[fuzzed] = analysed.get(fuzzed, 0) + codes.count(0)
                    if fuzzed:
                        # 106: the code of a photo whose crop cannot be cut.
                        refused += codes.count(106)
            if fuzzed and args.crop_fuzz_frames:
                fuzz = _crop_fuzz(server, photos, args.crop_fuzz_frames)
            peaks[fuzzed] = server.rss_mib("VmHWM")
        finally:
            server.stop()
    if args.crop_fuzz_frames:
        print("crops: fuzz of %d frames of every type, %d of them batches with fuzzed crop blocks "
              "(%d queued, %d photos analysed, %d refused with the bad-crop code), %d unanswered"
              % (args.crop_fuzz_frames, fuzz["batches"], fuzz["queued"], fuzz["analysed"],
                 fuzz["refused"], fuzz["unanswered"]), flush=True)
    frames = 4 * args.crop_rounds
    print("crops: %d frames of types 1, 16, 28 and 55 with %d fuzzed crop blocks%s (%d photos "
          "analysed, %d refused with the bad-crop code): peak RSS %.0f MiB, against %.0f MiB for "
          "the same frames without crop blocks (%d photos analysed): ratio %.3f (aim: at most "
          "1.10)" % (frames, frames * 8, " and the fuzz" if args.crop_fuzz_frames else "",
                     analysed.get(True, 0), refused, peaks[True], peaks[False],
                     analysed.get(False, 0), peaks[True] / peaks[False]), flush=True)
def _crop_fuzz(server, photos, frames):
    """`frames` frames from 8 clients: a quarter batches of the four kinds with
    fuzzed crop blocks (half of those mutated further), the rest mutated
    frames of the other requests the fuzz check sends, results fetched as a
    client would; then waits until the photos queued are analysed."""
    ids = [pid for pid, _ in photos]
    valid = [Frame(7).data, similar_by_ids(ids[:2]).data, Frame(5).data, Frame(11).data,
             Frame(17).i32(ids[0]).data, Frame(29).data, Frame(30).data, Frame(31).data,
             Frame(53).text("step").data, registration([(9999, "/nonexistent.jpg")]).data]
    counts = {"batches": 0, "queued": 0, "analysed": 0, "refused": 0, "unanswered": 0}
    lock = threading.Lock()
    counter = iter(range(frames))
    seeds = random.Random(58)

    def note_results(answer):
        if answer and len(answer) >= 6 and answer[1] == 2:
            results = answer[6:]
            codes = [results[6 * k + 5] for k in range(struct.unpack("<I", answer[2:6])[0])]
            with lock:
                counts["analysed"] += codes.count(0)
                counts["refused"] += codes.count(106)

    def client(rng):
        for _ in counter:
            if rng.randrange(4) == 0:
                kind = rng.choice([1, 16, 28, 55])
                data = _batch_frame(kind, rng.sample(photos, 8), rng).data
                with lock:
                    counts["batches"] += 1
                body = b"\\x" + bytes(data).hex().encode()
                if rng.randrange(2) == 0:
                    mutated = _mutations([data], rng)
                    body = mutated if mutated is not None else body
            else:
                body = _mutations(valid, rng)
                if body is None:
                    # The fuzz check sends the bodies near the size limit.
                    continue
            try:
                status, payload = post(server.port, body, timeout=120)
            except OSError:
                status, payload = None, b""
            if status is None:
                with lock:
                    counts["unanswered"] += 1
            elif status == 200:
                answer = frame_of(payload)
                if answer == b"\x17\x0c" and body[4:6] in (b"01", b"10", b"1c", b"37"):
                    with lock:
                        counts["queued"] += 1
                note_results(answer)

    threads = [threading.Thread(target=client, args=(random.Random(seeds.random()),))
               for _ in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    deadline = time.time() + 600
    while time.time() < deadline:
        note_results(server.ask(Frame(29))[1])
        status, answer = server.ask(Frame(30))
        if status == 200 and answer and struct.unpack("<I", answer[2:6])[0] == 0:
            break
        time.sleep(0.2)
    return counts


def _pin_to_one_cpu():
    """Keeps this process on one CPU, so that the server's CPU filter hands all
    of its connections to one loop; returns the CPUs to go back to."""
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {min(allowed)})
    return allowed


def _watch_status(server, until, pause=0.02):
    """GetStatus latencies in ms (infinity for one unanswered, None for one
    refused with another status) until until() holds."""
    latencies = []
    while not until():
        start = time.monotonic()
        try:
            status, payload = post(server.port, GET_STATUS, timeout=60)
        except OSError:
            status, payload = None, b""
        elapsed = (time.monotonic() - start) * 1000.0
        if status == 200 and payload == b"\\x170600":
            latencies.append(elapsed)
        else:
            latencies.append(float("inf") if status is None else None)
        time.sleep(pause)
    return latencies


def _describe_latencies(latencies):
    answered = sorted(x for x in latencies if x is not None and x != float("inf"))
    refused = sum(1 for x in latencies if x is None)
    lost = sum(1 for x in latencies if x == float("inf"))
    if not answered:
        return "none of %d answered (%d refused, %d unanswered)" % (len(latencies), refused, lost)
    return "%d of %d answered, median %.1f ms, max %.1f ms (%d refused, %d unanswered)" % (
        len(answered), len(latencies), answered[len(answered) // 2], answered[-1], refused, lost)


def _as_nobody_in_child(work_in_child, result_write, close=()):
    """Forks a child that closes the descriptors close, runs work_in_child()
    as uid 65534 and writes what it returns to result_write; returns its pid."""
    child = os.fork()
    if child == 0:
        try:
            for fd in close:
                os.close(fd)
            os.setgid(65534)
            os.setuid(65534)
            os.write(result_write, work_in_child())
        except BaseException as e:
            print("a client under uid 65534 failed: %r" % e, flush=True)
        finally:
            os._exit(0)
    return child


def _hold_connections(pairs, release_read, release_write):
    """A child under uid 65534 holding idle loopback connections to a listener
    of its own, which fill the socket table, until release_write closes;
    returns its pid and a descriptor that turns readable once they stand."""
    ready_read, ready_write = os.pipe()

    def hold():
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(4096)
        kept = []
        for _ in range(pairs):
            c = socket.create_connection(listener.getsockname())
            kept += [c, listener.accept()[0]]
        os.write(ready_write, b"r")
        os.read(release_read, 1)
        return b""

    pid = _as_nobody_in_child(hold, ready_write, close=(release_write, ready_read))
    os.close(ready_write)
    return pid, ready_read


def check_resets(build, work, args):
    if os.geteuid() != 0:
        print("resets: skipped (needs root to start a client under uid 65534)")
        return
    server = Server(build, os.path.join(work, "resets"))
    allowed = _pin_to_one_cpu()
    release_read, release_write = os.pipe()
    holders = []
    try:
        # A process may hold 20,000 descriptors here: 9,000 connections each.
        for start in range(0, args.table_pairs, 9000):
            holders.append(_hold_connections(min(9000, args.table_pairs - start), release_read,
                                             release_write))
        for _, ready in holders:
            os.read(ready, 1)
        with open("/proc/net/tcp") as f:
            rows = sum(1 for _ in f) - 1
        before = server.status_latencies(10, pause=0.02)
        cpu_before = server.cpu_seconds()

        def flood():
            start = time.monotonic()
            for _ in range(args.resets):
                s = socket.socket()
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                try:
                    s.connect(("127.0.0.1", server.port))
                except OSError:
                    pass
                s.close()
            return b"%.2f" % (time.monotonic() - start)

        done_read, done_write = os.pipe()
        flooder = _as_nobody_in_child(flood, done_write, close=(release_write, done_read))
        os.close(done_write)
        sent = []
        waiter = threading.Thread(target=lambda: sent.append(os.read(done_read, 32)))
        waiter.start()
        start = time.monotonic()
        during = _watch_status(server, lambda: not waiter.is_alive() and time.monotonic() - start > 2)
        waiter.join()
        os.waitpid(flooder, 0)
        after = _watch_status(server, lambda: time.monotonic() - start > 10)
        print("resets: %d connect-and-resets by uid 65534 in %s s (socket table %d rows): GetStatus "
              "before %s; during and 2 s after %s; until 10 s %s; server CPU %.2f s meanwhile"
              % (args.resets, sent[0].decode() if sent and sent[0] else "?", rows,
                 _describe_latencies(before), _describe_latencies(during),
                 _describe_latencies(after), server.cpu_seconds() - cpu_before), flush=True)
    finally:
        os.close(release_write)
        for pid, _ in holders:
            os.waitpid(pid, 0)
        os.sched_setaffinity(0, allowed)
        server.stop()


def check_uploads(build, work, args):
    server = Server(build, os.path.join(work, "uploads"))
    stop = threading.Event()

    def upload():
        try:
            with socket.create_connection(("127.0.0.1", server.port), timeout=60) as s:
                s.sendall(b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n\\x"
                          % (256 << 20))
                while not stop.wait(1.0):
                    s.sendall(b"0" * 1024)
        except OSError:
            pass

    uploads = [threading.Thread(target=upload) for _ in range(2)]
    try:
        for t in uploads:
            t.start()
        time.sleep(1.5)
        latencies = server.status_latencies(20, pause=0.1)
        print("uploads: two uploads declaring 256 MiB, sending a KiB a second: GetStatus %s"
              % _describe_latencies([x if x != float("inf") else None for x in latencies]),
              flush=True)
        stop.set()
        for t in uploads:
            t.join()
        _fill_bodies_in_flight(server)
    finally:
        stop.set()
        for t in uploads:
            t.join()
        server.stop()


def _open_upload(port, declared, sent):
    """A connection whose request declares a body `declared` long and sends
    `sent` bytes of it."""
    s = socket.create_connection(("127.0.0.1", port), timeout=60)
    s.sendall(b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % declared)
    chunk = b"0" * (1 << 20)
    while sent > 0:
        s.sendall(chunk[:min(sent, len(chunk))])
        sent -= min(sent, len(chunk))
    return s


def _refused(connections, wait):
    """Those of the connections that the server answered or closed within
    `wait` seconds."""
    poller = select.poll()
    for s in connections:
        poller.register(s, select.POLLIN)
    ready = {fd for fd, _ in poller.poll(wait * 1000.0)}
    return [s for s in connections if s.fileno() in ready]


def _fill_bodies_in_flight(server):
    """Holds every byte of the bodies in flight that slow uploads can take
    (two large ones, then smaller and smaller ones, each size until one is
    refused), then asks GetStatus 20 times; all within the 30 s in which a
    request must be whole."""
    held = []
    try:
        held += [_open_upload(server.port, 256 << 20, 250 << 20),
                 _open_upload(server.port, 256 << 20, 245 << 20)]
        held_bytes = (250 + 245) << 20
        stages = []
        start = time.monotonic()
        for size in (64 << 10, 8 << 10, 1 << 10, 128, 16, 8):
            # Enough to fill the 16 MiB left to small bodies at the first size;
            # a bound at the others, whose uploads may never be refused.
            cap = 320 if size == 64 << 10 else 64
            opened = refused = 0
            while opened < cap and not refused:
                batch = [_open_upload(server.port, size, size - 1)
                         for _ in range(min(16, cap - opened))]
                opened += len(batch)
                gone = _refused(batch, 0.2)
                refused = len(gone)
                for s in gone:
                    s.close()
                held += [s for s in batch if s not in gone]
                held_bytes += (len(batch) - refused) * (size - 1)
            stages.append("%d B: %d open%s" % (size, opened - refused,
                                               ", then refused" if refused else ""))
        filled = time.monotonic() - start
        latencies = server.status_latencies(20, pause=0.1)
        print("uploads: %d slow uploads kept open with %.1f MiB sent (%s; in %.1f s): GetStatus %s"
              % (len(held), held_bytes / float(1 << 20), "; ".join(stages), filled,
                 _describe_latencies([x if x != float("inf") else None for x in latencies])),
              flush=True)
    finally:
        for s in held:
            s.close()


def check_queued(build, work, args):
    import selectors
    resource.setrlimit(resource.RLIMIT_NOFILE, (8192, 8192))
    folder = os.path.join(work, "queued")
    server = Server(build, folder, limits=("--nofile=1024",))
    try:
        register(server, 5)
        log_before = server.log_bytes()
        bodies = [similar_by_paths([PHOTOS[i % len(PHOTOS)]]).body() for i in range(args.queued)]
        selector = selectors.DefaultSelector()
        answers = {}
        for i, body in enumerate(bodies):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", server.port))
            request = (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % len(body)
                       + body)
            selector.register(s, selectors.EVENT_WRITE, [i, request, b""])
        start = time.monotonic()
        open_count = len(bodies)
        status = []
        watcher = threading.Thread(target=lambda: status.extend(
            _watch_status(server, lambda: open_count == 0 or time.monotonic() - start > 600, 0.1)))
        watcher.start()
        while open_count and time.monotonic() - start < 600:
            for key, events in selector.select(timeout=1.0):
                s, state = key.fileobj, key.data
                try:
                    if events & selectors.EVENT_WRITE:
                        sent = s.send(state[1])
                        state[1] = state[1][sent:]
                        if not state[1]:
                            selector.modify(s, selectors.EVENT_READ, state)
                        continue
                    chunk = s.recv(65536)
                except BlockingIOError:
                    continue
                except OSError:
                    chunk = b""
                if chunk:
                    state[2] += chunk
                    continue
                selector.unregister(s)
                s.close()
                open_count -= 1
                head = state[2].split(b"\r\n", 1)[0].split(b" ")
                answers[state[0]] = int(head[1]) if len(head) > 1 and head[0].startswith(b"HTTP/") else None
        elapsed = time.monotonic() - start
        watcher.join()
        ok = sum(1 for v in answers.values() if v == 200)
        other = sum(1 for v in answers.values() if v not in (200, None))
        closed = sum(1 for v in answers.values() if v is None)
        with open(os.path.join(folder, "logs", "tessiv_search_backend_0.log"), errors="replace") as f:
            evicted = f.read().count("closed the connection waiting longest")
        print("queued: %d searches sent at once under nofile 1024: %d answered 200, %d answered "
              "with another status, %d closed unanswered, %d still open after %.0f s; evictions "
              "logged: %d; log grew %d bytes; GetStatus meanwhile %s"
              % (len(bodies), ok, other, closed, len(bodies) - len(answers), elapsed, evicted,
                 server.log_bytes() - log_before, _describe_latencies(status)), flush=True)
    finally:
        server.stop()


def check_large_body(build, work, args):
    server = Server(build, os.path.join(work, "large"))
    allowed = _pin_to_one_cpu()
    try:
        before = server.status_latencies(20, pause=0.02)
        result = []

        def send_large():
            size = 200 << 20
            start = time.monotonic()
            try:
                with socket.create_connection(("127.0.0.1", server.port), timeout=120) as s:
                    s.sendall(b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n\\x"
                              % size)
                    chunk = b"0" * (1 << 20)
                    sent = 2
                    while sent < size:
                        s.sendall(chunk[: min(len(chunk), size - sent)])
                        sent += len(chunk)
                    answer = s.recv(100)
                    result.append((answer.split(b"\r\n", 1)[0].decode(errors="replace"),
                                   time.monotonic() - start))
            except OSError as e:
                result.append((str(e), time.monotonic() - start))

        large = threading.Thread(target=send_large)
        large.start()
        during = _watch_status(server, lambda: not large.is_alive(), pause=0.01)
        large.join()
        print("large-body: a 200 MiB body (%s after %.2f s) and GetStatus from one CPU: before %s; "
              "meanwhile %s" % (result[0][0], result[0][1], _describe_latencies(before),
                                _describe_latencies(during)), flush=True)
    finally:
        os.sched_setaffinity(0, allowed)
        server.stop()


def _quiet(function, *arguments):
    try:
        function(*arguments)
    except OSError:
        pass


CHECKS = {"memory": check_memory, "fuzz": check_fuzz, "slow": check_slow,
          "descriptors": check_descriptors, "other-user": check_other_user,
          "backup-kill": check_backup_kill, "crops": check_crops, "resets": check_resets,
          "uploads": check_uploads, "queued": check_queued, "large-body": check_large_body}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--only", nargs="*", choices=sorted(CHECKS))
    parser.add_argument("--searches", type=int, default=8000)
    parser.add_argument("--lifetime", type=int, default=250)
    parser.add_argument("--frames", type=int, default=50000)
    parser.add_argument("--kills", type=int, default=30)
    parser.add_argument("--crop-rounds", type=int, default=25,
                        help="rounds of the four batch frames in the crops check")
    parser.add_argument("--crop-fuzz-frames", type=int, default=0,
                        help="frames of the crops check's fuzz of every type (0: none)")
    parser.add_argument("--resets", type=int, default=2000)
    parser.add_argument("--table-pairs", type=int, default=16000)
    parser.add_argument("--queued", type=int, default=1100)
    parser.add_argument("--port", type=int, help="the port every check's server takes in turn")
    parser.add_argument("--keep", action="store_true", help="keep the servers' folders and logs")
    args = parser.parse_args()
    if not PHOTOS:
        sys.exit("no photos: install Debian's opencv-doc")
    Server.port_to_use = args.port
    work = tempfile.mkdtemp(prefix="desktop-soak-")
    os.chmod(work, 0o755)
    for name in args.only or CHECKS:
        CHECKS[name](os.path.abspath(args.build), work, args)
    if args.keep:
        print("folders and logs kept in " + work)
    else:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
