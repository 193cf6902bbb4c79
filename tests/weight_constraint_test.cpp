// Weight constraints: the canonical form, the outcomes of creation,
// propagation with exact reasons on both sides, undo, simplification, and
// searches that find exactly the models.

#include "solver.h"
#include "support/cnf_oracle.h"
#include "support/constraint_oracle.h"
#include "support/test_literals.h"
#include "weight_constraint.h"

#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

// W as a DIMACS literal; kTop stands for the sentinel's positive literal (a
// plain constraint), -kTop for its negative literal.
const int kTop = INT_MAX;
// Four times 2^61 is 2^63, one past INT64_MAX. The largest sum built from these constants
// therefore takes off 1 first: 2 * 2^61 + (2 * 2^61 - 1) = 2^63 - 1.
const int64_t k2to32 = int64_t(1) << 32;
const int64_t k2to40 = int64_t(1) << 40;
const int64_t k2to61 = int64_t(1) << 61;

// A term with a signed DIMACS literal. The equality operator lets EXPECT_EQ compare whole term
// lists, so a wrong order fails a test just as a wrong weight does.
struct Term {
    int lit;
    int64_t weight;
    bool operator==(const Term& o) const { return lit == o.lit && weight == o.weight; }
};
typedef std::vector<Term> Terms;

// The condition w == (sum of the true weights >= bound). With w = kTop it reduces to sum >= bound,
// and with w = -kTop to sum < bound. The terms may hold duplicates, complements and weights of
// zero or less.
struct Wc {
    Wc(int a_w, const Terms& a_terms, int64_t a_bound) : w(a_w), terms(a_terms), bound(a_bound) {}
    int w;
    Terms terms;
    int64_t bound;
};

// The sentinel case must be caught before lit(), since kTop is a marker and not a variable number.
// The sign carries over, so -kTop becomes the negative literal.
Literal toLit(int x) { return std::abs(x) == kTop ? Literal(sentVar, x < 0) : lit(x); }

// The model mask m covers the problem's own variables and not the sentinel, so kTop and -kTop are
// answered from their sign alone.
bool wValue(int w, uint64_t m) { return std::abs(w) == kTop ? w > 0 : oracle::holds(w, m); }

// The sum of the weights of the true literals, in 64 bits.
int64_t trueWeight(const Terms& terms, uint64_t m) {
    // The addition is unchecked, so callers must keep the sum of the weights inside int64.
    int64_t sum = 0;
    for (const Term& t : terms) {
        if (oracle::holds(t.lit, m)) sum += t.weight;
    }
    return sum;
}

bool holds(const Wc& c, uint64_t m) {
    // The equivalence binds in both directions. With W = 4, unit weights on 1, 2, 3 and bound 2, a
    // model with 1 and 2 true but 4 false gives false == true and is rejected, as is one with 4
    // true and a single true term.
    return wValue(c.w, m) == (trueWeight(c.terms, m) >= c.bound);
}

// Order, duplicates and signs pass through unchanged, so canonicalize sees exactly what a test
// case lists.
WeightLitVec toVec(const Terms& terms) {
    WeightLitVec v;
    for (const Term& t : terms) v.push_back(WeightLiteral{lit(t.lit), t.weight});
    return v;
}

Terms fromVec(const WeightLitVec& v) {
    Terms out;
    for (const WeightLiteral& x : v) out.push_back(Term{dimacs(x.lit), x.weight});
    return out;
}

std::string describe(const Wc& c) {
    std::string r = std::to_string(c.w) + " ==";
    for (const Term& t : c.terms) r += " " + std::to_string(t.weight) + "*" + std::to_string(t.lit);
    return r + " >= " + std::to_string(c.bound);
}

// The terms go into a fresh vector, so c keeps the condition as it was written and the oracle can
// judge the solver against it, whatever creation does to v.
bool add(Solver& s, const Wc& c) {
    WeightLitVec v = toVec(c.terms);
    return WeightConstraint::newWeightConstraint(s, toLit(c.w), v, c.bound);
}

