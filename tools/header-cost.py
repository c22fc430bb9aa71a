#!/usr/bin/env python3
"""Ranks the project's headers by what they cost the build.

The cost of a header is (number of translation units that include it,
directly or not) x (CPU seconds of `g++ -fsyntax-only` on a file that holds
only `#include "<header>"`, compiled with the flags of a unit that includes
it). Which units include which headers comes from the build's own records
(`ninja -t deps`), the flags from compile_commands.json, so the build folder
must hold a finished Ninja build, or with --scan a configured one (the
preprocessor then lists what each unit reads).

Parsing every header would take long; all headers are first preprocessed
(cheap), ranked by units x preprocessed lines, and only the first --time of
them are parsed and timed. Also prints the total preprocessed lines of all
units, and with --all-of DIR the number of units that include every header
of DIR (for example the folder of the request classes).

Times are CPU seconds (user + sys) of the compiler, which a busy machine
changes less than wall time.

    tools/header-cost.py --build build --jobs 3
    tools/header-cost.py --build build --all-of \
        modules/engine/engine/include/qor/tessiv/engine/messages/requests
"""

import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

HEADER_ENDINGS = (".hpp", ".h", ".hh", ".hxx", ".ipp", ".inl")


def compile_units(build):
    """Maps each object file (absolute path) to (source, argument list, folder)."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    units = {}
    for entry in entries:
        args = entry.get("arguments") or shlex.split(entry["command"])
        folder = entry["directory"]
        if "-o" not in args:
            continue
        obj = os.path.normpath(os.path.join(folder, args[args.index("-o") + 1]))
        units[obj] = (os.path.normpath(os.path.join(folder, entry["file"])), args, folder)
    return units


def ninja_deps(build):
    """Maps each object file (absolute path) to the set of files it read."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True,
                         capture_output=True, text=True).stdout
    deps = {}
    current = None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            target = line.split(":", 1)[0]
            current = deps.setdefault(os.path.normpath(os.path.join(build, target)), set())
        elif current is not None:
            current.add(os.path.normpath(os.path.join(build, line.strip())))
    return deps


def preprocessor_deps(units, jobs):
    """Maps each object file to the files its unit reads, asking the
    preprocessor (g++ -M): for a tree that is configured but not built."""
    def scan(obj):
        src, args, folder = units[obj]
        out = subprocess.run(bare_flags(args) + ["-M", src], cwd=folder, capture_output=True,
                             text=True).stdout
        files = out.replace("\\\n", " ").split(":", 1)[-1].split()
        return obj, {os.path.normpath(os.path.join(folder, f)) for f in files}

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return dict(pool.map(scan, list(units)))


def bare_flags(args):
    """The compiler and its flags without output, input and dependency options."""
    flags = [args[0]]
    skip = False
    for i, a in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or i == len(args) - 1 and not a.startswith("-"):
            continue
        flags.append(a)
    return flags


def child_cpu(cmd, folder, count_lines=False):
    """Runs cmd; returns (its CPU seconds, lines of its output or None, ok).

    The child is reaped with wait4 so that its own usage is read, not that of
    whatever other compilers the pool runs meanwhile."""
    proc = subprocess.Popen(cmd, cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE if count_lines else subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    lines = None
    if count_lines:
        lines = sum(chunk.count(b"\n") for chunk in iter(lambda: proc.stdout.read(1 << 20), b""))
        proc.stdout.close()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_utime + usage.ru_stime, lines, proc.returncode == 0


def header_probe(header, flags, folder, mode):
    """Compiles a file holding only `#include "header"`: mode "-E" or "-fsyntax-only"."""
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as probe:
        probe.write('#include "%s"\n' % header)
    try:
        return child_cpu(flags + [mode, probe.name], folder, count_lines=(mode == "-E"))
    finally:
        os.unlink(probe.name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="finished Ninja build folder")
    parser.add_argument("--source", default=os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))), help="source tree whose headers are ranked")
    parser.add_argument("--jobs", type=int, default=2, help="compilers run at once")
    parser.add_argument("--time", type=int, default=30,
                        help="headers parsed and timed (the first by units x lines)")
    parser.add_argument("--show", type=int, default=15, help="rows of the ranking printed")
    parser.add_argument("--all-of", action="append", default=[],
                        help="count the units that include every header of this folder")
    parser.add_argument("--scan", action="store_true",
                        help="list each unit's headers with the preprocessor instead of ninja")
    parser.add_argument("--no-total", action="store_true",
                        help="skip the total preprocessed lines of all units")
    opts = parser.parse_args()

    build = os.path.abspath(opts.build)
    source = os.path.abspath(opts.source)
    units = compile_units(build)
    deps = preprocessor_deps(units, opts.jobs) if opts.scan else ninja_deps(build)

    def ours(path):
        return (path.startswith(source + os.sep) and not path.startswith(build + os.sep) and
                path.endswith(HEADER_ENDINGS))

    includers = {}
    for obj, files in deps.items():
        if obj not in units:
            continue
        for path in files:
            if ours(path):
                includers.setdefault(path, []).append(obj)
    print("%d units, %d of our headers included by at least one" % (len(units), len(includers)))

    for folder in opts.all_of:
        folder = os.path.abspath(folder)
        members = {os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(HEADER_ENDINGS)}
        holding = [obj for obj, files in deps.items() if obj in units and members <= files]
        print("units that include all %d headers of %s: %d" %
              (len(members), os.path.relpath(folder, source), len(holding)))
        for obj in sorted(holding):
            print("    " + os.path.relpath(units[obj][0], source))

    def flags_of(header):
        obj = includers[header][0]
        return bare_flags(units[obj][1]), units[obj][2]

    pool = concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs)
    lines = {}
    futures = {pool.submit(header_probe, h, *flags_of(h), "-E"): h for h in includers}
    for future in concurrent.futures.as_completed(futures):
        _, count, ok = future.result()
        lines[futures[future]] = count if ok else 0

    candidates = sorted(includers, key=lambda h: len(includers[h]) * lines[h], reverse=True)
    candidates = candidates[:opts.time]
    seconds = {}
    futures = {pool.submit(header_probe, h, *flags_of(h), "-fsyntax-only"): h for h in candidates}
    for future in concurrent.futures.as_completed(futures):
        cpu, _, ok = future.result()
        seconds[futures[future]] = cpu if ok else float("nan")

    ranking = sorted(candidates, key=lambda h: len(includers[h]) * seconds[h], reverse=True)
    print("\n%4s %9s %5s %7s %8s  %s" % ("rank", "cost CPU-s", "units", "s/unit", "lines",
                                       "header"))
    for rank, h in enumerate(ranking[:opts.show], 1):
        print("%4d %10.1f %5d %7.2f %8d  %s" % (rank, len(includers[h]) * seconds[h],
                                              len(includers[h]), seconds[h], lines[h],
                                              os.path.relpath(h, source)))

    if not opts.no_total:
        def unit_lines(obj):
            src, args, folder = units[obj]
            _, count, ok = child_cpu(bare_flags(args) + ["-E", src], folder, count_lines=True)
            return count if ok else 0

        total = sum(pool.map(unit_lines, list(units)))
        print("\ntotal preprocessed lines of all %d units: %d" % (len(units), total))
    pool.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
