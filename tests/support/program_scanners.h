#ifndef CORVANE_TESTS_PROGRAM_SCANNERS_H
#define CORVANE_TESTS_PROGRAM_SCANNERS_H

// Independent scanners of the numeric lparse format and of the OPB format,
// written from the formats alone: they read a text into the records of the
// brute-force oracles, so that what the solver answers on a text can be
// checked against the text itself. Nothing here uses the solver library.

#include "support/lp_oracle.h"
#include "support/pb_oracle.h"

#include <cstdint>
#include <string>

namespace oracle {

// A logic program as the text states it. Atom identifiers are not limited
// by the scanner; the program record is filled only when every identifier
// is at most maxLpAtoms (numAtoms is then the largest one), so that a text
// naming atom 10^9 costs nothing.
struct ScannedLparse {
    Program program;
    bool hasProgram = false; // program holds the text's rules, names and compute statement
    bool complete = false;   // the whole text is well-formed
    int64_t maxAtom = 0;     // the largest atom identifier read before any malformed item
};
ScannedLparse scanLparse(const std::string& text);

// A pseudo-Boolean problem as the text states it: the constraints before
// the first malformed item (all of them when complete).
struct ScannedOpb {
    PbProblem problem;
    bool complete = false;
};
ScannedOpb scanOpb(const std::string& text);

} // namespace oracle

#endif