// Variables 1..vars, the facts true at level 0.
void start(Solver& s, uint32 vars, const std::vector<int>& facts) {
    addVars(s, vars);
    for (int x : facts) ASSERT_TRUE(s.addUnary(lit(x)));
    // Propagating here puts the consequences of the facts at level 0 before a test creates its
    // constraint.
    ASSERT_TRUE(s.propagate());
}

// Weights of a random constraint. Wide weights lie in [2^40, 2^58), so that
// eight of them and a bound still add up inside 63 bits; a small weight
// among them keeps sums near the bound apart.
enum WeightKind { cardinality, smallWeights, bigWeights, wideWeights };

int64_t randomWeight(oracle::Rng& rng, WeightKind k) {
    if (k == cardinality) return 1;
    if (k == smallWeights) return rng.range(1, 6);
    // Each weight is at least 2^30, so any two of them add up to 2^31 or more, which no longer
    // fits in an int.
    if (k == bigWeights) return rng.range(1 << 30, INT_MAX);
    if (rng.range(0, 3) == 0) return rng.range(1, 3);
    // Two draws are joined into one 64-bit number. The remainder is at most 2^58 - 2^40 - 1, so
    // the weight ends at 2^58 - 1.
    return k2to40 +
           int64_t(((uint64_t(rng.next()) << 32) | rng.next()) % ((uint64_t(1) << 58) - k2to40));
}

// A bound from just below 0 to just above the sum, in 64 bits.
int64_t randomBound(oracle::Rng& rng, int64_t sum) {
    const uint64_t r = (uint64_t(rng.next()) << 32) | rng.next();
    // The remainder runs from 0 to sum + 2, and taking off 1 gives -1 to sum + 1. For a sum of 6
    // that is -1 to 7: -1 and 0 hold in every model, 7 in none. The sum must not be negative.
    return static_cast<int64_t>(r % uint64_t(sum + 3)) - 1;
}

// The terms of a random constraint over distinct variables from 1..vars.
Terms randomTerms(oracle::Rng& rng, int vars, int n, WeightKind k, int skipVar = 0) {
    std::vector<int> pool;
    for (int v = 1; v <= vars; ++v) {
        // The default skipVar of 0 matches no variable, so nothing is left out.
        if (v != skipVar) pool.push_back(v);
    }
    Terms terms;
    // The loop also ends when the pool runs dry, so asking for more terms than there are variables
    // gives a shorter list.
    for (int i = 0; i != n && !pool.empty(); ++i) {
        const int j = rng.range(0, int(pool.size()) - 1);
        const int v = pool[j];
        // Taking the variable out of the pool keeps the terms free of duplicates and complementary
        // pairs.
        pool.erase(pool.begin() + j);
        // Braced initialisers are evaluated from left to right, so the sign is drawn before the
        // weight and a given seed yields the same terms with every compiler.
        terms.push_back(Term{rng.next() & 1 ? v : -v, randomWeight(rng, k)});
    }
    return terms;
}

int64_t sumOf(const Terms& terms) {
    int64_t sum = 0;
    for (const Term& t : terms) sum += t.weight;
    return sum;
}

} // namespace

// ---------------------------------------------------------------------------
// canonicalize

struct CanonCase {
    const char* name;
    std::vector<int> facts;
    Terms in;
    int64_t bound;
    Terms out;
    // When out is empty, an outBound of 1 stands for a condition no model meets and 0 for one that
    // every model meets.
    int64_t outBound;
    // The expected return value, which is the sum of the weights in out.
    int64_t sum;
};

