#!/usr/bin/env python3
"""Benchmark of the unfounded-set check (programs with positive loops).

Rings: a1 :- a2. ... an :- a1., supported from outside at 16 evenly spaced
atoms through negation only (aj :- not xj. xj :- not aj.), with --eq=0 so
that the ring stays one component of n atoms; all answer sets are
enumerated. Reports the least CPU time of seven runs (the machine may be
shared; the least is the one least disturbed), peak memory and conflicts
per n, and the growth of that time when n doubles (goal: at most 2.2 times).

Hamiltonian cycles: random digraphs with a planted Hamiltonian cycle and
eight edges out of each node on average, and digraphs without any
(bipartite with sides k + 1 and k and 80 % of the edges between them, so
that no cycle can alternate through all nodes: a pigeonhole argument).
Corvane solves the logic program (choice of edges, exactly one chosen edge
out of and into each node, every node reached from node 0); minisat and
cadical solve a CNF of the same problem (successor variables, exactly one
out and in per node, positions in the order encoding that grow along every
chosen edge not touching node 0). All in one run; PAR-2 per solver and the
ratio of Corvane to the better CNF solver (goal: at most 1.0). Every answer
is checked: the cycle Corvane prints, and the agreement of all solvers.

    bench/ufs_bench.py [--timeout 60] [--no-rings] [--no-hamilton]
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import build_corvane, ensure_tools, print_peer_versions, run, write_dimacs  # noqa: E402

RING_SIZES = (35000, 70000, 140000)
RING_SUPPORTS = 16


def write_ring(path, n):
    """Atom i + 1 is ai; atom n + 1 + j is the blocker xj of support j."""
    step = n // RING_SUPPORTS
    with open(path, "w") as f:
        for i in range(1, n + 1):
            f.write("1 %d 1 0 %d\n" % (i + 1, 2 if i == n else i + 2))
        for j in range(RING_SUPPORTS):
            a, x = 2 + j * step, n + 2 + j
            f.write("1 %d 1 1 %d\n1 %d 1 1 %d\n" % (a, x, x, a))
        f.write("0\n2 a1\n%d an\n0\nB+\n0\nB-\n0\n1\n" % (n + 1))


def planted_graph(rng, n, degree):
    order = list(range(n))
    rng.shuffle(order)
    edges = {(order[i], order[(i + 1) % n]) for i in range(n)}
    while len(edges) < degree * n:
        u, v = rng.randrange(n), rng.randrange(n)
        if u != v:
            edges.add((u, v))
    return n, sorted(edges)


def bipartite_graph(rng, k, percent):
    """Sides 0..k and k+1..2k; every node keeps an edge in and out."""
    n = 2 * k + 1
    a, b = list(range(k + 1)), list(range(k + 1, n))
    edges = set()
    for u in a:
        for v in b:
            if rng.randrange(100) < percent:
                edges.add((u, v))
            if rng.randrange(100) < percent:
                edges.add((v, u))
    for x in range(n):
        other = b if x <= k else a
        edges.add((x, rng.choice(other)))
        edges.add((rng.choice(other), x))
    return n, sorted(edges)


def write_hamilton_lp(path, n, edges):
    """Atom 1 is the false head of the constraints, atom 2 + k edge k (named
    "u,v"), atom 2 + |E| + v the fact that v is reached, atom 2 + |E| + n +
    2x + side that node x has a chosen edge out (side 0) or in (side 1)."""
    m = len(edges)
    reached = lambda v: 2 + m + v  # noqa: E731
    with open(path, "w") as f:
        f.write("3 %d %s 0 0\n" % (m, " ".join(str(2 + k) for k in range(m))))
        for side in (0, 1):
            for x in range(n):
                at = " ".join(str(2 + k) for k, e in enumerate(edges) if e[side] == x)
                count = len(at.split())
                some = 2 + m + n + 2 * x + side
                f.write("2 1 %d 0 2 %s\n" % (count, at))
                f.write("2 %d %d 0 1 %s\n1 1 1 1 %d\n" % (some, count, at, some))
        for k, (u, v) in enumerate(edges):
            if u == 0:
                f.write("1 %d 1 0 %d\n" % (reached(v), 2 + k))
            else:
                f.write("1 %d 2 0 %d %d\n" % (reached(v), reached(u), 2 + k))
        for v in range(n):
            f.write("1 1 1 1 %d\n" % reached(v))
        f.write("0\n")
        for k, (u, v) in enumerate(edges):
            f.write("%d %d,%d\n" % (2 + k, u, v))
        f.write("0\nB+\n0\nB-\n1\n0\n1\n")


def hamilton_cnf(n, edges):
    """(number of variables, clauses). Variable k + 1 is edge k. For v != 0 and i = 1 .. n - 2, o(v, i) means
    pos(v) > i (positions 1 .. n - 1, node 0 at 0); o(v, i + 1) implies
    o(v, i), and an edge (u, v) between nodes other than 0 gives
    pos(v) > pos(u): s -> (pos(u) >= i -> pos(v) > i) for i = 1 .. n - 1."""
    m = len(edges)
    o = lambda v, i: m + (v - 1) * (n - 2) + i  # noqa: E731
    clauses = []
    for side in (0, 1):
        for x in range(n):
            at = [k + 1 for k, e in enumerate(edges) if e[side] == x]
            clauses.append(at)
            clauses.extend([-a, -b] for i, a in enumerate(at) for b in at[i + 1:])
    for v in range(1, n):
        clauses.extend([-o(v, i + 1), o(v, i)] for i in range(1, n - 2))
    for k, (u, v) in enumerate(edges):
        if u == 0 or v == 0:
            continue
        for i in range(1, n):
            c = [-(k + 1)]
            if i > 1:
                c.append(-o(u, i - 1))  # pos(u) >= i
            if i < n - 1:
                c.append(o(v, i))  # pos(v) > i
            clauses.append(c)
    return m + (n - 1) * (n - 2), clauses


def is_hamilton_cycle(n, out):
    lines = out.splitlines()
    chosen = []
    for i, line in enumerate(lines):
        if line.startswith("Answer:") and i + 1 < len(lines):
            chosen = [tuple(map(int, t.split(","))) for t in lines[i + 1].split()]
    succ = dict(chosen)
    if len(succ) != n or len(chosen) != n:
        return False
    at, seen = 0, set()
    for _ in range(n):
        seen.add(at)
        at = succ.get(at, -1)
    return at == 0 and len(seen) == n


def stat(out, label):
    m = re.search(r"^%s\s*: (\d+)" % re.escape(label), out, re.M)
    return int(m.group(1)) if m else -1


def cpu_of(cmd):
    """Runs cmd to its end; returns (exit code, stdout, CPU seconds, peak KiB)
    with the microsecond resolution of the kernel's accounting (GNU time
    rounds to hundredths, too coarse for runs of a tenth of a second)."""
    with tempfile.TemporaryFile() as out:
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        out.seek(0)
        text = out.read().decode(errors="replace")
    return os.waitstatus_to_exitcode(status), text, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def bench_rings(corvane, tmp):
    print("Rings (--eq=0 -n 0 --stats): one component of n atoms, %d supports" % RING_SUPPORTS)
    print("%10s %10s %12s %10s %8s %12s" % ("n", "CPU (s)", "peak MiB", "conflicts", "models",
                                          "time ratio"))
    prev = None
    ok = True
    for n in RING_SIZES:
        path = os.path.join(tmp, "ring_%d.lp" % n)
        write_ring(path, n)
        runs = [cpu_of([corvane, "--eq=0", "-n", "0", "--stats", path]) for _ in range(7)]
        t = min(cpu for _, _, cpu, _ in runs)
        out = runs[-1][1]
        ratio = "" if prev is None else "%.2f" % (t / max(prev, 1e-9))
        models = stat(out, "Models")
        ok = ok and all(code == 10 for code, _, _, _ in runs) and models == 2
        ok = ok and "Tight       : No" in out
        print("%10d %10.3f %12.1f %10d %8d %12s" % (n, t, max(p for _, _, _, p in runs) / 1024.0,
                                                  stat(out, "Conflicts"), models, ratio))
        prev = t
    return ok


def bench_hamilton(corvane, peers, timeout, tmp):
    rng = random.Random(20240607)
    instances = []
    for n in (200, 300, 400):
        for s in range(2):
            instances.append(("planted_n%d_%d" % (n, s),) + planted_graph(rng, n, 8))
    for k in (9, 10, 11):
        for s in range(2):
            instances.append(("nocycle_k%d_%d" % (k, s),) + bipartite_graph(rng, k, 80))
    solvers = [("corvane lp", None), ("corvane cnf", [corvane])]
    for p in peers:
        solvers.append((p + " cnf", [p, "-verb=0"] if p == "minisat" else [p, "-q"]))
    results = {name: {} for name, _ in solvers}
    problems = []
    print("\nHamiltonian cycles (CPU seconds, S = cycle found, U = none exists)")
    print("%-18s %5s %6s " % ("instance", "nodes", "edges") +
          " ".join("%13s" % name for name, _ in solvers))
    for name, n, edges in instances:
        lp, cnf = os.path.join(tmp, name + ".lp"), os.path.join(tmp, name + ".cnf")
        write_hamilton_lp(lp, n, edges)
        write_dimacs(cnf, *hamilton_cnf(n, edges))
        row, answers = [], {}
        for sname, cmd in solvers:
            path = lp if cmd is None else cnf
            r = run(([corvane] if cmd is None else cmd) + [path], timeout)
            code, out, cpu = r.code, r.out, r.cpu
            status = {10: "S", 20: "U"}.get(code)
            results[sname][name] = (status, cpu)
            if status:
                answers[sname] = status
            if cmd is None and status == "S" and not is_hamilton_cycle(n, out):
                problems.append("%s: Corvane printed no Hamiltonian cycle" % name)
            row.append("%13s" % ("%.2f %s" % (cpu, status) if status else "timeout"))
        if len(set(answers.values())) > 1:
            problems.append("%s: answers disagree: %s" % (name, answers))
        if name.startswith("nocycle") and "S" in answers.values():
            problems.append("%s: a cycle in a graph that has none" % name)
        print("%-18s %5d %6d " % (name, n, len(edges)) + " ".join(row), flush=True)

    def par2(sname):
        return sum(cpu if st else 2 * timeout for st, cpu in results[sname].values())

    print("\n%-14s %8s %10s" % ("solver", "solved", "PAR-2"))
    for sname, _ in solvers:
        solved = sum(1 for st, _ in results[sname].values() if st)
        print("%-14s %4d/%-3d %10.2f" % (sname, solved, len(instances), par2(sname)))
    print_peer_versions(peers)
    cnf_peers = [s for s, _ in solvers if not s.startswith("corvane")]
    if cnf_peers:
        best = min(cnf_peers, key=par2)
        print("corvane lp / %s (the better CNF peer): PAR-2 ratio %.2f" %
              (best, par2("corvane lp") / max(par2(best), 1e-9)))
    for p in problems:
        print("PROBLEM: " + p)
    return not problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--no-rings", action="store_true")
    ap.add_argument("--no-hamilton", action="store_true")
    args = ap.parse_args()
    peers = ensure_tools()
    corvane = build_corvane()
    tmp = tempfile.mkdtemp(prefix="corvane_ufs_")
    try:
        ok = True
        if not args.no_rings:
            ok = bench_rings(corvane, tmp) and ok
        if not args.no_hamilton:
            ok = bench_hamilton(corvane, peers, args.timeout, tmp) and ok
    finally:
        shutil.rmtree(tmp)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
