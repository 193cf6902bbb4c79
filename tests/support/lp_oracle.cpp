// The logic-program oracle: program records and their lparse text, random
// programs, and answer sets, supported models, optima, consequences and
// projections by brute force from the definitions.

#include "support/lp_oracle.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace oracle {

namespace {

// Atom 1 is bit 0, so atom must be at least 1. Callers check the program's range first, which
// keeps the shift within AtomSet.
AtomSet bit(int atom) { return AtomSet(1) << (atom - 1); }
bool contains(AtomSet s, int atom) { return (s & bit(atom)) != 0; }

// Gives unweighted atoms the weight 1, so that all rule types can share the same body
// representation.
std::vector<WeightedAtom> unitWeights(const std::vector<int>& atoms) {
    std::vector<WeightedAtom> out;
    for (int a : atoms) out.push_back({a, 1});
    return out;
}

bool inRange(const Program& p, int atom) { return atom >= 1 && atom <= p.numAtoms; }
bool inRange(const Program& p, const Body& b) {
    // Weights must not be negative. Then making more positive literals true cannot lower a body's
    // sum, which the fixpoint loops below depend on.
    auto ok = [&p](const WeightedAtom& w) { return inRange(p, w.atom) && w.weight >= 0; };
    return std::all_of(b.neg.begin(), b.neg.end(), ok) &&
           std::all_of(b.pos.begin(), b.pos.end(), ok);
}

// Brute force is only meant for programs that fit into an AtomSet and whose
// atoms are all declared.
bool isWellFormed(const Program& p) {
    if (p.numAtoms < 0 || p.numAtoms > maxLpAtoms) return false;
    // Atoms are numbered from 1, so names has one entry more than there are atoms.
    if (p.names.size() != static_cast<size_t>(p.numAtoms) + 1) return false;
    auto atomOk = [&p](int a) { return inRange(p, a); };
    for (const Rule& r : p.rules) {
        // Only a choice rule may have several heads, and no rule may have none. Code below can
        // therefore read heads[0].
        if (r.heads.empty() || (r.type != RuleType::choice && r.heads.size() != 1)) return false;
        if (r.bound < 0) return false;
        if (!std::all_of(r.heads.begin(), r.heads.end(), atomOk) || !inRange(p, r.body))
            return false;
    }
    for (const Minimize& m : p.minimize) {
        if (!inRange(p, m.body)) return false;
    }
    return std::all_of(p.computePos.begin(), p.computePos.end(), atomOk) &&
           std::all_of(p.computeNeg.begin(), p.computeNeg.end(), atomOk);
}

// Called by the functions that enumerate or shift by atom numbers, before they do so.
void requireWellFormed(const Program& p) {
    if (!isWellFormed(p)) throw std::invalid_argument("program outside the oracle's range");
}

// Weight of the literals of b that hold when the positive literals are read
// in posTrue and the negative ones in m ("not a" holds when a is not in m).
// Every literal counts 1 unless weighted.
int64_t weightThatHolds(const Body& b, bool weighted, AtomSet posTrue, AtomSet m) {
    // A repeated literal counts each time it occurs: an atom listed with weights 2 and 3 adds 5
    // when it holds.
    int64_t sum = 0;
    for (const WeightedAtom& l : b.pos) {
        if (contains(posTrue, l.atom)) sum += weighted ? l.weight : 1;
    }
    for (const WeightedAtom& l : b.neg) {
        if (!contains(m, l.atom)) sum += weighted ? l.weight : 1;
    }
    return sum;
}

// Evaluated with posTrue = m this is the body's truth in m. In the reduct
// with respect to m the negative literals are replaced by their value in m:
// a basic or choice rule with a false one is dropped, and a cardinality or
// weight rule keeps its positive literals with its bound lowered by the
// weight of the true negative ones. Both amount to reading the negative
// literals in m and the positive ones in posTrue.
bool bodyHolds(const Rule& r, AtomSet posTrue, AtomSet m) {
    const bool weighted = r.type == RuleType::weight;
    // A basic or choice body is treated as a bound equal to its number of literals, so all must
    // hold and an empty body holds at once. For a cardinality rule with bound 2 over a, b and "not
    // c", c false in m already gives 1, leaving one of a and b to be derived.
    const int64_t need = r.type == RuleType::basic || r.type == RuleType::choice
                             ? static_cast<int64_t>(r.body.neg.size() + r.body.pos.size())
                             : r.bound;
    return weightThatHolds(r.body, weighted, posTrue, m) >= need;
}

// As a set, repeated heads collapse into one bit.
AtomSet headSet(const Rule& r) {
    AtomSet s = 0;
    for (int h : r.heads) s |= bit(h);
    return s;
}

// The generator's integrity constraints work through this filter: their head is atom 1, which is
// listed in computeNeg, so a set where such a body holds is discarded.
bool satisfiesCompute(const Program& p, AtomSet m) {
    for (int a : p.computePos) {
        if (!contains(m, a)) return false;
    }
    for (int a : p.computeNeg) {
        if (contains(m, a)) return false;
    }
    return true;
}

// A true atom is supported when it heads a rule whose body holds in m.
bool isSupportedModel(const Program& p, AtomSet m) {
    AtomSet supported = 0;
    for (const Rule& r : p.rules) {
        if (!bodyHolds(r, m, m)) continue;
        // A true body without its head in m violates the rule, so m is not a model. A choice rule
        // is exempt, and the heads it adds to supported outside m do no harm, as only the atoms of
        // m are tested at the end.
        if (r.type != RuleType::choice && (headSet(r) & ~m) != 0) return false;
        supported |= headSet(r);
    }
    return (m & ~supported) == 0;
}

template <class Pred> std::vector<AtomSet> allSetsWhere(const Program& p, Pred keep) {
    requireWellFormed(p);
    std::vector<AtomSet> out;
    // Counting in 64 bits lets end, one past the full set, be represented even if AtomSet is just
    // wide enough for the atoms. Three atoms give the masks 0 to 7, and the results come out
    // ascending.
    const uint64_t end = uint64_t(1) << p.numAtoms;
    for (uint64_t x = 0; x != end; ++x) {
        const AtomSet m = static_cast<AtomSet>(x);
        if (satisfiesCompute(p, m) && keep(m)) out.push_back(m);
    }
    return out;
}

// With stopOutsideM the result is the least model only when that lies within
// m; otherwise it is some set that is not within m either.
AtomSet leastModelOfReduct(const Program& p, AtomSet m, bool stopOutsideM) {
    // Starts from nothing and applies rules until a pass adds no atom. For "a :- not b", m = {a}
    // gives {a} back, while m = {} also gives {a} and so does not reproduce itself.
    AtomSet least = 0;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Rule& r : p.rules) {
            if (!bodyHolds(r, least, m)) continue;
            // A choice rule of the reduct derives only its heads that are in m.
            const AtomSet derived = headSet(r) & (r.type == RuleType::choice ? m : ~AtomSet(0));
            grew = grew || (derived & ~least) != 0;
            least |= derived;
            // The set only grows, so once it has an atom outside m it can no longer equal m.
            if (stopOutsideM && (least & ~m) != 0) return least;
        }
    }
    return least;
}

