// Simplification of a rule before it enters the program: duplicate and
// contradictory literals, heads in their own body, bounds that every or no
// assignment reaches; and the test which extended rules expand into a few
// basic rules.

#include "program_rule.h"

#include <algorithm>
#include <cassert>
#include <climits>

namespace Brelt {

void PrgRule::clear() {
    heads.clear();
    body.clear();
    bound_ = 0;
    type_ = endRule;
}

void PrgRule::addToBody(Var atom, bool pos, int weight) {
    if (weight == 0) return;
    if (!hasWeights()) weight = 1;
    body.push_back(WeightLiteral{Literal(atom, !pos), weight});
}

int PrgRule::weight(Var atom, bool pos) const {
    if (!hasWeights()) return 1;
    const Literal p(atom, !pos);
    for (const WeightLiteral& x : body) {
        if (x.lit == p) return static_cast<int>(x.weight);
    }
    assert(false && "weight of a literal that is not in the body");
    return 0;
}

void PrgRule::swap(PrgRule& other) {
    heads.swap(other.heads);
    body.swap(other.body);
    std::swap(bound_, other.bound_);
    std::swap(type_, other.type_);
}

PrgRule::RData PrgRule::simplify(RuleState& rs) {
    RData rd;
    const bool ok = (type_ == basicRule || type_ == choiceRule) ? simplifyNormal(rd, rs)
                                                                : simplifyWeight(rd, rs);
    if (!ok) {
        type_ = endRule;
        rd.value = value_false;
        return rd;
    }
    if (type_ != optimizeRule && bound_ < 1) rd.value = value_true;
    simplifyHeads(rd, rs);
    if (heads.empty() && type_ != optimizeRule) type_ = endRule;
    return rd;
}

bool PrgRule::simplifyNormal(RData& rd, RuleState& rs) {
    bool contradiction = false;
    uint32 j = 0;
    for (uint32 i = 0; i != body.size(); ++i) {
        const Literal p = body[i].lit;
        const uint8 s = rs[p.var()];
        if ((s & RuleState::litFlag(p)) == 0) {
            body[j++] = WeightLiteral{p, 1};
            rs.set(p.var(), RuleState::litFlag(p));
            rd.hash += hashLit(p);
            rd.posSize += !p.sign();
        }
        contradiction |= (s & RuleState::litFlag(~p)) != 0;
    }
    body.resize(j);
    rd.sumWeight = j;
    bound_ = static_cast<int>(j);
    return !contradiction;
}

// Positions of the body sorted by literal, so that the occurrences of one
// literal, and the two literals of one atom, are next to each other; equal
// literals stay in body order.
static vek_lib::pod_vector<uint32> byLiteral(const WeightLitVec& body) {
    vek_lib::pod_vector<uint32> pos(body.size());
    for (uint32 i = 0; i != pos.size(); ++i) pos[i] = i;
    std::stable_sort(pos.begin(), pos.end(),
                     [&body](uint32 a, uint32 b) { return body[a].lit < body[b].lit; });
    return pos;
}

// Adds the weight of every repeated literal to its first occurrence, capped
// at the bound. In an optimize rule nothing is capped: a sum that does not
// fit into an int starts a new occurrence, so the total stays exact.
void PrgRule::mergeDuplicates() {
    const int64 cap = type_ == optimizeRule ? INT_MAX : bound_;
    const vek_lib::pod_vector<uint32> pos = byLiteral(body);
    for (uint32 i = 0, keep = 0; i != pos.size(); ++i) {
        WeightLiteral& x = body[pos[i]];
        WeightLiteral& k = body[pos[keep]];
        if (i == keep || x.lit != k.lit) {
            keep = i;
        } else if (int64(k.weight) + x.weight <= cap) {
            k.weight += x.weight;
            x.weight = 0;
        } else if (type_ != optimizeRule) {
            k.weight = static_cast<int>(cap);
            x.weight = 0;
        } else {
            keep = i;
        }
    }
    uint32 j = 0;
    for (const WeightLiteral& x : body) {
        if (x.weight != 0) body[j++] = x;
    }
    body.resize(j);
}

// The largest sum the body can reach: an atom that occurs with both signs
// contributes only the larger of its two weights.
static int64 reachableWeight(const WeightLitVec& body, bool complements) {
    int64 reach = 0;
    if (!complements) {
        for (const WeightLiteral& x : body) reach += x.weight;
        return reach;
    }
    const vek_lib::pod_vector<uint32> pos = byLiteral(body);
    for (uint32 i = 0; i != pos.size(); ++i) {
        int64 w = body[pos[i]].weight;
        if (i + 1 != pos.size() && body[pos[i + 1]].lit.var() == body[pos[i]].lit.var()) {
            w = std::max(w, int64(body[pos[++i]].weight));
        }
        reach += w;
    }
    return reach;
}

bool PrgRule::simplifyWeight(RData& rd, RuleState& rs) {
    const bool optimize = type_ == optimizeRule;
    if (!optimize && bound_ <= 0) body.clear();
    const int64 cap = optimize ? INT_MAX : bound_;
    bool repeated = false, complements = false;
    uint32 j = 0;
    for (uint32 i = 0; i != body.size(); ++i) {
        WeightLiteral x = body[i];
        assert(x.weight >= 0);
        if (x.weight == 0) continue;
        x.weight = std::min(x.weight, cap);
        const uint8 s = rs[x.lit.var()];
        repeated |= (s & RuleState::litFlag(x.lit)) != 0;
        complements |= (s & RuleState::litFlag(~x.lit)) != 0;
        rs.set(x.lit.var(), RuleState::litFlag(x.lit));
        body[j++] = x;
    }
    body.resize(j);
    if (repeated) {
        mergeDuplicates();
        if (type_ == cardinalityRule) type_ = weightRule;
    }
    int64 sum = 0;
    int64 minW = INT_MAX, maxW = 0;
    for (const WeightLiteral& x : body) {
        sum += x.weight;
        minW = std::min(minW, x.weight);
        maxW = std::max(maxW, x.weight);
        rd.hash += hashLit(x.lit);
        rd.posSize += !x.lit.sign();
    }
    rd.sumWeight = sum;
    if (optimize) return true;
    if (reachableWeight(body, complements) < bound_) return false;
    const bool allNeeded = sum - minW < bound_;
    if (allNeeded || (minW == maxW && type_ == weightRule)) {
        // Every literal needed: a basic rule; all weights equal: a cardinality rule.
        bound_ = allNeeded ? static_cast<int>(body.size())
                           : static_cast<int>((int64(bound_) + minW - 1) / minW);
        type_ = allNeeded ? basicRule : cardinalityRule;
        for (WeightLiteral& x : body) x.weight = 1;
        rd.sumWeight = body.size();
    }
    return true;
}

void PrgRule::simplifyHeads(RData& rd, RuleState& rs) {
    const bool choice = type_ == choiceRule;
    uint32 j = 0;
    for (uint32 i = 0; i != heads.size(); ++i) {
        const Var h = heads[i];
        const uint8 s = rs[h];
        if ((s & RuleState::headFlag) != 0) continue;
        if (choice) {
            if ((s & (RuleState::posFlag | RuleState::negFlag)) != 0) continue;
        } else if ((s & RuleState::posFlag) != 0 && bound_ > rd.sumWeight - weight(h, true)) {
            continue; // the body needs its own head: the rule can never fire first
        }
        rs.set(h, RuleState::headFlag);
        heads[j++] = h;
        if (!choice && (s & RuleState::negFlag) != 0 && bound_ > rd.sumWeight - weight(h, false)) {
            rd.value = value_false; // the body holds only while h is false
        }
    }
    heads.resize(j);
}

bool transformNoAux(const PrgRule& r) {
    if (r.type() == choiceRule) return false;
    const int64 n = r.body.size();
    int64 k = r.bound();
    if (k == 1) return true;
    if (n > 6) return false;
    if (k <= 0 || k >= n) return true;
    if (2 * k > n) k = n - k;
    if (k <= 1) return true;
    uint64 c = uint64(n);
    for (int64 i = 2; i <= k; ++i) c = c * uint64(n - i + 1) / uint64(i);
    return c <= 15;
}

} // namespace Brelt
