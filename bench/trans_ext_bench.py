#!/usr/bin/env python3
"""Extended-rule transformation benchmark: generates (fixed seeds) logic
programs whose constraints are cardinality and weight rules and runs Corvane
on each with --trans-ext=no (native weight constraints) and with a
transformed variant (default --trans-ext=all: basic rules with auxiliary
atoms). Reported per instance and mode: the result, the CPU time (median of
the runs, from Corvane's "Time" line), conflicts, and the problem size
(atoms, rules, solver variables and constraints from --stats); at the end the
median ratio transformed / native of time, conflicts, variables and
constraints. Both modes must agree on every result.

Families:
  php      pigeons into holes: {p(i,h)}, every pigeon at least one hole
           (ok(i) :- 1 {p(i,_)}. :- not ok(i).), no hole two pigeons
           (:- 2 {p(_,h)}.); one pigeon more than holes is unsatisfiable
  cardsat  random constraints "at least about half" / "at most about half"
           of 8-literal sets over chosen atoms, near the threshold
  knapsack items with weights and values: total weight at most the
           capacity (:- C+1 [x=w].), total value at least the target
           (ok :- V [x=v]. :- not ok.)

    bench/trans_ext_bench.py [--corvane PATH] [--runs R] [--variant ARG]
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_corvane(build=os.path.join(ROOT, "build-bench")):
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                    "-DCORVANE_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", "4", "--target", "corvane"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "corvane")


def median(xs):
    xs = sorted(xs)
    n = len(xs)
    return 0.0 if n == 0 else (xs[n // 2] if n % 2 else (xs[n // 2 - 1] + xs[n // 2]) / 2)


class Program:
    """Rules in the lparse format; atom 1 is the false head of constraints."""

    def __init__(self):
        self.atoms = 1
        self.rules = []
        self.names = []

    def atom(self, name=None):
        self.atoms += 1
        if name:
            self.names.append((self.atoms, name))
        return self.atoms

    def choice(self, heads):
        self.rules.append("3 %d %s 0 0" % (len(heads), " ".join(map(str, heads))))

    def card(self, head, bound, pos, neg=()):
        lits = list(neg) + list(pos)
        self.rules.append("2 %d %d %d %d %s" % (head, len(lits), len(neg), bound,
                                                 " ".join(map(str, lits))))

    def weight(self, head, bound, pos):
        atoms = " ".join(str(a) for a, _ in pos)
        weights = " ".join(str(w) for _, w in pos)
        self.rules.append("5 %d %d %d 0 %s %s" % (head, bound, len(pos), atoms, weights))

    def basic(self, head, pos=(), neg=()):
        lits = list(neg) + list(pos)
        self.rules.append("1 %d %d %d %s" % (head, len(lits), len(neg),
                                             " ".join(map(str, lits))))

    def text(self):
        out = [r + "\n" for r in self.rules] + ["0\n"]
        out += ["%d %s\n" % (a, n) for a, n in self.names]
        out.append("0\nB+\n0\nB-\n1\n0\n1\n")
        return "".join(out)


def php(pigeons, holes):
    p = Program()
    x = [[p.atom("p(%d,%d)" % (i, h)) for h in range(holes)] for i in range(pigeons)]
    for i in range(pigeons):
        p.choice(x[i])
        ok = p.atom()
        p.card(ok, 1, x[i])
        p.basic(1, neg=[ok])
    for h in range(holes):
        p.card(1, 2, [x[i][h] for i in range(pigeons)])
    return p


def cardsat(n, constraints, size, seed):
    rng = random.Random(seed)
    p = Program()
    xs = [p.atom("x%d" % i) for i in range(n)]
    p.choice(xs)
    for _ in range(constraints):
        lits = rng.sample(xs, size)
        neg = [a for a in lits if rng.random() < 0.5]
        pos = [a for a in lits if a not in neg]
        half = size // 2
        if rng.random() < 0.5:
            k = half + 1 + rng.randint(0, 1)
            # at most k - 1: the constraint fires with k of them
            p.card(1, k, pos, neg)
        else:
            # at least k: ok :- k {...}. :- not ok.
            k = half - rng.randint(0, 1)
            ok = p.atom()
            p.card(ok, k, pos, neg)
            p.basic(1, neg=[ok])
    return p


def knapsack(items, seed, slack):
    rng = random.Random(seed)
    p = Program()
    xs = [p.atom("x%d" % i) for i in range(items)]
    p.choice(xs)
    w = [rng.randint(5, 30) for _ in range(items)]
    v = [wi + rng.randint(-3, 8) for wi in w]
    capacity = sum(w) // 2
    # A greedy packing by value density gives a target the search must match.
    order = sorted(range(items), key=lambda i: -v[i] / w[i])
    load = best = 0
    for i in order:
        if load + w[i] <= capacity:
            load += w[i]
            best += v[i]
    p.weight(1, capacity + 1, list(zip(xs, w)))
    ok = p.atom()
    p.weight(ok, best + slack, list(zip(xs, v)))
    p.basic(1, neg=[ok])
    return p


INSTANCES = [
    ("php_8_8", lambda: php(8, 8)),
    ("php_9_8", lambda: php(9, 8)),
    ("php_10_10", lambda: php(10, 10)),
    ("cardsat_70_130_8_s1", lambda: cardsat(70, 130, 8, 1)),
    ("cardsat_70_130_8_s2", lambda: cardsat(70, 130, 8, 2)),
    ("cardsat_70_130_8_s3", lambda: cardsat(70, 130, 8, 3)),
    ("cardsat_70_130_8_s4", lambda: cardsat(70, 130, 8, 4)),
    ("cardsat_80_160_8_s2", lambda: cardsat(80, 160, 8, 2)),
    ("knapsack_18_s1", lambda: knapsack(18, 1, 0)),
    ("knapsack_18_s2", lambda: knapsack(18, 2, 5)),
    ("knapsack_22_s3", lambda: knapsack(22, 3, 0)),
    ("knapsack_22_s4", lambda: knapsack(22, 4, 10)),
    ("knapsack_26_s5", lambda: knapsack(26, 5, 0)),
]

STAT = {
    "time": r"^Time\s*: ([0-9.]+)s",
    "conflicts": r"^Conflicts\s*: (\d+)",
    "atoms": r"^Atoms\s*: (\d+)",
    "rules": r"^Rules\s*: (\d+)",
    "vars": r"^Variables\s*: (\d+)",
    "constraints": r"^Constraints\s*: (\d+)",
}


def run(corvane, path, mode, timeout):
    cmd = [corvane, "--stats", "-n", "1", mode, path]
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        # Counted at twice the limit (PAR-2); no statistics.
        stats = {key: float("nan") for key in STAT}
        stats.update(time=2 * timeout, result="TIMEOUT")
        return stats
    if p.returncode not in (10, 20):
        raise RuntimeError("%s: exit %d\n%s" % (" ".join(cmd), p.returncode, p.stderr))
    stats = {}
    for key, pattern in STAT.items():
        m = re.search(pattern, p.stdout, re.M)
        stats[key] = float(m.group(1)) if m else float("nan")
    stats["result"] = "SAT" if p.returncode == 10 else "UNSAT"
    return stats


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--corvane", help="a built corvane (default: build one in build-bench)")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--variant", default="--trans-ext=all", help="the transformed mode")
    ap.add_argument("--timeout", type=float, default=120)
    args = ap.parse_args()
    corvane = args.corvane or build_corvane()
    modes = ["--trans-ext=no", args.variant]
    ratios = {k: [] for k in ("time", "conflicts", "vars", "constraints")}
    header = "%-22s %-15s %-6s %8s %10s %7s %7s %8s %8s" % (
        "instance", "mode", "result", "time", "conflicts", "atoms", "rules", "vars", "constr")
    print(header)
    print("-" * len(header))
    with tempfile.TemporaryDirectory() as tmp:
        for name, make in INSTANCES:
            path = os.path.join(tmp, name + ".lp")
            with open(path, "w") as f:
                f.write(make().text())
            rows = {}
            for mode in modes:
                runs = [run(corvane, path, mode, args.timeout) for _ in range(args.runs)]
                s = dict(runs[0])
                s["time"] = median([r["time"] for r in runs])
                rows[mode] = s
                print("%-22s %-15s %-6s %8.3f %10d %7d %7d %8d %8d" % (
                    name, mode, s["result"], s["time"], s["conflicts"], s["atoms"], s["rules"],
                    s["vars"], s["constraints"]))
            a, b = rows[modes[0]], rows[modes[1]]
            if "TIMEOUT" not in (a["result"], b["result"]) and a["result"] != b["result"]:
                sys.exit("results differ on %s: %s vs %s" % (name, a["result"], b["result"]))
            for k in ratios:
                if a[k] > 0 and b[k] == b[k]:
                    ratios[k].append(b[k] / a[k])
    print()
    print("median ratio %s / --trans-ext=no over %d instances:" % (args.variant, len(INSTANCES)))
    for k, xs in ratios.items():
        print("  %-12s %.2f (%d instances with a non-zero native value)" % (k, median(xs), len(xs)))


if __name__ == "__main__":
    main()
