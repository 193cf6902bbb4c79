#ifndef CORVANE_TESTS_PB_ORACLE_H
#define CORVANE_TESTS_PB_ORACLE_H

// Independent reference for linear pseudo-Boolean problems: a plain problem
// record, its text in the OPB format (in assorted spellings), random
// problems with fixed seeds, an evaluator and brute-force answers, and a
// reader of what corvane printed in the PB style. Nothing here uses the
// solver library.

#include "support/cnf_oracle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

// x<var>, or ~x<var> when negated.
struct PbLit {
    int var;
    bool negated = false;
};

// coef times the literal x<var> (~x<var> when negated) and the further
// factors of a product, if any.
struct PbTerm {
    int64_t coef;
    int var;
    bool negated = false;
    std::vector<PbLit> times = {};
};
typedef std::vector<PbTerm> PbSum;

enum class PbRelation { atLeast, equal, atMost };

struct PbConstraint {
    PbSum sum;
    PbRelation relation = PbRelation::atLeast;
    int64_t rhs = 0;
};

// Assignments are bit masks: bit v-1 = variable v.
struct PbProblem {
    int vars = 0;
    bool hasObjective = false; // a "min:" line is written (possibly empty)
    PbSum objective;
    std::vector<PbConstraint> constraints;
};

// Products need "#product=" on the problem line.
bool hasProducts(const PbProblem& p);

// Brute force tries all 2^vars assignments.
constexpr int maxPbVars = 16;

// Whether a sum of the given value meets the relation and rhs of c.
bool meets(const PbConstraint& c, int64_t value);
int64_t valueOf(const PbSum& sum, uint64_t assignment);
bool satisfies(const PbProblem& p, uint64_t assignment);
// The same for an assignment of any size: model[v] for v = 1..vars.
int64_t valueOf(const PbSum& sum, const std::vector<bool>& model);
bool satisfies(const PbProblem& p, const std::vector<bool>& model);

// The text: problem line (with further competition fields when extraFields;
// with "#product=" and "sizeproduct=" when a term is a product), comment
// lines, "min:" line and one constraint per line, each line ended by
// lineEnd. style varies the spelling of the terms ("+3 x1", "3*x1", "-2 ~x4",
// blanks and tabs) and places comment lines; without it every term reads
// "+c x<v>" or "-c x<v>", followed by " x<w>" per further factor.
std::string toOpb(const PbProblem& p, Rng* style = nullptr, bool extraFields = false,
                  const char* lineEnd = "\n");

struct PbGenOptions {
    int vars = 6;
    int constraints = 4;
    int maxTerms = 4;
    int maxCoef = 5;
    int negativePercent = 40; // chance that a coefficient is negative
    int zeroPercent = 5;      // chance that a coefficient is 0
    int negatedPercent = 25;  // chance that a literal is ~x
    int equalPercent = 20;    // chance that a constraint is an equality
    int objectivePercent = 70;
    // Chance that a coefficient is wide: its magnitude c * 2^k + d with c in
    // [1, maxCoef], d in [0, 3] and one k in [40, 56] for the whole problem,
    // so that wide sums still tie. With maxCoef at most 6 and maxTerms at
    // most 7 every sum, the objective's too, stays below 2^62.
    int widePercent = 0;
    int atMostPercent = 0;  // chance that a constraint that is no equality is "<="
    int productPercent = 0; // chance that a term multiplies two or three literals
};
// A random problem; the same seed and options give the same problem. The
// right-hand sides lie around the values the sums can take, so that both
// satisfiable and unsatisfiable problems come out.
PbProblem randomPb(Rng& rng, const PbGenOptions& opts);

// The satisfying assignments in increasing mask order.
std::vector<uint64_t> pbModels(const PbProblem& p);

struct PbOptimum {
    bool satisfiable = false;
    int64_t value = 0;             // least objective value (0 without objective terms)
    std::vector<uint64_t> optimal; // the satisfying assignments of that value, increasing
};
PbOptimum pbOptimum(const PbProblem& p);

// One "v " line of the PB style read as model[v] for v = 1..vars: false
// with err set if a literal is malformed, repeated, out of range, or a
// variable is missing.
bool readPbModel(const std::string& line, int vars, std::vector<bool>& model, std::string& err);

// What corvane printed for a PB problem, read from its standard output.
struct PrintedPb {
    std::vector<int64_t> objectives;  // each "o " line
    std::vector<std::string> vLines;  // each "v " line, as printed
    std::vector<std::string> results; // each "s " line without the prefix
};
PrintedPb parsePbOutput(const std::string& out);

} // namespace oracle

#endif
