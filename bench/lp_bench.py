#!/usr/bin/env python3
"""Logic programs against SAT solvers on the same problems.

Each family generator builds one instance as Boolean variables with
constraints over them and writes it twice: as a ground logic program in the
numeric lparse format (choice rules, cardinality or weight rules, integrity
constraints; the symbol table names the problem atoms) and as DIMACS CNF with
the same variables. Corvane runs on the program, minisat and cadical on the
CNF, one after another per instance. Every answer is cross-checked between the
solvers and against what the generator knows (planted instances are
satisfiable, pigeonhole is not); every model, Corvane's printed atoms as much
as a peer's CNF model, is decoded back into the problem (a colouring, a queen
placement, a completed Latin square) and checked against the problem itself.

    bench/lp_bench.py                          # all families, 60 s timeout
    bench/lp_bench.py --timeout 20 --families colouring,queens
    bench/lp_bench.py --no-corvane             # peers only
    bench/lp_bench.py --variant="--trans-ext=all" --lp-encoding=basic
    bench/lp_bench.py --self-check             # generators against brute force
    bench/lp_bench.py --large-tight [--rules 200000]
"""

import argparse
import math
import os
import random
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import (cell, ROOT, build_corvane, ensure_tools, median, par2, print_family_table,  # noqa: E402
                      print_peer_versions, print_solver_table, run, write_dimacs)
import lp_program  # noqa: E402
from lp_program import FALSE, Program, answer_sets, candidate, is_answer_set  # noqa: E402

STYLES = ("card", "weight", "basic")


class Encoding:
    """A problem over Boolean variables 1..n: free variables (choice rules of
    the program), groups of which between lo and hi variables are true, and
    nogoods (literal combinations that must not all hold)."""

    def __init__(self):
        self.names = []
        self.choices = []
        self.groups = []
        self.nogoods = []

    def var(self, name):
        self.names.append(name)
        return len(self.names)

    def choice(self, vs):
        self.choices.append(list(vs))

    def exactly_one(self, vs, style):
        self.groups.append((1, 1, list(vs), style))

    def at_most_one(self, vs, style):
        self.groups.append((0, 1, list(vs), style))

    def at_least_one(self, vs, style):
        self.groups.append((1, None, list(vs), style))

    def nogood(self, lits):
        self.nogoods.append(list(lits))

    def clauses(self):
        for lo, hi, vs, _ in self.groups:
            if lo:
                yield vs
            if hi is not None:
                for i in range(len(vs)):
                    for j in range(i + 1, len(vs)):
                        yield (-vs[i], -vs[j])
        for ng in self.nogoods:
            yield [-lit for lit in ng]

    def write_cnf(self, path, comment):
        write_dimacs(path, len(self.names), list(self.clauses()), comment)

    def program(self, override=None):
        """The same problem as a logic program. A group in style "card" is
        1{...}1 as lparse grounds it: an auxiliary atom for the lower bound
        (a cardinality rule) that an integrity constraint requires, and a
        cardinality rule with the false head for the upper bound; "weight" is
        the same with weight rules; "basic" uses a constraint with a negative
        body for the lower bound and one constraint per pair for the upper."""
        prog = Program()
        atom = [None] + [prog.atom(n) for n in self.names]
        for vs in self.choices:
            prog.choice([atom[v] for v in vs])
        for lo, hi, vs, style in self.groups:
            style = override or style
            a = [atom[v] for v in vs]
            if lo and style == "basic":
                prog.constraint(neg=a)
            elif lo:
                aux = prog.atom()
                if style == "card":
                    prog.cardinality(aux, 1, pos=a)
                else:
                    prog.weight(aux, 1, pos=a, pos_weights=[1] * len(a))
                prog.constraint(neg=[aux])
            if hi is None:
                continue
            if style == "basic":
                for i in range(len(a)):
                    for j in range(i + 1, len(a)):
                        prog.constraint(pos=[a[i], a[j]])
            elif style == "card":
                prog.cardinality(FALSE, 2, pos=a)
            else:
                prog.weight(FALSE, 2, pos=a, pos_weights=[1] * len(a))
        for ng in self.nogoods:
            prog.constraint(pos=[atom[x] for x in ng if x > 0], neg=[atom[-x] for x in ng if x < 0])
        return prog


