#!/usr/bin/env python3
"""Pseudo-Boolean benchmark: Corvane, minisat+ and sat4j on generated OPB
instances or on the OPB files of a directory.

Families: knapsack (maximize value under several capacities, written as
min: with negative coefficients), weighted set cover (min:), random >=
constraints near the satisfiability threshold, planted systems of equalities
and pigeonhole. With --set, the .opb files of a directory instead (by default
../shared/bench/pb, public PB-competition and MIPLIB-derived instances), with
the status and optimum its MANIFEST.tsv records for each file.

The peers' output is normalized to a status (optimum found, satisfiable,
unsatisfiable, unknown, unsupported), a model and an objective value. Every
model is evaluated against the OPB text by an evaluator of this script
(products of literals, <=, CRLF line ends, numbers of any size): it must
assign exactly the variables of the problem line, satisfy every constraint,
and a printed "o" value must match its objective. Statuses and optima are
cross-checked between the solvers and against what the generator or the
manifest knows. A file a solver does not read counts as unsolved: "unsupp"
for "s UNSUPPORTED" and the peers' parse errors (minisat+: "c PARSE ERROR!",
"s UNKNOWN", exit code 5; sat4j: "FATAL Parsing Error", "s UNKNOWN"),
"refused" for a read error of Corvane (exit code 1), which is also listed
among the problems. Problems (failed runs, refusals, wrong or unverifiable
models, disagreements) make the script exit with 1.

    bench/pb_bench.py                          # all families, 60 s timeout
    bench/pb_bench.py --timeout 20 --families cover,knapsack
    bench/pb_bench.py --no-corvane             # peers only
    bench/pb_bench.py --variant="--opt-heu"
    bench/pb_bench.py --set -j 8 --timeout 20  # the public OPB files
    bench/pb_bench.py --set --files lseu,air02 --no-peers
    bench/pb_bench.py --set DIR --files '^rs__opt_p0'
    bench/pb_bench.py --self-check             # evaluator and generators
"""

import argparse
import collections
import concurrent.futures
import csv
import itertools
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import (cell, ROOT, build_corvane, disagreements, ensure_packages, median, par2,  # noqa: E402
                      print_family_table, print_peer_versions, print_solver_table, run)

SAT4J_JAR = "/usr/share/java/org.sat4j.pb.jar"
PUBLIC_SET = os.path.join(os.path.dirname(ROOT), "shared", "bench", "pb")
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
        # where the benchmark writes it; no optimum is known in advance
        self.path, self.optimum = None, None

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

# A problem read from OPB text: the problem line's variable count, the
# objective's terms (None without "min:") and the constraints (terms, ">=",
# "<=" or "=", rhs). A term is (coefficient, literals), literals a tuple of
# (negated, variable): a product of several literals is their conjunction.
Problem = collections.namedtuple("Problem", "num_vars objective constraints")

TOKEN = re.compile(r"\s*(?:([-+]?\s*\d+)|(~?)x(\d+)|(>=|<=|=))")


def read_terms(text, where):
    """The terms of text, and the relation with its right-hand side when
    text is a constraint (else None, None)."""
    terms, op, rhs, pos = [], None, None, 0
    text = text.rstrip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m or op is not None and (m.group(1) is None or rhs is not None):
            raise ValueError("%s: cannot read %r" % (where, text[pos:pos + 30]))
        pos = m.end()
        number, neg, var, relation = m.groups()
        if relation:
            op = relation
        elif op is not None:
            rhs = int(number.replace(" ", ""))
        elif number is not None:
            terms.append((int(number.replace(" ", "")), ()))
        elif not terms:
            raise ValueError("%s: literal without coefficient" % where)
        else:
            terms[-1] = (terms[-1][0], terms[-1][1] + ((bool(neg), int(var)),))
    if any(not lits for _, lits in terms) or (op is not None and rhs is None):
        raise ValueError("%s: incomplete term or relation in %r" % (where, text[:60]))
    return terms, op, rhs


