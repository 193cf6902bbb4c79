#ifndef CORVANE_TESTS_RESULT_BLOCK_H
#define CORVANE_TESTS_RESULT_BLOCK_H

// Checks what one run of corvane printed in the SAT, ASP or PB style for
// well-formedness, above all runs that a signal or the time limit cut short:
// every model complete, printed once and satisfying the problem, exactly one
// result line, the summary's model count equal to the printed answers, exit
// code and standard error consistent with the result.

#include "support/cli_runner.h"
#include "support/pb_oracle.h"

#include <string>

namespace cli {

// The empty string for a well-formed run, else what is wrong with it. With
// checkModels, every printed model is checked against f.
std::string checkSatRun(const Outcome& r, const oracle::Cnf& f, int vars, bool checkModels);
// The same for a logic program in the ASP style: an answer is one line of
// atom names, each followed by a blank; every answer must be distinct.
std::string checkAspRun(const Outcome& r);

// The same for an optimization run on p in the PB style, printed without
// --verbose=2: each answer followed by its "o " line, the values strictly
// decreasing; the best model as the one "v " line right before the result
// line, satisfying p, its objective the last value; "s OPTIMUM FOUND" and
// "Optimum : yes" exactly for a complete search; the summary's Optimization
// equal to the last value.
std::string checkPbRun(const Outcome& r, const oracle::PbProblem& p);

} // namespace cli

#endif