// Compares cost vectors lexicographically, which is right because costs puts the highest priority
// first. The result is empty if there is nothing to minimize or no set to measure.
std::vector<int64_t> leastCost(const Program& p, const std::vector<AtomSet>& sets) {
    std::vector<int64_t> best;
    if (p.minimize.empty()) return best;
    for (AtomSet m : sets) {
        std::vector<int64_t> c = costs(p, m);
        if (best.empty() || c < best) best = c;
    }
    return best;
}

bool startsHidden(const std::string& name) { return !name.empty() && name[0] == '_'; }

// Writes the total number of literals and then the number of negative ones. The atoms and weights
// that follow must list the negative literals first, in the same order as each other.
void appendBody(std::ostringstream& out, const Body& b) {
    out << ' ' << b.neg.size() + b.pos.size() << ' ' << b.neg.size();
}
void appendAtoms(std::ostringstream& out, const Body& b) {
    for (const WeightedAtom& l : b.neg) out << ' ' << l.atom;
    for (const WeightedAtom& l : b.pos) out << ' ' << l.atom;
}
void appendWeights(std::ostringstream& out, const Body& b) {
    for (const WeightedAtom& l : b.neg) out << ' ' << l.weight;
    for (const WeightedAtom& l : b.pos) out << ' ' << l.weight;
}