// How some results arise: weights 2, 2 with bound 3 divide by 2, and the bound rounds up to 2. For
// 1*x1 + 3*~x1 the smaller weight 1 is earned either way, so it leaves the bound (2 to 1) and ~x1
// keeps 2. A term -2*x2 equals 2*~x2 - 2, so the bound rises from 1 to 3. A true level-0 literal
// of weight 2 lowers the bound from 4 to 2, while a false one just disappears.
const CanonCase kCanonCases[] = {
    {"common weight divided out", {}, {{1, 2}, {2, 2}}, 3, {{1, 1}, {2, 1}}, 2, 2},
    {"complement cancels part", {}, {{1, 3}, {-1, 1}}, 2, {{1, 1}}, 1, 1},
    {"complement cancels all", {}, {{1, 2}, {-1, 2}}, 3, {}, 1, 0},
    {"complement outweighs", {}, {{1, 1}, {-1, 3}, {2, 1}}, 2, {{-1, 2}, {2, 1}}, 1, 3},
    {"level-0 literals", {1, -4}, {{1, 2}, {2, 1}, {3, 3}, {4, 5}}, 4, {{3, 3}, {2, 1}}, 2, 4},
    {"zero dropped, negative complemented",
     {},
     {{1, 0}, {2, -2}, {3, 3}},
     1,
     {{3, 3}, {-2, 2}},
     3,
     5},
    {"stable descending order",
     {},
     {{1, 1}, {2, 2}, {3, 1}, {4, 2}},
     2,
     {{2, 2}, {4, 2}, {1, 1}, {3, 1}},
     2,
     6},
    {"duplicates merged", {}, {{1, 1}, {2, 1}, {1, 1}}, 2, {{1, 2}, {2, 1}}, 2, 3},
    {"equal weights beyond 2^31 in all",
     {},
     {{1, INT_MAX}, {2, INT_MAX}, {3, INT_MAX}},
     k2to32,
     {{1, 1}, {2, 1}, {3, 1}},
     3,
     3},
    {"merged weight beyond int saturates at the bound",
     {},
     {{1, INT_MAX}, {1, INT_MAX}, {2, 1}},
     5,
     {{1, INT_MAX}, {2, 1}},
     5,
     int64_t(INT_MAX) + 1},
    {"merged weight beyond int stays whole below the bound",
     {},
     {{1, INT_MAX}, {1, INT_MAX}, {2, 3}},
     k2to32,
     {{1, 2 * int64_t(INT_MAX)}, {2, 3}},
     k2to32,
     2 * int64_t(INT_MAX) + 3},
    {"wide weights merged exactly",
     {},
     {{1, k2to61}, {2, 5}, {1, k2to61}, {-1, k2to61 / 4}},
     2 * k2to61,
     {{1, 2 * k2to61 - k2to61 / 4}, {2, 5}},
     2 * k2to61 - k2to61 / 4,
     2 * k2to61 - k2to61 / 4 + 5},
    {"sum of 2^63 - 1 reaching the bound",
     {},
     {{1, 2 * k2to61}, {2, 2 * k2to61 - 1}},
     INT64_MAX,
     {{1, 2 * k2to61}, {2, 2 * k2to61 - 1}},
     INT64_MAX,
     INT64_MAX},
    {"bound above every sum", {}, {{1, 5}, {2, 3}}, 9, {}, 1, 0},
    {"bound at the least sum", {}, {{1, 5}, {2, -3}}, -3, {}, 0, 0},
    {"bound far below every sum", {}, {{1, 5}}, INT64_MIN, {}, 0, 0},
};

TEST(WeightCanonicalize, Cases) {
    for (const CanonCase& c : kCanonCases) {
        SCOPED_TRACE(c.name);
        Solver s;
        start(s, 4, c.facts);
        WeightLitVec v = toVec(c.in);
        // canonicalize rewrites both the vector and the bound in place, so each case works on
        // copies and the table stays const.
        int64 bound = c.bound;
        EXPECT_EQ(WeightConstraint::canonicalize(s, v, bound), c.sum);
        EXPECT_EQ(fromVec(v), c.out);
        EXPECT_EQ(bound, c.outBound);
    }
    Solver s;
    start(s, 2, {});
    // The weights add up to INT64_MAX + 1, which int64 cannot hold, so the call has to throw and
    // not wrap around.
    WeightLitVec v = toVec({{1, INT64_MAX}, {-2, 1}});
    int64 bound = 1;
    EXPECT_THROW(WeightConstraint::canonicalize(s, v, bound), std::overflow_error);
}

