#!/usr/bin/env python3
"""Compressed-input benchmark: generates (fixed seed) a CNF of about 110 MB,
compresses it with the xz and gzip tools, and compares in CPU time (user +
system, of every process of a pipeline) Corvane reading the compressed file
itself against the decompressor piping the text into Corvane on standard
input. Corvane runs with --pre --sat-prepro=no, which stops right after
reading and setting up the clauses; the plain file is read the same way for
reference. Each figure is the least of --runs runs.

    bench/compressed_read_bench.py [--clauses N] [--runs R]
"""

import argparse
import os
import resource
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import build_corvane  # noqa: E402
from reading_bench import generate  # noqa: E402


def pipeline_cpu(stages):
    """Runs the commands as one pipeline (standard output of each into the
    next, the last one's to /dev/null) and returns the CPU seconds of all of
    them together; every stage must succeed."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    procs = []
    prev = None
    for i, cmd in enumerate(stages):
        last = i == len(stages) - 1
        p = subprocess.Popen(cmd, stdin=prev, stderr=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL if last else subprocess.PIPE)
        if prev is not None:
            prev.close()
        prev = p.stdout
        procs.append(p)
    codes = [p.wait() for p in procs]
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    # --pre ends with exit code 0: the search is not started.
    if any(codes):
        raise RuntimeError("%s exited with %s" % (stages, codes))
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def compress(tool, path, suffix):
    target = path + suffix
    if not os.path.exists(target):
        with open(target + ".tmp", "wb") as out:
            subprocess.run([tool, "-c", path], stdout=out, check=True)
        os.rename(target + ".tmp", target)
    return target


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--clauses", type=int, default=4500000)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    corvane = build_corvane()
    read = [corvane, "--pre", "--sat-prepro=no"]
    path = os.path.join(os.path.dirname(corvane), "compressed_%d.cnf" % args.clauses)
    if not os.path.exists(path):
        generate(path, args.clauses // 4, args.clauses, 20270102)
    xz = compress("xz", path, ".xz")
    gz = compress("gzip", path, ".gz")
    cases = [
        ("plain file", [read + [path]]),
        ("corvane file.cnf.xz", [read + [xz]]),
        ("xz -dc file | corvane", [["xz", "-dc", xz], read]),
        ("corvane file.cnf.gz", [read + [gz]]),
        ("zcat file | corvane", [["zcat", gz], read]),
    ]
    print("instance: %s (%.0f MB; xz %.0f MB, gzip %.0f MB)"
          % (path, os.path.getsize(path) / 1e6, os.path.getsize(xz) / 1e6,
             os.path.getsize(gz) / 1e6))
    print("CPU seconds (user+sys of the whole pipeline), least of %d runs:" % args.runs)
    best = {}
    for name, stages in cases:
        times = [pipeline_cpu(stages) for _ in range(args.runs)]
        best[name] = min(times)
        print("  %-24s %6.2f  (%s)" % (name, best[name], " ".join("%.2f" % t for t in times)))
    print("ratio file.xz / pipe: %.2f" % (best["corvane file.cnf.xz"] / best["xz -dc file | corvane"]))
    print("ratio file.gz / pipe: %.2f" % (best["corvane file.cnf.gz"] / best["zcat file | corvane"]))


if __name__ == "__main__":
    main()
