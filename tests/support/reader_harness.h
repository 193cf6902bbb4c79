#ifndef CORVANE_TESTS_READER_HARNESS_H
#define CORVANE_TESTS_READER_HARNESS_H

// The robustness harness of the input readers, shared by the libFuzzer
// target and the corpus replay of the test suite.
//
// One input is read twice, each time into a fresh solver: once as a run for
// one model does it (pure literals fixed, the search settings of the SAT
// configuration) and once as an enumeration does it (no pure literals,
// first-free-variable decisions on small problems, Berkmin above). A read problem is finished and
// searched with a budget of a few hundred conflicts; a logic program is read and preprocessed.
// Rejection (ReadError, or BreltError for a format this build does not read) is an expected
// outcome. A finding is a disagreement that cannot happen when reader and solver are right:
//   - the two readings end differently (different error, different result);
//   - the reader accepts text that the reference scanner below rejects, or
//     rejects text that it accepts, or names another line in its error;
//   - a model leaves a variable unassigned or falsifies a clause of the text;
//   - an unsatisfiable verdict on a formula that brute force satisfies, or
//     the two searches disagree on satisfiability.
// Crashes, sanitizer reports, hangs and exceptions of any other kind are
// findings too: they leave the harness.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Inputs above this size are skipped: the fuzzer keeps entries much smaller.
const std::size_t maxInputSize = 64 * 1024;
// Inputs whose problem line announces more variables are skipped. Every
// announced variable is allocated (watch lists, assignment, heuristic
// scores: roughly 150 bytes without a sanitizer, several times that with
// one), so "p cnf 1000000000 1" asks for gigabytes: the solver's legitimate
// out-of-memory exit, not a fault of the reader, which libFuzzer would
// report as out of memory. Below the cap every free variable is still
// decided by both searches; under the fuzzer's instrumentation a million of
// them take over ten seconds, a hundred thousand about one.
const long long maxAnnouncedVars = 100000;
// Conflict budget of each bounded search.
const std::uint64_t searchBudget = 200;
// Formulas up to this many variables (and maxBruteForceLits literals) are
// checked against brute force.
const int maxBruteForceVars = 12;
const std::size_t maxBruteForceLits = 2000;
// The first-free-variable heuristic scans from variable 1 at every decision,
// which is quadratic in the number of variables: the enumeration reading
// uses it only up to this many variables and Berkmin above.
const int maxSelectFirstVars = 4096;

enum class Outcome {
    skipped,  // over a limit above; nothing was run
    rejected, // ReadError or BreltError while detecting or reading
    unsat,    // found unsatisfiable while reading or by the search
    sat,      // the search found a model
    unknown   // the conflict budget ran out
};

struct Report {
    Outcome outcome = Outcome::skipped;
    std::string error;   // the exception text when rejected
    std::string finding; // empty unless reader or solver misbehaved
};

typedef Report (*Harness)(const std::uint8_t* data, std::size_t size);

Report runReaderHarness(const std::uint8_t* data, std::size_t size);

// The deep harnesses of the logic-program and the pseudo-Boolean format.
// The input is read in that format whatever its first character, and run
// as the application runs it: the option table on a command line, the
// facade's read and preprocessing phases (for a program: the builder,
// equivalence preprocessing and the translation with the unfounded-set
// check), then a bounded search. Each input runs under two settings: for
// programs the equivalence preprocessor with backpropagation and Berkmin,
// against no preprocessing, extended rules transformed into basic ones and
// Vsids; for PB Berkmin against SatELite and Vsids. Small inputs are also
// solved to the end under two more such settings and compared with brute
// force, read from the text by the scanners of support/program_scanners.h.
// Findings:
//   - the runs end differently (different error, one finds a model where
//     the other refutes the input);
//   - a model leaves a variable unassigned, is no answer set of the
//     program (up to oracle::maxLpAtoms atoms), or falsifies a constraint
//     of the PB text;
//   - a refutation of a PB problem that brute force satisfies;
//   - on small inputs, the answer sets or PB models enumerated differ from
//     brute force's, or the optimum found is not the least cost.
// Rejection is an expected outcome, as for the reader harness; out of
// memory skips the input.
Report runLparseHarness(const std::uint8_t* data, std::size_t size);
Report runOpbHarness(const std::uint8_t* data, std::size_t size);

// The harness of compressed input: the input goes through the
// decompressing stream that the application reads from (a compression
// recognized by its magic bytes, anything else unchanged), and the decoded
// text, up to maxInputSize bytes (more is skipped), through
// runReaderHarness. Rejection is a ReadError of the decompression or of the
// reader. Findings besides the reader harness's:
//   - plain input that does not come out unchanged or is rejected;
//   - a decompression error whose message does not name the compression.
Report runCompressedHarness(const std::uint8_t* data, std::size_t size);

// True if a "p cnf" (DIMACS) or "#variable=" (OPB) in the text announces
// more than maxAnnouncedVars variables.
bool announcesTooManyVars(const std::string& text);

// The clauses of a DIMACS text as an independent scanner reads them.
struct ScannedCnf {
    int vars = 0; // 0 without a problem line
    std::vector<std::vector<int>> clauses;
    bool complete = false;  // the whole text is well-formed
    unsigned errorLine = 0; // line of the first malformed item
};
ScannedCnf scanDimacs(const std::string& text);

} // namespace fuzz

#endif
