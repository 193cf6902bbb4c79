#!/usr/bin/env python3
"""A matrix of problem families, each measured with Corvane's search
configurations and with the peers of its input kind in one run, so that a
default configuration for logic programs and OPB can be judged by its worst
family.

Families, each a few instances from fixed seeds:
  tight          colouring, latin, queens (the generators of lp_bench.py)
  non-tight      ham-random, ham-grid: Hamiltonian cycles (the program of
                 ufs_bench.py: choice of edges, one chosen edge out of and
                 into each node, every node reached from node 0) on random
                 digraphs and on grids with a few edges dropped;
                 reach: choose edges, at most two out of each node, so that
                 given pairs are connected and others are not (the
                 transitive closure from a few sources);
                 blocks: blocks world, one move per step in a fixed
                 horizon (frame axioms, and no block above itself, the
                 "above" relation being the transitive closure of "on";
                 the self-check also covers concurrent moves)
  weight         knap-dec: multi-dimensional knapsack with a value bound;
                 cover-dec: set cover with a bound on the number of sets;
                 sched: jobs with durations, demands and precedences, their
                 demand at every time step within a capacity
  optimization   knap-opt: knapsack value (the instances of pb_bench.py as
                 lp_opt_bench.py writes them); colour-cost: a colouring of
                 least cost, one cost per vertex and colour
  opb            the families of pb_bench.py, Corvane reading the OPB file

Corvane solves the program (the OPB file for the opb families); the peers
solve the same problem as CNF (minisat, cadical: tight and non-tight) or as
OPB (minisat+, sat4j: weight, optimization, opb). Reachability in the CNF
is the standard ordering encoding: a node reached from a source takes a
position in the order encoding (o(v, i) means pos(v) > i) and names a
reached predecessor with a smaller position, so that no set of nodes can
support itself in a cycle; "on" in the blocks world is kept acyclic with a
height per block and time step, again in the order encoding, greater than
the height of the block below, and one move per step is a sequential
counter. The variables of the problem (edges, moves,
items, sets, start times) come first in every file and are the named atoms
of the program; the others are auxiliary.

Every answer is decoded into the problem (a cycle, a plan, a schedule, ...)
and checked by this script; statuses are cross-checked between the solvers
and against what the generator knows, and the optima of the optimization
families between all solvers that proved one. --self-check compares, on
small instances of every generator, the answer sets of the program (our own
brute force), the models of the peers' CNF or OPB and the assignments the
checker accepts, including the least cost; it also runs the self-checks of
lp_bench.py and pb_bench.py, whose generators the matrix uses.

Configurations: --configuration=classic, --configuration=sat and every
--variant, each with seeds 1..--seeds (the classic configuration draws
random initial watches, the sat one phases and walks). The report gives per family and
overall the PAR-2 of each configuration (median over the seeds, with the
least and greatest), its ratio to the best peer of the family and its ratio
to the best configuration of the family; each configuration's worst family
closes it.

    bench/matrix_bench.py                            # all families, 60 s, 3 seeds, -j 1
    bench/matrix_bench.py -j 4 --families tight,reach --timeout 30
    bench/matrix_bench.py --seeds 5 --variant="--configuration=sat --walk=0"
    bench/matrix_bench.py --no-corvane               # the peers alone (to calibrate)
    bench/matrix_bench.py --self-check
"""

import argparse
import collections
import concurrent.futures
import itertools
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import (ROOT, build_corvane, disagreements, ensure_packages, ensure_tools,  # noqa: E402
                      median, par2, print_peer_versions, run, write_dimacs)
import lp_bench  # noqa: E402
import lp_opt_bench  # noqa: E402
import lp_program  # noqa: E402
from lp_program import FALSE, Program  # noqa: E402
import pb_bench  # noqa: E402
from run_bench import read_cnf  # noqa: E402
import ufs_bench  # noqa: E402


class Problem:
    """One instance. names: the problem's variables, variables 1..len(names)
    of the peer's file and the named atoms of the program. peer: "cnf" or
    "opb", the kind of file write_peer(path) writes. write_program(path)
    writes the program; None: Corvane reads the OPB file. check(true names)
    returns None for a solution and otherwise says what is wrong; cost(true
    names) is the objective of an optimization family (None: a decision
    problem); expected is the status the generator knows, or None."""

    def __init__(self, name, family, names, check, peer, write_peer, write_program=None,
                 cost=None, expected=None):
        self.name, self.family, self.names, self.check = name, family, names, check
        self.peer, self.write_peer, self.write_program = peer, write_peer, write_program
        self.cost, self.expected = cost, expected


def program_writer(prog):
    def write(path):
        with open(path, "w") as f:
            prog.write(f)
    return write


def cnf_writer(num_vars, clauses, comment):
    return lambda path: write_dimacs(path, num_vars, clauses, comment)


def indicator(names, n):
    """The assignment [None, x1, ..., xn] in which the names x1 ... xn given
    are true."""
    on = {int(x[1:]) for x in names if x[:1] == "x" and x[1:].isdigit()}
    return [None] + [v in on for v in range(1, n + 1)]


def order_less(o, u, v, n, guard):
    """Clauses for guard -> pos(u) < pos(v) over positions 1 .. n - 1 in the
    order encoding o(x, i) = pos(x) > i, i = 1 .. n - 2: for each i, guard
    and pos(u) >= i imply pos(v) > i."""
    out = []
    for i in range(1, n):
        c = list(guard)
        if i > 1:
            c.append(-o(u, i - 1))
        if i < n - 1:
            c.append(o(v, i))
        out.append(c)
    return out


def at_most(k, vs):
    """Clauses for at most k of vs (every k + 1 of them not all true)."""
    return [[-v for v in sub] for sub in itertools.combinations(vs, k + 1)]


def at_most_one_ladder(vs, fresh):
    """Clauses for at most one of vs in the sequential counter encoding, for
    long lists: s(i), a new variable from fresh(), means that one of vs[0..i]
    is true."""
    if len(vs) < 2:
        return []
    s = [fresh() for _ in vs[:-1]]
    out = [[-vs[0], s[0]], [-vs[-1], -s[-1]]]
    for i in range(1, len(vs) - 1):
        out += [[-vs[i], s[i]], [-s[i - 1], s[i]], [-vs[i], -s[i - 1]]]
    return out


