// Rule simplification: duplicate and contradictory literals, heads in their
// own bodies, bounds and weights, the hash and the transformation test.

#include "program_rule.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

// A body literal as in the lparse format: atom, negative when below 0.
struct L {
    // The sign selects the literal, so -3 is the negative literal of atom 3. Zero would be taken
    // as negative.
    int atom;
    int weight = 1;
};

// Adds heads and literals in the given order and does not simplify, so duplicates reach the test
// unless adding itself drops them. The bound is set for every type, also for those that work out
// their own.
PrgRule makeRule(RuleType t, std::vector<Var> heads, std::vector<L> body, int bound = 0) {
    PrgRule r(t);
    r.setBound(bound);
    for (Var h : heads) r.addHead(h);
    for (const L& x : body) r.addToBody(Var(std::abs(x.atom)), x.atom > 0, x.weight);
    return r;
}

// Writes the body in its stored order, so comparing the text also checks the order. The literals 2
// and -3 with weight 1 give "2=1 -3=1 ", with a blank after the last one.
std::string bodyText(const PrgRule& r) {
    std::string s;
    for (const WeightLiteral& x : r.body) {
        // The parentheses are needed because the conditional operator binds more weakly than the
        // plus.
        s += (x.lit.sign() ? "-" : "") + std::to_string(x.lit.var()) + "=" +
             std::to_string(x.weight) + " ";
    }
    return s;
}

// The rule is simplified in place, so type, heads, body and bound describe it afterwards. The last
// three fields are compared with the data that simplify returns.
struct SimplifyCase {
    const char* name;
    PrgRule rule;
    RuleType type;
    std::vector<Var> heads;
    const char* body;
    int bound;
    ValueRep value;
    uint32 posSize;
    int64 sumWeight;
};

} // namespace

