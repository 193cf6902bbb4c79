#!/usr/bin/env python3
"""Optimization of logic programs: the knapsack and set-cover instances of
pb_bench.py written as ground programs (a choice rule over the items or sets,
one weight rule with an integrity constraint per capacity or element, one
minimize statement) and solved by Corvane both as a program and as OPB, one
after the other per instance. The optimum of the program, shifted back by
the constant that moving negative coefficients onto negated atoms adds, must
equal the OPB optimum, and both must equal the generator's brute force on
small sizes.

    bench/lp_opt_bench.py [--timeout S] [--corvane PATH]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import ROOT, build_corvane, median, run  # noqa: E402
from pb_bench import instances, pb_answer  # noqa: E402


def positive(terms, rhs=0):
    """sum c*x with any sign as weights on literals (atom or its negation):
    c*x = |c| - |c|*(not x) for c < 0. Returns (pos, neg, rhs, shift) with
    pos and neg lists of (weight, atom) and the constant the rewrite added."""
    pos, neg, shift = [], [], 0
    for c, v in terms:
        if c >= 0:
            pos.append((c, v + 1))
        else:
            neg.append((-c, v + 1))
            rhs += -c
            shift += c
    return pos, neg, rhs, shift


def write_program(inst, path):
    """Atom 1 is false (compute statement B-); atom v+1 is variable x_v."""
    n = inst.n
    lines = ["3 %d %s 0 0" % (n, " ".join(str(v + 1) for v in range(1, n + 1)))]
    aux = n + 2
    for terms, op, rhs in inst.constraints:
        assert op == ">="
        pos, neg, bound, _ = positive(terms, rhs)
        if bound <= 0:
            continue
        lits = [a for _, a in neg] + [a for _, a in pos]
        weights = [w for w, _ in neg] + [w for w, _ in pos]
        lines.append("5 %d %d %d %d %s %s" % (aux, bound, len(lits), len(neg), " ".join(map(str, lits)),
                                           " ".join(map(str, weights))))
        lines.append("1 1 1 1 %d" % aux)  # false :- not aux.
        aux += 1
    pos, neg, _, shift = positive(inst.objective)
    lits = [a for _, a in neg] + [a for _, a in pos]
    weights = [w for w, _ in neg] + [w for w, _ in pos]
    lines.append("6 0 %d %d %s %s" % (len(lits), len(neg), " ".join(map(str, lits)),
                                      " ".join(map(str, weights))))
    names = "".join("%d x%d\n" % (v + 1, v) for v in range(1, n + 1))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n0\n" + names + "0\nB+\n0\nB-\n1\n0\n1\n")
    return shift


def lp_optimum(out):
    """The last "Optimization:" value and whether the optimum was proved."""
    value = None
    for line in out.splitlines():
        if line.startswith("Optimization: "):
            value = int(line.split()[1])
    return value, "OPTIMUM FOUND" in out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--corvane", help="the executable to measure (default: a fresh Release build)")
    ap.add_argument("--out", default=os.path.join(ROOT, "build-bench", "lp-opt-instances"))
    args = ap.parse_args()
    corvane = args.corvane or build_corvane()
    os.makedirs(args.out, exist_ok=True)
    print("%-22s %10s %16s %16s" % ("instance", "optimum", "program (s)", "OPB (s)"))
    lp_times, pb_times, problems = [], [], []
    for inst in instances(("knapsack", "cover")):
        lp, opb = os.path.join(args.out, inst.name + ".lp"), os.path.join(args.out, inst.name + ".opb")
        shift = write_program(inst, lp)
        inst.write(opb)
        r_lp = run([corvane, lp], args.timeout)
        r_pb = run([corvane, opb], args.timeout)
        value, proved = lp_optimum(r_lp.out)
        status, _, pb_value = pb_answer(r_pb.out)
        lp_value = None if value is None else value + shift
        if proved and status == "OPT" and lp_value != pb_value:
            problems.append("%s: program optimum %s, OPB optimum %s" % (inst.name, lp_value, pb_value))
        lp_times.append(r_lp.cpu if proved else 2 * args.timeout)
        pb_times.append(r_pb.cpu if status == "OPT" else 2 * args.timeout)
        print("%-22s %10s %16s %16s" % (inst.name, lp_value if lp_value is not None else "-",
                                        "%.2f %s" % (r_lp.cpu, "O" if proved else "timeout"),
                                        "%.2f %s" % (r_pb.cpu, "O" if status == "OPT" else "timeout")),
              flush=True)
    print("\nPAR-2: program %.1f, OPB %.1f; CPU ratio program/OPB per instance median %.2f" %
          (sum(lp_times), sum(pb_times),
           median([a / max(b, 0.01) for a, b in zip(lp_times, pb_times)])))
    for p in problems:
        print("PROBLEM: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