# ---------------------------------------------------------------- tight

def from_encoding(inst):
    """A Problem of an lp_bench Instance: the program and the CNF of its
    encoding."""
    return Problem(inst.name, inst.family, inst.enc.names, inst.check, "cnf",
                   lambda path: inst.enc.write_cnf(path, inst.name),
                   program_writer(inst.enc.program()), expected=inst.expected)


# ---------------------------------------------------------------- Hamiltonian cycles

def grid_graph(rows, cols, drop, seed):
    """The grid with both directions of every edge between neighbours and
    drop of those directed edges removed at random, keeping at least two
    edges into and out of every node."""
    rng = random.Random(seed)
    n = rows * cols
    edges = set()
    for r in range(rows):
        for c in range(cols):
            v = r * cols + c
            for w in ([v + 1] if c + 1 < cols else []) + ([v + cols] if r + 1 < rows else []):
                edges.update({(v, w), (w, v)})
    dropped = 0
    for e in rng.sample(sorted(edges), len(edges)):
        if dropped == drop:
            break
        if sum(1 for f in edges if f[0] == e[0]) > 2 and sum(1 for f in edges if f[1] == e[1]) > 2:
            edges.discard(e)
            dropped += 1
    return n, sorted(edges)


def hamilton_check(n, edges):
    known = set(edges)

    def check(names):
        chosen_edges = [tuple(map(int, x.split(","))) for x in names]
        if any(e not in known for e in chosen_edges):
            return "an edge the graph does not have"
        succ = dict(chosen_edges)
        if len(succ) != n or len(chosen_edges) != n or len(set(succ.values())) != n:
            return "not one edge out of and into every node"
        at, seen = 0, set()
        for _ in range(n):
            seen.add(at)
            at = succ[at]
        return None if at == 0 and len(seen) == n else "the edges form more than one cycle"
    return check


def hamilton(name, family, n, edges, expected=None):
    return Problem(name, family, ["%d,%d" % e for e in edges], hamilton_check(n, edges), "cnf",
                   cnf_writer(*ufs_bench.hamilton_cnf(n, edges), comment=name),
                   lambda path: ufs_bench.write_hamilton_lp(path, n, edges), expected=expected)


def ham_random(n, degree, seed):
    n, edges = ufs_bench.planted_graph(random.Random(seed), n, degree)
    return hamilton("ham-n%d-d%d-s%d" % (n, degree, seed), "ham-random", n, edges, "SAT")


def ham_nocycle(k, percent, seed):
    n, edges = ufs_bench.bipartite_graph(random.Random(seed), k, percent)
    return hamilton("ham-bip-k%d-s%d" % (k, seed), "ham-random", n, edges, "UNSAT")


def ham_grid(rows, cols, drop, seed):
    n, edges = grid_graph(rows, cols, drop, seed)
    # a cycle through every node of a bipartite graph has even length
    return hamilton("grid-%dx%d-d%d-s%d" % (rows, cols, drop, seed), "ham-grid", n, edges,
                    "UNSAT" if n % 2 else None)


# ---------------------------------------------------------------- reachability

REACH_DEGREE = 2


def reach(n, m, sources, pairs, seed):
    """A random digraph of n nodes and m edges; keep at most REACH_DEGREE
    edges out of each node so that, from each of the sources, the required
    nodes are reached and the forbidden ones are not. Both kinds (pairs of
    each per source) are drawn from a random planted choice of edges, so the
    instance is satisfiable."""
    rng = random.Random(seed)
    edges = set()
    while len(edges) < m:
        u, v = rng.sample(range(n), 2)
        edges.add((u, v))
    edges = sorted(edges)
    planted = []
    for u in range(n):
        out = [e for e in edges if e[0] == u]
        planted += rng.sample(out, min(REACH_DEGREE, len(out)))
    srcs = rng.sample(range(n), sources)

    def reached(kept, s):
        seen, todo = {s}, [s]
        while todo:
            u = todo.pop()
            for a, b in kept:
                if a == u and b not in seen:
                    seen.add(b)
                    todo.append(b)
        return seen - {s}

    required, forbidden = [], []
    for s in srcs:
        got = reached(planted, s)
        required += [(s, t) for t in rng.sample(sorted(got), min(pairs, len(got)))]
        others = sorted(set(range(n)) - got - {s})
        forbidden += [(s, t) for t in rng.sample(others, min(pairs, len(others)))]
    names = ["e(%d,%d)" % e for e in edges]

    prog = Program()
    e_atom = {e: prog.atom(x) for e, x in zip(edges, names)}
    prog.choice(list(e_atom.values()))
    for u in range(n):
        out = [e_atom[e] for e in edges if e[0] == u]
        if len(out) > REACH_DEGREE:
            prog.cardinality(FALSE, REACH_DEGREE + 1, pos=out)
    r_atom = {(s, v): prog.atom() for s in srcs for v in range(n) if v != s}
    for s in srcs:
        for (u, v) in edges:
            if v == s:
                continue
            prog.basic(r_atom[s, v], pos=[e_atom[u, v]] + ([] if u == s else [r_atom[s, u]]))
    for s, t in required:
        prog.constraint(neg=[r_atom[s, t]])
    for s, t in forbidden:
        prog.constraint(pos=[r_atom[s, t]])

    # CNF: edges 1..m, then per source r(s, v), the order variables o(s, v,
    # i) and a predecessor variable p(s, u, v) per edge between non-sources.
    clauses, top = [], [len(edges)]

    def fresh():
        top[0] += 1
        return top[0]

    e_var = {e: k + 1 for k, e in enumerate(edges)}
    for u in range(n):
        clauses += at_most(REACH_DEGREE, [e_var[e] for e in edges if e[0] == u])
    for s in srcs:
        r = {v: fresh() for v in range(n) if v != s}
        o_var = {(v, i): fresh() for v in range(n) if v != s for i in range(1, n - 1)}
        o = lambda v, i: o_var[v, i]  # noqa: E731
        support = collections.defaultdict(list)
        for v in r:
            clauses += [[-o(v, i + 1), o(v, i)] for i in range(1, n - 2)]
        for (u, v) in edges:
            if v == s:
                continue
            if u == s:
                clauses.append([-e_var[u, v], r[v]])
                support[v].append(e_var[u, v])
                continue
            clauses.append([-e_var[u, v], -r[u], r[v]])
            p = fresh()
            support[v].append(p)
            clauses += [[-p, e_var[u, v]], [-p, r[u]]] + order_less(o, u, v, n, [-p])
        clauses += [[-r[v]] + support[v] for v in r]
        clauses += [[r[t]] for s2, t in required if s2 == s]
        clauses += [[-r[t]] for s2, t in forbidden if s2 == s]

    def check(true_names):
        kept = [tuple(map(int, x[2:-1].split(","))) for x in true_names]
        if any(sum(1 for e in kept if e[0] == u) > REACH_DEGREE for u in range(n)):
            return "a node keeps more than %d edges" % REACH_DEGREE
        for s in srcs:
            got = reached(kept, s)
            if any(t not in got for s2, t in required if s2 == s):
                return "a required node is not reached from %d" % s
            if any(t in got for s2, t in forbidden if s2 == s):
                return "a forbidden node is reached from %d" % s
        return None

    return Problem("reach-n%d-m%d-s%d" % (n, m, seed), "reach", names, check, "cnf",
                   cnf_writer(top[0], clauses, "reach"), program_writer(prog), expected="SAT")