// Minimize statements merged by priority, lowest priority first.
std::map<int, Body> levelsOf(const Program& p) {
    // Priorities 2, 1, 2 give two levels, the second holding the literals of both statements. The
    // text output and costs both build on this, so they see the same levels in the same order.
    std::map<int, Body> levels;
    for (const Minimize& m : p.minimize) {
        Body& b = levels[m.priority];
        b.neg.insert(b.neg.end(), m.body.neg.begin(), m.body.neg.end());
        b.pos.insert(b.pos.end(), m.body.pos.begin(), m.body.pos.end());
    }
    return levels;
}

bool percent(Rng& rng, int chance) { return rng.range(1, 100) <= chance; }

// Swaps each position from the back with a random one at or before it, so v stays a permutation of
// its elements.
void shuffle(Rng& rng, std::vector<int>& v) {
    for (size_t i = v.size(); i > 1; --i) {
        std::swap(v[i - 1], v[static_cast<size_t>(rng.range(0, static_cast<int>(i) - 1))]);
    }
}

// Draws rules over the atoms first..opts.atoms; atom first - 1, if any, is
// the false atom of the integrity constraints.
class ProgramGenerator {
public:
    // Keeps a reference to the options, which must outlive the generator. The ranks are distinct
    // numbers from 0 to opts.atoms.
    ProgramGenerator(Rng& r, const LpGenOptions& o)
        : rng(r), opts(o), constraints(o.constraints + o.cardinalityConstraints),
          first(constraints > 0 ? 2 : 1), rank(o.atoms + 1) {
        std::iota(rank.begin(), rank.end(), 0);
        shuffle(rng, rank);
    }