def read_opb(path):
    """The OPB file as a Problem, read independently of how it was written:
    comment lines start with "*", statements end with ";", lines end with
    LF or CRLF, numbers have any size."""
    with open(path, newline="") as f:
        lines = f.read().splitlines()
    head = re.search(r"#variable=\s*(\d+)", lines[0]) if lines and lines[0].startswith("*") else None
    if not head:
        raise ValueError("%s: no problem line" % path)
    objective, constraints = None, []
    body = " ".join(line for line in lines if not line.startswith("*"))
    for i, statement in enumerate(body.split(";")):
        statement = statement.strip()
        if not statement:
            continue
        where = "%s, statement %d" % (os.path.basename(path), i + 1)
        if statement.startswith("min:"):
            objective, op, _ = read_terms(statement[4:], where)
            if op is not None:
                raise ValueError("%s: relation in the objective" % where)
            continue
        terms, op, rhs = read_terms(statement, where)
        if op is None:
            raise ValueError("%s: constraint without relation" % where)
        constraints.append((terms, op, rhs))
    return Problem(int(head.group(1)), objective, constraints)


def value(terms, x):
    return sum(c for c, lits in terms if all(x.get(v, False) != neg for neg, v in lits))


HOLDS = {">=": lambda a, b: a >= b, "<=": lambda a, b: a <= b, "=": lambda a, b: a == b}


def evaluate(opb, x):
    """(True or the first violated constraint, objective value or None)."""
    for terms, op, rhs in opb.constraints:
        lhs = value(terms, x)
        if not HOLDS[op](lhs, rhs):
            shown = " ".join("%+d %s" % (c, " ".join("~" * n + "x%d" % v for n, v in lits))
                             for c, lits in terms[:6])
            return "violates %s %s %d (left side %d)" % (shown, op, rhs, lhs), None
    return True, (value(opb.objective, x) if opb.objective is not None else None)


def model_fault(opb, model, last_o):
    """What is wrong with a printed model (None if nothing), and its
    objective value, opb being the Problem or None if it is not read: it
    must assign the variables of its terms, no variable beyond num_vars,
    satisfy every constraint and have the printed "o" value."""
    if model is None:
        return "is missing", None
    if opb is None:
        return "cannot be checked: the evaluator does not read the file", None
    extra = sorted(v for v in model if not 1 <= v <= opb.num_vars)
    if extra:
        return "names variables beyond the %d of the problem line: x%s" % (
            opb.num_vars, " x".join(map(str, extra[:5]))), None
    # a variable that occurs in no term may go unnamed: its value is free
    used = set(v for terms in [opb.objective or []] + [t for t, _, _ in opb.constraints]
               for _, lits in terms for _, v in lits)
    missing = sorted(v for v in used if v not in model)
    if missing:
        return "misses %d variables: x%s" % (len(missing), " x".join(map(str, missing[:5]))), None
    ok, val = evaluate(opb, model)
    if ok is not True:
        return ok, None
    if last_o is not None and val is not None and last_o != val:
        return "has value %d but o %d was printed" % (val, last_o), None
    return None, val


# ---------------------------------------------------------------- solvers