class Instance:
    """name, family, the encoding, the answer the generator knows (or None)
    and check(true_names), which returns None for a solution of the problem
    and otherwise says what is wrong."""

    def __init__(self, name, family, enc, expected, check):
        self.name, self.family, self.enc, self.expected, self.check = name, family, enc, expected, check


def args_of(names, pred):
    """The integer tuples of the atoms pred(i,j,...) among names."""
    pat = re.compile(r"^%s\(([0-9,]+)\)$" % pred)
    out = []
    for n in names:
        m = pat.match(n)
        if m:
            out.append(tuple(int(t) for t in m.group(1).split(",")))
    return out


# ---------------------------------------------------------------- colouring

def random_graph(n, m, k, rng, planted):
    """m distinct edges on vertices 1..n; when planted, only between vertices
    of different classes of a random k-colouring, so that it stays proper."""
    colour = {v: rng.randrange(k) for v in range(1, n + 1)}
    edges = set()
    while len(edges) < m:
        u, w = sorted(rng.sample(range(1, n + 1), 2))
        if not planted or colour[u] != colour[w]:
            edges.add((u, w))
    return sorted(edges)


def colouring(n, m, k, seed, planted, style="card"):
    rng = random.Random(seed)
    edges = random_graph(n, m, k, rng, planted)
    enc = Encoding()
    col = {(v, c): enc.var("col(%d,%d)" % (v, c)) for v in range(1, n + 1) for c in range(1, k + 1)}
    for v in range(1, n + 1):
        vs = [col[v, c] for c in range(1, k + 1)]
        enc.choice(vs)
        enc.exactly_one(vs, style)
    for u, w in edges:
        for c in range(1, k + 1):
            enc.nogood([col[u, c], col[w, c]])

    def check(names):
        colours = {}
        for v, c in args_of(names, "col"):
            if v in colours:
                return "vertex %d has two colours" % v
            colours[v] = c
        if len(colours) != n or any(not 1 <= c <= k for c in colours.values()):
            return "not every vertex has one of the %d colours" % k
        bad = [(u, w) for u, w in edges if colours[u] == colours[w]]
        return "edge %s joins one colour" % (bad[0],) if bad else None

    name = "col%d-n%d-m%d-%s%d" % (k, n, m, "p" if planted else "r", seed)
    return Instance(name, "colouring", enc, "SAT" if planted else None, check), edges


def colourings(n, k, edges):
    """All proper k-colourings, by backtracking over the vertices."""
    adj = {v: set() for v in range(1, n + 1)}
    for u, w in edges:
        adj[u].add(w)
        adj[w].add(u)
    out, colour = [], {}

    def go(v):
        if v > n:
            out.append(frozenset("col(%d,%d)" % (u, c) for u, c in colour.items()))
            return
        for c in range(1, k + 1):
            if all(colour.get(u) != c for u in adj[v]):
                colour[v] = c
                go(v + 1)
                del colour[v]

    go(1)
    return out


# ---------------------------------------------------------------- queens

def queens(n):
    """One queen per row (choice and 1{...}1), at most one per column
    (cardinality constraint), at most one per diagonal (pairwise constraints)."""
    enc = Encoding()
    q = {(r, c): enc.var("q(%d,%d)" % (r, c)) for r in range(1, n + 1) for c in range(1, n + 1)}
    for r in range(1, n + 1):
        row = [q[r, c] for c in range(1, n + 1)]
        enc.choice(row)
        enc.exactly_one(row, "card")
    for c in range(1, n + 1):
        enc.at_most_one([q[r, c] for r in range(1, n + 1)], "card")
    for d in range(-(n - 1), n):
        enc.at_most_one([q[r, r - d] for r in range(1, n + 1) if 1 <= r - d <= n], "basic")
    for s in range(2, 2 * n + 1):
        enc.at_most_one([q[r, s - r] for r in range(1, n + 1) if 1 <= s - r <= n], "basic")

    def check(names):
        pos = args_of(names, "q")
        if len(pos) != n or len({r for r, _ in pos}) != n:
            return "not one queen per row"
        for i, (r1, c1) in enumerate(pos):
            for r2, c2 in pos[i + 1:]:
                if c1 == c2 or abs(r1 - r2) == abs(c1 - c2):
                    return "queens (%d,%d) and (%d,%d) attack each other" % (r1, c1, r2, c2)
        return None

    return Instance("queens-%d" % n, "queens", enc, "SAT" if n not in (2, 3) else "UNSAT", check)