    Program generate() {
        Program p;
        // Names are numbered by a random permutation, so their order says nothing about the atom
        // numbers, and two named atoms never share a number.
        std::vector<int> label(static_cast<size_t>(opts.atoms));
        std::iota(label.begin(), label.end(), 1);
        shuffle(rng, label);
        for (int a = 1; a <= opts.atoms; ++a) {
            std::string name;
            // Atom 1 stays unnamed when it serves as the false atom, so it cannot show up in
            // printed or projected sets.
            if (a >= first && percent(rng, opts.namedPercent)) {
                name = (percent(rng, opts.hiddenPercent) ? "_h" : "p") +
                       std::to_string(label[static_cast<size_t>(a - 1)]);
            }
            p.addAtom(name);
        }
        if (constraints > 0) p.computeNeg.push_back(1);
        // With one atom that is already taken by the constraints, none is left to draw from.
        if (first > opts.atoms) return p;
        const int mix[] = {opts.basicRules, opts.cardinalityRules, opts.choiceRules,
                           opts.weightRules};
        const RuleType types[] = {RuleType::basic, RuleType::cardinality, RuleType::choice,
                                  RuleType::weight};
        const int total = mix[0] + mix[1] + mix[2] + mix[3];
        for (int i = 0; total > 0 && i != opts.rules; ++i) {
            // Picks a type in proportion to its share. With shares 5, 2, 2, 1 a pick of 6 exceeds
            // 5, leaves 1, and stops at the second type, cardinality.
            int pick = rng.range(1, total), t = 0;
            while (pick > mix[t]) pick -= mix[t++];
            p.rules.push_back(randomRule(types[t], heads(types[t])));
        }
        // Rings add atoms above opts.atoms. The bodies and compute atoms drawn by randomBody and
        // anyAtom stay at or below that number, so they do not mention ring atoms.
        plantRings(p);
        for (int i = 0; i != constraints; ++i) {
            RuleType t = RuleType::cardinality;
            // The first opts.constraints are basic unless one of two one-in-four draws changes the
            // type, the weight draw having the last word. The remaining ones are the cardinality
            // constraints.
            if (i < opts.constraints) {
                t = RuleType::basic;
                if (opts.cardinalityRules > 0 && rng.range(0, 3) == 0) t = RuleType::cardinality;
                if (opts.weightRules > 0 && rng.range(0, 3) == 0) t = RuleType::weight;
            }
            p.rules.push_back(randomRule(t, {1}));
        }
        // The draws are independent, so one atom can land on both sides, which leaves the program
        // without answer sets.
        for (int i = 0; i != opts.computeAtoms; ++i) {
            (rng.next() & 1 ? p.computePos : p.computeNeg).push_back(anyAtom());
        }
        for (int level = 1; level <= opts.minimizeLevels; ++level) {
            p.minimize.push_back(
                {level, randomBody({}, rng.range(1, opts.maxBody + 1), true, true)});
        }
        // Half the time a level gets a second statement, so that the merging in levelsOf has
        // something to merge.
        if (opts.minimizeLevels > 0 && rng.next() & 1) {
            const int level = rng.range(1, opts.minimizeLevels);
            p.minimize.push_back({level, randomBody({}, rng.range(1, opts.maxBody), true, true)});
        }
        return p;
    }

private:
    int anyAtom() { return rng.range(first, opts.atoms); }

    // Adds small positive cycles, whose atoms cannot support each other from nothing in an answer
    // set. The cycles ignore opts.tight, so a program meant to be tight must have no rings
    // planted.
    void plantRings(Program& p) {
        std::vector<int> planted;
        const int end = opts.atoms + opts.ringAtoms;
        // A ring adds up to three atoms, so one is started only if three still fit. With 10 atoms
        // and 5 ring atoms, a first ring of two leaves room for another, while a first ring of
        // three does not.
        for (int r = 0; r != opts.rings && p.numAtoms + 3 <= end; ++r) {
            std::vector<int> ring;
            // One time in three a ring is built around an atom of an earlier one, which joins both
            // into a larger cyclic component.
            if (!planted.empty() && rng.range(0, 2) == 0) ring.push_back(pick(planted));
            for (int len = rng.range(2, 3); len != 0; --len) {
                const bool named = percent(rng, opts.namedPercent);
                // The name is built before addAtom raises the count, so its number is that of the
                // new atom.
                ring.push_back(p.addAtom(named ? "r" + std::to_string(p.numAtoms + 1) : ""));
                planted.push_back(ring.back());
            }
            for (size_t i = 0; i != ring.size(); ++i)
                ringRule(p, ring[i], ring[(i + 1) % ring.size()]);
            const int outside = rng.range(first, p.numAtoms);
            if (rng.range(0, 3) == 0 || std::find(ring.begin(), ring.end(), outside) != ring.end())
                continue;
            const int entry = pick(ring);
            // These two rules form a choice through negation: either outside is true, or entry is
            // derived without help from the ring and can support it.
            p.rules.push_back(basic(entry, {}, {outside}));
            p.rules.push_back(basic(outside, {}, {entry}));
        }
    }

