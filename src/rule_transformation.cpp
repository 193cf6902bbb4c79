// Choice, cardinality and weight rules replaced by basic rules, as the
// extended-rule mode asks: rules of the input when they are added, and
// cardinality integrity constraints once preprocessing has simplified them.

#include "rule_transformation.h"

#include "interrupt.h"
#include "program_builder.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

namespace Brelt {

namespace {

void sortByWeight(PrgRule& r) {
    std::stable_sort(
        r.body.begin(), r.body.end(),
        [](const WeightLiteral& a, const WeightLiteral& b) { return a.weight > b.weight; });
}

// suffix[i] = weight of the body literals from position i on; suffix[n] = 0.
std::vector<int64> suffixSums(const PrgRule& r) {
    std::vector<int64> suffix(r.body.size() + 1, 0);
    for (uint32 i = r.body.size(); i-- != 0;) suffix[i] = suffix[i + 1] + r.body[i].weight;
    return suffix;
}

} // namespace

// The rules of a cardinality or weight rule h :- k {l0, ..., ln-1}, with
// items (q, b, a) meaning "a holds if at least weight b comes from positions
// q on", worked off in order of q. Each item gives a rule that takes lq and
// one that skips it; both lead to the item (q + 1, b'), whose atom is shared
// by all items of position q that lead there.
class PrgRuleTransform::Impl {
public:
    Impl(PrgRuleTransform& t, ProgramBuilder& prg, const PrgRule& r)
        : t_(t), prg_(prg), r_(r), suffix_(suffixSums(r)) {}

    uint32 transform() {
        const int64 k = r_.bound();
        if (suffix_[0] < k) return 0;
        if (k <= 0) {
            t_.startBasic(r_.heads[0]);
            return t_.addRule(prg_);
        }
        todo_.push_back(TodoItem{0, k, r_.heads[0]});
        uint32 level = 0, n = 0;
        for (uint32 step = 1; !todo_.empty(); ++step) {
            throwIfInterrupted(step);
            const TodoItem x = todo_.front();
            todo_.pop_front();
            if (x.pos > level) {
                aux_.clear();
                level = x.pos;
            }
            n += addRule(x.head, true, x.pos + 1, x.bound - r_.body[x.pos].weight);
            n += addRule(x.head, false, x.pos + 1, x.bound);
        }
        return n;
    }

private:
    struct TodoItem {
        uint32 pos;  // first body position still open
        int64 bound; // weight still needed from pos on
        Var head;
    };

    // The rule for a that takes (or skips) the literal at q - 1 and needs
    // weight b from positions q on.
    uint32 addRule(Var a, bool take, uint32 q, int64 b) {
        const Literal lp = r_.body[q - 1].lit;
        t_.startBasic(a);
        if (b < 1) {
            t_.addBodyLit(lp);
            return t_.addRule(prg_);
        }
        if (suffix_[q] < b) return 0;
        if (take) t_.addBodyLit(lp);
        if (suffix_[q] - r_.body.back().weight < b) {
            // Every remaining literal is needed.
            for (uint32 i = q; i != r_.body.size(); ++i) t_.addBodyLit(r_.body[i].lit);
            return t_.addRule(prg_);
        }
        Var& x = aux_[b];
        if (x == 0) {
            x = prg_.newAtom();
            todo_.push_back(TodoItem{q, b, x});
        }
        t_.addBodyLit(posLit(x));
        return t_.addRule(prg_);
    }

