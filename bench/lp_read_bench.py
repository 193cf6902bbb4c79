#!/usr/bin/env python3
"""Logic-program reading benchmark: generates (fixed seed) a grounded graph
colouring of about 1 million rules in the lparse format and the same problem
in DIMACS CNF, with the same number of literals in the bodies of the rules as
in the clauses, and compares Corvane's time and peak memory for

  - the program: reading and building the program graph (the "Reading" line
    of --verbose=2, from a run that the time limit stops in the search) and,
    for the whole run, also preprocessing and translating it (--pre: the run
    stops before the search);
  - the program graph alone: the peak memory of reading and building it,
    from a copy of the program whose compute statement also lists atom 1
    under B+, which ends the run as soon as the program is read;
  - the CNF: reading it with the DIMACS reader and setting up the solver
    (--pre: the run stops after preprocessing, which --sat-prepro=no keeps
    from eliminating variables as the configuration for CNF would).

Each run is a process of its own, measured under GNU time by benchlib.run
(CPU time and maximum resident set size). Times are the least of --runs
runs (the machine may be shared; the least is the one least disturbed; the
program's random accesses to its graph suffer from a neighbour's cache
traffic far more than the reader of a text), with the medians beside them.

    bench/lp_read_bench.py [--vertices N] [--colours K] [--runs R (7)] [--corvane PATH]

--corvane measures that executable instead of building the worktree's.
"""

import argparse
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402
from benchlib import ROOT, build_corvane, median  # noqa: E402


def generate(lp_path, cnf_path, vertices, colours, edges, seed):
    """Vertex v gets colour k as atom / variable v * colours + k + 2 in the
    program (atom 1 is the false head of the constraints) and v * colours +
    k + 1 in the CNF."""
    rng = random.Random(seed)
    pairs = set()
    while len(pairs) < edges:
        u, w = rng.randrange(vertices), rng.randrange(vertices)
        if u != w:
            pairs.add((min(u, w), max(u, w)))
    pairs = sorted(pairs)
    with open(lp_path, "w") as lp, open(cnf_path, "w") as cnf:
        cnf.write("p cnf %d %d\n" % (vertices * colours, vertices + edges * colours))
        rules, clauses = [], []
        for v in range(vertices):
            atoms = [v * colours + k + 2 for k in range(colours)]
            rules.append("3 %d %s 0 0\n" % (colours, " ".join(map(str, atoms))))
            rules.append("1 1 %d %d %s\n" % (colours, colours, " ".join(map(str, atoms))))
            clauses.append(" ".join(str(a - 1) for a in atoms) + " 0\n")
        for u, w in pairs:
            for k in range(colours):
                a, b = u * colours + k + 2, w * colours + k + 2
                rules.append("1 1 2 0 %d %d\n" % (a, b))
                clauses.append("-%d -%d 0\n" % (a - 1, b - 1))
        lp.writelines(rules)
        cnf.writelines(clauses)
        lp.write("0\n")
        lp.writelines("%d c(%d,%d)\n" % (v * colours + k + 2, v, k)
                      for v in range(vertices) for k in range(colours))
        lp.write(COMPUTE)
    return len(rules), len(clauses)


COMPUTE = "0\nB+\n0\nB-\n1\n0\n1\n"
CONFLICTING_COMPUTE = "0\nB+\n1\n0\nB-\n1\n0\n1\n"


def write_conflicting_copy(lp_path, copy_path):
    with open(lp_path) as f:
        text = f.read()
    assert text.endswith(COMPUTE)
    with open(copy_path, "w") as f:
        f.write(text[: -len(COMPUTE)] + CONFLICTING_COMPUTE)


# Seconds a program run may take to read and prepare the program before the
# search: the search of this problem does not end soon.
READ_LIMIT = 5
# Seconds after which a run counts as hanging.
HANG_LIMIT = 300