// Random terms with duplicates, complements, zero and negative weights, some
// literals fixed at level 0: the result states the same condition over the
// free variables, in canonical form.
TEST(WeightCanonicalize, KeepsTheConditionOnRandomInput) {
    // The fixed seed makes each round repeatable, so a failure can be run again.
    oracle::Rng rng(7);
    const int vars = 6;
    for (int round = 0; round != 600; ++round) {
        std::vector<int> facts;
        for (int v = 1; v <= vars; ++v) {
            if (rng.range(0, 5) == 0) facts.push_back(rng.next() & 1 ? v : -v);
        }
        const WeightKind kind = WeightKind(round % 4);
        Terms in;
        // Up to 8 terms are drawn from 6 variables with replacement, so 7 or more terms must
        // repeat a variable. Zero terms are possible as well.
        for (int i = rng.range(0, 8); i != 0; --i) {
            const int v = rng.range(1, vars);
            int64_t w = randomWeight(rng, kind);
            // About one weight in six is replaced, half of these by zero and half by the negated
            // weight.
            if (rng.range(0, 5) == 0) w = rng.range(0, 1) == 0 ? 0 : -w;
            in.push_back(Term{rng.next() & 1 ? v : -v, w});
        }
        int64_t absSum = 0;
        for (const Term& t : in) absSum += std::abs(int64_t(t.weight));
        // Every reachable sum lies between -absSum and absSum. randomBound yields -1 to 2 * absSum
        // + 1, and the shift turns this into -absSum - 1 to absSum + 1, one step past both ends.
        const int64_t bound0 = randomBound(rng, 2 * absSum) - absSum;
        Solver s;
        start(s, vars, facts);
        WeightLitVec v = toVec(in);
        int64 bound = bound0;
        const int64 sum = WeightConstraint::canonicalize(s, v, bound);
        const Terms out = fromVec(v);
        // The 0 in place of W is there for printing; neither Wc is evaluated.
        SCOPED_TRACE(describe(Wc{0, in, bound0}) + "  ->  " + describe(Wc{0, out, bound}));
        for (uint64_t m = 0; m != (uint64_t(1) << vars); ++m) {
            // Fixed variables are gone from the output, so the two conditions have to agree only
            // on models that respect the facts.
            if (!oracle::allHold(facts, m)) continue;
            ASSERT_EQ(trueWeight(in, m) >= bound0, trueWeight(out, m) >= bound);
        }
        EXPECT_EQ(sum, sumOf(out));
        std::set<int> signs;
        for (size_t i = 0; i != out.size(); ++i) {
            EXPECT_EQ(s.value(std::abs(out[i].lit)), value_free);
            EXPECT_GE(out[i].weight, 1);
            if (i > 0) {
                EXPECT_GE(out[i - 1].weight, out[i].weight);
            }
            signs.insert(out[i].lit);
            // The literal is inserted before the lookup, so a complementary pair is caught at
            // whichever of its two terms comes second.
            EXPECT_EQ(signs.count(-out[i].lit), 0u);
        }
    }
}

// ---------------------------------------------------------------------------
// newWeightConstraint

struct CreateCase {
    const char* name;
    std::vector<int> facts;
    Wc c;
    // The expected return value of creation; false means that the constraint contradicts the
    // facts.
    bool ok;
    // For weights 4, 2, 2 and bound 5, the last two reach only 4, so literal 1 is fixed. The
    // remaining bound of 1 is met by either other literal, which leaves a binary clause and no
    // weight constraint.
    std::vector<int> fixed;              // true at level 0 afterwards
    uint32 constraints, binary, ternary; // created
};