    // head depends positively on next, and perhaps on another atom.
    void ringRule(Program& p, int head, int next) {
        const int other = rng.range(first, p.numAtoms);
        // An extra atom that does not fit is dropped, not drawn again, so the rule then depends on
        // next alone.
        const bool useOther =
            opts.headsInBodies || (other != head && (opts.duplicateAtoms || other != next));
        std::vector<int> others;
        if (useOther) others.push_back(other);
        std::vector<int> pos{next};
        pos.insert(pos.end(), others.begin(), others.end());
        const int w = rng.range(1, opts.maxWeight);
        switch (rng.range(0, 3)) {
        // In each case next is a positive body literal, which is what closes the cycle.
        case 0:
            p.rules.push_back(rng.range(0, 1) ? basic(head, {next}) : basic(head, {next}, others));
            break;
        case 1:
            p.rules.push_back(choice({head}, {next}));
            break;
        case 2:
            // With two atoms and bound 1, the other atom alone can derive head and so support the
            // ring from outside. Bound 2 needs both.
            p.rules.push_back(cardinality(head, rng.range(1, static_cast<int>(pos.size())), pos));
            break;
        default: {
            std::vector<WeightedAtom> neg;
            for (int a : others) neg.push_back({a, 1});
            p.rules.push_back(
                weight(head, rng.range(1, w + static_cast<int>(neg.size())), {{next, w}}, neg));
            break;
        }
        }
    }

    // The vector must not be empty.
    int pick(const std::vector<int>& v) {
        return v[static_cast<size_t>(rng.range(0, static_cast<int>(v.size()) - 1))];
    }

    std::vector<int> heads(RuleType t) {
        std::vector<int> out;
        // The number of heads is capped by the atoms available, since without duplicates the loop
        // below could otherwise not end. With first = 2 and three atoms at most two heads are
        // drawn.
        const int n = t == RuleType::choice ? rng.range(1, std::min(3, opts.atoms - first + 1)) : 1;
        while (static_cast<int>(out.size()) != n) {
            const int a = anyAtom();
            if (opts.duplicateAtoms || std::find(out.begin(), out.end(), a) == out.end())
                out.push_back(a);
        }
        return out;
    }

    Rule randomRule(RuleType t, const std::vector<int>& ruleHeads) {
        const bool aggregate = t == RuleType::cardinality || t == RuleType::weight;
        const bool isConstraint = ruleHeads[0] < first;
        // A constraint with an empty body would always derive the false atom and leave no answer
        // set, so at least one literal is asked for.
        const int lo = aggregate || isConstraint ? 1 : 0;
        Rule r;
        r.type = t;
        r.heads = ruleHeads;
        r.body = randomBody(ruleHeads, rng.range(lo, opts.maxBody), t == RuleType::weight,
                            !aggregate || opts.negativeInAggregates);
        if (aggregate) {
            // The largest sum the body can reach. Weights 2, 3 and 1 give 6, so the bound usually
            // lies between 1 and 6 and is 7 one time in ten.
            int64_t reach = 0;
            for (const auto* lits : {&r.body.neg, &r.body.pos}) {
                for (const WeightedAtom& l : *lits) reach += t == RuleType::weight ? l.weight : 1;
            }
            const int most = static_cast<int>(reach);
            // If no atom fitted, the body is empty and most is 0. The minimum then keeps the range
            // from being empty.
            const int least = opts.zeroWeights ? 0 : std::min(1, most);
            // Now and then a bound that the body cannot reach.
            r.bound = rng.range(0, 9) == 0 ? most + 1 : rng.range(least, most);
        }
        return r;
    }

