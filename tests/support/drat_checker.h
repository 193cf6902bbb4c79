#ifndef CORVANE_TESTS_DRAT_CHECKER_H
#define CORVANE_TESTS_DRAT_CHECKER_H

// An independent DRAT proof checker for the tests: it replays a proof
// forward over the formula, checks each added clause for RUP (or, failing
// that, RAT on its first literal), applies the deletions, and accepts once
// the empty clause is added. It shares nothing with the solver.

#include "support/cnf_oracle.h"

#include <string>

namespace oracle {

// Empty if proof (binary DRAT if it holds a NUL byte, else text DRAT)
// refutes the formula, else the reason it does not: a step that is neither
// RUP nor RAT, a deletion of a clause not in the database, a malformed
// step, or no empty clause.
std::string checkDrat(const Cnf& formula, const std::string& proof);
// The same for a formula in DIMACS text.
std::string checkDrat(const std::string& dimacs, const std::string& proof);

// The steps of a proof as text DRAT: each step a clause (a deletion
// prefixed by "d "), in order.
struct DratStep {
    bool deletion;
    std::vector<int> lits;
};
// Parses either format; false on a malformed proof.
bool parseDrat(const std::string& proof, std::vector<DratStep>& steps);
std::string toTextDrat(const std::vector<DratStep>& steps);

// Parses DIMACS CNF text (comments, the problem line, clauses ending in 0).
Cnf parseDimacs(const std::string& dimacs);

} // namespace oracle

#endif
