// The logic-program oracle against programs whose answer sets follow from
// the definitions by hand, and its random programs against their knobs.

#include "support/lp_oracle.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

using namespace oracle;

namespace {

// Builds a program by atom names; an atom is created on first mention.
// falseAtom() is the unnamed atom under B- that heads integrity constraints.
class Lp {
public:
    // An unknown name is added to p and remembered in ids, so later mentions return the same
    // number. Numbers follow first mention, and C++ leaves the order in which the arguments of one
    // call are evaluated open; the case tables therefore compare names, not numbers.
    int operator()(const std::string& name) {
        auto it = ids.find(name);
        return it != ids.end() ? it->second : ids[name] = p.addAtom(name);
    }
    // Created on first use only and then shared, so that several constraints of one program use
    // one atom and B- lists it once. Atoms are numbered from 1, which leaves 0 free to mean that
    // there is none yet.
    int falseAtom() {
        if (!falseId) {
            falseId = p.addAtom();
            p.computeNeg.push_back(falseId);
        }
        return falseId;
    }
    Lp& operator<<(const Rule& r) {
        p.rules.push_back(r);
        return *this;
    }
    // Public because cases set compute statements on it directly. An atom added through p.addAtom
    // bypasses ids and cannot be found again by name.
    Program p;

private:
    std::map<std::string, int> ids;
    int falseId = 0;
};

typedef std::function<void(Lp&)> Build;

// Each call starts from an empty builder, so a case can be built again without atoms or rules left
// over from an earlier build.
Program build(const Build& f) {
    Lp x;
    f(x);
    return x.p;
}

// Cases list their sets in reading order, while the results they are compared with come sorted.
// Sets compare lexicographically by name: {}, {a}, {b}, {a, b, c} becomes {}, {a}, {a, b, c}, {b}.
std::vector<NameSet> sorted(std::vector<NameSet> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// An empty answerSets means that the program has no answer set; {{}} means that it has exactly
// one, the empty set. The supported-model test stores its expected models in the same field.
struct Case {
    const char* what;
    Build program;
    std::vector<NameSet> answerSets;
};

// Every case is small enough to check by reading the reduct.
const Case kAnswerSetCases[] = {
    {"a :- not b. b :- not a.",
     [](Lp& x) { x << basic(x("a"), {}, {x("b")}) << basic(x("b"), {}, {x("a")}); },
     {{"a"}, {"b"}}},
    {"a :- a.", [](Lp& x) { x << basic(x("a"), {x("a")}); }, {{}}},
    {"a :- not a.", [](Lp& x) { x << basic(x("a"), {}, {x("a")}); }, {}},
    {"a :- b, not b. b.",
     [](Lp& x) { x << basic(x("a"), {x("b")}, {x("b")}) << basic(x("b"), {}); },
     {{"b"}}},
    {"{a, b}. c :- 2 {a, b}.",
     [](Lp& x) {
         x << choice({x("a"), x("b")}) << cardinality(x("c"), 2, {x("a"), x("b")});
     },
     {{}, {"a"}, {"b"}, {"a", "b", "c"}}},
    {"{a}. c :- 2 {a, a}. (each occurrence counts)",
     [](Lp& x) {
         x << choice({x("a")}) << cardinality(x("c"), 2, {x("a"), x("a")});
     },
     {{}, {"a", "c"}}},
    {"{a, b}. c :- 2 {a, not b}.",
     [](Lp& x) {
         // The count is 1 for {}, 2 for {a}, 0 for {b} and 1 for {a, b}, so only {a} reaches the
         // bound and derives c.
         x << choice({x("a"), x("b")}) << cardinality(x("c"), 2, {x("a")}, {x("b")});
     },
     {{}, {"a", "c"}, {"b"}, {"a", "b"}}},
    {"{a, b}. c :- 0 {a, b}.",
     [](Lp& x) {
         x << choice({x("a"), x("b")}) << cardinality(x("c"), 0, {x("a"), x("b")});
     },
     {{"c"}, {"a", "c"}, {"b", "c"}, {"a", "b", "c"}}},
    {"{a, b}. c :- 2 [a = 1, not b = 2].",
     [](Lp& x) {
         // The sum is 2 for {}, 3 for {a}, 0 for {b} and 1 for {a, b}; c follows in the first two.
         x << choice({x("a"), x("b")}) << weight(x("c"), 2, {{x("a"), 1}}, {{x("b"), 2}});
     },
     {{"c"}, {"a", "c"}, {"b"}, {"a", "b"}}},
    {"{a}. c :- 1 [a = 0, b = 1]. (a weight of 0 never counts)",
     [](Lp& x) {
         // Mentioning b creates it, but no rule derives it, so its weight of 1 is never earned and
         // the sum stays 0 with or without a.
         x << choice({x("a")}) << weight(x("c"), 1, {{x("a"), 0}, {x("b"), 1}});
     },
     {{}, {"a"}}},
    {"a :- 1 [not a = 1].",
     [](Lp& x) {
         // Without a the sum is 1 and the rule derives a; with a the sum is 0 and nothing supports
         // it. Both candidates fail.
         x << weight(x("a"), 1, {}, {{x("a"), 1}});
     },
     {}},
    {"a :- not b. b :- not a. :- a.",
     [](Lp& x) {
         x << basic(x("a"), {}, {x("b")}) << basic(x("b"), {}, {x("a")})
           << basic(x.falseAtom(), {x("a")});
     },
     {{"b"}}},
    {"{a, b, c}. :- 2 {a, b, c}.",
     [](Lp& x) {
         // The four subsets with two or more atoms derive the false atom, which B- forbids; the
         // empty set and the three singletons remain.
         x << choice({x("a"), x("b"), x("c")})
           << cardinality(x.falseAtom(), 2, {x("a"), x("b"), x("c")});
     },
     {{}, {"a"}, {"b"}, {"c"}}},
    {"a :- b. b :- a.",
     [](Lp& x) { x << basic(x("a"), {x("b")}) << basic(x("b"), {x("a")}); },
     {{}}},
    {"a :- b. b :- a. a :- not c. c :- not a.",
     [](Lp& x) {
         // With c false, the third rule becomes a fact that starts the loop, giving {a, b}. With c
         // true that rule drops out, and a and b have only each other.
         x << basic(x("a"), {x("b")}) << basic(x("b"), {x("a")}) << basic(x("a"), {}, {x("c")})
           << basic(x("c"), {}, {x("a")});
     },
     {{"a", "b"}, {"c"}}},
    {"{a} :- b. b :- a. (a choice cannot support its own loop)",
     [](Lp& x) { x << choice({x("a")}, {x("b")}) << basic(x("b"), {x("a")}); },
     {{}}},
    {"{c}. a :- 2 [b = 1, not c = 1]. b :- a.",
     [](Lp& x) {
         // Without c, the literal not c gives 1 of the 2 needed and the rest must come from b,
         // which needs a first. The loop never starts, whether or not c is chosen.
         x << choice({x("c")}) << weight(x("a"), 2, {{x("b"), 1}}, {{x("c"), 1}})
           << basic(x("b"), {x("a")});
     },
     {{}, {"c"}}},
    {"{a} :- not b. b :- not c. {c}.",
     [](Lp& x) {
         // Choosing c removes the rule for b and so leaves a free to choose. Without c, b holds
         // and blocks the choice of a.
         x << choice({x("a")}, {}, {x("b")}) << basic(x("b"), {}, {x("c")}) << choice({x("c")});
     },
     {{"b"}, {"c"}, {"a", "c"}}},
    {"a :- not b. b :- not a. compute {a}.",
     [](Lp& x) {
         x << basic(x("a"), {}, {x("b")}) << basic(x("b"), {}, {x("a")});
         x.p.computePos.push_back(x("a"));
     },
     {{"a"}}},
    {"a :- not b. b :- not a. compute {not a}.",
     [](Lp& x) {
         x << basic(x("a"), {}, {x("b")}) << basic(x("b"), {}, {x("a")});
         x.p.computeNeg.push_back(x("a"));
     },
     {{"b"}}},
    {"{a}. compute {c} (c heads no rule).",
     [](Lp& x) {
         x << choice({x("a")});
         // A compute statement only filters answer sets and supports nothing: c is false in both
         // {} and {a}, so neither survives.
         x.p.computePos.push_back(x("c"));
     },
     {}},
};

TEST(LpOracle, AnswerSetsFollowTheReduct) {
    for (const Case& c : kAnswerSetCases) {
        SCOPED_TRACE(c.what);
        const Program p = build(c.program);
        EXPECT_EQ(namedSets(p, answerSets(p)), sorted(c.answerSets));
    }
}

TEST(LpOracle, SupportedModelsAdmitPositiveLoops) {
    // The checks after the loop pick cases 0, 1 and 2 by position, so new cases belong at the end.
    const Case kCases[] = {
        {"a :- a.", [](Lp& x) { x << basic(x("a"), {x("a")}); }, {{}, {"a"}}},
        {"{c}. a :- c. a :- b. b :- a.",
         [](Lp& x) {
             // Choosing c forces a and b. Without c, a and b can still support each other, which
             // gives {a, b}, a supported model that is no answer set.
             x << choice({x("c")}) << basic(x("a"), {x("c")}) << basic(x("a"), {x("b")})
               << basic(x("b"), {x("a")});
         },
         {{}, {"a", "b"}, {"a", "b", "c"}}},
        {"{c}. a :- 2 [b = 1, not c = 1]. b :- a.",
         [](Lp& x) {
             // In {a, b} the sum is 1 for b plus 1 for not c, which supports a, and a supports b.
             // With c chosen the sum reaches at most 1, so the loop cannot hold itself up.
             x << choice({x("c")}) << weight(x("a"), 2, {{x("b"), 1}}, {{x("c"), 1}})
               << basic(x("b"), {x("a")});
         },
         {{}, {"c"}, {"a", "b"}}},
        {"a :- not a.", [](Lp& x) { x << basic(x("a"), {}, {x("a")}); }, {}},
        {"{a}. b :- a. (a choice supports its heads)",
         [](Lp& x) { x << choice({x("a")}) << basic(x("b"), {x("a")}); },
         {{}, {"a", "b"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Program p = build(c.program);
        EXPECT_EQ(namedSets(p, supportedModels(p)), sorted(c.answerSets));
    }
    // The same program under both semantics: the answer sets lose {a, b}, whose atoms have only
    // each other as support.
    const Program loop = build(kCases[1].program);
    EXPECT_EQ(namedSets(loop, answerSets(loop)), sorted({{}, {"a", "b", "c"}}));
    EXPECT_EQ(namesOf(loop, possiblySupported(loop)), (NameSet{"a", "b", "c"}));
    const Program self = build(kCases[0].program);
    // a can only be derived from itself, so the derivation never begins and the set stays empty.
    EXPECT_EQ(possiblySupported(self), 0u);
    const Program weighted = build(kCases[2].program);
    // Even with not c counted as true the sum stops at 1 of 2, because b would have to be derived
    // first. Only the choice yields an atom.
    EXPECT_EQ(namesOf(weighted, possiblySupported(weighted)), NameSet{"c"});
    // Negative literals do not hold back possible support: c is derivable through not a, while a
    // and b wait for each other.
    const Program negated = build([](Lp& x) {
        x << basic(x("a"), {x("b")}) << basic(x("b"), {x("a")}) << basic(x("c"), {}, {x("a")});
    });
    EXPECT_EQ(namesOf(negated, possiblySupported(negated)), NameSet{"c"});
}

TEST(LpOracle, TightnessIsAcyclicPositiveDependency) {
    // An edge runs from each head to the positive atoms of its body, whatever the rule type.
    // Negative literals add none, so the first and the last program are tight although their atoms
    // depend on each other.
    const std::pair<Build, bool> kCases[] = {
        {[](Lp& x) { x << basic(x("a"), {}, {x("b")}) << basic(x("b"), {}, {x("a")}); }, true},
        {[](Lp& x) { x << basic(x("a"), {x("b")}) << basic(x("b"), {x("c")}); }, true},
        {[](Lp& x) { x << basic(x("a"), {x("a")}); }, false},
        {[](Lp& x) {
             x << basic(x("a"), {x("b")}) << basic(x("b"), {x("c")}) << basic(x("c"), {x("a")});
         },
         false},
        {[](Lp& x) {
             // Choice heads count as heads here: b depends on c through the choice and c on b
             // through the aggregate, which closes a cycle.
             x << choice({x("a"), x("b")}, {x("c")}) << cardinality(x("c"), 1, {x("b")});
         },
         false},
        {[](Lp& x) {
             x << weight(x("a"), 1, {{x("b"), 2}}) << basic(x("b"), {}, {x("a")});
         },
         true},
    };
    for (size_t i = 0; i != std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(isTight(build(kCases[i].first)), kCases[i].second);
    }
}

TEST(LpOracle, OptimumComparesHigherPriorityFirst) {
    // {a, b}. c :- not a, not b. with answer sets {c}, {a}, {b}, {a, b}; c
    // costs 3 at one priority, a 2 and b 1 at the other.
    Program p;
    const int a = p.addAtom("a"), b = p.addAtom("b"), c = p.addAtom("c");
    p.rules = {choice({a, b}), basic(c, {}, {a, b})};
    // Works on a copy of p, so each variant gets just its two statements. A body lists its
    // negative literals first; the empty braces say that there are none.
    auto withPriorities = [&](int cPriority, int abPriority) {
        Program q = p;
        q.minimize.push_back({cPriority, {{}, {{c, 3}}}});
        q.minimize.push_back({abPriority, {{}, {{a, 2}, {b, 1}}}});
        return q;
    };
    const Program cFirst = withPriorities(2, 1), abFirst = withPriorities(1, 2);
    // With c's level first the costs are {c} = (3, 0), {a} = (0, 2), {b} = (0, 1) and {a, b} = (0,
    // 3), so {b} wins. With the levels swapped, {c} = (0, 3) beats every set that pays for a or b
    // on the first level.
    EXPECT_EQ(optimum(cFirst), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(namedSets(cFirst, optimalAnswerSets(cFirst)), std::vector<NameSet>{{"b"}});
    EXPECT_EQ(optimum(abFirst), (std::vector<int64_t>{0, 3}));
    EXPECT_EQ(namedSets(abFirst, optimalAnswerSets(abFirst)), std::vector<NameSet>{{"c"}});

    // Equal priorities add up to one level; a negative literal costs when false.
    Program merged = withPriorities(1, 1);
    // The new statement charges 5 when c is false. On the single merged level {a, b} costs 2 + 1 +
    // 5 = 8, {a} 7, {b} 6 and {c} 3.
    merged.minimize.push_back({1, {{{c, 5}}, {}}});
    // Bit n - 1 of an AtomSet stands for atom n: a, b and c are atoms 1, 2 and 3.
    const AtomSet ab = 0b011, onlyC = 0b100;
    EXPECT_EQ(costs(merged, ab), std::vector<int64_t>{8});
    EXPECT_EQ(costs(merged, onlyC), std::vector<int64_t>{3});
    EXPECT_EQ(optimum(merged), std::vector<int64_t>{3});
    // Without minimize statements no answer set is better than another, so all of them are
    // optimal.
    EXPECT_EQ(optimalAnswerSets(p), answerSets(p));

    // Requiring a to be both true and false leaves no answer set. The optimum is then an empty
    // vector, which differs from a cost of 0.
    Program none = cFirst;
    none.computePos.push_back(a);
    none.computeNeg.push_back(a);
    EXPECT_TRUE(optimum(none).empty());
    EXPECT_TRUE(optimalAnswerSets(none).empty());
}

TEST(LpOracle, ConsequencesAndProjectionUseNames) {
    // {a, h, u}. b :- not a. with h hidden and u unnamed.
    Lp x;
    const int a = x("a"), h = x("_h"), u = x.p.addAtom();
    x << choice({a, h, u}) << basic(x("b"), {}, {a});
    const Program& p = x.p;
    // Three free choices give 2 * 2 * 2 sets, and b follows from the absence of a. Dropping the
    // unnamed u and the hidden _h leaves just {a} and {b} as projections.
    ASSERT_EQ(answerSets(p).size(), 8u);
    EXPECT_EQ(braveConsequences(p), (NameSet{"_h", "a", "b"}));
    EXPECT_EQ(cautiousConsequences(p), NameSet{});
    EXPECT_EQ(projections(p, answerSets(p)), (std::set<NameSet>{{"a"}, {"b"}}));
    EXPECT_EQ(visibleNames({"_x", "y", "_"}), NameSet{"y"});

    Lp y;
    y << basic(y("a"), {}) << choice({y("b")}, {y("a")}) << basic(y("c"), {}, {y("a")});
    EXPECT_EQ(braveConsequences(y.p), (NameSet{"a", "b"}));
    EXPECT_EQ(cautiousConsequences(y.p), NameSet{"a"});
    // a is a fact, so c can never hold and requiring it removes every answer set. The union over
    // no sets is empty, while the intersection over no sets is all named atoms.
    y.p.computePos.push_back(y("c"));
    EXPECT_EQ(braveConsequences(y.p), NameSet{});
    EXPECT_EQ(cautiousConsequences(y.p), (NameSet{"a", "b", "c"}));
}

TEST(LpOracle, WritesTheNumericFormat) {
    Program p;
    // Separate declarators are evaluated in order, so f, a, b, c and d get the numbers 1 to 5 that
    // the expected text relies on.
    const int f = p.addAtom(), a = p.addAtom("a"), b = p.addAtom("b"), c = p.addAtom("_c");
    const int d = p.addAtom();
    p.rules.push_back(basic(a, {c}, {b}));
    p.rules.push_back(cardinality(b, 1, {a, d}, {c}));
    p.rules.push_back(choice({c, d}));
    // A weight rule writes its bound before the literal counts, a cardinality rule after them.
    // Here that is head 5, bound 3, three literals of which two negative, the atoms 3 4 2 and then
    // their weights 1 4 2.
    p.rules.push_back(weight(d, 3, {{a, 2}}, {{b, 1}, {c, 4}}));
    p.rules.push_back(basic(f, {a, b}));
    // The two statements of priority 7 are merged into one line with the negative a first, and the
    // line of priority 3 precedes it although it was added in between.
    p.minimize.push_back({7, {{{a, 1}}, {{b, 2}}}});
    p.minimize.push_back({3, {{}, {{c, 5}}}});
    p.minimize.push_back({7, {{}, {{d, 1}}}});
    p.computePos = {a};
    p.computeNeg = {f, d};
    EXPECT_EQ(toLparse(p), "1 2 2 1 3 4\n"
                           "2 3 3 1 1 4 2 5\n"
                           "3 2 4 5 0 0\n"
                           "5 5 3 3 2 3 4 2 1 4 2\n"
                           "1 1 2 0 2 3\n"
                           "6 0 1 0 4 5\n"
                           "6 0 3 1 2 3 5 1 2 1\n"
                           "0\n"
                           "2 a\n"
                           "3 b\n"
                           "4 _c\n"
                           "0\n"
                           "B+\n"
                           "2\n"
                           "0\n"
                           "B-\n"
                           "1\n"
                           "5\n"
                           "0\n"
                           "1\n");
    EXPECT_EQ(toLparse(Program()), "0\n0\nB+\n0\nB-\n0\n1\n");
}

// Minimize statements have no rule, so f receives a null pointer for them and must test it before
// looking at heads or type.
void forEachBody(const Program& p, const std::function<void(const Rule*, const Body&)>& f) {
    for (const Rule& r : p.rules) f(&r, r.body);
    for (const Minimize& m : p.minimize) f(nullptr, m.body);
}

TEST(LpOracle, RandomProgramsFollowTheirOptions) {
    LpGenOptions plain;
    plain.constraints = 2;
    plain.minimizeLevels = 3;
    plain.computeAtoms = 1;
    plain.tight = true;
    LpGenOptions loose = plain;
    loose.atoms = 10;
    loose.tight = false;
    loose.negativeInAggregates = false;
    loose.zeroWeights = true;
    loose.duplicateAtoms = true;
    loose.headsInBodies = true;
    loose.cardinalityConstraints = 2;
    // Equal seeds must give equal programs; otherwise a failing index could not be reproduced.
    Rng a(7), b(7);
    EXPECT_EQ(toLparse(randomProgram(a, plain)), toLparse(randomProgram(b, plain)));

    int nonTight = 0, zeroWeights = 0, duplicates = 0, ownHeads = 0, hidden = 0, levels = 0;
    Rng rng(11);
    for (int i = 0; i != 200; ++i) {
        const bool strict = i % 2 == 0;
        const LpGenOptions& o = strict ? plain : loose;
        const Program p = randomProgram(rng, o);
        SCOPED_TRACE(toLparse(p));
        ASSERT_EQ(p.numAtoms, o.atoms);
        if (strict) {
            EXPECT_TRUE(isTight(p));
        }
        nonTight += !isTight(p);
        // Atom 1 is the false atom: unnamed, listed once in B-, and included in the o.atoms
        // checked above.
        EXPECT_EQ(p.nameOf(1), "");
        EXPECT_EQ(std::count(p.computeNeg.begin(), p.computeNeg.end(), 1), 1);
        NameSet names;
        for (int x = 1; x <= p.numAtoms; ++x) {
            if (p.nameOf(x).empty()) continue;
            EXPECT_TRUE(names.insert(p.nameOf(x)).second);
            hidden += p.nameOf(x)[0] == '_';
        }
        EXPECT_EQ(std::count_if(p.rules.begin(), p.rules.end(),
                                [](const Rule& r) { return r.heads[0] == 1; }),
                  o.constraints + o.cardinalityConstraints);
        // Only a lower bound, since a cardinality rule among the o.constraints ordinary ones would
        // be counted too.
        EXPECT_GE(std::count_if(p.rules.begin(), p.rules.end(),
                                [](const Rule& r) {
                                    return r.heads[0] == 1 && r.type == RuleType::cardinality;
                                }),
                  o.cardinalityConstraints);
        // The cost vector has one entry per priority level whatever atoms are true, so the empty
        // set, answer set or not, is enough to count the levels.
        levels += static_cast<int>(costs(p, 0).size()) == o.minimizeLevels;
        forEachBody(p, [&](const Rule* r, const Body& body) {
            std::vector<int> atoms;
            for (const auto* lits : {&body.neg, &body.pos}) {
                for (const WeightedAtom& l : *lits) {
                    EXPECT_NE(l.atom, 1);
                    atoms.push_back(l.atom);
                    zeroWeights += l.weight == 0;
                    if (!o.zeroWeights) {
                        EXPECT_GT(l.weight, 0);
                    }
                    if (r && r->type != RuleType::weight) {
                        EXPECT_EQ(l.weight, 1);
                    }
                    if (r) ownHeads += std::count(r->heads.begin(), r->heads.end(), l.atom) > 0;
                    if (r && !o.headsInBodies) {
                        EXPECT_EQ(std::count(r->heads.begin(), r->heads.end(), l.atom), 0);
                    }
                }
            }
            // Negative and positive atoms are sorted together, so an atom that occurs with its own
            // negation counts as repeated as well.
            std::sort(atoms.begin(), atoms.end());
            const bool repeated = std::adjacent_find(atoms.begin(), atoms.end()) != atoms.end();
            duplicates += repeated;
            if (!o.duplicateAtoms) {
                EXPECT_FALSE(repeated);
            }
            const bool aggregate =
                r && (r->type == RuleType::cardinality || r->type == RuleType::weight);
            if (aggregate && !o.negativeInAggregates) {
                EXPECT_TRUE(body.neg.empty());
            }
        });
    }
    // Every switch that allows something is seen to take effect.
    EXPECT_GT(nonTight, 10);
    EXPECT_GT(zeroWeights, 10);
    EXPECT_GT(duplicates, 10);
    EXPECT_GT(ownHeads, 10);
    EXPECT_GT(hidden, 10);
    EXPECT_EQ(levels, 200);
}

// Two facts of the semantics that the brute force does not use: on tight
// programs the supported models are the answer sets, and without choice
// rules no answer set contains another.
TEST(LpOracle, RandomProgramsAgreeWithKnownTheorems) {
    Rng rng(23);
    int differ = 0, several = 0;
    for (int i = 0; i != 300; ++i) {
        LpGenOptions o;
        o.atoms = rng.range(3, 12);
        o.rules = rng.range(2, 16);
        // The switches follow different remainders of i to mix their combinations. Programs not
        // forced to be tight can still be so by chance, hence the isTight test below.
        o.tight = i % 3 == 0;
        o.choiceRules = i % 2 ? 0 : 2;
        o.constraints = rng.range(0, 2);
        o.duplicateAtoms = i % 5 == 0;
        o.headsInBodies = i % 7 == 0;
        o.zeroWeights = i % 4 == 0;
        o.computeAtoms = rng.range(0, 1);
        const Program p = randomProgram(rng, o);
        SCOPED_TRACE(toLparse(p));
        const std::vector<AtomSet> stable = answerSets(p), supported = supportedModels(p);
        for (AtomSet m : stable) {
            // Relies on supportedModels returning its sets in ascending order; the comparison of
            // the two vectors below likewise needs both in one order.
            EXPECT_TRUE(std::binary_search(supported.begin(), supported.end(), m));
            EXPECT_EQ(reductLeastModel(p, m), m);
        }
        if (isTight(p)) {
            EXPECT_EQ(stable, supported);
        }
        differ += stable != supported;
        several += stable.size() > 1;
        if (o.choiceRules == 0) {
            for (AtomSet m : stable) {
                // (m & n) == m would make m a subset of n, as with 0b001 and 0b011. Constraints
                // and compute statements only remove answer sets, so they cannot break this
                // property.
                for (AtomSet n : stable) EXPECT_TRUE(m == n || (m & n) != m);
            }
        }
    }
    // Guards against a sample in which both semantics coincide or hardly a program has two answer
    // sets, where the checks above would prove little.
    EXPECT_GT(differ, 10);
    EXPECT_GT(several, 30);
}

TEST(LpOracle, ReadsPrintedAnswers) {
    const std::string out = "Corvane, based upon brelt version 1.0.0\n"
                            "Reading from stdin\n"
                            "Solving...\n"
                            "Answer: 1\n"
                            "b c(1,2) \n"
                            "Optimization: 3 1 \n"
                            "Answer: 2\n"
                            "\n"
                            "Optimization: 0 2 \n"
                            "OPTIMUM FOUND\n"
                            "\n"
                            "Models      : 1     \n"
                            "  Enumerated: 2\n"
                            "  Optimum   : yes\n"
                            "Optimization: 0 2 \n";
    // The blank line after the second answer header is the empty answer set, not a missing one.
    // The optimization line in the closing statistics repeats the last cost and must not be read
    // as a third entry.
    const PrintedAsp printed = parseAspOutput(out);
    EXPECT_EQ(printed.answers, (std::vector<NameSet>{{"b", "c(1,2)"}, {}}));
    EXPECT_EQ(printed.optimizations, (std::vector<std::vector<int64_t>>{{3, 1}, {0, 2}}));
    EXPECT_TRUE(printed.consequences.empty());
    EXPECT_EQ(printed.result, "OPTIMUM FOUND");

    const PrintedAsp brave =
        parseAspOutput("Cautious consequences:\na b \nCautious consequences:\na \nSATISFIABLE\n");
    EXPECT_TRUE(brave.answers.empty());
    // Consequences are printed anew as they are refined; each printed set is kept in order, so the
    // last one is the final result.
    EXPECT_EQ(brave.consequences, (std::vector<NameSet>{{"a", "b"}, {"a"}}));
    EXPECT_EQ(brave.result, "SATISFIABLE");
    EXPECT_EQ(parseAspOutput("UNSATISFIABLE\n").result, "UNSATISFIABLE");
}

} // namespace