# ---------------------------------------------------------------- blocks world

def random_stacks(blocks, rng):
    """on: block -> block or 0 (the table), stacks of random heights."""
    order = list(range(1, blocks + 1))
    rng.shuffle(order)
    on, below = {}, 0
    for b in order:
        on[b] = below if below and rng.random() < 0.7 else 0
        below = b
    return on


def blocks_world(blocks, horizon, seed, sequential=False, goal_blocks=None):
    """Move blocks from one random set of stacks to another (the places of
    the first goal_blocks of them, all by default) in horizon steps.
    At every step any blocks may move (only one when sequential), each at
    most once, a block only when nothing is on it, onto the table or onto a
    block with nothing on it at that step; afterwards at most one block may
    be on each block and no block may be above itself. Moves are the
    choices; "on" follows from the frame axiom (a block stays where it is
    unless it moves)."""
    rng = random.Random(seed)
    start, goal = random_stacks(blocks, rng), random_stacks(blocks, rng)
    bs = range(1, blocks + 1)
    goal = {b: goal[b] for b in bs[:goal_blocks]}
    places = {b: [0] + [c for c in bs if c != b] for b in bs}
    moves = [(b, p, t) for t in range(horizon) for b in bs for p in places[b]]
    names = ["move(%d,%d,%d)" % mv for mv in moves]

    prog = Program()
    mv_atom = {mv: prog.atom(x) for mv, x in zip(moves, names)}
    prog.choice(list(mv_atom.values()))
    on = {(b, p, t): prog.atom() for t in range(horizon + 1) for b in bs for p in places[b]}
    moved = {(b, t): prog.atom() for t in range(horizon) for b in bs}
    above = {(b, c, t): prog.atom() for t in range(horizon + 1) for b in bs for c in bs}
    for b in bs:
        prog.basic(on[b, start[b], 0])
    for b, p, t in moves:
        prog.basic(on[b, p, t + 1], pos=[mv_atom[b, p, t]])
        prog.basic(moved[b, t], pos=[mv_atom[b, p, t]])
        prog.basic(on[b, p, t + 1], pos=[on[b, p, t]], neg=[moved[b, t]])
        # nothing on b, and nothing (b included) on its target p
        for c in bs:
            if c != b:
                prog.constraint(pos=[mv_atom[b, p, t], on[c, b, t]])
            if p and c != p:
                prog.constraint(pos=[mv_atom[b, p, t], on[c, p, t]])
    for t in range(horizon):
        for b in bs:
            prog.cardinality(FALSE, 2, pos=[mv_atom[b, p, t] for p in places[b]])
        if sequential:
            prog.cardinality(FALSE, 2, pos=[mv_atom[mv] for mv in moves if mv[2] == t])
    for t in range(horizon + 1):
        for c in bs:
            prog.cardinality(FALSE, 2, pos=[on[b, c, t] for b in bs if b != c])
            for b in bs:
                if b != c:
                    prog.basic(above[b, c, t], pos=[on[b, c, t]])
                    for d in bs:
                        prog.basic(above[b, d, t], pos=[on[b, c, t], above[c, d, t]])
            prog.constraint(pos=[above[c, c, t]])
    for b, p in goal.items():
        prog.constraint(neg=[on[b, p, horizon]])

    # CNF: the moves, then on(b, p, t), moved(b, t), the heights h(b, t) in
    # the order encoding (h(b, t) > i, i = 0 .. blocks - 2) and the counters
    # of one move per step.
    top = [len(moves)]

    def fresh():
        top[0] += 1
        return top[0]

    mv_var = {mv: k + 1 for k, mv in enumerate(moves)}
    on_var = {key: fresh() for key in on}
    moved_var = {key: fresh() for key in moved}
    h_var = {(b, t, i): fresh() for t in range(horizon + 1) for b in bs for i in range(blocks - 1)}
    clauses = []
    for b in bs:
        clauses += [[on_var[b, p, 0] if p == start[b] else -on_var[b, p, 0]] for p in places[b]]
    clauses += [[on_var[b, p, horizon]] for b, p in goal.items()]
    for t in range(horizon):
        if sequential:
            clauses += at_most_one_ladder([mv_var[mv] for mv in moves if mv[2] == t], fresh)
        for b in bs:
            ms = [mv_var[b, p, t] for p in places[b]]
            clauses.append([-moved_var[b, t]] + ms)
            clauses += [[-m, moved_var[b, t]] for m in ms] + at_most(1, ms)
            for p in places[b]:
                m, now, nxt = mv_var[b, p, t], on_var[b, p, t], on_var[b, p, t + 1]
                clauses += [[-m, nxt], [-now, moved_var[b, t], nxt],
                            [-nxt, m, now], [-nxt, m, -moved_var[b, t]]]
                for c in bs:
                    if c != b:
                        clauses.append([-m, -on_var[c, b, t]])
                    if p and c != p:
                        clauses.append([-m, -on_var[c, p, t]])
    for t in range(horizon + 1):
        for b in bs:
            clauses += [[-h_var[b, t, i + 1], h_var[b, t, i]] for i in range(blocks - 2)]
            for c in bs:
                if c == b:
                    continue
                for i in range(blocks):
                    # on(b, c) and h(c) >= i imply h(b) > i
                    cl = [-on_var[b, c, t]]
                    if i > 0:
                        cl.append(-h_var[c, t, i - 1])
                    if i < blocks - 1:
                        cl.append(h_var[b, t, i])
                    clauses.append(cl)
        for c in bs:
            clauses += at_most(1, [on_var[b, c, t] for b in bs if b != c])

    def check(true_names):
        plan = collections.defaultdict(list)
        for x in true_names:
            b, p, t = map(int, x[5:-1].split(","))
            plan[t].append((b, p))
        state = dict(start)
        for t in range(horizon):
            if sequential and len(plan[t]) > 1:
                return "more than one move at step %d" % t
            if len({b for b, _ in plan[t]}) != len(plan[t]):
                return "a block moves twice at step %d" % t
            covered = set(state.values())
            for b, p in plan[t]:
                if b in covered or (p and p in covered):
                    return "block %d or its target %d is covered at step %d" % (b, p, t)
            for b, p in plan[t]:
                state[b] = p
            tops = [p for p in state.values() if p]
            if len(tops) != len(set(tops)):
                return "two blocks on one after step %d" % t
            for b in bs:
                at, seen = b, set()
                while at and at not in seen:
                    seen.add(at)
                    at = state[at]
                if at:
                    return "blocks in a cycle after step %d" % t
        return None if all(state[b] == p for b, p in goal.items()) else "the goal is not reached"

    name = "blocks%s-%d-h%d-s%d%s" % ("seq" if sequential else "", blocks, horizon, seed,
                                      "" if goal_blocks is None else "-g%d" % goal_blocks)
    return Problem(name, "blocks", names, check, "cnf",
                   cnf_writer(top[0], clauses, "blocks"), program_writer(prog))


