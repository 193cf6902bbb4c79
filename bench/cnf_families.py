"""Generated CNF families for the SAT benchmark: random 3-SAT near the
threshold, large satisfiable N-queens, pigeonhole, graph colouring (3 colours
near the threshold degree, and 4 colours), Tseitin parity on random regular
graphs, factoring through a multiplier circuit and bounded model checking of
a counter. Every instance comes from a fixed seed, so a run can be repeated;
the sizes are chosen so that MiniSat needs about 1 to 20 seconds on each."""

import os
import random


class Cnf:
    def __init__(self):
        self.nvars = 0
        self.clauses = []

    def var(self):
        self.nvars += 1
        return self.nvars

    def add(self, *lits):
        self.clauses.append(list(lits))

    def write(self, path, comment):
        with open(path, "w") as f:
            f.write("c %s\np cnf %d %d\n" % (comment, self.nvars, len(self.clauses)))
            for c in self.clauses:
                f.write(" ".join(map(str, c)) + " 0\n")

    # Tseitin gates: the returned variable equals the gate's output.
    def and2(self, a, b):
        x = self.var()
        self.add(-x, a)
        self.add(-x, b)
        self.add(x, -a, -b)
        return x

    def xor2(self, a, b):
        x = self.var()
        self.add(-x, a, b)
        self.add(-x, -a, -b)
        self.add(x, -a, b)
        self.add(x, a, -b)
        return x

    def or2(self, a, b):
        x = self.var()
        self.add(x, -a)
        self.add(x, -b)
        self.add(-x, a, b)
        return x

    def full_adder(self, a, b, c):
        s1 = self.xor2(a, b)
        return self.xor2(s1, c), self.or2(self.and2(a, b), self.and2(s1, c))


def random_3sat(n, seed):
    rng = random.Random(seed)
    cnf = Cnf()
    cnf.nvars = n
    for _ in range(int(round(4.26 * n))):
        vs = rng.sample(range(1, n + 1), 3)
        cnf.add(*[v if rng.random() < 0.5 else -v for v in vs])
    return cnf


def pigeonhole(holes):
    cnf = Cnf()
    x = [[cnf.var() for _ in range(holes)] for _ in range(holes + 1)]
    for p in x:
        cnf.add(*p)
    for h in range(holes):
        for i in range(holes + 1):
            for j in range(i + 1, holes + 1):
                cnf.add(-x[i][h], -x[j][h])
    return cnf


def colouring(n, degree, colours, seed):
    """A random graph of average degree degree, to be coloured with colours colours."""
    rng = random.Random(seed)
    edges = set()
    while len(edges) < int(n * degree / 2):
        a, b = rng.sample(range(n), 2)
        edges.add((min(a, b), max(a, b)))
    cnf = Cnf()
    x = [[cnf.var() for _ in range(colours)] for _ in range(n)]
    for v in x:
        cnf.add(*v)
        for i in range(colours):
            for j in range(i + 1, colours):
                cnf.add(-v[i], -v[j])
    for a, b in sorted(edges):
        for c in range(colours):
            cnf.add(-x[a][c], -x[b][c])
    return cnf


def queens(n):
    """n queens on an n x n board: one per row and column, at most one per diagonal."""
    cnf = Cnf()
    x = [[cnf.var() for _ in range(n)] for _ in range(n)]
    lines = [[(r, c) for c in range(n)] for r in range(n)] + \
            [[(r, c) for r in range(n)] for c in range(n)]
    for row in range(n):
        cnf.add(*x[row])
    for col in range(n):
        cnf.add(*[x[r][col] for r in range(n)])
    for d in range(-(n - 1), n):
        lines.append([(r, r - d) for r in range(n) if 0 <= r - d < n])
        lines.append([(r, d + n - 1 - r) for r in range(n) if 0 <= d + n - 1 - r < n])
    for line in lines:
        for i in range(len(line)):
            for j in range(i + 1, len(line)):
                cnf.add(-x[line[i][0]][line[i][1]], -x[line[j][0]][line[j][1]])
    return cnf


def random_regular(n, d, rng):
    """A d-regular multigraph-free graph by the pairing model, retried until simple."""
    while True:
        points = [v for v in range(n) for _ in range(d)]
        rng.shuffle(points)
        edges = [(points[i], points[i + 1]) for i in range(0, len(points), 2)]
        if all(a != b for a, b in edges) and len({(min(a, b), max(a, b)) for a, b in edges}) == len(edges):
            return edges


def tseitin(n, d, seed):
    """Parity constraints on a random d-regular graph with odd total charge: unsatisfiable."""
    rng = random.Random(seed)
    edges = random_regular(n, d, rng)
    cnf = Cnf()
    ev = [cnf.var() for _ in edges]
    incident = [[] for _ in range(n)]
    for i, (a, b) in enumerate(edges):
        incident[a].append(ev[i])
        incident[b].append(ev[i])
    charge = [0] * n
    charge[0] = 1
    for v in range(n):
        xs = incident[v]
        for mask in range(1 << len(xs)):
            # Forbid every assignment of the wrong parity.
            if bin(mask).count("1") % 2 != charge[v]:
                cnf.add(*[-x if mask >> k & 1 else x for k, x in enumerate(xs)])
    return cnf


