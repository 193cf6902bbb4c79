"""A ground logic program as the benchmarks build it: basic, cardinality,
choice and weight rules over numbered atoms, written in the numeric lparse
format, and an answer-set check of its own (least model of the reduct) to
verify generated programs and printed answers.

Atom 1 is the false atom: it heads the integrity constraints and the compute
statement requires it to be false.
"""

import collections

BASIC, CARDINALITY, CHOICE, WEIGHT = 1, 2, 3, 5
FALSE = 1

# heads: tuple of atoms; neg, pos: body atoms; weights: one per body atom,
# negative ones first (None for basic and choice rules, which count 1 each).
Rule = collections.namedtuple("Rule", "type heads neg pos bound weights")


class Program:
    def __init__(self):
        self.names = {}
        self.rules = []
        self.num_atoms = 1

    def atom(self, name=None):
        """A new atom; one without a name is an auxiliary atom that answers do
        not show."""
        self.num_atoms += 1
        if name is not None:
            self.names[self.num_atoms] = name
        return self.num_atoms

    def basic(self, head, pos=(), neg=()):
        self.rules.append(Rule(BASIC, (head,), tuple(neg), tuple(pos), len(pos) + len(neg), None))

    def constraint(self, pos=(), neg=()):
        self.basic(FALSE, pos, neg)

    def choice(self, heads, pos=(), neg=()):
        self.rules.append(Rule(CHOICE, tuple(heads), tuple(neg), tuple(pos), len(pos) + len(neg),
                               None))

    def cardinality(self, head, bound, pos=(), neg=()):
        self.rules.append(Rule(CARDINALITY, (head,), tuple(neg), tuple(pos), bound, None))

    def weight(self, head, bound, pos=(), pos_weights=(), neg=(), neg_weights=()):
        assert len(pos) == len(pos_weights) and len(neg) == len(neg_weights)
        self.rules.append(Rule(WEIGHT, (head,), tuple(neg), tuple(pos), bound,
                               tuple(neg_weights) + tuple(pos_weights)))

    def write(self, f):
        out = []
        for r in self.rules:
            body = "%d %d%s" % (len(r.neg) + len(r.pos), len(r.neg),
                                "".join(" %d" % a for a in r.neg + r.pos))
            if r.type == BASIC:
                out.append("1 %d %s\n" % (r.heads[0], body))
            elif r.type == CARDINALITY:
                out.append("2 %d %d %d %d%s\n" % (r.heads[0], len(r.neg) + len(r.pos), len(r.neg),
                                                  r.bound, "".join(" %d" % a for a in r.neg + r.pos)))
            elif r.type == CHOICE:
                out.append("3 %d %s %s\n" % (len(r.heads), " ".join(map(str, r.heads)), body))
            else:
                out.append("5 %d %d %s%s\n" % (r.heads[0], r.bound, body,
                                               "".join(" %d" % w for w in r.weights)))
            if len(out) >= 100000:
                f.writelines(out)
                out = []
        f.writelines(out)
        f.write("0\n")
        f.writelines("%d %s\n" % (a, n) for a, n in sorted(self.names.items()))
        f.write("0\nB+\n0\nB-\n%d\n0\n1\n" % FALSE)

    def choice_atoms(self):
        return sorted({h for r in self.rules if r.type == CHOICE for h in r.heads})


def _weights(r):
    if r.weights is not None:
        return r.weights[:len(r.neg)], r.weights[len(r.neg):]
    return (1,) * len(r.neg), (1,) * len(r.pos)


def _threshold(r):
    """The weight the body needs: all its literals for basic and choice rules."""
    return r.bound if r.type in (CARDINALITY, WEIGHT) else len(r.neg) + len(r.pos)