// clang-format off
const CreateCase kCreateCases[] = {
    {"bound 0 makes W true", {}, {5, {{1, 1}, {2, 1}}, 0}, true, {5}, 0, 0, 0},
    {"sum below the bound makes W false", {}, {5, {{1, 1}, {2, 1}}, 3}, true, {-5}, 0, 0, 0},
    {"false W and bound 0 conflict", {-5}, {5, {{1, 1}}, 0}, false, {}, 0, 0, 0},
    {"true W fixes the heavy literal", {5}, {5, {{1, 3}, {2, 1}, {3, 1}}, 3}, true, {1}, 0, 0, 0},
    {"false W excludes the heavy literal", {-5}, {5, {{1, 3}, {2, 1}, {3, 1}}, 3}, true, {-1}, 0, 0, 0},
    {"false W excludes all literals", {-5}, {5, {{1, 2}, {2, 2}}, 2}, true, {-1, -2}, 0, 0, 0},
    {"true W and bound 1 is a clause", {5}, {5, {{1, 1}, {2, 1}, {3, 1}}, 1}, true, {}, 0, 0, 1},
    {"fixed literal leaves a clause", {}, {kTop, {{1, 4}, {2, 2}, {3, 2}}, 5}, true, {1}, 0, 1, 0},
    {"weights beyond 2^31 fix every literal", {},
     {kTop, {{1, INT_MAX}, {2, INT_MAX - 1}, {3, 2}}, k2to32 - 2}, true, {1, 2, 3}, 0, 0, 0},
    {"plain constraint", {}, {kTop, {{1, 1}, {2, 1}, {3, 1}}, 2}, true, {}, 1, 0, 0},
    {"at most one", {}, {-kTop, {{1, 1}, {2, 1}, {3, 1}}, 2}, true, {}, 1, 0, 0},
    {"W free", {}, {5, {{1, 3}, {2, 2}, {-3, 1}}, 3}, true, {}, 1, 0, 0},
    {"wide heavy literal fixed, the rest a clause", {},
     {kTop, {{1, k2to61}, {2, k2to61 / 2}, {3, k2to61 / 2}}, k2to61 + 1}, true, {1}, 0, 1, 0},
    {"wide weights fix every literal", {},
     {kTop, {{1, k2to61}, {2, k2to61 / 2}, {3, 2}}, k2to61 + k2to61 / 2 + 2}, true, {1, 2, 3}, 0, 0, 0},
};
// clang-format on

TEST(NewWeightConstraint, Outcomes) {
    for (const CreateCase& c : kCreateCases) {
        SCOPED_TRACE(c.name);
        Solver s;
        start(s, 5, c.facts);
        // Counts are taken before creation and subtracted afterwards, so the table states just
        // what the constraint itself added.
        const uint32 bin = s.numBinaryConstraints(), tern = s.numTernaryConstraints();
        const uint32 other = s.numConstraints() - bin - tern;
        EXPECT_EQ(add(s, c.c), c.ok);
        for (int x : c.fixed) {
            EXPECT_TRUE(s.isTrue(lit(x))) << x;
            // Being true is not enough: level 0 shows that the literal holds without any decision.
            EXPECT_EQ(s.level(std::abs(x)), 0u);
        }
        EXPECT_EQ(s.numBinaryConstraints() - bin, c.binary);
        EXPECT_EQ(s.numTernaryConstraints() - tern, c.ternary);
        EXPECT_EQ(s.numConstraints() - s.numBinaryConstraints() - s.numTernaryConstraints() - other,
                  c.constraints);
    }
}

// ---------------------------------------------------------------------------
// Propagation

