#ifndef BRELT_OPB_READER_H
#define BRELT_OPB_READER_H

// The reader of pseudo-Boolean problems in the OPB format.

#include <iosfwd>

namespace Brelt {

class Solver;
struct ObjectiveFunction;

// Reads a pseudo-Boolean problem in the OPB format: the problem line
// "* #variable= n #constraint= m" (further "#key= value" and "key= value"
// fields are skipped; "#product=" announces products), comment lines
// starting with '*', an optional objective "min: <sum> ;" and constraints
// "<sum> >= <int> ;", "<sum> <= <int> ;" or "<sum> = <int> ;", each on one
// line. A line ends with a newline, a carriage return and a newline, or the
// end of the text. A sum is a list of terms "<int> [*] [~]x<id> ...": a
// coefficient and one literal, or, when products are announced, several.
// Creates variables 1..n in s, then one body variable per distinct product
// of two or more literals, defined as their conjunction; adds every
// constraint as weight constraints and stores the objective.
//
// Coefficients lie in the range of an int, right-hand sides and the sums of
// negative coefficients in 64 bits; a value beyond that is a ReadError, as
// is any other malformed input. False if the problem turned out
// unsatisfiable while it was read (the rest of a problem without products
// is not read then).
bool parseOPB(std::istream& in, Solver& s, ObjectiveFunction& objective);

} // namespace Brelt

#endif
