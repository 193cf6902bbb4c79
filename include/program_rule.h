#ifndef BRELT_PROGRAM_RULE_H
#define BRELT_PROGRAM_RULE_H

// A rule of a logic program as it is read, and its simplification before it
// enters the program builder.

#include "literal.h"

namespace Brelt {

// Rule types. The values are the rule type numbers of the lparse format;
// 4 is no rule type of this system.
enum RuleType {
    endRule = 0,         // no rule: discarded by simplification
    basicRule = 1,       // head if all body literals hold
    cardinalityRule = 2, // head if at least bound body literals hold
    choiceRule = 3,      // any subset of the heads if all body literals hold
    weightRule = 5,      // head if the weights of the true body literals reach bound
    optimizeRule = 6     // minimize the weights of the true body literals; no head
};

// Values of program nodes and of rule bodies (two bits).
const ValueRep value_weak_true = 3; // must be true, but still needs a supporting rule

// Hash of one signed atom number. The hash of a body is the sum (modulo
// 2^32) of the hashes of its literals, so it does not depend on their order.
inline uint32 hashId(uint32 k) {
    k = (k << 15) + ~k;
    k = (k ^ (k >> 11)) * 9u;
    k ^= k >> 5;
    k += k << 10;
    k ^= k >> 16;
    return k;
}
// The signed atom number of a body literal: the atom, or its two's
// complement negation for a negative literal.
inline uint32 hashLit(Literal p) { return hashId(p.sign() ? 0u - p.var() : p.var()); }

// Per-atom scratch marks of the rule being simplified, grown on demand. All
// marks are 0 between rules: whoever takes a rule over clears the marks of
// its heads and body atoms again.
class RuleState {
public:
    static constexpr uint8 posFlag = 1u;  // the atom occurs positively in the body
    static constexpr uint8 negFlag = 2u;  // the atom occurs negatively in the body
    static constexpr uint8 headFlag = 4u; // the atom is a head
    static uint8 litFlag(Literal p) { return p.sign() ? negFlag : posFlag; }

    uint8 operator[](Var v) const { return v < state_.size() ? state_[v] : uint8(0); }
    bool inBody(Literal p) const { return ((*this)[p.var()] & litFlag(p)) != 0; }
    void set(Var v, uint8 f) {
        if (v >= state_.size()) state_.resize(v + 1, 0);
        state_[v] |= f;
    }
    void clear(Var v) {
        if (v < state_.size()) state_[v] = 0;
    }
    // Releases the array (all marks are 0 anyway).
    void reset() { state_.freeMemory(); }

private:
    vek_lib::pod_vector<uint8> state_;
};

// One rule of a ground program on its way into the program builder. A
// reader fills it, the builder simplifies it and takes it over.
//
// Body literals are compared by variable and sign; weights are signed 32-bit
// values and every sum of them is computed in 64 bits.
class PrgRule {
public:
    // The summary of a simplified body, by which the builder finds an
    // existing equal body.
    struct RData {
        uint32 hash = 0;             // sum of hashLit over the body literals
        int64 sumWeight = 0;         // number of literals, or the sum of their weights
        uint32 posSize = 0;          // number of positive literals
        ValueRep value = value_free; // value_true: body trivially true; value_false: never
    };

    explicit PrgRule(RuleType t = endRule) : bound_(0), type_(t) {}

    RuleType type() const { return type_; }
    int bound() const { return bound_; }
    void setType(RuleType t) { type_ = t; }
    void setBound(int b) { bound_ = b; }
    bool hasWeights() const { return type_ == weightRule || type_ == optimizeRule; }

    // Empties heads and body; bound and type become 0.
    void clear();
    void addHead(Var atom) { heads.push_back(atom); }
    // A weight of 0 adds nothing; rules without weights store 1. The type
    // must be set first, or the weight may be overwritten in place later.
    void addToBody(Var atom, bool pos, int weight = 1);
    // Weight of the first body literal of atom with the given sign; 1 in
    // rules without weights.
    int weight(Var atom, bool pos) const;
    void swap(PrgRule& other);

    // Removes duplicate and useless literals and heads, turns cardinality and
    // weight rules into simpler types where the weights allow it, and
    // summarizes the body. A rule whose body can never hold, or that loses
    // all heads, becomes endRule. Leaves the marks of the body literals and
    // kept heads in rs.
    RData simplify(RuleState& rs);
    // The body passes of simplify; false if the body can never hold.
    bool simplifyNormal(RData& rd, RuleState& rs);
    bool simplifyWeight(RData& rd, RuleState& rs);

    VarVec heads;
    WeightLitVec body;

private:
    void mergeDuplicates();
    void simplifyHeads(RData& rd, RuleState& rs);

    int bound_;
    RuleType type_;
};

// True if an extended rule expands into at most 15 basic rules without new
// atoms: cardinality and weight rules of at most 6 literals whose bound k
// makes the binomial coefficient of n over k small enough (k = 1 always).
bool transformNoAux(const PrgRule& r);

} // namespace Brelt

#endif