def factoring(number, bits):
    """a * b = number with a, b of bits bits each and both > 1 (array multiplier)."""
    cnf = Cnf()
    a = [cnf.var() for _ in range(bits)]
    b = [cnf.var() for _ in range(bits)]
    width = 2 * bits
    acc = None
    for j in range(bits):
        row = [cnf.and2(a[i], b[j]) for i in range(bits)]
        shifted = [None] * j + row
        if acc is None:
            acc = shifted
            continue
        out, carry = [], None
        for k in range(max(len(acc), len(shifted))):
            x = acc[k] if k < len(acc) else None
            y = shifted[k] if k < len(shifted) else None
            terms = [t for t in (x, y, carry) if t is not None]
            if len(terms) == 0:
                out.append(None)
                carry = None
            elif len(terms) == 1:
                out.append(terms[0])
                carry = None
            elif len(terms) == 2:
                out.append(cnf.xor2(*terms))
                carry = cnf.and2(*terms)
            else:
                s, carry = cnf.full_adder(*terms)
                out.append(s)
        if carry is not None:
            out.append(carry)
        acc = out
    for k in range(width):
        bit = number >> k & 1
        p = acc[k] if k < len(acc) else None
        if p is None:
            if bit:
                cnf.add()  # cannot happen for numbers that fit
            continue
        cnf.add(p if bit else -p)
    for k in range(width, len(acc)):
        if acc[k] is not None:
            cnf.add(-acc[k])
    cnf.add(*a[1:])  # a > 1
    cnf.add(*b[1:])  # b > 1
    return cnf


def counter_bmc(bits, steps):
    """A counter that starts at 0 and may increment by one per step; can it
    reach all ones within steps steps? Unsatisfiable for steps < 2^bits - 1."""
    cnf = Cnf()
    state = [cnf.var() for _ in range(bits)]
    for s in state:
        cnf.add(-s)
    for _ in range(steps):
        enable = cnf.var()
        carry = enable
        nxt = []
        for s in state:
            nxt.append(cnf.xor2(s, carry))
            carry = cnf.and2(s, carry)
        state = nxt
    for s in state:
        cnf.add(s)
    return cnf


def is_prime(n):
    return n > 1 and all(n % k for k in range(2, int(n ** 0.5) + 1))


def prime_near(x):
    while not is_prime(x):
        x += 1
    return x


# (file name, generator) per instance.
FAMILIES = [
    ("rand3sat-%d-s%d.cnf" % (n, s), lambda n=n, s=s: random_3sat(n, s))
    for n, s in [(250, 11), (260, 12), (270, 13), (280, 14), (290, 22), (290, 31), (290, 32),
                 (300, 35), (300, 36)]
] + [
    ("queens-%d.cnf" % n, lambda n=n: queens(n)) for n in (100, 120, 140)
] + [
    ("php-%d.cnf" % h, lambda h=h: pigeonhole(h)) for h in (9,)
] + [
    ("colour-%d-d%g-k%d-s%d.cnf" % (n, d, k, s), lambda n=n, d=d, k=k, s=s: colouring(n, d, k, s))
    for n, d, k, s in [(150, 8.8, 4, 1), (160, 8.6, 4, 2), (600, 4.6, 3, 3), (800, 4.5, 3, 4),
                       (400, 4.65, 3, 13), (450, 4.65, 3, 15), (600, 4.65, 3, 17)]
] + [
    ("tseitin-%d-d%d-s%d.cnf" % (n, d, s), lambda n=n, d=d, s=s: tseitin(n, d, s))
    for n, d, s in [(24, 4, 2), (26, 4, 1), (28, 4, 3)]
] + [
    ("factor-%d-%s.cnf" % (bits, kind), lambda bits=bits, kind=kind: factoring(
        prime_near(1 << (2 * bits - 2)) if kind == "prime" else
        prime_near((1 << (bits - 1)) + 12345 % (1 << (bits - 2))) *
        prime_near((1 << (bits - 1)) + 54321 % (1 << (bits - 2))), bits))
    for bits, kind in [(17, "prime"), (18, "prime"), (19, "prime"), (19, "semiprime"),
                       (18, "semiprime")]
] + [
    ("counter-%d-k%d.cnf" % (b, k), lambda b=b, k=k: counter_bmc(b, k))
    for b, k in [(9, 500), (9, 510), (10, 1000)]
]


def family(name):
    """The family of a generated instance: its name up to the first '-', and
    for colourings the number of colours (colour3, colour4)."""
    base = name.split("-")[0]
    if base == "colour":
        return "colour" + name.split("-k")[1].split("-")[0]
    return base


def generate(directory):
    """Writes every family instance to directory (once) and returns the file names."""
    os.makedirs(directory, exist_ok=True)
    names = []
    for name, make in FAMILIES:
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            make().write(path + ".tmp", "generated by bench/cnf_families.py: " + name)
            os.replace(path + ".tmp", path)
        names.append(name)
    return names