def queen_placements(n):
    out = []

    def go(r, cols):
        if r > n:
            out.append(frozenset("q(%d,%d)" % (i + 1, c) for i, c in enumerate(cols)))
            return
        for c in range(1, n + 1):
            if all(c != c2 and abs(r - (i + 1)) != abs(c - c2) for i, c2 in enumerate(cols)):
                go(r + 1, cols + [c])

    go(1, [])
    return out


# ---------------------------------------------------------------- pigeonhole

def pigeonhole(pigeons, holes):
    """Each pigeon in at least one hole (a constraint with a negative body),
    each hole holds at most one pigeon (cardinality constraint)."""
    enc = Encoding()
    p = {(i, h): enc.var("in(%d,%d)" % (i, h))
         for i in range(1, pigeons + 1) for h in range(1, holes + 1)}
    for i in range(1, pigeons + 1):
        vs = [p[i, h] for h in range(1, holes + 1)]
        enc.choice(vs)
        enc.at_least_one(vs, "basic")
    for h in range(1, holes + 1):
        enc.at_most_one([p[i, h] for i in range(1, pigeons + 1)], "card")

    def check(names):
        placed = args_of(names, "in")
        if {i for i, _ in placed} != set(range(1, pigeons + 1)):
            return "a pigeon has no hole"
        hs = [h for _, h in placed]
        return "a hole holds two pigeons" if len(hs) != len(set(hs)) else None

    return Instance("php-%d-%d" % (pigeons, holes), "pigeonhole", enc,
                    "SAT" if pigeons <= holes else "UNSAT", check)


def pigeon_placements(pigeons, holes):
    """Every set of pigeon-hole pairs in which each pigeon has a hole and no
    hole has two pigeons: per pigeon a non-empty set of holes, pairwise
    disjoint."""
    out = []

    def go(i, used, pairs):
        if i > pigeons:
            out.append(frozenset(pairs))
            return
        free = [h for h in range(1, holes + 1) if h not in used]
        for bits in range(1, 1 << len(free)):
            hs = [h for j, h in enumerate(free) if bits >> j & 1]
            go(i + 1, used | set(hs), pairs + ["in(%d,%d)" % (i, h) for h in hs])

    go(1, set(), [])
    return out


# ---------------------------------------------------------------- Latin squares

def random_latin_square(n, rng, steps):
    """A Latin square from the Jacobson-Matthews random walk on the incidence
    cube, started from the cyclic square; steps moves, ending proper."""
    cube = [[[0] * n for _ in range(n)] for _ in range(n)]
    for r in range(n):
        for c in range(n):
            cube[r][c][(r + c) % n] = 1
    improper = None
    step = 0
    while step < steps or improper:
        step += 1
        if improper is None:
            while True:
                r, c, s = rng.randrange(n), rng.randrange(n), rng.randrange(n)
                if cube[r][c][s] == 0:
                    break
            r2 = next(i for i in range(n) if cube[i][c][s] == 1)
            c2 = next(j for j in range(n) if cube[r][j][s] == 1)
            s2 = next(t for t in range(n) if cube[r][c][t] == 1)
        else:
            r, c, s = improper
            r2 = rng.choice([i for i in range(n) if cube[i][c][s] == 1])
            c2 = rng.choice([j for j in range(n) if cube[r][j][s] == 1])
            s2 = rng.choice([t for t in range(n) if cube[r][c][t] == 1])
        for (a, b, t), d in (((r, c, s), 1), ((r, c2, s2), 1), ((r2, c, s2), 1), ((r2, c2, s), 1),
                             ((r, c, s2), -1), ((r, c2, s), -1), ((r2, c, s), -1), ((r2, c2, s2), -1)):
            cube[a][b][t] += d
        improper = (r2, c2, s2) if cube[r2][c2][s2] < 0 else None
    return [[next(t for t in range(n) if cube[r][c][t] == 1) + 1 for c in range(n)] for r in range(n)]