    // A body of up to size literals for a rule with the given heads (none for
    // a minimize statement); a literal is left out when no atom fits it.
    Body randomBody(const std::vector<int>& ruleHeads, int size, bool weighted,
                    bool allowNegative) {
        Body b;
        // One above the highest rank, so without heads, or with the false atom as head, no atom is
        // excluded.
        int headRank = opts.atoms + 1;
        for (int h : ruleHeads) headRank = h < first ? headRank : std::min(headRank, rank[h]);
        std::vector<int> used;
        for (int i = 0; i != size; ++i) {
            const bool negative = allowNegative && percent(rng, opts.negativePercent);
            std::vector<int> fits;
            for (int a = first; a <= opts.atoms; ++a) {
                const bool isHead =
                    std::find(ruleHeads.begin(), ruleHeads.end(), a) != ruleHeads.end();
                if (isHead && !opts.headsInBodies) continue;
                // In a tight program each positive body atom ranks below all heads of its rule, so
                // positive dependencies only lead downwards and cannot return. If the heads rank 4
                // and 1, only an atom of rank 0 fits. Negative literals are free, as tightness
                // concerns positive ones only.
                if (!negative && opts.tight && rank[a] >= headRank) continue;
                // used covers both signs, so without duplicates an atom is not both positive and
                // negative in one body.
                if (!opts.duplicateAtoms && std::find(used.begin(), used.end(), a) != used.end())
                    continue;
                fits.push_back(a);
            }
            if (fits.empty()) continue;
            const int a =
                fits[static_cast<size_t>(rng.range(0, static_cast<int>(fits.size()) - 1))];
            used.push_back(a);
            const int w = weighted ? rng.range(opts.zeroWeights ? 0 : 1, opts.maxWeight) : 1;
            (negative ? b.neg : b.pos).push_back({a, w});
        }
        return b;
    }

    Rng& rng;
    const LpGenOptions& opts;
    // Must stay declared before first, whose initializer reads it.
    const int constraints; // all integrity constraints
    const int first;
    std::vector<int> rank; // rank[a]: position of atom a in a random order (tight programs)
};

} // namespace

// Names and count grow together, and the returned number is that of the new atom.
int Program::addAtom(const std::string& name) {
    names.push_back(name);
    return ++numAtoms;
}

// Callers give the positive atoms first, but Body stores the negative ones first, hence the
// swapped order. The bound 0 is not used for this type, as bodyHolds counts the literals.
Rule basic(int head, std::vector<int> pos, std::vector<int> neg) {
    return {RuleType::basic, {head}, {unitWeights(neg), unitWeights(pos)}, 0};
}

Rule choice(std::vector<int> heads, std::vector<int> pos, std::vector<int> neg) {
    return {RuleType::choice, std::move(heads), {unitWeights(neg), unitWeights(pos)}, 0};
}

Rule cardinality(int head, int bound, std::vector<int> pos, std::vector<int> neg) {
    return {RuleType::cardinality, {head}, {unitWeights(neg), unitWeights(pos)}, bound};
}

Rule weight(int head, int bound, std::vector<WeightedAtom> pos, std::vector<WeightedAtom> neg) {
    return {RuleType::weight, {head}, {std::move(neg), std::move(pos)}, bound};
}

std::string toLparse(const Program& p) {
    std::ostringstream out;
    for (const Rule& r : p.rules) {
        // The numeric value of the type is written as the rule's type number, so the enumerators
        // must keep the numbers of the lparse format.
        out << static_cast<int>(r.type);
        switch (r.type) {
        case RuleType::basic:
            out << ' ' << r.heads[0];
            // After the type number, basic(1, {2}, {3}) yields "1 2 1 3 2": head 1, two literals,
            // one of them negative, then atom 3 and atom 2.
            appendBody(out, r.body);
            appendAtoms(out, r.body);
            break;
        case RuleType::cardinality:
            out << ' ' << r.heads[0];
            appendBody(out, r.body);
            out << ' ' << r.bound;
            appendAtoms(out, r.body);
            break;
        case RuleType::choice:
            out << ' ' << r.heads.size();
            for (int h : r.heads) out << ' ' << h;
            appendBody(out, r.body);
            appendAtoms(out, r.body);
            break;
        case RuleType::weight:
            // A weight rule has its bound before the literal counts, while a cardinality rule has
            // it after them.
            out << ' ' << r.heads[0] << ' ' << r.bound;
            appendBody(out, r.body);
            appendAtoms(out, r.body);
            appendWeights(out, r.body);
            break;
        }
        out << '\n';
    }
    // The priority itself is not written. The order of the lines carries it, so merging and
    // sorting by level must come first.
    for (const auto& level : levelsOf(p)) {
        out << "6 0";
        appendBody(out, level.second);
        appendAtoms(out, level.second);
        appendWeights(out, level.second);
        out << '\n';
    }
    out << "0\n";
    for (int a = 1; a <= p.numAtoms; ++a) {
        // Unnamed atoms get no line in the symbol table.
        if (!p.nameOf(a).empty()) out << a << ' ' << p.nameOf(a) << '\n';
    }
    out << "0\nB+\n";
    for (int a : p.computePos) out << a << '\n';
    out << "0\nB-\n";
    for (int a : p.computeNeg) out << a << '\n';
    out << "0\n1\n";
    return out.str();
}

