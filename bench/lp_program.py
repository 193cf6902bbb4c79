"""A ground logic program as the benchmarks build it: basic, cardinality,
choice and weight rules and minimize statements over numbered atoms, written
in the numeric lparse format, and an answer-set check of its own (least
model of the reduct) to verify generated programs and printed answers.

Atom 1 is the false atom: it heads the integrity constraints and the compute
statement requires it to be false.
"""

import collections

BASIC, CARDINALITY, CHOICE, WEIGHT, MINIMIZE = 1, 2, 3, 5, 6
FALSE = 1

# heads: tuple of atoms; neg, pos: body atoms; weights: one per body atom,
# negative ones first (None for basic and choice rules, which count 1 each).
# A minimize statement is a Rule of type MINIMIZE without heads and bound.
Rule = collections.namedtuple("Rule", "type heads neg pos bound weights")


class Program:
    def __init__(self):
        self.names = {}
        self.rules = []
        self.minimize = []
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

    def minimize_sum(self, pos=(), pos_weights=(), neg=(), neg_weights=()):
        """A minimize statement: the weight of its true literals is to be
        minimized (several statements: the first one written has the highest
        priority)."""
        assert len(pos) == len(pos_weights) and len(neg) == len(neg_weights)
        self.minimize.append(Rule(MINIMIZE, (), tuple(neg), tuple(pos), 0,
                                  tuple(neg_weights) + tuple(pos_weights)))

    def write(self, f):
        out = []
        for r in self.rules + self.minimize:
            body = "%d %d%s" % (len(r.neg) + len(r.pos), len(r.neg),
                                "".join(" %d" % a for a in r.neg + r.pos))
            if r.type == BASIC:
                out.append("1 %d %s\n" % (r.heads[0], body))
            elif r.type == CARDINALITY:
                out.append("2 %d %d %d %d%s\n" % (r.heads[0], len(r.neg) + len(r.pos), len(r.neg),
                                                  r.bound, "".join(" %d" % a for a in r.neg + r.pos)))
            elif r.type == CHOICE:
                out.append("3 %d %s %s\n" % (len(r.heads), " ".join(map(str, r.heads)), body))
            elif r.type == MINIMIZE:
                out.append("6 0 %s%s\n" % (body, "".join(" %d" % w for w in r.weights)))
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


def cost(prog, model):
    """The weight of the literals true in model of each minimize statement."""
    costs = []
    for r in prog.minimize:
        neg_w, pos_w = _weights(r)
        costs.append(sum(w for a, w in zip(r.neg, neg_w) if a not in model) +
                     sum(w for a, w in zip(r.pos, pos_w) if a in model))
    return costs


def prepare(prog):
    """prog's rules in the form least_model_of_reduct reads them, for many
    least models of one program: per rule whether it is a basic or choice
    rule, whether a choice rule, its heads, its negative literals with their
    weights and the weight its positive literals need; and per atom the
    rules (with the weight) in whose positive body it is."""
    rules, occurs = [], collections.defaultdict(list)
    for k, r in enumerate(prog.rules):
        neg_w, pos_w = _weights(r)
        plain = r.type in (BASIC, CHOICE)
        rules.append((plain, r.type == CHOICE, r.heads, tuple(zip(r.neg, neg_w)),
                      len(r.pos) if plain else r.bound))
        for a, w in zip(r.pos, pos_w):
            occurs[a].append((k, w))
    return rules, occurs


def least_model_of_reduct(prog, model, prepared=None):
    """The least model of the reduct of prog relative to model (prepared:
    prepare(prog), computed once for many calls). A rule's negative literals
    are evaluated in model and lower its threshold by the weight of those
    that hold (a basic or choice rule with a false negative literal
    disappears); a choice rule derives only its heads in model."""
    rules, occurs = prepared or prepare(prog)
    need = []
    for plain, _, _, neg, n in rules:
        if plain:
            need.append(None if any(a in model for a, _ in neg) else n)
        else:
            need.append(n - sum(w for a, w in neg if a not in model))
    derived, queue = set(), []

    def fire(k):
        _, choice, heads, _, _ = rules[k]
        for h in heads:
            if h not in derived and (not choice or h in model):
                derived.add(h)
                queue.append(h)

    for k, n in enumerate(need):
        if n is not None and n <= 0:
            fire(k)
    while queue:
        a = queue.pop()
        for k, w in occurs.get(a, ()):
            if need[k] is not None and need[k] > 0:
                need[k] -= w
                if need[k] <= 0:
                    fire(k)
    return derived


def is_answer_set(prog, model):
    return FALSE not in model and least_model_of_reduct(prog, model) == set(model)


def _threshold(r):
    """The weight the body needs: all its literals for basic and choice rules."""
    return r.bound if r.type in (CARDINALITY, WEIGHT) else len(r.neg) + len(r.pos)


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
    """All answer sets of a small program whose choice rules have empty
    bodies, by trying every subset C of its choice atoms: with C fixed the
    program must be stratified (no loop through negation; positive loops are
    fine), so that the alternating fixpoint of the reduct's least model,
    from below and from above, meets in its one candidate answer set. The
    false atom is left out of the estimates: no body contains it."""
    atoms = prog.choice_atoms()
    assert all(not r.pos and not r.neg for r in prog.rules if r.type == CHOICE), \
        "a choice rule with a body"
    assert len(atoms) <= 20 and (1 << len(atoms)) <= limit, "too many choice atoms"
    found, prepared = [], prepare(prog)
    for bits in range(1 << len(atoms)):
        chosen = {a for i, a in enumerate(atoms) if bits >> i & 1}
        under, over = set(), least_model_of_reduct(prog, chosen, prepared) - {FALSE}
        while True:
            below = least_model_of_reduct(prog, over | chosen, prepared)
            if below - {FALSE} == over:
                break
            assert below - {FALSE} != under, "not stratified once the choices are fixed"
            under = below - {FALSE}
            over = least_model_of_reduct(prog, under | chosen, prepared) - {FALSE}
        # over is the least model of its own reduct: an answer set unless
        # that derives the false atom or drops a chosen atom
        if FALSE not in below and over & set(atoms) == chosen:
            found.append(over)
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
        elif t[0] == MINIMIZE:
            n, m = t[2], t[3]
            lits, ws = t[4:4 + n], t[4 + n:]
            assert t[1] == 0 and len(ws) == n
            prog.minimize_sum(pos=lits[m:], pos_weights=ws[m:], neg=lits[:m], neg_weights=ws[:m])
        else:
            raise ValueError("rule type %d" % t[0])
        last = (prog.minimize if t[0] == MINIMIZE else prog.rules)[-1]
        prog.num_atoms = max([prog.num_atoms] + list(last.heads) + list(last.neg) + list(last.pos))
    for line in lines:
        ident, _, name = line.partition(" ")
        if ident == "0":
            break
        prog.names[int(ident)] = name
        prog.num_atoms = max(prog.num_atoms, int(ident))
    rest = [x for x in lines if x]
    assert rest == ["B+", "0", "B-", str(FALSE), "0", "1"], "unexpected compute statement"
    return prog