// Decisions, each propagated, and the literals then implied by the
// constraint with their reasons (the sentinel left out).
struct Scenario {
    const char* name;
    std::vector<int> facts;
    Wc c;
    std::vector<int> decisions;
    // Reasons must match exactly, with no superfluous literal. Take weights 3, 2, 1, bound 3 and
    // decisions -4, 2. Weight 3 alone reaches the bound, so -1 follows from -4 by itself. With 2
    // true, adding 1 would also reach 3, so -3 needs both -4 and 2.
    std::vector<std::pair<int, std::set<int>>> implied;
};

// clang-format off
const Scenario kScenarios[] = {
    {"two of three true force W", {}, {4, {{1, 1}, {2, 1}, {3, 1}}, 2}, {1, 2}, {{4, {1, 2}}}},
    {"two of three false force ~W", {}, {4, {{1, 1}, {2, 1}, {3, 1}}, 2}, {-1, -3}, {{-4, {-1, -3}}}},
    {"false W bars a second true literal", {}, {4, {{1, 1}, {2, 1}, {3, 1}}, 2}, {-4, 1},
     {{-2, {-4, 1}}, {-3, {-4, 1}}}},
    {"true W needs the rest once the heavy literal fails", {4}, {4, {{1, 3}, {2, 2}, {3, 1}}, 3},
     {-1}, {{2, {4, -1}}, {3, {4, -1}}}},
    {"false W excludes heavy literals first", {}, {4, {{1, 3}, {2, 2}, {3, 1}}, 3}, {-4, 2},
     {{-1, {-4}}, {-3, {-4, 2}}}},
    {"negative literal in the body", {}, {4, {{-1, 1}, {2, 1}}, 2}, {1}, {{-4, {1}}}},
    {"plain constraint", {}, {kTop, {{1, 1}, {2, 1}, {3, 1}}, 2}, {-2}, {{1, {-2}}, {3, {-2}}}},
    {"weights beyond 2^31", {}, {4, {{1, INT_MAX}, {2, INT_MAX}, {3, 2}}, k2to32}, {1, 2, 3},
     {{4, {1, 2, 3}}}},
    // The low words of these weights are 1, 0 and 1.
    {"wide weights reach the bound", {}, {4, {{1, k2to61 + 1}, {2, k2to61}, {3, 1}}, 2 * k2to61 + 1},
     {1, 2}, {{4, {1, 2}}}},
    {"wide weight missing fails the bound", {}, {4, {{1, k2to61 + 1}, {2, k2to61}, {3, 1}},
     2 * k2to61 + 1}, {-2}, {{-4, {-2}}}},
    {"false W bars the second wide weight", {}, {4, {{1, k2to61 + 1}, {2, k2to61}, {3, 1}},
     2 * k2to61 + 1}, {-4, 1}, {{-2, {-4, 1}}}},
};
// clang-format on

TEST(WeightConstraint, ImpliesWithExactReasons) {
    for (const Scenario& sc : kScenarios) {
        SCOPED_TRACE(sc.name);
        Solver s;
        start(s, 4, sc.facts);
        ASSERT_TRUE(add(s, sc.c));
        ASSERT_TRUE(s.endAddConstraints());
        for (int d : sc.decisions) {
            // A decision that is already implied is skipped, since its literal has a value and
            // cannot be decided again.
            if (s.isTrue(lit(d))) continue;
            ASSERT_TRUE(s.assume(lit(d)) && s.propagate()) << d;
        }
        for (const auto& [x, expected] : sc.implied) {
            ASSERT_TRUE(s.isTrue(lit(x))) << x;
            ASSERT_FALSE(s.reason(std::abs(x)).isNull()) << x; // implied, not decided
            std::set<int> got = asSet(reasonOf(s, lit(x)));
            // In a plain constraint W is the sentinel, which can turn up in a reason. Erasing an
            // absent 0 changes nothing.
            got.erase(0); // the sentinel
            EXPECT_EQ(got, expected) << x;
        }
    }
}

// How W is given in the random runs.
enum WKind { wFree, wFactTrue, wFactFalse, wTop, wBottom, wFixedLater };

struct PropCase {
    const char* name;
    WeightKind weights;
    WKind w;
};