def least_model_of_reduct(prog, model):
    """The least model of the reduct of prog relative to model. A rule's
    negative literals are evaluated in model and lower its threshold by the
    weight of those that hold (a basic or choice rule with a false negative
    literal disappears); a choice rule derives only its heads in model."""
    need, heads, occurs = [], [], collections.defaultdict(list)
    for r in prog.rules:
        neg_w, pos_w = _weights(r)
        n = _threshold(r)
        if r.type in (BASIC, CHOICE):
            if any(a in model for a in r.neg):
                continue
            n = len(r.pos)
        else:
            n -= sum(w for a, w in zip(r.neg, neg_w) if a not in model)
        k = len(need)
        need.append(n)
        heads.append([h for h in r.heads if r.type != CHOICE or h in model])
        for a, w in zip(r.pos, pos_w):
            occurs[a].append((k, w))
    derived, queue = set(), []

    def fire(k):
        for h in heads[k]:
            if h not in derived:
                derived.add(h)
                queue.append(h)

    for k, n in enumerate(need):
        if n <= 0:
            fire(k)
    while queue:
        a = queue.pop()
        for k, w in occurs.get(a, ()):
            if need[k] > 0:
                need[k] -= w
                if need[k] <= 0:
                    fire(k)
    return derived


def is_answer_set(prog, model):
    return FALSE not in model and least_model_of_reduct(prog, model) == set(model)


def body_holds(r, model):
    neg_w, pos_w = _weights(r)
    got = sum(w for a, w in zip(r.neg, neg_w) if a not in model)
    got += sum(w for a, w in zip(r.pos, pos_w) if a in model)
    return got >= _threshold(r)


def candidate(prog, chosen):
    """The only candidate answer set whose choice atoms true are chosen, for a
    program in which every rule other than a choice rule has a body of atoms
    below its head (the false atom aside): the rules are evaluated in the order
    of their heads, so each body is final when it is read."""
    model = set(chosen)
    ordered = sorted((r for r in prog.rules if r.type != CHOICE),
                     key=lambda r: (r.heads[0] == FALSE, r.heads[0]))
    for r in ordered:
        h = r.heads[0]
        assert h == FALSE or all(a < h for a in r.neg + r.pos), "body above its head"
        if h not in model and body_holds(r, model):
            model.add(h)
    return model


def answer_sets(prog, limit=1 << 20):
    """All answer sets of a small program of the kind candidate() takes, by
    trying every subset of its choice atoms."""
    atoms = prog.choice_atoms()
    assert len(atoms) <= 20 and (1 << len(atoms)) <= limit, "too many choice atoms"
    found = []
    for bits in range(1 << len(atoms)):
        m = candidate(prog, [a for i, a in enumerate(atoms) if bits >> i & 1])
        if is_answer_set(prog, m):
            found.append(m)
    return found


def read(path):
    """Reads a program in the numeric lparse format back (rules, symbol table;
    the compute statement must be the one write() produces), so that the
    checks run on the text as written."""
    prog = Program()
    with open(path) as f:
        lines = iter(f.read().split("\n"))
    for line in lines:
        t = [int(x) for x in line.split()]
        if t == [0]:
            break
        if t[0] == CHOICE:
            k = t[1]
            heads, rest = t[2:2 + k], t[2 + k:]
            n, m, lits = rest[0], rest[1], rest[2:]
            assert len(lits) == n
            prog.choice(heads, pos=lits[m:], neg=lits[:m])
        elif t[0] == BASIC:
            n, m, lits = t[2], t[3], t[4:]
            assert len(lits) == n
            prog.basic(t[1], pos=lits[m:], neg=lits[:m])
        elif t[0] == CARDINALITY:
            n, m, bound, lits = t[2], t[3], t[4], t[5:]
            assert len(lits) == n
            prog.cardinality(t[1], bound, pos=lits[m:], neg=lits[:m])
        elif t[0] == WEIGHT:
            bound, n, m = t[2], t[3], t[4]
            lits, ws = t[5:5 + n], t[5 + n:]
            assert len(ws) == n
            prog.weight(t[1], bound, pos=lits[m:], pos_weights=ws[m:], neg=lits[:m],
                        neg_weights=ws[:m])
        else:
            raise ValueError("rule type %d" % t[0])
        prog.num_atoms = max([prog.num_atoms] + list(prog.rules[-1].heads) +
                             list(prog.rules[-1].neg) + list(prog.rules[-1].pos))
    for line in lines:
        ident, _, name = line.partition(" ")
        if ident == "0":
            break
        prog.names[int(ident)] = name
        prog.num_atoms = max(prog.num_atoms, int(ident))
    rest = [x for x in lines if x]
    assert rest == ["B+", "0", "B-", str(FALSE), "0", "1"], "unexpected compute statement"
    return prog
