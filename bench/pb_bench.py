#!/usr/bin/env python3
"""Pseudo-Boolean benchmark: Corvane, minisat+ and sat4j on generated OPB
instances, one after another per instance.

Families: knapsack (maximize value under several capacities, written as
min: with negative coefficients), weighted set cover (min:), random >=
constraints near the satisfiability threshold, planted systems of equalities
and pigeonhole. The peers' output is normalized to a status (optimum found,
satisfiable, unsatisfiable, unknown), a model and an objective value. Every
model is evaluated against the OPB text by an evaluator of this script, a
printed "o" value must match the model's objective, and statuses and optima
are cross-checked between the solvers and against what the generator knows.

    bench/pb_bench.py                          # all families, 60 s timeout
    bench/pb_bench.py --timeout 20 --families cover,knapsack
    bench/pb_bench.py --no-corvane             # peers only
    bench/pb_bench.py --variant="--opt-heu"
    bench/pb_bench.py --self-check             # generators against brute force
"""

import argparse
import itertools
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import (cell, ROOT, build_corvane, disagreements, ensure_packages, median, par2,  # noqa: E402
                      print_family_table, print_peer_versions, print_solver_table, run)

SAT4J_JAR = "/usr/share/java/org.sat4j.pb.jar"
FAMILIES = ("knapsack", "cover", "random", "equal", "pigeonhole")


class Instance:
    """A linear PB problem over x1..xn: objective (coefficient, variable)
    terms or None, constraints (terms, ">=" or "=", rhs). feasible(x) and
    cost(x), on an assignment x (x[v] for v in 1..n), come from the problem's
    own data rather than from the constraints, for the brute force."""

    def __init__(self, name, family, n, objective, constraints, expected, feasible, cost):
        self.name, self.family, self.n = name, family, n
        self.objective, self.constraints, self.expected = objective, constraints, expected
        self.feasible, self.cost = feasible, cost

    def write(self, path):
        def terms(ts):
            return " ".join("%+d x%d" % (c, v) for c, v in ts)

        with open(path, "w") as f:
            f.write("* #variable= %d #constraint= %d\n" % (self.n, len(self.constraints)))
            if self.objective is not None:
                f.write("min: %s ;\n" % terms(self.objective))
            for ts, op, rhs in self.constraints:
                f.write("%s %s %d ;\n" % (terms(ts), op, rhs))
            # at the end: sat4j loses the line after a comment that follows the problem line
            f.write("* %s\n" % self.name)


def literal_terms(lits, rhs):
    """Terms over variables for sum a*l >= rhs with literals l (v or -v):
    a*(not x) = a - a*x moves a to the right-hand side."""
    terms = []
    for a, lit in lits:
        if lit > 0:
            terms.append((a, lit))
        else:
            terms.append((-a, -lit))
            rhs -= a
    return terms, rhs


# ---------------------------------------------------------------- families

