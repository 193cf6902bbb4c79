// Extended rules replaced by basic rules: which rules are replaced when, the
// rules and auxiliary atoms that replace them, their answer sets against
// brute force, and the statistics that count them.

#include "program_builder.h"
#include "solver.h"
#include "support/builder_rules.h"
#include "support/cli_runner.h"
#include "support/lp_oracle.h"
#include "support/solve_job.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

// Each body of the builder as its heads and goals (atoms, negative below 0).
typedef std::pair<std::vector<int>, std::set<int>> BodyText;
std::set<BodyText> bodies(const ProgramBuilder& b) {
    std::set<BodyText> out;
    for (uint32 i = 0; i != b.numBodies(); ++i) {
        const PrgBodyNode& n = *b.getBody(i);
        std::set<int> goals;
        for (uint32 g = 0; g != n.size(); ++g) {
            const int a = static_cast<int>(n.goal(g).var());
            goals.insert(n.goal(g).sign() ? -a : a);
        }
        out.insert(BodyText(std::vector<int>(n.heads.begin(), n.heads.end()), goals));
    }
    return out;
}

// Without equivalence preprocessing, which would rewrite the bodies.
struct Fixture {
    explicit Fixture(ProgramBuilder::ExtendedRuleMode m) {
        b.startProgram(index, nullptr, 0);
        b.setExtendedRuleMode(m);
    }
    AtomIndex index;
    ProgramBuilder b;
};

} // namespace

TEST(RuleTransformation, CheapRulesBecomeBasicRulesAtOnce) {
    Fixture f(ProgramBuilder::ext_all);
    addRule(f.b, cardinalityRule, {4}, {1, 2, 3}, 2);
    EXPECT_EQ(bodies(f.b), (std::set<BodyText>{{{4}, {1, 2}}, {{4}, {1, 3}}, {{4}, {2, 3}}}));
    addRule(f.b, weightRule, {5}, {6, 7, 8}, 5, {3, 2, 2});
    EXPECT_EQ(bodies(f.b).count({{5}, {6, 7}}) + bodies(f.b).count({{5}, {6, 8}}), 2u);
    EXPECT_EQ(f.b.numBodies(), 5u);
    EXPECT_EQ(f.b.numAtoms(), 9u); // no auxiliary atom
    ASSERT_NE(f.b.stats().trans, nullptr);
    EXPECT_EQ(f.b.stats().trans->rules[0], 5u);
    EXPECT_EQ(f.b.stats().trans->rules[cardinalityRule], 1u);
    EXPECT_EQ(f.b.stats().trans->rules[weightRule], 1u);
    EXPECT_EQ(f.b.stats().rules[basicRule], 5u);
}

TEST(RuleTransformation, ExpensiveRulesWaitForTheEndAndUseAuxiliaryAtoms) {
    Fixture f(ProgramBuilder::ext_all);
    addRule(f.b, cardinalityRule, {7}, {1, 2, 3, 4, 5, 6}, 3);    // 20 subsets
    addRule(f.b, cardinalityRule, {8}, {1, 2, 3, 4, 5, 6, 9}, 6); // 7 literals
    addRule(f.b, choiceRule, {1, 2, 3, 4, 5, 6, 9}, {});
    EXPECT_EQ(f.b.numBodies(), 0u);
    EXPECT_EQ(f.b.numAtoms(), 10u);
    Solver s;
    ASSERT_TRUE(f.b.endProgram(s, false, false));
    const TransformStats& t = *f.b.stats().trans;
    // 3 of 6 in order: items (position, bound) 01 02 | 11 12 | 21 22 23 |
    // 31 32 | 41, each with a take and a skip rule, 8 auxiliary atoms.
    // 6 of 7: items 06 15 24 33 42 51, each skip rule needs all the rest.
    // The choice rule: two rules per head, one new atom each.
    EXPECT_EQ(t.auxAtoms, 8u + 5u + 7u);
    EXPECT_EQ(t.rules[0], 18u + 12u + 14u);
    EXPECT_EQ(t.rules[cardinalityRule], 2u);
    EXPECT_EQ(t.rules[choiceRule], 1u);
    EXPECT_EQ(f.b.stats().atoms, 9u + t.auxAtoms);
}