// A row's position feeds its seed, so inserting or moving a row changes the random runs of the
// rows whose position shifts.
const PropCase kPropCases[] = {
    {"cardinality, W free", cardinality, wFree},
    {"cardinality, W true", cardinality, wFactTrue},
    {"cardinality, W false", cardinality, wFactFalse},
    {"cardinality, plain", cardinality, wTop},
    {"cardinality, negated plain", cardinality, wBottom},
    {"cardinality, W fixed after creation", cardinality, wFixedLater},
    {"weighted, W free", smallWeights, wFree},
    {"weighted, W true", smallWeights, wFactTrue},
    {"weighted, W false", smallWeights, wFactFalse},
    {"weighted, plain", smallWeights, wTop},
    {"weighted, W fixed after creation", smallWeights, wFixedLater},
    {"weights beyond 2^31, W free", bigWeights, wFree},
    {"weights beyond 2^31, plain", bigWeights, wTop},
    {"weights beyond 2^31, W fixed after creation", bigWeights, wFixedLater},
    {"wide weights, W free", wideWeights, wFree},
    {"wide weights, W true", wideWeights, wFactTrue},
    {"wide weights, plain", wideWeights, wTop},
    {"wide weights, W fixed after creation", wideWeights, wFixedLater},
};

// Random constraints and random decisions and backjumps: after every
// propagation nothing the constraint implies is left free, nothing false is
// implied, every reason is true and implies its literal, and every conflict
// is one; backjumps restore a state from which this goes on holding.
TEST(WeightConstraint, PropagatesBothWaysAndUndoesAcrossLevels) {
    const int vars = 7; // W is variable 7
    for (const PropCase& pc : kPropCases) {
        oracle::Rng rng(100 + static_cast<uint64_t>(&pc - kPropCases));
        for (int round = 0; round != 80; ++round) {
            // The terms use variables 1 to 6, so W, variable 7, stays out of its own body. The
            // bound is a placeholder until the sum is known.
            Wc c{7, randomTerms(rng, 6, rng.range(1, 6), pc.weights), 0};
            c.bound = randomBound(rng, sumOf(c.terms));
            std::vector<int> facts;
            const bool wTrue = rng.next() & 1;
            if (pc.w == wTop || pc.w == wBottom) c.w = pc.w == wTop ? kTop : -kTop;
            if (pc.w == wFactTrue || pc.w == wFactFalse)
                facts.push_back(pc.w == wFactTrue ? 7 : -7);
            // The later value of W goes into facts so that the oracle's condition includes it,
            // while start gets an empty list. The solver learns it through addUnary once the
            // constraint exists.
            if (pc.w == wFixedLater) facts.push_back(wTrue ? 7 : -7);
            SCOPED_TRACE(describe(c) + " / round " + std::to_string(round));
            const oracle::Condition cond = [&](uint64_t m) {
                return holds(c, m) && oracle::allHold(facts, m);
            };
            Solver s;
            start(s, vars, pc.w == wFixedLater ? std::vector<int>() : facts);
            bool ok = add(s, c);
            if (ok && pc.w == wFixedLater) ok = s.addUnary(lit(facts[0])) && s.propagate();
            ok = ok && s.endAddConstraints();
            // Setup may fail only if brute force finds no model of the constraint and the facts
            // together.
            if (!ok) {
                EXPECT_TRUE(oracle::modelsOf(vars, cond).empty());
                continue;
            }
            // This checks the state before any decision. Both oracle calls report through a
            // string, and an empty one means that nothing was wrong.
            ASSERT_EQ(oracle::checkPropagated(s, vars, cond), "");
            ASSERT_EQ(oracle::randomWalk(s, rng, vars, cond, 40), "");
        }
    }
}

// ---------------------------------------------------------------------------
// Level-0 simplification