def latin(n, hole_fraction, seed):
    """Completion of a random Latin square of order n with a random fraction of
    its cells emptied (the square itself is the planted solution). Variables
    are the values still possible in the empty cells; each cell, and each
    value missing from a row or a column, takes exactly one (1{...}1)."""
    rng = random.Random(seed)
    square = random_latin_square(n, rng, n ** 3)
    cells = [(r, c) for r in range(n) for c in range(n)]
    holes = set(rng.sample(cells, round(hole_fraction * n * n)))
    given = {(r, c): square[r][c] for r, c in cells if (r, c) not in holes}
    in_row = [{given[r, c] for c in range(n) if (r, c) in given} for r in range(n)]
    in_col = [{given[r, c] for r in range(n) if (r, c) in given} for c in range(n)]
    enc = Encoding()
    x = {}
    for r, c in sorted(holes):
        vals = [v for v in range(1, n + 1) if v not in in_row[r] and v not in in_col[c]]
        for v in vals:
            x[r, c, v] = enc.var("x(%d,%d,%d)" % (r + 1, c + 1, v))
        enc.choice([x[r, c, v] for v in vals])
        enc.exactly_one([x[r, c, v] for v in vals], "card")
    for r in range(n):
        for v in range(1, n + 1):
            if v not in in_row[r]:
                enc.exactly_one([x[r, c, v] for c in range(n) if (r, c, v) in x], "card")
    for c in range(n):
        for v in range(1, n + 1):
            if v not in in_col[c]:
                enc.exactly_one([x[r, c, v] for r in range(n) if (r, c, v) in x], "card")

    def check(names):
        filled = dict(given)
        for r, c, v in args_of(names, "x"):
            if (r - 1, c - 1) in filled:
                return "cell (%d,%d) is filled twice" % (r, c)
            filled[r - 1, c - 1] = v
        if len(filled) != n * n:
            return "a cell stays empty"
        for i in range(n):
            if len({filled[i, j] for j in range(n)}) != n or len({filled[j, i] for j in range(n)}) != n:
                return "row or column %d repeats a value" % (i + 1)
        return None

    name = "qwh-%d-h%d-s%d" % (n, round(100 * hole_fraction), seed)
    return Instance(name, "latin", enc, "SAT", check), n, given


def latin_completions(n, given):
    out = []
    empty = [(r, c) for r in range(n) for c in range(n) if (r, c) not in given]

    def go(i, filled):
        if i == len(empty):
            out.append(frozenset("x(%d,%d,%d)" % (r + 1, c + 1, filled[r, c]) for r, c in empty))
            return
        r, c = empty[i]
        for v in range(1, n + 1):
            if all(filled.get((r, j)) != v for j in range(n)) and \
                    all(filled.get((j, c)) != v for j in range(n)):
                filled[r, c] = v
                go(i + 1, filled)
                del filled[r, c]

    go(0, dict(given))
    return out


# ---------------------------------------------------------------- instance set

def instances(families):
    """The benchmark set. Sizes are chosen so that minisat needs between a
    fraction of a second and some tens of seconds on the harder ones."""
    out = []
    if "colouring" in families:
        for n, m, k, seed, planted in ((400, 900, 3, 625, False), (400, 919, 3, 629, True),
                                       (600, 1380, 3, 829, True), (600, 1410, 3, 835, False),
                                       (600, 1410, 3, 835, True), (800, 1839, 3, 1029, True),
                                       (150, 667, 4, 595, False), (200, 860, 4, 630, True),
                                       (200, 890, 4, 645, False), (250, 1075, 4, 680, True)):
            out.append(colouring(n, m, k, seed, planted)[0])
    if "queens" in families:
        out.extend(queens(n) for n in (20, 50, 100))
    if "pigeonhole" in families:
        out.extend(pigeonhole(p, h) for p, h in ((10, 10), (8, 7), (9, 8), (10, 9)))
    if "latin" in families:
        for n, seed in ((35, 3), (40, 2), (40, 4), (45, 2), (40, 1)):
            out.append(latin(n, 0.42, seed)[0])
    return out


# ---------------------------------------------------------------- solvers

WORDS = {"SATISFIABLE": "SAT", "OPTIMUM FOUND": "SAT", "UNSATISFIABLE": "UNSAT", "UNKNOWN": "UNKNOWN"}


def corvane_answer(code, out, err):
    """(status, true atom names of the last answer, error) from Corvane's
    output, exit code and first line of error output; the last answer is the
    only one of a decision problem and the best one of an optimization.
    status is None when the run ended with an error or when the printed
    result and the exit code disagree."""
    lines = out.splitlines()
    names, word = None, None
    for i, line in enumerate(lines):
        if line.startswith("Answer:"):
            names = lines[i + 1].split() if i + 1 < len(lines) else []
        elif line.strip() in WORDS:
            word = line.strip()
    status = {10: "SAT", 20: "UNSAT", 0: "UNKNOWN"}.get(code)
    if status is None:
        return None, None, err or "exit code %d" % code
    if WORDS.get(word) != status:
        return None, None, "exit code %d but the result line says %s" % (code, word)
    return status, names, ""