TEST(RuleTransformation, ChoiceRules) {
    Fixture f(ProgramBuilder::ext_choice);
    addRule(f.b, choiceRule, {1}, {});
    addRule(f.b, cardinalityRule, {2}, {1, 3}, 1); // native in this mode
    Solver s;
    ASSERT_TRUE(f.b.endProgram(s, false, false));
    // 1 :- not 4. 4 :- not 1. and no atom for the empty body (3 < 2 fails).
    EXPECT_EQ(f.b.numAtoms(), 5u);
    const std::set<BodyText> got = bodies(f.b);
    EXPECT_EQ(got.count({{1}, {-4}}) + got.count({{4}, {-1}}), 2u);
    EXPECT_EQ(f.b.getBody(0)->rtype(), cardinalityRule);

    // Two heads and a body of three: 3 + 6 < 2 * 5, so the body gets an atom x.
    Fixture g(ProgramBuilder::ext_all);
    addRule(g.b, choiceRule, {1, 2}, {3, -4, 5});
    Solver t;
    ASSERT_TRUE(g.b.endProgram(t, false, false));
    EXPECT_EQ(g.b.stats().trans->rules[0], 5u);
    EXPECT_EQ(g.b.stats().trans->auxAtoms, 3u);
    EXPECT_EQ(bodies(g.b).count({{6}, {3, -4, 5}}), 1u); // x :- c, not d, e.
}

TEST(RuleTransformation, ModesChooseTheRuleTypes) {
    // mode, then for {choice, card, weight}: 1 if transformed.
    const std::pair<ProgramBuilder::ExtendedRuleMode, const char*> kCases[] = {
        {ProgramBuilder::ext_no, "000"},     {ProgramBuilder::ext_all, "111"},
        {ProgramBuilder::ext_choice, "100"}, {ProgramBuilder::ext_card, "010"},
        {ProgramBuilder::ext_weight, "011"}, {ProgramBuilder::ext_integ, "000"},
        {ProgramBuilder::ext_dynamic, "011"}};
    for (auto [mode, expected] : kCases) {
        SCOPED_TRACE(mode);
        Fixture f(mode);
        addRule(f.b, choiceRule, {1}, {2});
        addRule(f.b, cardinalityRule, {3}, {1, 2, -4}, 2);
        addRule(f.b, weightRule, {5}, {1, 2, -4}, 3, {2, 1, 1});
        Solver s;
        ASSERT_TRUE(f.b.endProgram(s, false, false));
        const uint32* t = f.b.stats().trans ? f.b.stats().trans->rules : nullptr;
        const RuleType types[] = {choiceRule, cardinalityRule, weightRule};
        for (int i = 0; i != 3; ++i)
            EXPECT_EQ(t ? t[types[i]] : 0u, uint32(expected[i] == '1')) << i;
    }
}

namespace {

// The answer sets of the program under the options, as name sets, sorted.
std::vector<std::set<std::string>> answerSets(const oracle::Program& p,
                                              std::vector<std::string> args) {
    Job job;
    EXPECT_TRUE(runProgram(job, oracle::toLparse(p), args));
    return sortedNamedModels(job);
}

} // namespace

// Weights and bounds near the top of the range: the auxiliary atoms are
// looked up by remaining bound, which must not mean one slot per unit.
TEST(RuleTransformation, HugeWeightsKeepTheAnswerSets) {
    oracle::Program p;
    for (int i = 0; i != 9; ++i) p.addAtom("a" + std::to_string(i));
    p.rules.push_back(oracle::choice({1, 2, 3, 4, 5, 6, 7, 8}));
    const int big = 1 << 28;
    p.rules.push_back(oracle::weight(
        9, 3 * big + 5, {{1, big}, {2, big + 3}, {3, big}, {4, 2 * big}, {5, 7}, {6, big}, {7, 5}},
        {{8, big + 1}}));
    const std::vector<oracle::NameSet> want = oracle::namedSets(p, oracle::answerSets(p));
    for (const char* mode : {"--trans-ext=all", "--trans-ext=weight"}) {
        EXPECT_EQ(answerSets(p, {mode}), want) << mode;
    }
}

