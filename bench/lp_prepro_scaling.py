#!/usr/bin/env python3
"""Preprocessing of logic programs must stay linear in the program. Each
shape below is a program in the lparse format whose preprocessing touches
one atom or one body once per rule of a large group; the script writes each
shape with n and with 2 * n rules, runs Corvane with --pre (reading,
preprocessing and writing the program, no search) and prints the CPU times
and their ratio. A linear pass doubles its time; a pass that scans a list
once per element of it quadruples it.

    bench/lp_prepro_scaling.py [--rules N (100000)] [--runs R (3)] [--corvane PATH]

The shapes:
  false-bodies    x :- y_i, not w. with w a fact: the bodies of x turn false
                  one by one and leave x's rules
  alternating     x :- y_i, not w. x :- y_i, z_i. with w a fact: bodies of x
                  that turn false and bodies that stay, in turn
  merged-head     x. w. x :- y_i.: x merges into w, and every body of x hands
                  its head over to w
  false-heads     x :- y_i, z_i. f :- y_i, z_i. with f false: each body
                  turns false and leaves x's rules
  choice-compute  {a_1, ..., a_n}. with every second a_i false by the
                  compute statement: the heads leave the one choice body
"""

import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402
from benchlib import build_corvane, median  # noqa: E402

COMPUTE_TAIL = "0\nB+\n0\nB-\n%s0\n1\n"


def choice(first, n):
    return "3 %d %s 0 0\n" % (n, " ".join(str(first + i) for i in range(n)))


def false_bodies(n):
    # 1 = w, 2 = x, 3.. = y_i
    rules = "1 1 0 0\n" + choice(3, n) + "".join("1 2 2 1 1 %d\n" % (3 + i) for i in range(n))
    return rules + "0\n2 x\n" + COMPUTE_TAIL % ""


def alternating(n):
    # 1 = w, 2 = x, 3.. = y_i and z_i
    rules = "1 1 0 0\n" + choice(3, 2 * n)
    for i in range(n // 2):
        rules += "1 2 2 1 1 %d\n1 2 2 0 %d %d\n" % (3 + 2 * i, 3 + 2 * i, 4 + 2 * i)
    return rules + "0\n2 x\n" + COMPUTE_TAIL % ""


def merged_head(n):
    # 1 = w, 2 = x, 3.. = y_i
    rules = "1 1 0 0\n1 2 0 0\n" + choice(3, n)
    rules += "".join("1 2 1 0 %d\n" % (3 + i) for i in range(n))
    return rules + "0\n2 x\n" + COMPUTE_TAIL % ""


def false_heads(n):
    # 1 = f, 2 = x, 3.. = y_i and z_i
    rules = choice(3, 2 * n)
    for i in range(n):
        rules += "1 2 2 0 %d %d\n1 1 2 0 %d %d\n" % (3 + 2 * i, 4 + 2 * i, 3 + 2 * i, 4 + 2 * i)
    return rules + "0\n2 x\n" + COMPUTE_TAIL % "1\n"


def choice_compute(n):
    rules = choice(1, n)
    return rules + "0\n" + COMPUTE_TAIL % "".join("%d\n" % a for a in range(1, n + 1, 2))


SHAPES = [("false-bodies", false_bodies), ("alternating", alternating),
          ("merged-head", merged_head),
          ("false-heads", false_heads), ("choice-compute", choice_compute)]


def cpu_of(corvane, text, runs):
    fd, path = tempfile.mkstemp(suffix=".lp", prefix="corvane_scaling_")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    try:
        times = []
        for _ in range(runs):
            r = benchlib.run([corvane, "--pre", path], 600)
            if r.code is None:
                raise RuntimeError("corvane --pre %s did not end" % path)
            times.append(r.cpu)
        return median(times)
    finally:
        os.remove(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--rules", type=int, default=100000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--corvane", help="executable to measure (default: build the worktree's)")
    args = ap.parse_args()
    corvane = os.path.abspath(args.corvane) if args.corvane else build_corvane()
    n = args.rules
    print("median CPU seconds of %d runs of corvane --pre" % args.runs)
    print("%-16s %10s %10s %7s" % ("shape", "n=%d" % n, "n=%d" % (2 * n), "ratio"))
    for name, make in SHAPES:
        small = cpu_of(corvane, make(n), args.runs)
        large = cpu_of(corvane, make(2 * n), args.runs)
        print("%-16s %10.2f %10.2f %7.1f" % (name, small, large, large / max(small, 0.01)))


if __name__ == "__main__":
    main()
