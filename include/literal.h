#ifndef BRELT_LITERAL_H
#define BRELT_LITERAL_H

// The engine's basic values: integer types, variables, literals, truth values
// and weighted literals.

#include "vek_lib/pod_vector.h"

#include <cstdint>
#include <type_traits>

namespace Brelt {

typedef uint8_t uint8;
typedef uint32_t uint32;
typedef uint64_t uint64;
typedef int32_t int32;
typedef int64_t int64;

// Variable 0 is the sentinel: always true at level 0; its positive literal is
// the trivially true reason of unit facts.
typedef uint32 Var;
const Var sentVar = 0;

namespace Var_t {
enum Value { atomVar = 1, bodyVar = 2, atomBodyVar = 3 };
} // namespace Var_t

// Truth value: two bits. The value that makes literal p true is 1 + sign(p).
typedef uint8 ValueRep;
const ValueRep value_free = 0;
const ValueRep value_true = 1;
const ValueRep value_false = 2;

// Literal word: bits 2-31 variable, bit 1 sign (1 = negative), bit 0 flag.
// The flag is 0 in every literal handed between components, the symbol table
// included. Only a constraint or propagator sets it, in literals it stores
// for itself: clauses and loop formulas mark watched positions and end
// markers, the lookahead the variables it tests both ways.
class Literal {
public:
    Literal() : rep_(0) {}
    Literal(Var v, bool negative) : rep_((v << 2) | (uint32(negative) << 1)) {}
    static Literal fromRep(uint32 rep) {
        Literal p;
        p.rep_ = rep;
        return p;
    }

    Var var() const { return rep_ >> 2; }
    bool sign() const { return (rep_ & 2u) != 0; }
    uint32 index() const { return rep_ >> 1; }
    uint32 rep() const { return rep_; }
    Literal operator~() const { return fromRep(rep_ ^ 2u); }

    bool flagged() const { return (rep_ & 1u) != 0; }
    void flag() { rep_ |= 1u; }
    void unflag() { rep_ &= ~1u; }
    Literal unflagged() const { return fromRep(rep_ & ~1u); }

private:
    uint32 rep_;
};
static_assert(sizeof(Literal) == 4 && std::is_trivially_copyable_v<Literal>);

inline bool operator==(Literal p, Literal q) { return p.index() == q.index(); }
inline bool operator!=(Literal p, Literal q) { return p.index() != q.index(); }
inline bool operator<(Literal p, Literal q) { return p.index() < q.index(); }

inline Literal posLit(Var v) { return Literal(v, false); }
inline Literal negLit(Var v) { return Literal(v, true); }
inline ValueRep trueValue(Literal p) { return ValueRep(1 + p.sign()); }
inline ValueRep falseValue(Literal p) { return ValueRep(2 - p.sign()); }

typedef vek_lib::pod_vector<Literal> LitVec;
typedef vek_lib::pod_vector<Var> VarVec;

// A literal with its weight, in 64 bits: a pseudo-Boolean coefficient may
// need up to 63 bits, while a logic program's weights stay within an int.
struct WeightLiteral {
    Literal lit;
    int64 weight;
};
typedef vek_lib::pod_vector<WeightLiteral> WeightLitVec;

} // namespace Brelt

#endif