Program randomProgram(Rng& rng, const LpGenOptions& opts) {
    // Checked up front because the generator draws from ranges that start at 1, which would be
    // empty for smaller options.
    if (opts.atoms < 1 || opts.atoms > maxLpAtoms || opts.maxBody < 1 || opts.maxWeight < 1)
        throw std::invalid_argument("generator options outside the oracle's range");
    return ProgramGenerator(rng, opts).generate();
}

bool isTight(const Program& p) {
    requireWellFormed(p);
    // dependsOn[a]: the atoms a depends on positively, closed transitively.
    std::vector<AtomSet> dependsOn(static_cast<size_t>(p.numAtoms) + 1, 0);
    for (const Rule& r : p.rules) {
        for (int h : r.heads) {
            // Negative literals are left out, since only positive dependencies matter for
            // tightness.
            for (const WeightedAtom& l : r.body.pos) dependsOn[h] |= bit(l.atom);
        }
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (int a = 1; a <= p.numAtoms; ++a) {
            AtomSet closed = dependsOn[a];
            for (int b = 1; b <= p.numAtoms; ++b) {
                // Atoms added to closed in this round are followed in the next one. For "a :- b"
                // and "b :- a", the set of a starts as {b}, takes in a, and the program is
                // reported as not tight.
                if (contains(dependsOn[a], b)) closed |= dependsOn[b];
            }
            grew = grew || closed != dependsOn[a];
            dependsOn[a] = closed;
        }
    }
    for (int a = 1; a <= p.numAtoms; ++a) {
        if (contains(dependsOn[a], a)) return false;
    }
    return true;
}

// Runs the fixpoint to its end, so the result is exact even where it leaves m.
AtomSet reductLeastModel(const Program& p, AtomSet m) {
    requireWellFormed(p);
    return leastModelOfReduct(p, m, false);
}

// May stop early outside m, since only equality with m is asked.
std::vector<AtomSet> answerSets(const Program& p) {
    return allSetsWhere(p, [&p](AtomSet m) { return leastModelOfReduct(p, m, true) == m; });
}

// Can hold more than answerSets: with the single rule "a :- a", {a} supports itself here, though
// its reduct has an empty least model.
std::vector<AtomSet> supportedModels(const Program& p) {
    return allSetsWhere(p, [&p](AtomSet m) { return isSupportedModel(p, m); });
}

AtomSet possiblySupported(const Program& p) {
    requireWellFormed(p);
    AtomSet reached = 0;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Rule& r : p.rules) {
            // Reading the negative literals in the empty set makes all of them true, so the result
            // contains every answer set. Rules without a new head are skipped, which lets the loop
            // end.
            if (!bodyHolds(r, reached, 0) || (headSet(r) & ~reached) == 0) continue;
            reached |= headSet(r);
            grew = true;
        }
    }
    return reached;
}

