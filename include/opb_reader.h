#ifndef BRELT_OPB_READER_H
#define BRELT_OPB_READER_H

// The reader of linear pseudo-Boolean problems in the OPB format.

#include <iosfwd>

namespace Brelt {

class Solver;
struct ObjectiveFunction;

// Reads a linear pseudo-Boolean problem in the OPB format: the problem line
// "* #variable= n #constraint= m" (further "#key= value" and "key= value"
// fields are skipped, a non-linear "#product=" problem is rejected), comment
// lines starting with '*', an optional objective "min: <sum> ;" and
// constraints "<sum> >= <int> ;" or "<sum> = <int> ;", each on one line. A
// sum is a list of terms "<int> [*] [~]x<id>". Creates variables 1..n in s,
// adds every constraint as weight constraints and stores the objective.
//
// Coefficients lie in the range of an int, right-hand sides and the sums of
// negative coefficients in 64 bits; a value beyond that is a ReadError, as
// is any other malformed input. False if the problem turned out
// unsatisfiable while it was read (the rest of the input is not read then).
bool parseOPB(std::istream& in, Solver& s, ObjectiveFunction& objective);

} // namespace Brelt

#endif