def run(cmd):
    """Runs cmd; returns (output, cpu seconds, peak MB)."""
    r = benchlib.run(cmd, HANG_LIMIT)
    if r.code is None:
        raise RuntimeError("%s did not end within %d s" % (" ".join(cmd), HANG_LIMIT))
    return r.out, r.cpu, r.peak / 1024.0


def printed_time(out, label):
    # With --pre, the "Vars:" line interrupts the preprocessing line.
    m = re.search(label + r"\s*: (?:c Vars[^\n]*\n)?([0-9.]+)", out)
    if not m:
        raise RuntimeError("no %s time printed:\n%s" % (label, out))
    return float(m.group(1))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--vertices", type=int, default=100000)
    ap.add_argument("--colours", type=int, default=3)
    ap.add_argument("--edges", type=int, default=266667)
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--corvane", help="executable to measure (default: build the worktree's)")
    args = ap.parse_args()
    corvane = os.path.abspath(args.corvane) if args.corvane else build_corvane()
    base = os.path.join(ROOT, "build-bench", "colouring_%d_%d_%d" %
                        (args.vertices, args.colours, args.edges))
    lp_path, cnf_path = base + ".lp", base + ".cnf"
    os.makedirs(os.path.dirname(base), exist_ok=True)
    if not (os.path.exists(lp_path) and os.path.exists(cnf_path)):
        rules, clauses = generate(lp_path, cnf_path, args.vertices, args.colours, args.edges,
                                  20260101)
    else:
        rules = 2 * args.vertices + args.edges * args.colours
        clauses = args.vertices + args.edges * args.colours
    built_path = base + "_conflicting.lp"
    if not os.path.exists(built_path):
        write_conflicting_copy(lp_path, built_path)
    lp_read, lp_total, lp_mem, built_mem = [], [], [], []
    cnf_read, cnf_total, cnf_mem = [], [], []
    for _ in range(args.runs):
        out, _, _ = run([corvane, "--verbose=2", "--time-limit=%d" % READ_LIMIT, lp_path])
        lp_read.append(printed_time(out, "Reading"))
        out, cpu, mem = run([corvane, "--pre", lp_path])
        lp_total.append(cpu)
        lp_mem.append(mem)
        built_mem.append(run([corvane, built_path])[2])
        out, cpu, mem = run([corvane, "--pre", "--verbose=2", "--sat-prepro=no", cnf_path])
        cnf_read.append(printed_time(out, "Reading") + printed_time(out, "Preprocessing"))
        cnf_total.append(cpu)
        cnf_mem.append(mem)
    print("program: %s (%d rules, %.0f MB)" % (lp_path, rules, os.path.getsize(lp_path) / 1e6))
    print("cnf:     %s (%d clauses, %.0f MB)" % (cnf_path, clauses, os.path.getsize(cnf_path) / 1e6))
    print("least (median) of %d runs" % args.runs)

    def both(xs):
        return "%.3f s (%.3f s)" % (min(xs), median(xs))

    print("  lparse read + build:              %s, peak %.0f MB" %
          (both(lp_read), median(built_mem)))
    print("  lparse process (+ preprocessing): %s CPU, peak %.0f MB" %
          (both(lp_total), median(lp_mem)))
    print("  dimacs read + setup:              %s" % both(cnf_read))
    print("  dimacs process:                   %s CPU, peak %.0f MB" %
          (both(cnf_total), median(cnf_mem)))

    def ratio(xs, ys):
        return "%.2f (%.2f)" % (min(xs) / max(min(ys), 1e-9), median(xs) / max(median(ys), 1e-9))

    print("ratio read + build / dimacs read:  %s" % ratio(lp_read, cnf_read))
    print("ratio process time:                %s" % ratio(lp_total, cnf_total))
    print("ratio peak memory read + build:    %.2f" % (median(built_mem) / max(median(cnf_mem), 1e-9)))
    print("ratio peak memory process:         %.2f" % (median(lp_mem) / max(median(cnf_mem), 1e-9)))

if __name__ == "__main__":
    main()