STATUS = {"OPTIMUM FOUND": "OPT", "SATISFIABLE": "SAT", "UNSATISFIABLE": "UNSAT", "UNKNOWN": "UNKNOWN",
          "UNSUPPORTED": "UNSUPP"}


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
    """codes: the exit code each status must come with (None: not checked).
    refusal: (pattern, exit code or None, status) for a solver that does
    not read a file: when the pattern is found in its output or first error
    line (and it exited with that code), the run's status is that status,
    "refused" (a read error) or "UNSUPP" (the solver's way of saying it does
    not handle the input, as "s UNSUPPORTED" says)."""

    def __init__(self, name, cmd, codes=None, refusal=None):
        self.name, self.cmd, self.codes, self.refusal = name, cmd, codes, refusal

    def solve(self, path, timeout):
        """(status, run, model, o value, error line); status is OPT, SAT,
        UNSAT, UNKNOWN, UNSUPP, refused, timeout or error."""
        r = run(self.cmd + [path], timeout)
        if r.code is None:
            return "timeout", r, None, None, ""
        status, model, last_o = pb_answer(r.out)
        if status == "UNSUPP":
            # the message that says why goes to standard error
            return status, r, None, None, (r.err.strip().splitlines() or ["s UNSUPPORTED"])[0]
        if self.refusal:
            pattern, code, kind = self.refusal
            m = re.search(pattern, r.out + "\n" + r.err)
            if m and code in (None, r.code):
                line = (r.out + "\n" + r.err)[m.start():].splitlines()[0]
                return kind, r, None, None, line.strip()
        # GNU time exits with 128 + the signal that stopped the solver
        code = "exit code %d%s" % (r.code, " (signal %d)" % (r.code - 128) if r.code > 128 else "")
        if status is None or status.startswith("?"):
            return "error", r, None, None, r.err or "%s, result %s" % (code, status)
        if self.codes and self.codes.get(status) != r.code:
            return "error", r, None, None, "%s with result %s" % (code, status)
        return status, r, model, last_o, ""


def make_solvers(args):
    solvers = []
    if not args.no_corvane:
        corvane = args.corvane or build_corvane()
        codes = {"OPT": 10, "SAT": 10, "UNSAT": 20, "UNKNOWN": 0}
        refusal = ("Read Error", 1, "refused")
        solvers.append(Solver("corvane", [corvane], codes, refusal))
        for v in args.variant:
            solvers.append(Solver("corvane " + v, [corvane] + v.split(), codes, refusal))
    if not args.no_peers:
        have = ensure_packages({"minisat+": "minisat+", SAT4J_JAR: "sat4j", "java": "default-jre-headless"})
        if "minisat+" in have:
            # -v0: only the "s" and "v" lines; it exits with 0 whatever the
            # result, and with 5 after "c PARSE ERROR!" and "s UNKNOWN" on
            # what it cannot read (products, CRLF line ends)
            solvers.append(Solver("minisat+", ["minisat+", "-v0"], None, ("PARSE ERROR", 5, "UNSUPP")))
        if SAT4J_JAR in have and "java" in have:
            # on what it cannot read: "FATAL Parsing Error" on the error
            # output, "s UNKNOWN" and exit code 0
            solvers.append(Solver("sat4j", ["java", "-jar", SAT4J_JAR], {
                "OPT": 30, "SAT": 10, "UNSAT": 20, "UNKNOWN": 0}, ("Parsing Error", None, "UNSUPP")))
    return solvers


def solved(inst, status):
    return status == "UNSAT" or status == ("OPT" if inst.objective is not None else "SAT")


class PublicFile:
    """An OPB file of a directory, with what its MANIFEST.tsv records: the
    status (SAT for OPTIMUM and SAT, UNSAT, else None) and proved optimum.
    family: the source (the name's part before "__") and whether the file
    has an objective; objective is filled in once the file is read."""

    def __init__(self, directory, name, manifest):
        self.name, self.path = name, os.path.join(directory, name)
        self.listed, optimum = manifest.get(name, ("-", ""))
        self.expected = {"OPTIMUM": "SAT", "SAT": "SAT", "UNSAT": "UNSAT"}.get(self.listed)
        self.optimum = int(optimum) if optimum else None
        self.source = name.split("__")[0] if "__" in name else "file"
        self.objective, self.family = None, self.source + "-?"

    def read(self):
        opb = read_opb(self.path)
        self.objective = opb.objective
        self.family = "%s-%s" % (self.source, "opt" if opb.objective is not None else "dec")
        return opb


def public_files(directory, patterns):
    """The .opb files of directory whose name one of the regular expressions
    in patterns matches (all without patterns), in name order."""
    manifest = {}
    path = os.path.join(directory, "MANIFEST.tsv")
    if os.path.exists(path):
        with open(path) as f:
            for row in list(csv.reader(f, delimiter="\t"))[1:]:
                manifest[row[0]] = (row[1], row[2])
    names = sorted(n for n in os.listdir(directory) if n.endswith(".opb"))
    if patterns:
        names = [n for n in names if any(re.search(p, n) for p in patterns)]
    return [PublicFile(directory, n, manifest) for n in names]