std::vector<int64_t> costs(const Program& p, AtomSet m) {
    requireWellFormed(p);
    std::vector<int64_t> out;
    for (const auto& level : levelsOf(p)) out.push_back(weightThatHolds(level.second, true, m, m));
    // Puts the highest priority first for lexicographic comparison. A cost of 0 at level 2 and 4
    // at level 1 gives {0, 4}, which beats {1, 0}.
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<int64_t> optimum(const Program& p) { return leastCost(p, answerSets(p)); }

// Without minimize statements all cost vectors and best are empty, so every answer set is
// returned.
std::vector<AtomSet> optimalAnswerSets(const Program& p) {
    const std::vector<AtomSet> all = answerSets(p);
    const std::vector<int64_t> best = leastCost(p, all);
    std::vector<AtomSet> out;
    for (AtomSet m : all) {
        if (costs(p, m) == best) out.push_back(m);
    }
    return out;
}

NameSet namesOf(const Program& p, AtomSet m) {
    NameSet out;
    for (int a = 1; a <= p.numAtoms; ++a) {
        if (contains(m, a) && !p.nameOf(a).empty()) out.insert(p.nameOf(a));
    }
    return out;
}

// Sorted but not made unique: answer sets that differ only in unnamed atoms remain separate
// entries, so the number of sets can still be compared.
std::vector<NameSet> namedSets(const Program& p, const std::vector<AtomSet>& sets) {
    std::vector<NameSet> out;
    for (AtomSet m : sets) out.push_back(namesOf(p, m));
    std::sort(out.begin(), out.end());
    return out;
}

NameSet braveConsequences(const Program& p) {
    NameSet out;
    for (AtomSet m : answerSets(p)) {
        NameSet n = namesOf(p, m);
        out.insert(n.begin(), n.end());
    }
    return out;
}

NameSet cautiousConsequences(const Program& p) {
    // Starts from all names and narrows them with each answer set. If there is none, the
    // intersection is over nothing and all names remain.
    NameSet out = namesOf(p, ~AtomSet(0));
    for (AtomSet m : answerSets(p)) {
        NameSet n = namesOf(p, m), both;
        std::set_intersection(out.begin(), out.end(), n.begin(), n.end(),
                              std::inserter(both, both.end()));
        out.swap(both);
    }
    return out;
}

// A leading underscore marks a name as hidden.
NameSet visibleNames(const NameSet& names) {
    NameSet out;
    for (const std::string& n : names) {
        if (!startsHidden(n)) out.insert(n);
    }
    return out;
}

// Answer sets that agree on their visible names collapse into one element.
std::set<NameSet> projections(const Program& p, const std::vector<AtomSet>& sets) {
    std::set<NameSet> out;
    for (AtomSet m : sets) out.insert(visibleNames(namesOf(p, m)));
    return out;
}

PrintedAsp parseAspOutput(const std::string& out) {
    auto words = [](const std::string& line) {
        std::istringstream in(line);
        NameSet s;
        for (std::string w; in >> w;) s.insert(w);
        return s;
    };
    const std::string resultWords[] = {"SATISFIABLE", "UNSATISFIABLE", "OPTIMUM FOUND", "UNKNOWN"};
    PrintedAsp printed;
    std::istringstream in(out);
    std::string line;
    bool afterModel = false; // the previous line was a model or consequences line
    while (std::getline(in, line)) {
        const bool wasAfterModel = afterModel;
        // Cleared for each line, so an optimization line counts only directly after a model or
        // consequences line.
        afterModel = false;
        if (line.rfind("Answer: ", 0) == 0) {
            std::string model;
            // The atoms are on the line after the header, so it is consumed here and cannot be
            // mistaken for a result line.
            std::getline(in, model);
            printed.answers.push_back(words(model));
            afterModel = true;
        } else if (line == "Brave consequences:" || line == "Cautious consequences:") {
            std::string model;
            std::getline(in, model);
            printed.consequences.push_back(words(model));
            afterModel = true;
        } else if (wasAfterModel && line.rfind("Optimization: ", 0) == 0) {
            // 14 is the length of "Optimization: ". The line "Optimization: 3 0" gives {3, 0}.
            std::istringstream values(line.substr(14));
            std::vector<int64_t> v;
            for (int64_t x; values >> x;) v.push_back(x);
            printed.optimizations.push_back(v);
        } else if (std::find(std::begin(resultWords), std::end(resultWords), line) !=
                   std::end(resultWords)) {
            // The whole line must match, and if several do, the last one stands.
            printed.result = line;
        }
    }
    return printed;
}

} // namespace oracle