TEST(WeightConstraint, SimplifyDropsWhatLevelZeroDecided) {
    // W == at least two of 1, 2, 3.
    Solver s;
    addVars(s, 4);
    ASSERT_TRUE(add(s, Wc{4, {{1, 1}, {2, 1}, {3, 1}}, 2}));
    ASSERT_TRUE(s.endAddConstraints());
    // Watches are summed over both signs of variable 3, so the count covers the constraint
    // whichever sign it watches.
    const uint32 watchesOf3 = s.numWatches(lit(3)) + s.numWatches(lit(-3));
    // W true at level 0: the true side can no longer act and loses its watches.
    ASSERT_TRUE(s.addUnary(lit(4)) && s.simplify());
    // With W true, two of the three literals are still needed, so the constraint has work left and
    // must stay.
    EXPECT_EQ(s.numConstraints(), 1u);
    EXPECT_EQ(s.numWatches(lit(3)) + s.numWatches(lit(-3)), watchesOf3 - 1);
    // The false side fires on ~1 and fixes the rest: the constraint goes.
    ASSERT_TRUE(s.addUnary(lit(-1)) && s.simplify());
    // With 1 false, literals 2 and 3 are the only way left to reach the bound of 2, so both become
    // true.
    EXPECT_TRUE(s.isTrue(lit(2)) && s.isTrue(lit(3)));
    EXPECT_EQ(s.numConstraints(), 0u);
}

// ---------------------------------------------------------------------------
// Search

// Random problems of weight constraints and clauses, all their models
// enumerated by the solver (with learning, restarts and deletion), compared
// with brute force.
TEST(WeightConstraint, SearchFindsExactlyTheModels) {
    oracle::Rng rng(31);
    int sat = 0, unsat = 0;
    for (int round = 0; round != 300; ++round) {
        const int vars = rng.range(6, 10);
        const oracle::Cnf cnf = oracle::randomCnf(rng, vars, rng.range(0, vars), 1, 3);
        std::vector<Wc> wcs;
        for (int i = rng.range(1, 3); i != 0; --i) {
            const WeightKind kind = WeightKind(rng.range(0, 3));
            int w = rng.range(1, vars);
            if (rng.range(0, 4) == 0) w = kTop;
            // The sign is flipped after the sentinel may have been chosen, so both plain
            // constraints and negated ones occur.
            if (rng.next() & 1) w = -w;
            // About four times in five W is kept out of its own terms; otherwise it may appear
            // there too. For a sentinel W, abs(w) is INT_MAX, which excludes no variable.
            Wc c{w,
                 randomTerms(rng, vars, rng.range(2, 6), kind, rng.range(0, 4) ? std::abs(w) : 0),
                 0};
            c.bound = randomBound(rng, sumOf(c.terms));
            wcs.push_back(c);
        }
        std::string text = oracle::toDimacs(cnf, vars);
        for (const Wc& c : wcs) text += describe(c) + "\n";
        SCOPED_TRACE(text);
        const oracle::Condition cond = [&](uint64_t m) {
            if (!oracle::holds(cnf, m)) return false;
            for (const Wc& c : wcs) {
                if (!holds(c, m)) return false;
            }
            return true;
        };
        const std::vector<uint64_t> expected = oracle::modelsOf(vars, cond);
        Solver s;
        bool ok = oracle::load(s, cnf, vars);
        for (const Wc& c : wcs) {
            // The short circuit stops adding constraints after the first failure.
            ok = ok && add(s, c);
        }
        std::vector<uint64_t> got;
        // If setup failed, got stays empty and the comparison below demands that brute force found
        // no model either.
        if (ok) got = oracle::enumerateAll(s, round % 2 == 0);
        // Comparing vectors also fails on a model that is reported twice or in a different order.
        EXPECT_EQ(got, expected);
        (expected.empty() ? unsat : sat) += 1;
    }
    // These minimums keep the comparison meaningful: if nearly all problems fell on one side, the
    // other outcome would go almost untested.
    EXPECT_GT(sat, 60);
    EXPECT_GT(unsat, 30);
}