def knapsack(n, dims, seed):
    """Items with values and one weight per dimension; take the most valuable
    set within every capacity (half the total weight). Values follow the
    weights (correlated instances, the hard kind)."""
    rng = random.Random(seed)
    w = [[rng.randint(10, 100) for _ in range(dims)] for _ in range(n)]
    val = [sum(wi) // dims + rng.randint(0, 10) for wi in w]
    cap = [sum(w[i][d] for i in range(n)) // 2 for d in range(dims)]
    cons = [([(-w[i][d], i + 1) for i in range(n)], ">=", -cap[d]) for d in range(dims)]

    def feasible(x):
        return all(sum(w[i][d] for i in range(n) if x[i + 1]) <= cap[d] for d in range(dims))

    def cost(x):
        return -sum(val[i] for i in range(n) if x[i + 1])

    return Instance("knap-%d-d%d-s%d" % (n, dims, seed), "knapsack", n,
                    [(-val[i], i + 1) for i in range(n)], cons, "SAT", feasible, cost)


def set_cover(elements, sets, density, seed):
    """Sets drawn at random (each element with the given probability, and
    every element in at least one set), costs 1..10; the cheapest cover."""
    rng = random.Random(seed)
    members = [{e for e in range(elements) if rng.random() < density} for _ in range(sets)]
    for e in range(elements):
        if not any(e in m for m in members):
            members[rng.randrange(sets)].add(e)
    price = [rng.randint(1, 10) for _ in range(sets)]
    cons = [([(1, s + 1) for s in range(sets) if e in members[s]], ">=", 1) for e in range(elements)]

    def feasible(x):
        covered = set()
        for s in range(sets):
            if x[s + 1]:
                covered |= members[s]
        return len(covered) == elements

    def cost(x):
        return sum(price[s] for s in range(sets) if x[s + 1])

    return Instance("cover-%d-%d-s%d" % (elements, sets, seed), "cover", sets,
                    [(price[s], s + 1) for s in range(sets)], cons, "SAT", feasible, cost)


def random_geq(n, m, seed, k=7, percent=25):
    """m constraints sum a*l >= b, each over k random literals with weights
    a in 1..9 and b the given percentage of the weight sum (rounded up)."""
    rng = random.Random(seed)
    raw = []
    for _ in range(m):
        vs = rng.sample(range(1, n + 1), k)
        lits = [(rng.randint(1, 9), v if rng.random() < 0.5 else -v) for v in vs]
        raw.append((lits, (sum(a for a, _ in lits) * percent + 99) // 100))
    cons = []
    for lits, b in raw:
        terms, rhs = literal_terms(lits, b)
        cons.append((terms, ">=", rhs))

    def feasible(x):
        return all(sum(a for a, lit in lits if x[abs(lit)] == (lit > 0)) >= b for lits, b in raw)

    return Instance("rand-%d-%d-s%d" % (n, m, seed), "random", n, None, cons, None, feasible, None)


def equalities(n, m, k, cmax, seed):
    """m equations sum c*x = b over k random variables each, coefficients
    1..cmax, with b taken from a random planted assignment."""
    rng = random.Random(seed)
    planted = [None] + [rng.random() < 0.5 for _ in range(n)]
    eqs = []
    for _ in range(m):
        vs = rng.sample(range(1, n + 1), k)
        cs = [rng.randint(1, cmax) for _ in vs]
        eqs.append((list(zip(cs, vs)), sum(c for c, v in zip(cs, vs) if planted[v])))

    def feasible(x):
        return all(sum(c for c, v in ts if x[v]) == b for ts, b in eqs)

    return Instance("equal-%d-%d-k%d-c%d-s%d" % (n, m, k, cmax, seed), "equal", n, None,
                    [(ts, "=", b) for ts, b in eqs], "SAT", feasible, None)


def pigeonhole(pigeons, holes):
    """Each pigeon in a hole (>= 1), no hole with two (-sum >= -1)."""
    def var(i, h):
        return i * holes + h + 1

    cons = [([(1, var(i, h)) for h in range(holes)], ">=", 1) for i in range(pigeons)]
    cons += [([(-1, var(i, h)) for i in range(pigeons)], ">=", -1) for h in range(holes)]

    def feasible(x):
        hole_of = [[h for h in range(holes) if x[var(i, h)]] for i in range(pigeons)]
        used = [h for hs in hole_of for h in hs]
        return all(hole_of) and len(used) == len(set(used))

    return Instance("php-%d-%d" % (pigeons, holes), "pigeonhole", pigeons * holes, None, cons,
                    "SAT" if pigeons <= holes else "UNSAT", feasible, None)


def instances(families):
    """The benchmark set, sized so that the peers need between a fraction of
    a second and some tens of seconds on the harder ones."""
    out = []
    if "knapsack" in families:
        out += [knapsack(n, d, s) for n, d, s in ((16, 1, 17), (20, 1, 21), (20, 2, 22), (24, 1, 25))]
    if "cover" in families:
        out += [set_cover(e, s, 0.1, e) for e, s in ((60, 40), (80, 60), (100, 80), (120, 100))]
    if "random" in families:
        out += [random_geq(n, m, s) for n, m, s in ((80, 352, 124), (80, 368, 126), (100, 420, 142),
                                                    (100, 459, 146), (120, 528, 164))]
    if "equal" in families:
        out += [equalities(n, m, k, c, s) for n, m, k, c, s in (
            (40, 4, 20, 100, 44), (60, 6, 20, 100, 66), (80, 8, 20, 100, 88), (40, 2, 40, 1000, 42),
            (50, 2, 50, 1000, 52))]
    if "pigeonhole" in families:
        out += [pigeonhole(p, h) for p, h in ((9, 9), (8, 7), (9, 8), (10, 9))]
    return out


# ---------------------------------------------------------------- evaluation

TERM = re.compile(r"([-+]?\d+)\s*\*?\s*(~?)\s*x\s*(\d+)")


def read_opb(path):
    """The OPB text as (objective terms or None, [(terms, op, rhs)]), terms
    being (coefficient, negated, variable); read independently of how the
    generators wrote it."""
    objective, constraints = None, []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("*"):
                continue
            body = line.rstrip(";").strip()
            if body.startswith("min:"):
                objective = [(int(c), bool(neg), int(v)) for c, neg, v in TERM.findall(body[4:])]
                continue
            m = re.match(r"^(.*?)(>=|=)\s*([-+]?\d+)\s*$", body)
            if not m:
                raise ValueError("cannot read: " + line)
            terms = [(int(c), bool(neg), int(v)) for c, neg, v in TERM.findall(m.group(1))]
            constraints.append((terms, m.group(2), int(m.group(3))))
    return objective, constraints


def value(terms, x):
    return sum(c for c, neg, v in terms if x.get(v, False) != neg)


def evaluate(opb, x):
    """(True or the first violated constraint, objective value or None)."""
    objective, constraints = opb
    for terms, op, rhs in constraints:
        lhs = value(terms, x)
        if (op == ">=" and lhs < rhs) or (op == "=" and lhs != rhs):
            return "violates %s %s %d (left side %d)" % (
                " ".join("%+d %sx%d" % (c, "~" if n else "", v) for c, n, v in terms[:6]), op, rhs, lhs), None
    return True, (value(objective, x) if objective is not None else None)


# ---------------------------------------------------------------- solvers

STATUS = {"OPTIMUM FOUND": "OPT", "SATISFIABLE": "SAT", "UNSATISFIABLE": "UNSAT", "UNKNOWN": "UNKNOWN"}


def pb_answer(out):
    """Normalized answer of a solver with the PB competition output: the
    status of its "s" line, its model from the "v" lines (variable -> value)
    and the last "o" value."""
    status, model, last_o = None, None, None
    for line in out.splitlines():
        if line.startswith("s "):
            status = STATUS.get(line[2:].strip(), "?" + line[2:].strip())
        elif line.startswith("v "):
            model = model or {}
            for tok in line[2:].split():
                neg = tok.startswith("-")
                model[int(tok.lstrip("-~x"))] = not neg
        elif line.startswith("o "):
            last_o = int(line[2:].split()[0])
    return status, model, last_o


class Solver:
    """codes: the exit code each status must come with (None: not checked)."""

    def __init__(self, name, cmd, codes=None):
        self.name, self.cmd, self.codes = name, cmd, codes

    def solve(self, path, timeout):
        """(status, run, model, o value, error line); status is OPT, SAT,
        UNSAT, UNKNOWN, timeout or error."""
        r = run(self.cmd + [path], timeout)
        if r.code is None:
            return "timeout", r, None, None, ""
        status, model, last_o = pb_answer(r.out)
        if status is None or status.startswith("?"):
            return "error", r, None, None, r.err or "exit code %d, result %s" % (r.code, status)
        if self.codes and self.codes.get(status) != r.code:
            return "error", r, None, None, "exit code %d with result %s" % (r.code, status)
        return status, r, model, last_o, ""


def make_solvers(args):
    solvers = []
    if not args.no_corvane:
        corvane = args.corvane or build_corvane()
        codes = {"OPT": 10, "SAT": 10, "UNSAT": 20, "UNKNOWN": 0}
        solvers.append(Solver("corvane", [corvane], codes))
        for v in args.variant:
            solvers.append(Solver("corvane " + v, [corvane] + v.split(), codes))
    if not args.no_peers:
        have = ensure_packages({"minisat+": "minisat+", SAT4J_JAR: "sat4j", "java": "default-jre-headless"})
        if "minisat+" in have:
            # -v0: only the "s" and "v" lines; it exits with 0 whatever the result
            solvers.append(Solver("minisat+", ["minisat+", "-v0"]))
        if SAT4J_JAR in have and "java" in have:
            solvers.append(Solver("sat4j", ["java", "-jar", SAT4J_JAR], {
                "OPT": 30, "SAT": 10, "UNSAT": 20, "UNKNOWN": 0}))
    return solvers


def solved(inst, status):
    return status == "UNSAT" or status == ("OPT" if inst.objective is not None else "SAT")


def benchmark(args, solvers):
    os.makedirs(args.out, exist_ok=True)
    insts = instances(args.families)
    results = {s.name: {} for s in solvers}
    errors = {s.name: {} for s in solvers}
    problems = []
    print("%-25s %-5s %8s " % ("instance", "known", "optimum") +
          " ".join("%13s" % s.name[:13] for s in solvers))
    for inst in insts:
        path = os.path.join(args.out, inst.name + ".opb")
        inst.write(path)
        opb = read_opb(path)
        statuses, optima, found, row = {}, {}, {}, []
        for s in solvers:
            status, r, model, last_o, err = s.solve(path, args.timeout)
            if status == "error":
                errors[s.name][inst.name] = err
            wall = r.wall if r.code is not None else args.timeout
            results[s.name][inst.name] = (solved(inst, status), r.cpu, r.peak, wall)
            if status in ("OPT", "SAT"):
                ok, val = evaluate(opb, model or {})
                if ok is not True:
                    why = "is missing" if model is None else ok
                    problems.append("%s: %s printed a model that %s" % (inst.name, s.name, why))
                elif last_o is not None and val is not None and last_o != val:
                    problems.append("%s: %s printed o %d for a model of value %d" %
                                    (inst.name, s.name, last_o, val))
                elif val is not None:
                    (optima if status == "OPT" else found)[s.name] = val
            if status in ("OPT", "SAT", "UNSAT"):
                statuses[s.name] = "UNSAT" if status == "UNSAT" else "SAT"
            row.append("%13s" % cell(status, r.cpu, ("OPT", "SAT", "UNSAT")))
        problems += disagreements(inst.name, statuses, inst.expected, optima, found)
        opt = "%d" % min(optima.values()) if optima else "-"
        print("%-25s %-5s %8s " % (inst.name, inst.expected or "?", opt) + " ".join(row), flush=True)
    summary(solvers, insts, results, errors, problems, args.timeout)


def summary(solvers, insts, results, errors, problems, timeout):
    """results[solver][instance] = (solved, cpu, peak KiB, wall seconds). The
    JVM of sat4j compiles and collects garbage in threads of its own, which
    its CPU time includes: the wall-clock PAR-2 is printed beside it."""
    names = [s.name for s in solvers]

    def outcomes(name, family=None):
        return [results[name][i.name][:3] for i in insts if family is None or i.family == family]

    def solver_par2(name, family=None, clock=1):
        return par2([(r[0], r[clock]) for i, r in results[name].items()
                     if family is None or fam[i] == family], timeout)

    fam = {i.name: i.family for i in insts}
    print()
    print_solver_table([(n, outcomes(n)) for n in names], timeout)
    print("wall-clock PAR-2: " + ", ".join("%s %.1f" % (n, solver_par2(n, clock=3)) for n in names))
    peers = [n for n in names if not n.startswith("corvane")]
    print_peer_versions(peers)
    print()
    print_family_table(names, [f for f in FAMILIES if any(i.family == f for i in insts)], solver_par2)
    for ours in [n for n in names if n.startswith("corvane")]:
        for peer in peers:
            ratios = [max(results[ours][i.name][1], 0.01) / max(results[peer][i.name][1], 0.01)
                      for i in insts if results[ours][i.name][0] and results[peer][i.name][0]]
            per = ("CPU ratio per instance median %.2f over the %d solved by both" %
                   (median(ratios), len(ratios)) if ratios else "no instance solved by both")
            print("%s/%s: PAR-2 ratio %.2f (wall clock %.2f); %s" % (
                ours, peer, solver_par2(ours) / max(solver_par2(peer), 1e-9),
                solver_par2(ours, clock=3) / max(solver_par2(peer, clock=3), 1e-9), per))
    for n in names:
        if errors[n]:
            print("%s: error on %d/%d instances (counted unsolved): %s" %
                  (n, len(errors[n]), len(insts), "; ".join(sorted(set(errors[n].values())))))
    if problems:
        print("\nPROBLEMS:")
        for p in problems:
            print("  " + p)
        sys.exit(1)


# ---------------------------------------------------------------- self-check

def self_check(args):
    """On small instances of every family: the brute force over all
    assignments, from the problem's own data, agrees with the evaluator on the
    written OPB text for every assignment, and both peers find the same
    satisfiability and optimum."""
    solvers = make_solvers(argparse.Namespace(no_corvane=True, no_peers=False, variant=[]))
    cases = [knapsack(12, 2, 11), knapsack(14, 3, 12), set_cover(12, 10, 0.2, 13),
             set_cover(15, 14, 0.15, 14), random_geq(12, 12, 15), random_geq(14, 20, 16),
             random_geq(10, 60, 18), equalities(14, 3, 8, 50, 17), pigeonhole(3, 3),
             pigeonhole(4, 3), pigeonhole(3, 4)]
    os.makedirs(args.out, exist_ok=True)
    failed = 0
    for inst in cases:
        path = os.path.join(args.out, "check-" + inst.name + ".opb")
        inst.write(path)
        opb = read_opb(path)
        count, best, disagree = 0, None, 0
        for bits in itertools.product((False, True), repeat=inst.n):
            x = dict(zip(range(1, inst.n + 1), bits))
            brute = inst.feasible([None] + list(bits))
            ok, val = evaluate(opb, x)
            if brute != (ok is True) or (brute and inst.cost and val != inst.cost([None] + list(bits))):
                disagree += 1
            if brute:
                count += 1
                if inst.cost:
                    c = inst.cost([None] + list(bits))
                    best = c if best is None else min(best, c)
        want = "UNSAT" if count == 0 else "SAT"
        answers = []
        bad = disagree > 0 or inst.expected not in (None, want)
        for s in solvers:
            status, _, model, _, _ = s.solve(path, 60)
            got = "UNSAT" if status == "UNSAT" else "SAT" if status in ("OPT", "SAT") else status
            ok, val = evaluate(opb, model) if model else (None, None)
            bad |= got != want or (got == "SAT" and ok is not True)
            bad |= best is not None and (status != "OPT" or val != best)
            answers.append("%s %s%s" % (s.name, status, "" if val is None else " %d" % val))
        failed += bool(bad)
        print("%-22s %2d vars  %6d solutions  optimum %5s  %s%s" % (
            inst.name, inst.n, count, "-" if best is None else best, "  ".join(answers),
            "  MISMATCH (%d assignments judged otherwise)" % disagree if bad else ""))
    for inst in instances(args.families):
        print("%-22s %5d variables %5d constraints" % (inst.name, inst.n, len(inst.constraints)))
    if failed:
        sys.exit("self-check failed on %d instances" % failed)
    print("self-check passed")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--families", default=",".join(FAMILIES), type=lambda s: s.split(","))
    ap.add_argument("--variant", action="append", default=[],
                    help="extra Corvane option set, run as its own solver")
    ap.add_argument("--corvane", help="this Corvane executable instead of a fresh Release build")
    ap.add_argument("--no-corvane", action="store_true", help="run the peers only")
    ap.add_argument("--no-peers", action="store_true")
    ap.add_argument("--out", default=os.path.join(ROOT, "build-bench", "pb-instances"),
                    help="where the instances are written")
    ap.add_argument("--self-check", action="store_true",
                    help="check the generators on small sizes and print the instance sizes")
    args = ap.parse_args()
    if args.self_check:
        self_check(args)
        return
    solvers = make_solvers(args)
    if not solvers:
        sys.exit("no solver to run")
    benchmark(args, solvers)


if __name__ == "__main__":
    main()
