#ifndef CORVANE_TESTS_LP_ORACLE_H
#define CORVANE_TESTS_LP_ORACLE_H

// Independent helpers for logic-program tests: random ground programs with
// fixed seeds, their text in the lparse format, and their answer sets by
// trying every set of atoms against the reduct. Shares nothing with the
// builder or the solver.

#include "support/cnf_oracle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lp {

// One rule; body literals are signed atoms (negative = default negation).
struct Rule {
    int type = 1;           // 1 basic, 2 cardinality, 3 choice, 5 weight
    std::vector<int> heads; // one head except for choice rules
    std::vector<int> body;
    std::vector<int> weights; // weight rules: one per body literal
    int bound = 0;            // cardinality and weight rules
};

struct Program {
    int atoms = 0; // atoms 1..atoms
    std::vector<Rule> rules;
    std::vector<int> compute; // +a: a must be true (B+), -a: a must be false (B-)
};

// The program in the lparse format; atom a is named "a<a>".
std::string toLparse(const Program& p);
// Every answer set as a bit mask (bit a-1 = atom a); atoms <= 16.
std::vector<uint32_t> answerSets(const Program& p);
// A random program over atoms 1..atoms with the given number of rules of
// all types, sometimes with compute literals.
Program randomProgram(oracle::Rng& rng, int atoms, int rules);

} // namespace lp

#endif