def minisat_answer(code, result_file):
    status = {10: "SAT", 20: "UNSAT"}.get(code)
    lits = []
    if status == "SAT" and os.path.exists(result_file):
        with open(result_file) as f:
            f.readline()
            lits = [int(t) for t in f.read().split()]
    return status, lits


def dimacs_answer(code, out):
    status = {10: "SAT", 20: "UNSAT"}.get(code)
    lits = [int(t) for line in out.splitlines() if line.startswith("v") for t in line[1:].split()]
    return status, lits


class Solver:
    def __init__(self, name, kind, cmd):
        self.name, self.kind, self.cmd = name, kind, cmd

    def solve(self, inst, paths, timeout):
        """Returns (status, cpu, peak KiB, true names or None, error line):
        status is SAT, UNSAT, UNKNOWN, timeout or error."""
        if self.kind == "lp":
            r = run(self.cmd + [paths["lp"]], timeout)
            if r.code is None:
                return "timeout", r.cpu, r.peak, None, ""
            status, names, why = corvane_answer(r.code, r.out, r.err)
            if status is None:
                return "error", r.cpu, r.peak, None, why
            return status, r.cpu, r.peak, names, ""
        result = paths["cnf"] + "." + self.name + ".out"
        if self.name == "minisat":
            r = run(self.cmd + [paths["cnf"], result], timeout)
            status, lits = minisat_answer(r.code, result)
            if os.path.exists(result):
                os.remove(result)
        else:
            r = run(self.cmd + [paths["cnf"]], timeout)
            status, lits = dimacs_answer(r.code, r.out)
        if r.code is None:
            return "timeout", r.cpu, r.peak, None, ""
        if status is None:
            return "error", r.cpu, r.peak, None, r.err or "exit code %d" % r.code
        names = [inst.enc.names[v - 1] for v in lits if v > 0] if status == "SAT" else None
        return status, r.cpu, r.peak, names, ""


def make_solvers(args):
    solvers = []
    if not args.no_corvane:
        corvane = args.corvane or build_corvane()
        solvers.append(Solver("corvane", "lp", [corvane]))
        for v in args.variant:
            solvers.append(Solver("corvane " + v, "lp", [corvane] + v.split()))
    if not args.no_peers:
        peers = ensure_tools()
        if "minisat" in peers:
            solvers.append(Solver("minisat", "cnf", ["minisat", "-verb=0"]))
        if "cadical" in peers:
            solvers.append(Solver("cadical", "cnf", ["cadical", "-q"]))
    return solvers


def benchmark(args, solvers):
    os.makedirs(args.out, exist_ok=True)
    insts = instances(args.families)
    results = {s.name: {} for s in solvers}
    errors = {s.name: {} for s in solvers}
    problems = []
    print("%-26s %-5s " % ("instance", "known") + " ".join("%14s" % s.name[:14] for s in solvers))
    for inst in insts:
        paths = {"lp": os.path.join(args.out, inst.name + ".lp"),
                 "cnf": os.path.join(args.out, inst.name + ".cnf")}
        with open(paths["lp"], "w") as f:
            inst.enc.program(args.lp_encoding).write(f)
        inst.enc.write_cnf(paths["cnf"], inst.name)
        answers, row, known = {}, [], set(inst.enc.names)
        for s in solvers:
            status, cpu, peak, names, err = s.solve(inst, paths, args.timeout)
            solved = status in ("SAT", "UNSAT")
            results[s.name][inst.name] = (solved, cpu, peak)
            if status == "error":
                errors[s.name][inst.name] = err
            if solved:
                answers[s.name] = status
            if status == "SAT":
                unknown = set(names or []) - known
                why = ("prints atoms the program does not name: %s" % " ".join(sorted(unknown)[:5])
                       if unknown else inst.check(names or []))
                if why:
                    problems.append("%s: %s printed a wrong solution: %s" % (inst.name, s.name, why))
            row.append("%14s" % cell(status, cpu, ("SAT", "UNSAT")))
        claimed = set(answers.values())
        if len(claimed) > 1 or (inst.expected and claimed - {inst.expected}):
            problems.append("%s: answers disagree: %s (known: %s)" % (inst.name, answers, inst.expected))
        print("%-26s %-5s " % (inst.name, inst.expected or "?") + " ".join(row), flush=True)
    summary(solvers, insts, results, errors, problems, args.timeout)