# ---------------------------------------------------------------- weight and cardinality

def opb_writer(name, family, n, objective, constraints):
    return pb_bench.Instance(name, family, n, objective, constraints, None, None, None).write


def knapsack_data(inst):
    """Values, weights per dimension and capacities of a pb_bench knapsack."""
    values = [-c for c, _ in inst.objective]
    weights = [[-c for c, _ in terms] for terms, _, _ in inst.constraints]
    return values, weights, [-rhs for _, _, rhs in inst.constraints]


def knapsack_decision(n, dims, seed, bound):
    """The knapsack of pb_bench.py: a choice of items within every capacity
    (a weight rule with the false head) and of value at least bound (a weight
    rule that an integrity constraint requires)."""
    inst = pb_bench.knapsack(n, dims, seed)
    values, weights, caps = knapsack_data(inst)
    prog = Program()
    x = [prog.atom("x%d" % (i + 1)) for i in range(n)]
    prog.choice(x)
    for w, cap in zip(weights, caps):
        prog.weight(FALSE, cap + 1, pos=x, pos_weights=w)
    enough = prog.atom()
    prog.weight(enough, bound, pos=x, pos_weights=values)
    prog.constraint(neg=[enough])
    cons = inst.constraints + [([(v, i + 1) for i, v in enumerate(values)], ">=", bound)]

    def check(names):
        sel = indicator(names, n)
        if not inst.feasible(sel):
            return "over a capacity"
        return None if -inst.cost(sel) >= bound else "value below %d" % bound

    name = "knapdec-%d-d%d-s%d-v%d" % (n, dims, seed, bound)
    return Problem(name, "knap-dec", ["x%d" % (i + 1) for i in range(n)], check, "opb",
                   opb_writer(name, "knap-dec", n, None, cons), program_writer(prog))


def cover_decision(elements, sets, density, seed, size):
    """The sets of pb_bench's set cover (costs ignored): cover every element
    (an integrity constraint with the element's sets negated) with at most
    size sets (a cardinality rule with the false head)."""
    inst = pb_bench.set_cover(elements, sets, density, seed)
    prog = Program()
    x = [prog.atom("x%d" % (s + 1)) for s in range(sets)]
    prog.choice(x)
    for terms, _, _ in inst.constraints:
        prog.constraint(neg=[x[v - 1] for _, v in terms])
    prog.cardinality(FALSE, size + 1, pos=x)
    cons = inst.constraints + [([(-1, s + 1) for s in range(sets)], ">=", -size)]

    def check(names):
        sel = indicator(names, sets)
        if not inst.feasible(sel):
            return "an element is not covered"
        return None if sum(sel[1:]) <= size else "more than %d sets" % size

    name = "coverdec-%d-%d-s%d-k%d" % (elements, sets, seed, size)
    return Problem(name, "cover-dec", ["x%d" % (s + 1) for s in range(sets)], check, "opb",
                   opb_writer(name, "cover-dec", sets, None, cons), program_writer(prog))