def judge(name, opb, answers, expected, optimum):
    """answers: solver name -> (status, model, o value, error line). The
    problems (a failed run, a refused file, a model that does not check out,
    answers that disagree with each other, with expected or with a known
    optimum) and the objective value of each verified model."""
    problems, statuses, optima, found, values = [], {}, {}, {}, {}
    for s, (status, model, last_o, err) in answers.items():
        if status in ("error", "refused"):
            problems.append("%s: %s %s: %s" % (name, s, "failed" if status == "error" else
                                               "refused the file", err))
        if status in ("OPT", "SAT"):
            fault, val = model_fault(opb, model, last_o)
            if fault:
                problems.append("%s: %s printed a model that %s" % (name, s, fault))
            elif val is not None:
                values[s] = val
                (optima if status == "OPT" else found)[s] = val
        if status in ("OPT", "SAT", "UNSAT"):
            statuses[s] = "UNSAT" if status == "UNSAT" else "SAT"
    if optimum is not None:
        optima["known"] = optimum
    return problems + disagreements(name, statuses, expected, optima, found), values


def benchmark(args, solvers):
    """Runs every solver on every instance, -j at a time, submitted instance
    by instance so that the solvers run on the same few instances and share
    the machine's load alike; prints a row per instance as it completes in
    order, then the summary."""
    public = args.set is not None
    if public:
        insts = public_files(args.set, args.files)
        if not insts:
            sys.exit("no .opb file in %s matches" % args.set)
    else:
        os.makedirs(args.out, exist_ok=True)
        insts = instances(args.families)
        for inst in insts:
            inst.path = os.path.join(args.out, inst.name + ".opb")
            inst.write(inst.path)
    results = {s.name: {} for s in solvers}
    errors = {s.name: {} for s in solvers}
    declined = {s.name: {} for s in solvers}
    problems = []
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(args.jobs, 1))
    pending = [(inst, [(s, pool.submit(s.solve, inst.path, args.timeout)) for s in solvers])
               for inst in insts]
    width, label_width, cells = (44, 7, 20) if public else (25, 5, 13)
    print("%-*s %-*s %8s " % (width, "instance", label_width, "known", "optimum") +
          " ".join("%*s" % (cells, s.name[:cells]) for s in solvers))
    for inst, futures in pending:
        try:
            opb = inst.read() if public else read_opb(inst.path)
        except ValueError as e:
            opb = None
            problems.append("%s: the evaluator does not read the file: %s" % (inst.name, e))
        answers, runs = {}, {}
        for s, future in futures:
            status, r, model, last_o, err = future.result()
            answers[s.name], runs[s.name] = (status, model, last_o, err), (status, r.cpu)
            if status == "error":
                errors[s.name][inst.name] = err
            elif status in ("refused", "UNSUPP"):
                declined[s.name][inst.name] = (status, err)
            wall = r.wall if r.code is not None else args.timeout
            results[s.name][inst.name] = (solved(inst, status), r.cpu, r.peak, wall)
        found, values = judge(inst.name, opb, answers, inst.expected, inst.optimum)
        problems += found
        row = []
        for s in solvers:
            status, cpu = runs[s.name]
            text = cell(status, cpu, ("OPT", "SAT", "UNSAT"))
            if public and s.name in values:
                text += " %d" % values[s.name]
            row.append("%*s" % (cells, text))
        if public:
            known = "%d" % inst.optimum if inst.optimum is not None else "-"
            label = inst.listed
        else:
            proved = [values[s.name] for s in solvers if answers[s.name][0] == "OPT" and s.name in values]
            known, label = ("%d" % min(proved) if proved else "-"), inst.expected or "?"
        print("%-*s %-*s %8s " % (width, inst.name[:width], label_width, label[:label_width], known) +
              " ".join(row), flush=True)
    pool.shutdown()
    families = sorted({i.family for i in insts}) if public else [
        f for f in FAMILIES if any(i.family == f for i in insts)]
    summary(solvers, insts, results, errors, declined if public else None, problems, args.timeout,
            families)