def summary(solvers, insts, results, errors, problems, timeout):
    names = [s.name for s in solvers]

    def outcomes(name, subset=None):
        return [results[name][i.name] for i in insts if subset is None or i.family == subset]

    def solver_par2(name, subset=None):
        return par2([(s, c) for s, c, _ in outcomes(name, subset)], timeout)

    print()
    print_solver_table([(n, outcomes(n)) for n in names], timeout)
    peers = [s.name for s in solvers if s.kind == "cnf"]
    print_peer_versions(peers)
    print()
    print_family_table(names, sorted({i.family for i in insts}), solver_par2)
    for ours in [s.name for s in solvers if s.kind == "lp"]:
        if peers:
            best = min(peers, key=solver_par2)
            ratios = []
            for i in insts:
                mine = results[ours][i.name]
                theirs = [results[p][i.name] for p in peers if results[p][i.name][0]]
                if mine[0] and theirs:
                    ratios.append(max(mine[1], 0.01) / max(min(t[1] for t in theirs), 0.01))
            per = ("CPU ratio to the faster peer per instance, median %.2f over the %d solved by both"
                   % (median(ratios), len(ratios)) if ratios else "no instance solved by both")
            print("%s/%s (the better CNF peer): PAR-2 ratio %.2f; %s" %
                  (ours, best, solver_par2(ours) / max(solver_par2(best), 1e-9), per))
    for n in names:
        if errors[n]:
            msgs = sorted(set(errors[n].values()))
            print("%s: error on %d/%d instances (counted unsolved): %s" %
                  (n, len(errors[n]), len(insts), "; ".join(msgs)))
    if problems:
        print("\nPROBLEMS:")
        for p in problems:
            print("  " + p)
        sys.exit(1)


# ---------------------------------------------------------------- self-check

def cnf_models(num_vars, clauses, names, cap=100000):
    """All models of the CNF projected onto its first len(names) variables
    (the problem's; the others are auxiliary), by asking minisat again and
    again with each projection found blocked."""
    blocked, found = [], []
    with tempfile.TemporaryDirectory(prefix="corvane_lp_") as tmp:
        cnf, res = os.path.join(tmp, "f.cnf"), os.path.join(tmp, "f.out")
        while len(found) < cap:
            write_dimacs(cnf, num_vars, clauses + blocked, "enumeration")
            r = run(["minisat", "-verb=0", cnf, res], 60)
            status, lits = minisat_answer(r.code, res)
            if status != "SAT":
                if status != "UNSAT":
                    sys.exit("minisat gave no answer while enumerating")
                break
            shown = [v for v in lits if v != 0 and abs(v) <= len(names)]
            found.append(frozenset(names[v - 1] for v in shown if v > 0))
            blocked.append([-v for v in shown])
    return found


def program_models(prog):
    """The answer sets of prog as named atoms, computed on the program read
    back from its lparse text."""
    with tempfile.TemporaryDirectory(prefix="corvane_lp_") as tmp:
        path = os.path.join(tmp, "p.lp")
        with open(path, "w") as f:
            prog.write(f)
        back = lp_program.read(path)
    assert back.rules == prog.rules and back.names == prog.names, "the lparse text reads back otherwise"
    return [frozenset(back.names[a] for a in m if a in back.names) for m in answer_sets(back)]