// The type endRule marks two outcomes: with value_false the body can never hold, with value_free
// the rule is dropped because its heads add nothing. A choice rule loses single heads first: with
// heads 1 and 2 and -1 in the body, only head 2 remains.
TEST(PrgRuleSimplify, CasesTable) {
    // The largest 32-bit int. Two such weights and a 1 add up to 4294967295, so the sum has to be
    // kept in 64 bits. In an optimize rule big and 3 for the same literal are not merged, as the
    // result would not fit in one weight.
    const int big = 2147483647;
    // Equal weights are divided out and the bound is rounded up: three literals of weight 3 with
    // bound 5 need 2 of 3, with bound 7 they need all 3 and become a basic rule. A weight above
    // the bound is cut to it, so 10 with bound 3 becomes 3. Of 2 with weight 3 and -2 with weight
    // 2 only one can hold, so with another 1 the most is 4, below the bound of 5. A repeated
    // literal in a cardinality rule adds its weights, which makes it a weight rule.
    SimplifyCase cases[] = {
        {"duplicate literal",
         makeRule(basicRule, {1}, {{2}, {2}, {-3}}),
         basicRule,
         {1},
         "2=1 -3=1 ",
         2,
         value_free,
         1,
         2},
        {"literal and complement",
         makeRule(basicRule, {1}, {{2}, {-2}}),
         endRule,
         {1},
         "",
         2,
         value_false,
         1,
         0},
        {"head in its own body",
         makeRule(basicRule, {1}, {{1}, {2}}),
         endRule,
         {},
         "1=1 2=1 ",
         2,
         value_free,
         2,
         2},
        {"choice head in body",
         makeRule(choiceRule, {1}, {{1}}),
         endRule,
         {},
         "1=1 ",
         1,
         value_free,
         1,
         1},
        {"choice head negated in body",
         makeRule(choiceRule, {1, 2}, {{-1}}),
         choiceRule,
         {2},
         "-1=1 ",
         1,
         value_free,
         0,
         1},
        {"head needed false",
         makeRule(basicRule, {1}, {{-1}}),
         basicRule,
         {1},
         "-1=1 ",
         1,
         value_false,
         0,
         1},
        {"fact", makeRule(basicRule, {1}, {}), basicRule, {1}, "", 0, value_true, 0, 0},
        {"repeated heads of a choice rule",
         makeRule(choiceRule, {1, 2, 1, 2, 3}, {{4}}),
         choiceRule,
         {1, 2, 3},
         "4=1 ",
         1,
         value_free,
         1,
         1},
        {"cardinality bound 0",
         makeRule(cardinalityRule, {1}, {{2}, {3}}, 0),
         basicRule,
         {1},
         "",
         0,
         value_true,
         0,
         0},
        {"cardinality bound negative",
         makeRule(weightRule, {1}, {{2, 4}}, -3),
         basicRule,
         {1},
         "",
         0,
         value_true,
         0,
         0},
        {"cardinality with repeated literal",
         makeRule(cardinalityRule, {1}, {{2}, {2}, {3}}, 2),
         weightRule,
         {1},
         "2=2 3=1 ",
         2,
         value_free,
         2,
         3},
        {"equal weights",
         makeRule(weightRule, {1}, {{2, 3}, {3, 3}, {4, 3}}, 5),
         cardinalityRule,
         {1},
         "2=1 3=1 4=1 ",
         2,
         value_free,
         3,
         3},
        {"equal weights all needed",
         makeRule(weightRule, {1}, {{2, 3}, {3, 3}, {4, 3}}, 7),
         basicRule,
         {1},
         "2=1 3=1 4=1 ",
         3,
         value_free,
         3,
         3},
        {"every literal needed",
         makeRule(weightRule, {1}, {{2, 5}, {3, 1}}, 6),
         basicRule,
         {1},
         "2=1 3=1 ",
         2,
         value_free,
         2,
         2},
        {"bound above the sum",
         makeRule(weightRule, {1}, {{2, 2}, {3, 1}}, 4),
         endRule,
         {1},
         "",
         4,
         value_false,
         2,
         3},
        {"weight capped at bound",
         makeRule(weightRule, {1}, {{2, 10}, {3, 1}}, 3),
         weightRule,
         {1},
         "2=3 3=1 ",
         3,
         value_free,
         2,
         4},
        {"zero weights",
         makeRule(weightRule, {1}, {{2, 0}, {3, 2}, {4, 1}}, 2),
         weightRule,
         {1},
         "3=2 4=1 ",
         2,
         value_free,
         2,
         3},
        {"complementary pair reaches only the larger weight",
         makeRule(weightRule, {1}, {{2, 3}, {-2, 2}, {3, 1}}, 5),
         endRule,
         {1},
         "",
         5,
         value_false,
         2,
         6},
        {"weight rule head in body, body suffices without it",
         makeRule(weightRule, {1}, {{1, 1}, {2, 2}, {3, 2}}, 2),
         weightRule,
         {1},
         "1=1 2=2 3=2 ",
         2,
         value_free,
         3,
         5},
        {"weights summing past 2^31",
         makeRule(weightRule, {1}, {{2, big}, {3, big}, {4, 1}}, big),
         weightRule,
         {1},
         "2=2147483647 3=2147483647 4=1 ",
         big,
         value_free,
         3,
         2 * int64(big) + 1},
        {"equal huge weights",
         makeRule(weightRule, {1}, {{2, big}, {3, big}}, big),
         cardinalityRule,
         {1},
         "2=1 3=1 ",
         1,
         value_free,
         2,
         2},
        {"optimize merges repeated literals uncapped",
         makeRule(optimizeRule, {}, {{1, 4}, {-2, 0}, {1, 5}, {3, 7}}),
         optimizeRule,
         {},
         "1=9 3=7 ",
         0,
         value_free,
         2,
         16},
        {"optimize keeps sums past 2^31 exact",
         makeRule(optimizeRule, {}, {{1, big}, {1, 3}}),
         optimizeRule,
         {},
         "1=2147483647 1=3 ",
         0,
         value_free,
         2,
         int64(big) + 3},
    };
    for (SimplifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The marks stay in the state after simplify, so each rule needs a new one.
        RuleState rs;
        const PrgRule::RData rd = c.rule.simplify(rs);
        EXPECT_EQ(c.rule.type(), c.type);
        // For a body that can never hold only the value is compared. The other columns of such a
        // row are not checked.
        if (c.type == endRule && c.value == value_false) {
            EXPECT_EQ(rd.value, value_false);
            continue;
        }
        EXPECT_EQ(std::vector<Var>(c.rule.heads.begin(), c.rule.heads.end()), c.heads);
        EXPECT_EQ(bodyText(c.rule), c.body);
        EXPECT_EQ(c.rule.bound(), c.bound);
        EXPECT_EQ(rd.value, c.value);
        EXPECT_EQ(rd.posSize, c.posSize);
        EXPECT_EQ(rd.sumWeight, c.sumWeight);
    }
}