TEST(RuleTransformation, CardinalityIntegrityConstraints) {
    // {a, b, c}. :- 2 {a, b, c}. :- 3 {a, not b, c, d}. and one more
    // constraint that is not transformed: the first one alone is (exactly
    // one found), the ratio test refuses two of them in a program this small.
    for (int constraints = 1; constraints <= 2; ++constraints) {
        oracle::Program p;
        p.addAtom();
        for (const char* n : {"a", "b", "c", "d"}) p.addAtom(n);
        p.computeNeg.push_back(1);
        p.rules.push_back(oracle::choice({2, 3, 4, 5}));
        p.rules.push_back(oracle::cardinality(1, 2, {2, 3, 4}));
        if (constraints == 2) p.rules.push_back(oracle::cardinality(1, 3, {2, 4, 5}, {3}));
        SCOPED_TRACE(constraints);
        const std::vector<oracle::NameSet> want = oracle::namedSets(p, oracle::answerSets(p));
        for (const char* eq : {"--eq=0", "--eq=5"}) {
            EXPECT_EQ(answerSets(p, {"--trans-ext=integ", eq}), want) << eq;
            EXPECT_EQ(answerSets(p, {"--trans-ext=dynamic", eq}), want) << eq;
        }
    }
}

using RuleTransformationCli = cli::ExecutableTest;

// The statistics count the rules read, the rules created, the rules of
// each type replaced and the auxiliary atoms.
TEST_F(RuleTransformationCli, StatisticsCountTheTransformation) {
    // {a..f}. g :- 3 {a..f}. h :- 2 {a, b, c}. i :- 5 {a = 3, b = 2, c = 2}.
    const std::string prg = "3 6 1 2 3 4 5 6 0 0\n2 7 6 0 3 1 2 3 4 5 6\n2 8 3 0 2 1 2 3\n"
                            "5 9 5 3 0 1 2 3 3 2 2\n0\n1 a\n2 b\n3 c\n4 d\n5 e\n6 f\n7 g\n8 h\n"
                            "9 i\n0\nB+\n0\nB-\n0\n1\n";
    cli::Outcome r = cli::runCorvane({"--trans-ext=all", "--stats", "-n", "0"}, prg);
    ASSERT_EQ(r.exitCode, 10) << r.err;
    EXPECT_NE(r.out.find("Models      : 64    \n"), std::string::npos) << r.out;
    // 6 choice heads: 12 rules and 6 atoms; g: 18 rules and 8 atoms; h: 3
    // rules; i: 2 rules (a, b and a, c).
    EXPECT_NE(r.out.find("\nAtoms       : 23     (Original: 9 Auxiliary: 14)\n"
                         "Rules       : 39     (1: 0/35 2: 2/0 3: 1/0 5: 1/0)\n"),
              std::string::npos)
        << r.out;
    // One cardinality integrity constraint, transformed after preprocessing:
    // 1 :- a, x. 1 :- b, c. x :- b. x :- c.
    const std::string integ = "3 3 2 3 4 0 0\n2 1 3 0 2 2 3 4\n0\n2 a\n3 b\n4 c\n0\nB+\n0\nB-\n"
                              "1\n0\n1\n";
    r = cli::runCorvane({"--trans-ext=integ", "--stats", "-n", "0"}, integ);
    ASSERT_EQ(r.exitCode, 10) << r.err;
    EXPECT_NE(r.out.find("Models      : 4     \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nAtoms       : 5      (Original: 4 Auxiliary: 1)\n"
                         "Rules       : 6      (1: 0/4 2: 1/0 3: 1/1)\n"),
              std::string::npos)
        << r.out;
}