def self_check(args):
    """On small instances of every family the CNF models (enumerated with
    minisat), the answer sets of the program in every encoding style (our own
    answer-set check), the atom sets that the solution check accepts and the
    solutions found by a brute force that knows only the problem must be the
    same sets of atoms."""
    if "minisat" not in ensure_tools():
        sys.exit("minisat is not available")
    cases = []
    for seed in (11, 12):
        inst, edges = colouring(5, 6, 3, seed, planted=seed == 11)
        cases.append((inst, colourings(5, 3, edges)))
    inst, edges = colouring(4, 6, 3, 13, planted=False)
    cases.append((inst, colourings(4, 3, edges)))
    for n in (3, 4):
        cases.append((queens(n), queen_placements(n)))
    cases.append((pigeonhole(3, 3), pigeon_placements(3, 3)))
    cases.append((pigeonhole(3, 2), pigeon_placements(3, 2)))
    cases.append((pigeonhole(2, 3), pigeon_placements(2, 3)))
    for seed in (21, 22):
        inst, n, given = latin(4, 0.5, seed)
        cases.append((inst, latin_completions(n, given)))
    failed = 0
    for inst, brute in cases:
        want = set(brute)
        assert len(want) == len(brute), "brute force found a solution twice"
        names = inst.enc.names
        got = {"cnf": cnf_models(len(names), list(inst.enc.clauses()), names)}
        for style in STYLES:
            got["lp-" + style] = program_models(inst.enc.program(style))
        if len(names) <= 16:
            # the solution check accepts exactly the brute force's solutions
            subsets = (frozenset(n for i, n in enumerate(names) if bits >> i & 1)
                       for bits in range(1 << len(names)))
            got["check"] = [a for a in subsets if inst.check(list(a)) is None]
        bad = [k for k, v in got.items() if len(v) != len(set(v)) or set(v) != want]
        failed += bool(bad)
        print("%-24s solutions %4d  %s%s" % (inst.name, len(want),
                                            " ".join("%s %d" % (k, len(v)) for k, v in got.items()),
                                            "  MISMATCH: " + ", ".join(bad) if bad else ""))
    for inst in instances(args.families):
        prog = inst.enc.program(args.lp_encoding)
        print("%-24s %7d variables %8d clauses %8d rules" % (
            inst.name, len(inst.enc.names), sum(1 for _ in inst.enc.clauses()), len(prog.rules)))
    if failed:
        sys.exit("self-check failed on %d instances" % failed)
    print("self-check passed")


# ---------------------------------------------------------------- large tight program

def tight_program(num_rules, seed):
    """A tight program of num_rules rules with an answer set planted in it:
    choice rules over the first atoms, then atoms defined by basic,
    cardinality and weight rules over atoms below them (so no positive loop),
    and integrity constraints that the planted answer set satisfies. Returns
    the program and the planted answer set."""
    rng = random.Random(seed)
    prog = Program()
    num_choice = num_rules // 10
    atoms = [prog.atom("a(%d)" % i) for i in range(1, num_choice + 1)]
    model = set()
    rules_left = num_rules
    i = 0
    while i < num_choice:
        k = min(rng.randint(1, 4), num_choice - i)
        heads = atoms[i:i + k]
        prog.choice(heads)
        model.update(h for h in heads if rng.random() < 0.5)
        i += k
        rules_left -= 1
    num_constraints = rules_left // 8
    everything = list(atoms)
    while rules_left > num_constraints:
        head = prog.atom("d(%d)" % (len(everything) - num_choice + 1))
        for _ in range(min(rng.randint(1, 3), rules_left - num_constraints)):
            pool = everything[-5000:] if rng.random() < 0.7 else everything
            body = rng.sample(pool, rng.randint(2, 4))
            signs = [rng.random() < 0.3 for _ in body]
            neg = [a for a, n in zip(body, signs) if n]
            pos = [a for a, n in zip(body, signs) if not n]
            kind = rng.random()
            if kind < 0.7:
                prog.basic(head, pos, neg)
            elif kind < 0.85:
                prog.cardinality(head, rng.randint(1, len(body)), pos, neg)
            else:
                ws = [rng.randint(1, 5) for _ in body]
                prog.weight(head, rng.randint(1, sum(ws)),
                            pos, [w for w, n in zip(ws, signs) if not n],
                            neg, [w for w, n in zip(ws, signs) if n])
            rules_left -= 1
        everything.append(head)
    model = candidate(prog, model)
    while rules_left > 0:
        body = rng.sample(everything, 3)
        saving = rng.randrange(3)
        pos, neg = [], []
        for j, a in enumerate(body):
            # the saving literal is false in the planted answer set, the others at random
            positive = (a not in model) if j == saving else rng.random() < 0.5
            (pos if positive else neg).append(a)
        prog.constraint(pos, neg)
        rules_left -= 1
    return prog, candidate(prog, [a for a in atoms if a in model])


# Seconds a run may go on after its own time limit before it is killed.
KILL_GRACE = 30

# What --stats --verbose=2 makes Corvane print about a run, also when its time
# limit stops it: seconds of reading, preprocessing and search, conflicts and
# solver variables.
RUN_FIGURES = {"read": r"^Reading\s*: ([0-9.]+)", "preprocessing": r"^Preprocessing: ([0-9.]+)",
               "search": r"^Time\s*: [0-9.]+s \(Solving: ([0-9.]+)s",
               "conflicts": r"^Conflicts\s*: ([0-9]+)", "variables": r"^Variables\s*: ([0-9]+)"}