def summary(solvers, insts, results, errors, declined, problems, timeout, families):
    """results[solver][instance] = (solved, cpu, peak KiB, wall seconds). The
    JVM of sat4j compiles and collects garbage in threads of its own, which
    its CPU time includes: the wall-clock PAR-2 is printed beside it.
    declined[solver][instance] = (refused or UNSUPP, the solver's message),
    or None to leave the refusals out of the tables."""
    names = [s.name for s in solvers]

    def outcomes(name, family=None):
        return [results[name][i.name][:3] for i in insts if family is None or i.family == family]

    def solver_par2(name, family=None, clock=1):
        return par2([(r[0], r[clock]) for i, r in results[name].items()
                     if family is None or fam[i] == family], timeout)

    fam = {i.name: i.family for i in insts}
    print()
    extra = None
    if declined is not None:
        extra = ("refused/unsupp", {n: "%d/%d" % tuple(
            sum(1 for k, _ in declined[n].values() if k == kind) for kind in ("refused", "UNSUPP"))
            for n in names})
    print_solver_table([(n, outcomes(n)) for n in names], timeout, extra=extra)
    print("wall-clock PAR-2: " + ", ".join("%s %.1f" % (n, solver_par2(n, clock=3)) for n in names))
    peers = [n for n in names if not n.startswith("corvane")]
    print_peer_versions(peers)
    print()
    print_family_table(names, families, solver_par2)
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
    for n in names:
        for kind, verb in (("refused", "refused (read error)"), ("UNSUPP", "answered unsupported")):
            files = sorted(i for i, (k, _) in (declined or {}).get(n, {}).items() if k == kind)
            if files:
                print("\n%s %s %d files (counted unsolved):" % (n, verb, len(files)))
                for i in files:
                    print("  %s: %s" % (i, declined[n][i][1]))
    if problems:
        print("\nPROBLEMS:")
        for p in problems:
            print("  " + p)
        sys.exit(1)


# ---------------------------------------------------------------- self-check

# OPB texts with what the evaluator must find: their satisfying assignments
# of x1..xn (as bit tuples) with the objective value of each.
EVALUATOR_CASES = (
    ("products", "* #variable= 3 #constraint= 2 #product= 2 sizeproduct= 5\n"
     "min: +2 x1 x2 -1 x3 ;\n+1 x1 ~x2 +1 x3 >= 1 ;\n+3 x1 x2 x3 -1 x2 = -1 ;\n",
     {(0, 1, 1): -1}),
    ("products-unsat", "* #variable= 2 #constraint= 2 #product= 2 sizeproduct= 4\n"
     "+1 x1 x2 >= 1 ;\n+1 ~x1 x2 +1 x1 ~x2 >= 1 ;\n", {}),
    ("big-le-crlf", "* #variable= 2 #constraint= 2\r\n* a comment\r\n"
     "min: -12345678901234567890 x1 +1 x2 ;\r\n"
     "+99999999999999999999 x1 +1 x2 <= 99999999999999999999 ;\r\n+1 x1\r\n+1 x2 >= 1 ;",
     {(1, 0): -12345678901234567890, (0, 1): 1}),
)
UNREADABLE = ("min: +1 x1 ;\n+1 x1 >= 1 ;\n", "* #variable= 1 #constraint= 1\n+1 >= 1 ;\n",
              "* #variable= 1 #constraint= 1\nx1 >= 1 ;\n")


