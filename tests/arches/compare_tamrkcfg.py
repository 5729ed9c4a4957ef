#!/usr/bin/env python3
"""Runs a table of tamrkcfg commands over a set of settings files with several builds of
tamrkcfg (the native one and others under an emulator) and compares, command by command,
what each prints, the code it exits with and the bytes it leaves in the file.

    compare_tamrkcfg.py --tree DIR --report FILE native=PATH s390x=qemu-s390x,-L,ROOT:PATH ...

The first build named is the one the others are held to; a build's runner is the command
that starts it, its words separated by commas. The files are the fuzz corpus of
the settings reader and files made here from a fixed seed: random bytes of 100 to 60,000
bytes under seven version words. Exits 1 when any build differs, naming each difference.
"""
import argparse
import concurrent.futures
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile

VERSION_WORDS = [0, 2599, 2600, 3020, 3021, 3032, 0xFFFF]
SIZES = [100, 396, 745, 843, 844, 60000]

TEXT = "# tamrk settings, text form 1\nsession.poll_period = 7\ncolors.menu.normal = 0x1F\n"

# The commands, each with FILE for the settings file in its directory; "stdin" feeds the
# file on standard input instead.
COMMANDS = [
    ["dump"],
    ["dump", "--changed"],
    ["dump", "--json"],
    ["get", "colors", "session", "schedule.monday", "files"],
    ["check"],
    ["set", "-v", "session.poll_period=9", "colors.menu.normal=white on blue"],
    ["set", "--force", "-v", "session.mouse=yes", "files.prm=c:\\opus\\bbs.prm"],
    ["set", "-n", "-v", "session.poll_period=11"],
    ["reset", "-v", "colors"],
    ["reset", "--force", "-v", "schedule", "files"],
    ["load", "--force", "-v", "--base", "FILE", "text.txt"],
    ["diff", "FILE", "default.inf"],
    ["stdin", "dump", "--changed"],
]
GLOBAL_COMMANDS = [["keys"], ["keys", "--describe"], ["new", "-v"], ["--version"]]


def make_files(tree, into):
    """The input files: the fuzz corpus and the generated ones, as (name, bytes)."""
    files = []
    corpus = os.path.join(tree, "fuzz", "corpus", "fuzz_settings")
    for name in sorted(os.listdir(corpus)):
        with open(os.path.join(corpus, name), "rb") as f:
            files.append(("corpus-" + name, f.read()))
    rng = random.Random(20261231)
    for version in VERSION_WORDS:
        for size in SIZES:
            data = bytearray(rng.getrandbits(8) for _ in range(size))
            data[0:2] = version.to_bytes(2, "little")
            files.append(("random-%d-%d" % (version, size), bytes(data)))
    for name, data in files:
        with open(os.path.join(into, name), "wb") as f:
            f.write(data)
    return [name for name, _ in files]


def run_one(build, files_dir, file_name, command, default_inf):
    """One command on a fresh copy of one file: (exit code, stdout, stderr, bytes left)."""
    runner, binary = build
    work = tempfile.mkdtemp(prefix="tamrkcfg-arch.")
    try:
        target = os.path.join(work, "tamrk.inf")
        stdin_data = b""
        if file_name:
            shutil.copyfile(os.path.join(files_dir, file_name), target)
            with open(os.path.join(work, "text.txt"), "w") as f:
                f.write(TEXT)
            shutil.copyfile(default_inf, os.path.join(work, "default.inf"))
        args = list(command)
        if args and args[0] == "stdin":
            with open(target, "rb") as f:
                stdin_data = f.read()
            args = ["-f", "-"] + args[1:]
        else:
            args = ["-f", "tamrk.inf"] + [target if a == "FILE" else a for a in args]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C", "TZ": "UTC"}
        done = subprocess.run(runner + [binary] + args, cwd=work, input=stdin_data,
                              capture_output=True, env=env, timeout=120)
        left = b""
        if os.path.exists(target):
            with open(target, "rb") as f:
                left = f.read()
        others = sorted(set(os.listdir(work)) - {"tamrk.inf", "text.txt", "default.inf"})
        out = done.stdout.replace(work.encode(), b"<dir>")
        err = done.stderr.replace(work.encode(), b"<dir>")
        # The program names itself by the path it was started with.
        err = err.replace(binary.encode(), b"tamrkcfg")
        return (done.returncode, out, err, hashlib.sha256(left).hexdigest(), len(left),
                tuple(others))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def parse_build(text):
    name, _, runner_and_binary = text.partition("=")
    runner, _, binary = runner_and_binary.rpartition(":")
    return name, (runner.split(",") if runner else [], os.path.abspath(binary))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("builds", nargs="+")
    options = parser.parse_args()
    builds = [parse_build(b) for b in options.builds]

    files_dir = tempfile.mkdtemp(prefix="tamrkcfg-arch-files.")
    try:
        names = make_files(options.tree, files_dir)
        default_inf = os.path.join(files_dir, "corpus-default.inf")
        cases = [(None, c) for c in GLOBAL_COMMANDS]
        cases += [(n, c) for n in names for c in COMMANDS]
        results = {}
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            for build_name, build in builds:
                futures = [pool.submit(run_one, build, files_dir, n, c, default_inf)
                           for n, c in cases]
                results[build_name] = [f.result() for f in futures]
    finally:
        shutil.rmtree(files_dir, ignore_errors=True)

    reference = builds[0][0]
    lines = ["%d commands over %d files (%d generated, the rest the fuzz corpus)"
             % (len(cases), len(names), len(VERSION_WORDS) * len(SIZES)),
             "reference: %s" % reference]
    differences = 0
    for build_name, _ in builds[1:]:
        differing = []
        for (file_name, command), mine, theirs in zip(cases, results[build_name],
                                                       results[reference]):
            if mine != theirs:
                fields = ["exit code", "output", "errors", "bytes written", "size",
                          "files left"]
                which = [f for f, a, b in zip(fields, mine, theirs) if a != b]
                differing.append("  %s %s on %s: %s differ" % (
                    build_name, " ".join(command), file_name or "-", ", ".join(which)))
        differences += len(differing)
        lines.append("%s: %s" % (build_name, "identical" if not differing
                                 else "%d of %d differ" % (len(differing), len(cases))))
        lines.extend(differing[:50])
    exits = {}
    for code, *_ in results[reference]:
        exits[code] = exits.get(code, 0) + 1
    lines.append("exit codes seen: " + ", ".join("%d x%d" % (c, n)
                                                   for c, n in sorted(exits.items())))
    with open(options.report, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