    PrgRuleTransform& t_;
    ProgramBuilder& prg_;
    const PrgRule& r_;
    std::vector<int64> suffix_;
    std::deque<TodoItem> todo_;
    // Atoms of the items of the next position, by remaining bound. A map:
    // the bound of a weight rule may be far larger than the number of items.
    std::unordered_map<int64, Var> aux_;
};

PrgRuleTransform::PrgRuleTransform() = default;
PrgRuleTransform::~PrgRuleTransform() = default;

uint32 PrgRuleTransform::addRule(ProgramBuilder& prg) {
    const uint32 before = prg.stats().rules[0];
    prg.addRule(rule_);
    rule_.clear();
    return prg.stats().rules[0] - before;
}

uint32 PrgRuleTransform::transformNoAux(ProgramBuilder& prg, PrgRule& r) {
    sortByWeight(r);
    const Var h = r.heads[0];
    const int64 k = r.bound();
    if (k <= 0) {
        startBasic(h);
        return addRule(prg);
    }
    const std::vector<int64> suffix = suffixSums(r);
    const uint32 n = r.body.size();
    VarVec taken; // positions of the literals taken so far, ascending
    int64 sum = 0;
    uint32 i = 0, count = 0;
    for (;;) {
        while (i < n) {
            taken.push_back(i);
            sum += r.body[i++].weight;
            if (sum >= k) {
                startBasic(h);
                for (uint32 p : taken) addBodyLit(r.body[p].lit);
                count += addRule(prg);
                sum -= r.body[taken.back()].weight;
                taken.pop_back();
            }
        }
        // Drop taken literals until the rest of the body can still reach k
        // after the last one dropped.
        do {
            if (taken.empty()) return count;
            i = taken.back() + 1;
            sum -= r.body[taken.back()].weight;
            taken.pop_back();
        } while (i >= n || sum + suffix[i] < k);
    }
}

uint32 PrgRuleTransform::transform(ProgramBuilder& prg, PrgRule& r) {
    if (r.type() == choiceRule) return transformChoiceRule(prg, r);
    sortByWeight(r);
    impl_.reset(new Impl(*this, prg, r));
    return impl_->transform();
}

uint32 PrgRuleTransform::transformChoiceRule(ProgramBuilder& prg, PrgRule& r) {
    const uint64 n = r.body.size(), m = r.heads.size();
    // m rules with the body itself, or m rules with x and one rule x :- B.
    const Var x = n + 3 * m < m * (n + 2) ? prg.newAtom() : 0;
    uint32 count = 0;
    for (uint32 i = 0; i != r.heads.size(); ++i) {
        throwIfInterrupted(i);
        const Var h = r.heads[i];
        const Var other = prg.newAtom();
        startBasic(h);
        if (x != 0) {
            addBodyLit(posLit(x));
        } else {
            for (const WeightLiteral& l : r.body) addBodyLit(l.lit);
        }
        addBodyLit(negLit(other));
        count += addRule(prg);
        startBasic(other);
        addBodyLit(negLit(h));
        count += addRule(prg);
    }
    if (x != 0) {
        startBasic(x);
        for (const WeightLiteral& l : r.body) addBodyLit(l.lit);
        count += addRule(prg);
    }
    return count;
}

// ---------------------------------------------------------------------------
// The builder's side

void ProgramBuilder::transformNow(PrgRule& r) {
    const uint32 n = PrgRuleTransform().transformNoAux(*this, r);
    TransformStats& t = stats_.transStats();
    t.rules[0] += n;
    ++t.rules[r.type()];
}

void ProgramBuilder::transformExtended() {
    if (extended_.empty()) return;
    std::vector<std::unique_ptr<PrgRule>> rules;
    rules.swap(extended_);
    const uint32 atoms = numAtoms();
    TransformStats& t = stats_.transStats();
    PrgRuleTransform tr;
    for (uint32 i = 0; i != rules.size(); ++i) {
        throwIfInterrupted(i);
        std::unique_ptr<PrgRule>& r = rules[i];
        t.rules[0] += tr.transform(*this, *r);
        ++t.rules[r->type()];
        r.reset();
    }
    t.auxAtoms += numAtoms() - atoms;
}

// Replaces cardinality integrity constraints, bodies that preprocessing
// made false, by basic rules for a false head f: every rule f :- S. says
// that S never holds. Preprocessing is over, so the new nodes get their
// literals here: the bodies of f take the literal of the constraint's body,
// which is false, and lose f as head like every false body, and the
// auxiliary atoms and their bodies get variables of their own or share the
// literal of their only body or goal.
void ProgramBuilder::transformIntegrity(uint32 limit) {
    if (stats_.rules[cardinalityRule] == 0) return;
    VarVec integ;
    for (uint32 b = 0; b != numBodies(); ++b) {
        const PrgBodyNode& body = *bodies_[b];
        if (body.type() == PrgBodyNode::cardBody && !body.ignore() && body.value() == value_false &&
            body.hasVar()) {
            integ.push_back(b);
        }
    }
    const double bodies = numBodies();
    if (integ.empty() ||
        (integ.size() != 1 && (numAtoms() / bodies <= 0.59 || integ.size() / bodies >= 0.01))) {
        return;
    }
    frozen_ = false;
    for (uint32 id : integ) {
        PrgBodyNode& c = *bodies_[id];
        const uint64 bound = c.bound();
        const uint64 cost = bound * (c.size() - bound);
        if (cost > limit) break;
        limit -= static_cast<uint32>(cost);
        const uint32 firstBody = numBodies();
        const Var firstAtom = numAtoms();
        const Var head = falseHeadFor(c);
        std::unique_ptr<PrgRule> r(new PrgRule(cardinalityRule));
        r->addHead(head);
        r->setBound(c.bound());
        for (uint32 i = 0; i != c.size(); ++i) {
            r->addToBody(c.goal(i).var(), !c.goal(i).sign());
        }
        // Bodies of different constraints are not shared: a shared body
        // would not be new to the later constraint and keep its literal.
        bodyIndex_.clear();
        extended_.push_back(std::move(r));
        transformExtended();
        for (uint32 b = firstBody; b != numBodies(); ++b) {
            PrgBodyNode& nb = *bodies_[b];
            if (std::find(nb.heads.begin(), nb.heads.end(), head) != nb.heads.end()) {
                setBodyFalse(b);
                nb.setLiteral(c.literal());
            } else if (nb.size() == 1 && atoms_[getEqAtom(nb.goal(0).var())].hasVar()) {
                nb.setLiteral(goalLiteral(nb.goal(0)));
            } else {
                nb.setLiteral(posLit(vars_.add(Var_t::bodyVar)));
            }
        }
        for (Var a = firstAtom; a != numAtoms(); ++a) {
            PrgAtomNode& x = atoms_[a];
            if (x.hasVar() || a == head) continue;
            if (x.preds.empty()) {
                x.setValue(value_false);
            } else if (x.preds.size() == 1) {
                x.setLiteral(bodies_[x.preds[0]]->literal());
                vars_.setEq(x.var());
                vars_.addType(x.var(), Var_t::atomVar);
            } else {
                x.setLiteral(posLit(vars_.add(Var_t::atomVar)));
            }
        }
        c.setIgnore(true);
    }
    frozen_ = true;
}

// Atom 1 when it is false and not in the body, as in lparse's integrity
// constraints; otherwise a new false atom, so that no rule f :- S. loses
// its head to simplification.
Var ProgramBuilder::falseHeadFor(const PrgBodyNode& c) {
    bool usable = numAtoms() > 1 && !atoms_[1].eq() && atoms_[1].value() == value_false;
    for (uint32 i = 0; i != c.size() && usable; ++i) usable = c.goal(i).var() != 1;
    if (usable) return 1;
    const Var f = newAtom();
    atoms_[f].setValue(value_false);
    stats_.transStats().auxAtoms += 1;
    return f;
}

} // namespace Brelt