def run_figures(out):
    """The figures of RUN_FIGURES in Corvane's output; None for one not printed."""
    found = {}
    for key, pattern in RUN_FIGURES.items():
        m = re.search(pattern, out, re.M)
        found[key] = float(m.group(1)) if m else None
    return found


def describe_figures(f):
    def value(key, form):
        return "?" if f[key] is None else form % f[key]

    rate = ("?" if f["conflicts"] is None or not f["search"]
            else "%.0f" % (f["conflicts"] / f["search"]))
    return ("read %s s, preprocessed %s s, %s conflicts in %s s of search (%s per second) "
            "on %s variables" % (value("read", "%.2f"), value("preprocessing", "%.2f"),
                                 value("conflicts", "%d"), value("search", "%.2f"), rate,
                                 value("variables", "%d")))


def large_tight(args):
    prog, planted = tight_program(args.rules, 20261219)
    assert is_answer_set(prog, planted), "the planted answer set is none"
    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, "tight-%d.lp" % args.rules)
    with open(path, "w") as f:
        prog.write(f)
    print("%s: %d rules, %d atoms, %.1f MB" % (path, len(prog.rules), prog.num_atoms,
                                             os.path.getsize(path) / 1e6))
    corvane = args.corvane or build_corvane()
    by_name = {n: a for a, n in prog.names.items()}
    failed = False
    limit = int(math.ceil(args.timeout))
    for opts in [[]] + [v.split() for v in args.variant]:
        # Corvane stops itself at its time limit and still prints its result
        # and statistics; the kill after a grace period is for a run that hangs.
        cmd = [corvane, "--stats", "--verbose=2", "--time-limit=%d" % limit] + opts + [path]
        r = run(cmd, limit + KILL_GRACE)
        label = " ".join(["corvane"] + opts)
        if r.code is None:
            print("%-30s killed %d s after its time limit, peak %.1f MiB" % (
                label, KILL_GRACE, r.peak / 1024.0))
            failed = True
            continue
        status, names, why = corvane_answer(r.code, r.out, r.err)
        if status is None:
            print("%-30s error: %s (%.2f s, %.1f MiB)" % (label, why, r.cpu, r.peak / 1024.0))
            continue
        verdict = ""
        if status == "SAT":
            ok = is_answer_set(prog, {by_name[n] for n in names or []})
            verdict = ", answer verified" if ok else ", WRONG ANSWER"
            failed |= not ok
        elif status == "UNSAT":
            verdict, failed = ", WRONG: the program has an answer set", True
        print("%-30s %s in %.2f s CPU (%.2f s wall), peak %.1f MiB%s" % (
            label, status, r.cpu, r.wall, r.peak / 1024.0, verdict))
        print("%-30s %s" % ("", describe_figures(run_figures(r.out))))
    if failed:
        sys.exit(1)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--families", default="colouring,queens,pigeonhole,latin",
                    type=lambda s: s.split(","))
    ap.add_argument("--variant", action="append", default=[],
                    help="extra Corvane option set, run as its own solver")
    ap.add_argument("--lp-encoding", choices=STYLES,
                    help="write every group of the programs in this style (default: per family)")
    ap.add_argument("--corvane", help="this Corvane executable instead of a fresh Release build")
    ap.add_argument("--no-corvane", action="store_true", help="run the CNF peers only")
    ap.add_argument("--no-peers", action="store_true")
    ap.add_argument("--out", default=os.path.join(ROOT, "build-bench", "lp-instances"),
                    help="where the instances are written")
    ap.add_argument("--self-check", action="store_true",
                    help="check the generators on small sizes and print the instance sizes")
    ap.add_argument("--large-tight", action="store_true",
                    help="Corvane's time, peak memory, read and preprocessing time and "
                         "conflicts per second on one large tight program, --timeout being "
                         "its --time-limit")
    ap.add_argument("--rules", type=int, default=200000)
    args = ap.parse_args()
    if args.self_check:
        self_check(args)
    elif args.large_tight:
        large_tight(args)
    else:
        solvers = make_solvers(args)
        if not solvers:
            sys.exit("no solver to run")
        benchmark(args, solvers)


if __name__ == "__main__":
    main()