def schedule(jobs, capacity, horizon, precedences, seed):
    """Jobs with durations 1..4 and demands 1..capacity/2 start within the
    horizon; at every time step the demand of the running jobs stays within
    the capacity, and a job that must follow another starts after the other
    ends. Start times are the choices (one per job, 1{...}1); the capacity
    is a weight rule with the false head per step, precedence a nogood per
    pair of start times that conflict (in OPB one linear constraint)."""
    rng = random.Random(seed)
    dur = [rng.randint(1, 4) for _ in range(jobs)]
    dem = [rng.randint(1, max(1, capacity // 2)) for _ in range(jobs)]
    prec = sorted({tuple(sorted(rng.sample(range(jobs), 2))) for _ in range(precedences)})
    starts = [(j, t) for j in range(jobs) for t in range(horizon - dur[j] + 1)]
    names = ["s(%d,%d)" % st for st in starts]
    var = {st: k + 1 for k, st in enumerate(starts)}
    prog = Program()
    atom = {st: prog.atom(x) for st, x in zip(starts, names)}
    cons = []
    for j in range(jobs):
        own = [atom[st] for st in starts if st[0] == j]
        prog.choice(own)
        one = prog.atom()
        prog.cardinality(one, 1, pos=own)
        prog.constraint(neg=[one])
        prog.cardinality(FALSE, 2, pos=own)
        cons.append(([(1, var[st]) for st in starts if st[0] == j], "=", 1))
    for t in range(horizon):
        running = [st for st in starts if st[1] <= t < st[1] + dur[st[0]]]
        if sum(dem[j] for j, _ in running) > capacity:
            prog.weight(FALSE, capacity + 1, pos=[atom[st] for st in running],
                        pos_weights=[dem[j] for j, _ in running])
            cons.append(([(-dem[j], var[j, s]) for j, s in running], ">=", -capacity))
    for a, b in prec:
        for ta in range(horizon - dur[a] + 1):
            for tb in range(min(ta + dur[a], horizon - dur[b] + 1)):
                prog.constraint(pos=[atom[a, ta], atom[b, tb]])
        cons.append(([(t, var[b, t]) for j, t in starts if j == b and t] +
                     [(-t, var[a, t]) for j, t in starts if j == a and t], ">=", dur[a]))

    def check(true_names):
        start = {}
        for x in true_names:
            j, t = map(int, x[2:-1].split(","))
            if j in start:
                return "job %d starts twice" % j
            start[j] = t
        if len(start) != jobs:
            return "a job does not start"
        if any(start[b] < start[a] + dur[a] for a, b in prec):
            return "a job starts before the one it follows ends"
        for t in range(horizon):
            if sum(dem[j] for j in range(jobs) if start[j] <= t < start[j] + dur[j]) > capacity:
                return "over the capacity at time %d" % t
        return None

    name = "sched-%d-c%d-h%d-s%d" % (jobs, capacity, horizon, seed)
    return Problem(name, "sched", names, check, "opb",
                   opb_writer(name, "sched", len(starts), None, cons), program_writer(prog))


# ---------------------------------------------------------------- optimization

def knapsack_optimization(n, dims, seed):
    """The knapsack of pb_bench.py with its objective, the program written by
    lp_opt_bench.py."""
    inst = pb_bench.knapsack(n, dims, seed)
    return Problem(inst.name, "knap-opt", ["x%d" % v for v in range(1, n + 1)],
                   lambda names: None if inst.feasible(indicator(names, n)) else "over a capacity",
                   "opb", inst.write, lambda path: lp_opt_bench.write_program(inst, path),
                   cost=lambda names: inst.cost(indicator(names, n)), expected="SAT")


def colouring_cost(n, m, k, seed):
    """A planted k-colourable graph of lp_bench.py coloured at least cost, a
    cost in 1..9 per vertex and colour (a minimize statement)."""
    inst, edges = lp_bench.colouring(n, m, k, seed, planted=True)
    rng = random.Random(seed)
    names = inst.enc.names
    price = {x: rng.randint(1, 9) for x in names}
    prog = inst.enc.program()
    # the atom of variable v is v + 1 (atom 1 is the false atom)
    prog.minimize_sum(pos=[v + 1 for v in range(1, len(names) + 1)],
                      pos_weights=[price[x] for x in names])
    var = {x: v for v, x in enumerate(names, 1)}
    col = lambda u, c: var["col(%d,%d)" % (u, c)]  # noqa: E731
    cons = [([(1, col(u, c)) for c in range(1, k + 1)], "=", 1) for u in range(1, n + 1)]
    cons += [([(-1, col(u, c)), (-1, col(w, c))], ">=", -1) for u, w in edges for c in range(1, k + 1)]
    name = "colcost-%d-%d-k%d-s%d" % (n, m, k, seed)
    return Problem(name, "colour-cost", names, inst.check, "opb",
                   opb_writer(name, "colour-cost", len(names), [(price[x], var[x]) for x in names],
                              cons),
                   program_writer(prog), cost=lambda true: sum(price[x] for x in true),
                   expected="SAT")


# ---------------------------------------------------------------- OPB families

def from_opb(inst):
    """A Problem of a pb_bench Instance, which Corvane solves as OPB too."""
    return Problem(inst.name, "opb-" + inst.family, ["x%d" % v for v in range(1, inst.n + 1)],
                   lambda names: None if inst.feasible(indicator(names, inst.n)) else "infeasible",
                   "opb", inst.write,
                   cost=None if inst.objective is None else
                   lambda names: inst.cost(indicator(names, inst.n)), expected=inst.expected)


# ---------------------------------------------------------------- the matrix

GROUPS = collections.OrderedDict([
    ("tight", ("colouring", "latin", "queens")),
    ("non-tight", ("ham-random", "ham-grid", "reach", "blocks")),
    ("weight", ("knap-dec", "cover-dec", "sched")),
    ("optimization", ("knap-opt", "colour-cost")),
    ("opb", tuple("opb-" + f for f in pb_bench.FAMILIES)),
])
FAMILIES = [f for fs in GROUPS.values() for f in fs]


def family_instances(family):
    """The instances of one family, sized so that the better peer needs
    about 1 to 20 s on most of them (sat4j solves the schedules in under a
    second: it is the peer the others are measured against; their unsolved
    neighbours with a shorter horizon stop every solver)."""
    if family == "colouring":
        return [from_encoding(lp_bench.colouring(n, m, k, s, p)[0]) for n, m, k, s, p in (
            (600, 1410, 3, 835, False), (600, 1410, 3, 835, True), (800, 1839, 3, 1029, True),
            (250, 1075, 4, 680, True))]
    if family == "latin":
        return [from_encoding(lp_bench.latin(n, 0.42, s)[0])
                for n, s in ((40, 4), (45, 2), (40, 1), (45, 3))]
    if family == "queens":
        return [from_encoding(lp_bench.queens(n)) for n in (100, 150, 200)]
    if family == "ham-random":
        return [ham_random(n, 8, s) for n, s in ((400, 3), (500, 6), (600, 7))] + \
            [ham_nocycle(10, 80, s) for s in (4, 8)]
    if family == "ham-grid":
        return [ham_grid(r, c, d, s) for r, c, d, s in ((12, 12, 10, 2), (12, 14, 10, 6),
                                                        (13, 13, 12, 7), (12, 12, 10, 5))]
    if family == "reach":
        return [reach(n, m, k, p, s) for n, m, k, p, s in (
            (100, 400, 5, 10, 3), (120, 480, 6, 12, 5), (110, 440, 5, 10, 4), (90, 360, 5, 10, 6))]
    if family == "blocks":
        return [blocks_world(b, h, s, sequential=True)
                for b, h, s in ((24, 25, 5), (24, 22, 5), (28, 26, 6), (20, 15, 3))]
    if family == "knap-dec":
        # the bounds are the optima (found by sat4j) and one above
        return [knapsack_decision(n, d, s, v) for n, d, s, v in (
            (26, 2, 27, 822), (26, 2, 27, 823), (28, 3, 29, 913), (30, 2, 31, 819))]
    if family == "cover-dec":
        return [cover_decision(e, s, 0.1, e, k) for e, s, k in ((100, 80, 10), (100, 80, 11),
                                                               (90, 70, 12), (120, 100, 15))]
    if family == "sched":
        return [schedule(j, c, h, p, s) for j, c, h, p, s in (
            (45, 9, 36, 14, 4), (50, 10, 40, 15, 5), (60, 12, 50, 18, 6), (40, 8, 35, 12, 2))]
    if family == "knap-opt":
        return [knapsack_optimization(n, d, s)
                for n, d, s in ((20, 2, 22), (24, 1, 25), (22, 2, 23), (26, 2, 27))]
    if family == "colour-cost":
        return [colouring_cost(n, 2 * n, 3, s) for n, s in ((60, 5), (70, 6), (80, 7))]
    return [from_opb(i) for i in pb_bench.instances((family[len("opb-"):],))]


def select_families(spec):
    out = []
    for word in spec.split(","):
        if word in GROUPS:
            out += GROUPS[word]
        elif word in FAMILIES:
            out.append(word)
        else:
            sys.exit("unknown family %s (families: %s; groups: %s)" % (
                word, ", ".join(FAMILIES), ", ".join(GROUPS)))
    return out


# ---------------------------------------------------------------- solvers

# status: SAT, UNSAT, OPT (an optimum proved), UNKNOWN, timeout or error;
# names: the true problem variables of the model; value: the "o" line of a
# PB solver.
Outcome = collections.namedtuple("Outcome", "status cpu names value err")


class Solver:
    """A Corvane configuration with one seed, or a peer. kind: "corvane",
    "cnf" or "opb"; config: the Corvane configuration's name (None for a
    peer)."""

    def __init__(self, name, kind, cmd, config=None):
        self.name, self.kind, self.cmd, self.config = name, kind, cmd, config

    def serves(self, prob):
        return self.kind == "corvane" or self.kind == prob.peer

    def solve(self, prob, paths, timeout):
        if self.kind == "corvane" and prob.write_program is not None:
            r = run(self.cmd + [paths["lp"]], timeout)
            if r.code is None:
                return Outcome("timeout", r.cpu, None, None, "")
            status, names, why = lp_bench.corvane_answer(r.code, r.out, r.err)
            if status is None:
                return Outcome("error", r.cpu, None, None, why)
            if status == "SAT" and prob.cost is not None and "OPTIMUM FOUND" in r.out:
                status = "OPT"
            return Outcome(status, r.cpu, names, None, "")
        if self.kind == "cnf":
            result = paths["peer"] + "." + self.name + ".out"
            if self.name == "minisat":
                r = run(self.cmd + [paths["peer"], result], timeout)
                status, lits = lp_bench.minisat_answer(r.code, result)
                if os.path.exists(result):
                    os.remove(result)
            else:
                r = run(self.cmd + [paths["peer"]], timeout)
                status, lits = lp_bench.dimacs_answer(r.code, r.out)
            if r.code is None:
                return Outcome("timeout", r.cpu, None, None, "")
            if status is None:
                return Outcome("error", r.cpu, None, None, r.err or "exit code %d" % r.code)
            return Outcome(status, r.cpu, [prob.names[v - 1] for v in lits if 0 < v <= len(prob.names)],
                           None, "")
        codes = pb_codes(self)
        status, r, model, last_o, err = pb_bench.Solver(self.name, self.cmd, codes).solve(
            paths["peer"], timeout)
        names = None
        if model is not None:
            names = [prob.names[v - 1] for v, on in model.items() if on and 0 < v <= len(prob.names)]
        return Outcome(status, r.cpu, names, last_o, err)


def pb_codes(solver):
    """The exit code of each PB status (None: not checked; minisat+ exits
    with 0 whatever the result)."""
    if solver.kind == "corvane":
        return {"OPT": 10, "SAT": 10, "UNSAT": 20, "UNKNOWN": 0}
    if solver.name == "sat4j":
        return {"OPT": 30, "SAT": 10, "UNSAT": 20, "UNKNOWN": 0}
    return None


# name and options; every configuration draws random numbers (the classic
# one for its random initial watches), so each runs under every seed
Config = collections.namedtuple("Config", "name opts")


def make_configs(variants):
    configs = [Config("classic", ["--configuration=classic"]), Config("sat", ["--configuration=sat"])]
    configs.extend(Config(v, v.split()) for v in variants)
    return configs


def make_solvers(args, configs, peer_kinds):
    solvers = []
    if not args.no_corvane:
        corvane = args.corvane or build_corvane()
        for c in configs:
            for k in range(1, args.seeds + 1):
                solvers.append(Solver("%s seed %d" % (c.name, k), "corvane",
                                      [corvane] + c.opts + ["--seed=%d" % k], c.name))
    if args.no_peers:
        return solvers
    if "cnf" in peer_kinds:
        peers = ensure_tools()
        solvers += [Solver("minisat", "cnf", ["minisat", "-verb=0"])] if "minisat" in peers else []
        solvers += [Solver("cadical", "cnf", ["cadical", "-q"])] if "cadical" in peers else []
    if "opb" in peer_kinds:
        have = ensure_packages({"minisat+": "minisat+", pb_bench.SAT4J_JAR: "sat4j",
                                "java": "default-jre-headless"})
        if "minisat+" in have:
            solvers.append(Solver("minisat+", "opb", ["minisat+", "-v0"]))
        if pb_bench.SAT4J_JAR in have and "java" in have:
            solvers.append(Solver("sat4j", "opb", ["java", "-jar", pb_bench.SAT4J_JAR]))
    return solvers


def solved(prob, status):
    return status == "UNSAT" or status == ("OPT" if prob.cost is not None else "SAT")


def judge(prob, outcomes):
    """The problems with the answers of one instance: wrong solutions,
    disagreeing statuses, optima that differ or are beaten."""
    problems, statuses, optima, found = [], {}, {}, {}
    known = set(prob.names)
    for name, o in outcomes.items():
        if o.status in ("SAT", "OPT"):
            names = o.names or []
            unknown = set(names) - known
            if o.names is None:
                why = "prints no model"
            elif unknown:
                why = "prints names the problem does not have: %s" % " ".join(sorted(unknown)[:5])
            else:
                why = prob.check(names)
            if why:
                problems.append("%s: %s printed a wrong solution: %s" % (prob.name, name, why))
                continue
            if prob.cost is not None:
                value = prob.cost(names)
                (optima if o.status == "OPT" else found)[name] = value
                if o.value is not None and o.value != value:
                    problems.append("%s: %s printed o %d for a model of cost %d" %
                                    (prob.name, name, o.value, value))
        if o.status in ("SAT", "OPT", "UNSAT"):
            statuses[name] = "UNSAT" if o.status == "UNSAT" else "SAT"
    return problems + disagreements(prob.name, statuses, prob.expected, optima, found)


def write_files(prob, directory):
    paths = {"peer": os.path.join(directory, "%s.%s" % (prob.name, prob.peer))}
    prob.write_peer(paths["peer"])
    if prob.write_program is not None:
        paths["lp"] = os.path.join(directory, prob.name + ".lp")
        prob.write_program(paths["lp"])
    return paths


def benchmark(args):
    families = select_families(args.families)
    probs = [p for f in families for p in family_instances(f)]
    configs = make_configs(args.variant)
    solvers = make_solvers(args, configs, {p.peer for p in probs})
    if not solvers:
        sys.exit("no solver to run")
    os.makedirs(args.out, exist_ok=True)
    results = {s.name: {} for s in solvers}
    errors = collections.defaultdict(dict)
    problems = []
    # Submitted instance by instance, so that at any time the solvers run on
    # the same few instances and share the machine's load alike.
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(args.jobs, 1))
    pending = []
    for prob in probs:
        paths = write_files(prob, args.out)
        pending.append((prob, [(s, pool.submit(s.solve, prob, paths, args.timeout))
                               for s in solvers if s.serves(prob)]))
    print("%-28s %-5s " % ("instance", "known") + " ".join("%13s" % s.name[:13] for s in solvers))
    for prob, futures in pending:
        outcomes, row = {}, {}
        for s, future in futures:
            o = future.result()
            outcomes[s.name] = o
            results[s.name][prob.name] = (solved(prob, o.status), o.cpu)
            if o.status == "error":
                errors[s.name][prob.name] = o.err
            row[s.name] = ("%.2f %s" % (o.cpu, o.status[0]) if o.status in ("SAT", "UNSAT", "OPT")
                           else o.status.lower())
        problems += judge(prob, outcomes)
        print("%-28s %-5s " % (prob.name[:28], prob.expected or "?") +
              " ".join("%13s" % row.get(s.name, "-") for s in solvers), flush=True)
    pool.shutdown()
    report(args, families, probs, configs, solvers, results)
    print_peer_versions([s.name for s in solvers if s.kind != "corvane"])
    for name, errs in errors.items():
        print("%s: error on %d instances (counted unsolved): %s" %
              (name, len(errs), "; ".join(sorted(set(errs.values())))))
    if problems:
        print("\nPROBLEMS:")
        for p in problems:
            print("  " + p)
        sys.exit(1)


# PAR-2 scores are floored at 0.05 s per instance before they are divided:
# below that the clock says nothing.
FLOOR = 0.05


def ratio(a, b, count):
    return max(a, FLOOR * count) / max(b, FLOOR * count)


def report(args, families, probs, configs, solvers, results):
    """Per family and overall: the best peer's PAR-2, and per configuration
    the median PAR-2 over its seeds with the least and greatest, the ratio to
    the best peer and the ratio to the best configuration."""
    members = {f: [p.name for p in probs if p.family == f] for f in families}
    peers = [s for s in solvers if s.kind != "corvane"]
    runs = {c.name: [s.name for s in solvers if s.config == c.name] for c in configs}
    configs = [c for c in configs if runs[c.name]]

    def score(solver, names):
        return par2([results[solver][i] for i in names], args.timeout)

    def best_peer(names):
        scored = [(score(s.name, names), s.name) for s in peers if names[0] in results[s.name]]
        return min(scored) if scored else (None, "-")

    def config_scores(config, names):
        return [score(r, names) for r in runs[config]]

    rows = [(f, members[f]) for f in families] + [("all", [p.name for p in probs])]
    print("\nPAR-2 (s; median over the seeds [least greatest]); /peer: ratio to the best peer of the "
          "family; /best: ratio to the best configuration of the family")
    print("%-14s %3s %18s " % ("family", "n", "best peer") +
          " ".join("%34s" % c.name[:34] for c in configs))
    worst = {c.name: [] for c in configs}
    for fam, names in rows:
        if fam == "all":
            # overall: the sum over the families of each one's best peer,
            # none when no family has a peer (a run without peers)
            scores = [best_peer(members[f])[0] for f in families]
            known = [x for x in scores if x is not None]
            peer_score = sum(known) if known else None
            peer_name = "sum"
        else:
            peer_score, peer_name = best_peer(names)
        medians = {c.name: median(config_scores(c.name, names)) for c in configs}
        best_config = min(medians.values()) if medians else None
        cells = []
        for c in configs:
            sc = config_scores(c.name, names)
            spread = " [%.1f %.1f]" % (min(sc), max(sc)) if len(sc) > 1 else ""
            to_peer = "%5.2f" % ratio(medians[c.name], peer_score, len(names)) if peer_score is not None else "    -"
            to_best = ratio(medians[c.name], best_config, len(names))
            if fam != "all":
                worst[c.name].append((to_best, fam))
            cells.append("%34s" % ("%.1f%s /peer %s /best %.2f" % (medians[c.name], spread, to_peer, to_best)))
        peer_cell = "-" if peer_score is None else "%.1f %s" % (peer_score, peer_name[:8])
        print("%-14s %3d %18s " % (fam[:14], len(names), peer_cell) + " ".join(cells))
    print()
    for c in configs:
        if worst[c.name]:
            r, fam = max(worst[c.name])
            print("%s: worst family %s, %.2f times the best configuration's PAR-2; geometric mean "
                  "of the ratios to the best configuration %.2f" % (
                      c.name, fam, r, geometric_mean([x for x, _ in worst[c.name]])))


def geometric_mean(xs):
    product = 1.0
    for x in xs:
        product *= x
    return product ** (1.0 / len(xs)) if xs else 1.0


# ---------------------------------------------------------------- self-check

def small_instances():
    """Small instances of every generator of this script; the answers of
    every program's brute force stay within 2^16 choices."""
    return [
        ham_random(5, 2, 1), ham_random(5, 3, 2), ham_nocycle(2, 60, 3), ham_grid(2, 3, 1, 4),
        ham_grid(2, 3, 2, 5), ham_grid(2, 4, 5, 6),
        reach(5, 9, 2, 2, 7), reach(6, 11, 2, 2, 8), reach(5, 12, 1, 3, 9),
        blocks_world(2, 2, 10), blocks_world(3, 1, 11), blocks_world(3, 1, 15), blocks_world(3, 1, 17),
        blocks_world(2, 3, 10, sequential=True), blocks_world(3, 1, 17, sequential=True),
        blocks_world(3, 1, 22, goal_blocks=1), blocks_world(2, 2, 19, goal_blocks=1),
        knapsack_decision(10, 2, 14, 300), knapsack_decision(12, 2, 15, 330),
        knapsack_decision(10, 1, 16, 250),
        cover_decision(12, 10, 0.2, 17, 5), cover_decision(12, 10, 0.2, 17, 6),
        schedule(3, 4, 4, 1, 19), schedule(4, 3, 4, 2, 20), schedule(3, 2, 5, 1, 23),
        knapsack_optimization(10, 2, 22), knapsack_optimization(12, 3, 23),
        colouring_cost(5, 6, 3, 24), colouring_cost(4, 4, 3, 25),
    ]


def program_answers(path):
    """The answer sets of the program written at path, as named atoms, and
    the cost of each by its minimize statements."""
    prog = lp_program.read(path)
    out = []
    for m in lp_program.answer_sets(prog):
        out.append((frozenset(prog.names[a] for a in m if a in prog.names), lp_program.cost(prog, m)))
    return out


def opb_models(path, names):
    """Every assignment of the OPB file's variables that satisfies it, as
    named true variables, with its objective value."""
    opb = pb_bench.read_opb(path)
    out = []
    for bits in itertools.product((False, True), repeat=len(names)):
        ok, value = pb_bench.evaluate(opb, dict(zip(range(1, len(names) + 1), bits)))
        if ok is True:
            out.append((frozenset(n for n, b in zip(names, bits) if b), value))
    return out


def self_check_instance(prob, directory):
    """Compares the solutions of the program, of the peer's file and of the
    checker over all assignments of the problem variables; for an
    optimization family also the least cost of each, and the cost of the
    program's minimize statement (up to a constant) with the problem's."""
    paths = write_files(prob, directory)
    want = {frozenset(a) for k in range(len(prob.names) + 1)
            for a in itertools.combinations(prob.names, k) if prob.check(list(a)) is None}
    answers = program_answers(paths["lp"])
    got = {"lp": [a for a, _ in answers]}
    if prob.peer == "cnf":
        clauses = read_cnf(paths["peer"])
        top = max([abs(x) for c in clauses for x in c] + [len(prob.names)])
        got["cnf"] = lp_bench.cnf_models(top, clauses, prob.names)
    else:
        models = opb_models(paths["peer"], prob.names)
        got["opb"] = [a for a, _ in models]
    bad = [k for k, v in got.items() if len(v) != len(set(v)) or set(v) != want]
    line = " ".join("%s %d" % (k, len(v)) for k, v in got.items())
    if prob.cost is not None and want:
        best = min(prob.cost(list(a)) for a in want)
        shifts = {c[0] - prob.cost(list(a)) for a, c in answers}
        if len(shifts) > 1:
            bad.append("minimize statement")
        if min(v for _, v in models) != best:
            bad.append("OPB optimum")
        line += "  optimum %d" % best
    expected = None if prob.expected is None else ("SAT" if want else "UNSAT")
    if expected and expected != prob.expected:
        bad.append("expected status")
    print("%-28s %3d variables  solutions %5d  %s%s" % (
        prob.name, len(prob.names), len(want), line, "  MISMATCH: " + ", ".join(bad) if bad else ""))
    return not bad


def self_check(args):
    if "minisat" not in ensure_tools():
        sys.exit("minisat is not available")
    os.makedirs(args.out, exist_ok=True)
    failed = sum(not self_check_instance(p, args.out) for p in small_instances())
    print("\nlp_bench.py and pb_bench.py self-checks (the tight and opb generators):")
    lp_bench.self_check(argparse.Namespace(families=(), lp_encoding=None))
    pb_bench.self_check(argparse.Namespace(families=(), out=args.out))
    print("\nproblem variables of the benchmark's instances:")
    for f in select_families(args.families):
        print("%-14s %s" % (f, " ".join(str(len(p.names)) for p in family_instances(f))))
    return "self-check failed on %d instances" % failed if failed else "self-check passed"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("-j", "--jobs", type=int, default=1, help="runs at the same time")
    ap.add_argument("--families", default=",".join(GROUPS),
                    help="families or groups, separated by commas (default: all): " +
                         "; ".join("%s: %s" % (g, ",".join(fs)) for g, fs in GROUPS.items()))
    ap.add_argument("--seeds", type=int, default=3,
                    help="seeds 1..N for each configuration that uses randomness")
    ap.add_argument("--variant", action="append", default=[],
                    help="extra Corvane option set, run as its own configuration")
    ap.add_argument("--corvane", help="this Corvane executable instead of a fresh Release build")
    ap.add_argument("--no-corvane", action="store_true", help="run the peers only")
    ap.add_argument("--no-peers", action="store_true")
    ap.add_argument("--out", default=os.path.join(ROOT, "build-bench", "matrix-instances"),
                    help="where the instances are written")
    ap.add_argument("--self-check", action="store_true",
                    help="check the generators and checkers against brute force on small "
                         "instances and print the sizes of the benchmark's instances")
    args = ap.parse_args()
    if args.self_check:
        verdict = self_check(args)
        print(verdict)
        sys.exit(verdict != "self-check passed")
    benchmark(args)


if __name__ == "__main__":
    main()
