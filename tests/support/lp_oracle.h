#ifndef CORVANE_TESTS_LP_ORACLE_H
#define CORVANE_TESTS_LP_ORACLE_H

// Independent reference for ground logic programs: a plain program record,
// its text in the numeric lparse format, random programs with fixed seeds,
// and brute-force answers (answer sets, supported models, optima,
// consequences, projections) computed from the definitions alone. Nothing
// here uses the solver library.

#include "support/cnf_oracle.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace oracle {

// Atoms are numbered 1..numAtoms as in the lparse format. A set of atoms is a
// bit mask: bit a-1 = atom a.
typedef uint32_t AtomSet;
typedef std::set<std::string> NameSet;

// Brute force tries all 2^numAtoms sets, so programs stay at this size or below.
constexpr int maxLpAtoms = 20;

struct WeightedAtom {
    int atom;
    int weight = 1; // read by weight rules and minimize statements only
};

// Body of a rule or minimize statement: the default-negated literals and the
// positive ones, each in order; duplicates are kept as written.
struct Body {
    std::vector<WeightedAtom> neg;
    std::vector<WeightedAtom> pos;
};

enum class RuleType { basic = 1, cardinality = 2, choice = 3, weight = 5 };

// basic: head if every literal holds; cardinality: head if at least bound
// literals hold; weight: head if the weights of the literals that hold sum to
// at least bound; choice: each head may be chosen if every literal holds.
// Only choice rules have more than one head. An integrity constraint is a
// rule whose head is an atom listed in computeNeg (lparse uses atom 1).
struct Rule {
    RuleType type = RuleType::basic;
    std::vector<int> heads;
    Body body;
    int bound = 0;
};

// The weights of the literals that hold are minimized; a statement of higher
// priority is more significant. Statements of equal priority form one level.
struct Minimize {
    int priority = 0;
    Body body;
};

struct Program {
    int numAtoms = 0;                   // grown by addAtom only
    std::vector<std::string> names{""}; // names[a] for atom a (index 0 unused); "" = unnamed
    std::vector<Rule> rules;
    std::vector<Minimize> minimize;
    std::vector<int> computePos; // B+: atoms that must be true
    std::vector<int> computeNeg; // B-: atoms that must be false

    // A new atom with the given name ("" for none); returns its number.
    int addAtom(const std::string& name = "");
    const std::string& nameOf(int atom) const { return names[static_cast<size_t>(atom)]; }
};

// Rules written the way one reads them: pos and neg are atom lists.
Rule basic(int head, std::vector<int> pos, std::vector<int> neg = {});
Rule choice(std::vector<int> heads, std::vector<int> pos = {}, std::vector<int> neg = {});
Rule cardinality(int head, int bound, std::vector<int> pos, std::vector<int> neg = {});
Rule weight(int head, int bound, std::vector<WeightedAtom> pos, std::vector<WeightedAtom> neg = {});

// The program in the numeric lparse format: rule lines, "0", the symbol table
// of the named atoms in increasing order, "0", the compute statement and the
// number of models 1. Minimize statements come last, by increasing priority
// (the reader ranks a later statement above an earlier one); statements of
// equal priority are written as one.
std::string toLparse(const Program& p);

struct LpGenOptions {
    int atoms = 8; // all atoms, counting the false atom of the integrity constraints
    int rules = 10;
    // Relative frequencies of the rule types; 0 switches a type off.
    int basicRules = 4, cardinalityRules = 1, choiceRules = 2, weightRules = 1;
    int maxBody = 3;
    int negativePercent = 30;         // chance that a body literal is default-negated
    bool negativeInAggregates = true; // negative literals in cardinality and weight bodies
    int maxWeight = 3;
    bool zeroWeights = false; // weights (and bounds) of 0 in weight rules and minimize statements
    bool duplicateAtoms = false; // an atom may occur more than once in a body or head list
    bool headsInBodies = false;  // a rule's head may occur in its own body
    bool tight = false;          // the positive dependency graph is acyclic
    // Integrity constraints: atom 1 becomes the unnamed atom listed in B- and
    // heads only these rules (basic, cardinality or weight, as enabled) and
    // the cardinalityConstraints further ones, all cardinality rules.
    int constraints = 0;
    int cardinalityConstraints = 0;
    int computeAtoms = 0; // further atoms put under B+ or B-
    // Up to rings planted positive loops over at most ringAtoms new atoms:
    // rings of two or three atoms, each depending positively on the next
    // through a rule of a random type that may also read other atoms. Most
    // rings get support from outside only through a negative literal (which
    // an atom outside the ring blocks in turn); a ring may take in an atom of
    // an earlier one, which joins their components.
    int rings = 0;
    int ringAtoms = 6;
    int minimizeLevels = 0; // 0 to 3 priority levels, some with two statements
    int namedPercent = 80;  // chance that an atom has a name
    int hiddenPercent = 20; // chance that a name starts with "_"
};

// A random program; the same seed and options give the same program.
Program randomProgram(Rng& rng, const LpGenOptions& opts);

// True if no atom depends positively on itself, directly or through others,
// counting every positive body occurrence as written (one of weight 0 too).
bool isTight(const Program& p);

// The least model of the reduct of p with respect to m.
AtomSet reductLeastModel(const Program& p, AtomSet m);
// The answer sets that satisfy the compute statement, in increasing mask order.
std::vector<AtomSet> answerSets(const Program& p);
// The models of the completion of the program as written that satisfy the
// compute statement: every rule whose body holds has its head (choice rules
// excepted), and every true atom is the head of a rule whose body holds. So
// a :- a. has the supported models {} and {a}.
std::vector<AtomSet> supportedModels(const Program& p);
// The atoms that rules can derive without assuming them first: the least
// model when every negative literal holds and choice rules derive all their
// heads. A supported model with atoms outside it supports them only through
// themselves, as {a} supports itself in a :- a.
AtomSet possiblySupported(const Program& p);

// The cost of m at each priority level, highest priority first.
std::vector<int64_t> costs(const Program& p, AtomSet m);
// The lexicographically least cost over the answer sets; empty when there is
// no answer set or no minimize statement.
std::vector<int64_t> optimum(const Program& p);
// The answer sets of optimum cost (all answer sets without minimize statements).
std::vector<AtomSet> optimalAnswerSets(const Program& p);

// The names of the named atoms in m.
NameSet namesOf(const Program& p, AtomSet m);
// namesOf for each set, sorted (equal name sets are kept).
std::vector<NameSet> namedSets(const Program& p, const std::vector<AtomSet>& sets);
// Named atoms true in some answer set / in every answer set (every named
// atom when there is none).
NameSet braveConsequences(const Program& p);
NameSet cautiousConsequences(const Program& p);
// The names that do not start with "_".
NameSet visibleNames(const NameSet& names);
// The distinct visible name sets of the given sets.
std::set<NameSet> projections(const Program& p, const std::vector<AtomSet>& sets);

// What corvane printed for a logic program, read from its standard output.
struct PrintedAsp {
    std::vector<NameSet> answers;                    // the line after each "Answer: N"
    std::vector<std::vector<int64_t>> optimizations; // each "Optimization: " line
    std::vector<NameSet> consequences;               // the line after each "... consequences:"
    std::string result;                              // the last result word, "" if none
};
PrintedAsp parseAspOutput(const std::string& out);

} // namespace oracle

#endif
