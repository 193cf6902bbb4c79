#ifndef BRELT_DIMACS_READER_H
#define BRELT_DIMACS_READER_H

// The reader of CNF formulas in the DIMACS format.

#include <iosfwd>

namespace Brelt {

class Solver;

// Reads a CNF formula in DIMACS format: creates one solver variable per
// problem variable and adds the clauses. With assignPure, variables occurring
// in one polarity only (or not at all) are fixed, which keeps satisfiability
// but not the set of models; *fixedPure, if given, tells whether a free
// variable was fixed that way. False if the formula turned out unsatisfiable
// while it was read; throws ReadError on malformed input.
bool parseDimacs(std::istream& in, Solver& s, bool assignPure, bool* fixedPure = nullptr);

} // namespace Brelt

#endif