def check_evaluator(directory):
    """The evaluator on EVALUATOR_CASES (every assignment), on printed models
    that miss a variable, name one beyond the problem line or come with a
    wrong "o" value, and on texts it must not read. Returns the failures."""
    failures = []

    def written(name, text):
        path = os.path.join(directory, "eval-%s.opb" % name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    problems = {}
    for name, text, solutions in EVALUATOR_CASES:
        opb = problems[name] = read_opb(written(name, text))
        for bits in itertools.product((0, 1), repeat=opb.num_vars):
            ok, val = evaluate(opb, {v + 1: bool(b) for v, b in enumerate(bits)})
            if (ok is True) != (bits in solutions) or (ok is True and val != solutions[bits]):
                failures.append("%s: %s judged %s with value %s" % (name, bits, ok, val))
    opb = problems["big-le-crlf"]
    for model, last_o, fault in (({1: True}, None, "misses"), ({1: True, 2: False, 3: False}, None, "beyond"),
                                 ({1: True, 2: False}, -1, "o -1"), ({1: False, 2: True}, 1, None)):
        got = model_fault(opb, model, last_o)[0]
        if (fault is None) != (got is None) or fault and fault not in got:
            failures.append("model %s (o %s): %s" % (model, last_o, got))
    for i, text in enumerate(UNREADABLE):
        try:
            read_opb(written("bad%d" % i, text))
            failures.append("read %r" % text)
        except ValueError:
            pass
    if pb_answer("s UNSUPPORTED\n")[0] != "UNSUPP":
        failures.append("s UNSUPPORTED not recognized")
    return failures


def self_check(args):
    """The evaluator on small OPB texts with known solutions; on small
    instances of every family: the brute force over all assignments, from the
    problem's own data, agrees with the evaluator on the written OPB text for
    every assignment, and both peers find the same satisfiability and
    optimum."""
    solvers = make_solvers(argparse.Namespace(no_corvane=True, no_peers=False, variant=[]))
    cases = [knapsack(12, 2, 11), knapsack(14, 3, 12), set_cover(12, 10, 0.2, 13),
             set_cover(15, 14, 0.15, 14), random_geq(12, 12, 15), random_geq(14, 20, 16),
             random_geq(10, 60, 18), equalities(14, 3, 8, 50, 17), pigeonhole(3, 3),
             pigeonhole(4, 3), pigeonhole(3, 4)]
    os.makedirs(args.out, exist_ok=True)
    wrong = check_evaluator(args.out)
    for w in wrong:
        print("evaluator: " + w)
    print("evaluator on %d OPB texts: %s" % (len(EVALUATOR_CASES) + len(UNREADABLE),
                                             "MISMATCH" if wrong else "as expected"))
    failed = bool(wrong)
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
    ap.add_argument("--set", nargs="?", const=PUBLIC_SET, metavar="DIR",
                    help="run on the .opb files of DIR instead of the families\n(without DIR: %s)"
                    % os.path.relpath(PUBLIC_SET))
    ap.add_argument("--files", type=lambda s: s.split(","), default=[], metavar="RE,RE",
                    help="with --set: only the files whose name one of these regular\n"
                    "expressions matches (a part of the name is enough: lseu,air02)")
    ap.add_argument("-j", "--jobs", type=int, default=1, help="runs at the same time (CPU time is "
                    "measured per process)")
    ap.add_argument("--variant", action="append", default=[],
                    help="extra Corvane option set, run as its own solver")
    ap.add_argument("--corvane", help="this Corvane executable instead of a fresh Release build")
    ap.add_argument("--no-corvane", action="store_true", help="run the peers only")
    ap.add_argument("--no-peers", action="store_true")
    ap.add_argument("--out", default=os.path.join(ROOT, "build-bench", "pb-instances"),
                    help="where the instances are written")
    ap.add_argument("--self-check", action="store_true",
                    help="check the evaluator on small OPB texts and the generators on\n"
                    "small sizes, and print the instance sizes")
    args = ap.parse_args()
    if args.self_check:
        self_check(args)
        return
    if args.files and args.set is None:
        ap.error("--files needs --set")
    solvers = make_solvers(args)
    if not solvers:
        sys.exit("no solver to run")
    benchmark(args, solvers)


if __name__ == "__main__":
    main()