TEST(PrgRuleSimplify, MarksTheKeptLiteralsAndHeads) {
    PrgRule r = makeRule(basicRule, {1, 1}, {{2}, {-3}, {2}});
    RuleState rs;
    r.simplify(rs);
    // The marks are compared as whole values, so the repeated head and literal must leave exactly
    // one flag each. Atom 4 does not occur and has none.
    EXPECT_EQ(rs[1], RuleState::headFlag);
    EXPECT_EQ(rs[2], RuleState::posFlag);
    EXPECT_EQ(rs[3], RuleState::negFlag);
    EXPECT_EQ(rs[4], 0);
}

TEST(PrgRuleSimplify, HashDependsOnTheLiteralsOnly) {
    // Takes the rule by value because simplify rewrites it.
    const auto hashOf = [](PrgRule r) {
        RuleState rs;
        return r.simplify(rs).hash;
    };
    const uint32 h = hashOf(makeRule(basicRule, {1}, {{2}, {-3}}));
    EXPECT_EQ(h, hashOf(makeRule(basicRule, {4}, {{-3}, {2}})));
    // Duplicates are removed before the hash is formed, and neither the head nor the order counts.
    // Equal bodies must get equal hashes, or a lookup by hash could not find the one to share.
    EXPECT_EQ(h, hashOf(makeRule(basicRule, {4}, {{-3}, {2}, {2}})));
    EXPECT_NE(h, hashOf(makeRule(basicRule, {1}, {{-2}, {3}})));
    EXPECT_NE(h, hashOf(makeRule(basicRule, {1}, {{2}})));
}

TEST(PrgRule, WeightsAreKeptOnlyInWeightAndOptimizeRules) {
    PrgRule card = makeRule(cardinalityRule, {1}, {{2, 7}, {3, 0}});
    // Each weight in a cardinality rule becomes 1, but a literal added with weight 0 is dropped
    // and not raised to 1.
    EXPECT_EQ(bodyText(card), "2=1 ");
    EXPECT_EQ(card.weight(2, true), 1);
    PrgRule w = makeRule(weightRule, {1}, {{2, 7}, {-2, 4}});
    // The second argument selects the sign, as both literals of an atom can be in one body with
    // different weights.
    EXPECT_EQ(w.weight(2, true), 7);
    EXPECT_EQ(w.weight(2, false), 4);
    PrgRule other;
    // Swapping with an empty rule leaves w in the default state, with type endRule and no
    // literals.
    other.swap(w);
    EXPECT_EQ(other.type(), weightRule);
    EXPECT_EQ(w.type(), endRule);
    EXPECT_TRUE(w.body.empty());
    other.clear();
    EXPECT_EQ(other.type(), endRule);
    EXPECT_EQ(other.bound(), 0);
    EXPECT_TRUE(other.heads.empty() && other.body.empty());
}

TEST(PrgRule, TransformNoAuxAcceptsExpansionsOfAtMost15Rules) {
    // bound, number of literals, expected
    const int cases[][3] = {{1, 9, 1}, {0, 3, 1}, {4, 3, 1}, {3, 3, 1}, {2, 6, 1},
                            {3, 6, 0}, {4, 6, 1}, {2, 7, 0}, {5, 6, 1}, {3, 5, 1}};
    for (auto& c : cases) {
        std::vector<L> body;
        // Starts at atom 2 because atom 1 is the head.
        for (int i = 0; i != c[1]; ++i) body.push_back(L{i + 2});
        SCOPED_TRACE(std::to_string(c[0]) + " of " + std::to_string(c[1]));
        EXPECT_EQ(transformNoAux(makeRule(cardinalityRule, {1}, body, c[0])), c[2] == 1);
    }
    // A choice rule is refused whatever its size, here with a single literal.
    EXPECT_FALSE(transformNoAux(makeRule(choiceRule, {1}, {{2}})));
}
