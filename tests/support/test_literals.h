#ifndef CORVANE_TESTS_TEST_LITERALS_H
#define CORVANE_TESTS_TEST_LITERALS_H

// Literals and variables for the unit tests, written as in DIMACS: lit(-3)
// is the negative literal of variable 3.

#include "clause.h"
#include "solver.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <vector>

namespace Brelt {

inline Literal lit(int x) { return Literal(Var(std::abs(x)), x < 0); }

inline LitVec lits(std::initializer_list<int> xs) {
    LitVec out;
    for (int x : xs) out.push_back(lit(x));
    return out;
}

inline int dimacs(Literal p) { return p.sign() ? -int(p.var()) : int(p.var()); }

inline std::set<int> asSet(const LitVec& v) {
    std::set<int> r;
    for (Literal p : v) r.insert(dimacs(p));
    return r;
}

// The reason literals of the assigned literal p, whatever its antecedent.
inline LitVec reasonOf(const Solver& s, Literal p) {
    LitVec r;
    const Antecedent& a = s.reason(p.var());
    if (a.type() == Antecedent::binary || a.type() == Antecedent::ternary)
        r.push_back(a.firstLiteral());
    if (a.type() == Antecedent::ternary) r.push_back(a.secondLiteral());
    if (a.type() == Antecedent::generic && !a.isNull()) a.constraint()->reason(p, r);
    return r;
}

// Adds variables 1..numVars (those listed in bodies as body variables) and
// starts adding constraints.
inline void addVars(Solver& s, uint32 numVars, std::initializer_list<Var> bodies = {}) {
    for (Var v = 1; v <= numVars; ++v) {
        const bool body = std::find(bodies.begin(), bodies.end(), v) != bodies.end();
        s.addVar(body ? Var_t::bodyVar : Var_t::atomVar);
    }
    s.startAddConstraints();
}

// Adds a problem clause; false if the problem became unsatisfiable.
inline bool addClause(Solver& s, const std::vector<int>& xs) {
    ClauseCreator cc(&s);
    cc.start();
    for (int x : xs) cc.add(lit(x));
    return cc.end();
}

} // namespace Brelt

#endif
