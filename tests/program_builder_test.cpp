// The program builder: shared bodies, compute literals, names, statistics
// and the body index; the lists of the nodes.

#include "interrupt.h"
#include "program_builder.h"
#include "solver.h"
#include "support/builder_rules.h"
#include "unfounded_check.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace Brelt;

namespace {

// Copies the bodies that have this atom as a head into a vector, so that a test can compare them
// with a literal list. The atom must already exist, because the node is dereferenced without a
// check.
std::vector<Var> preds(const ProgramBuilder& b, Var a) {
    const NodeList& p = b.getAtom(a)->preds;
    return std::vector<Var>(p.begin(), p.end());
}

// The constructor starts the program, so a test can add rules at once. Members are destroyed in
// reverse order, so the index declared first outlives the builder that was started with it.
struct Fixture {
    Fixture() { b.startProgram(index); }
    AtomIndex index;
    ProgramBuilder b;
};

} // namespace

// Seven rules give five bodies, numbered in the order they first appear: 0 for the two basic
// rules, 1 for the choice rule, 2 and 3 for the weight rules, 4 for the two cardinality rules. The
// order of literals does not matter for sharing, but the rule type does.
TEST(ProgramBuilder, EqualBodiesAreShared) {
    Fixture f;
    ProgramBuilder& b = f.b;
    addRule(b, basicRule, {1}, {2, -3});
    addRule(b, basicRule, {4}, {-3, 2});
    addRule(b, choiceRule, {5}, {2, -3});
    // Literal -3 has weight 2 here and so reaches the bound of 2 alone, which is what makes body 2
    // supported below.
    addRule(b, weightRule, {6}, {2, -3}, 2, {1, 2});
    addRule(b, weightRule, {7}, {2, -3}, 2, {1, 2});
    addRule(b, cardinalityRule, {8}, {2, -3, 9}, 2);
    addRule(b, cardinalityRule, {10}, {9, -3, 2}, 2);
    ASSERT_EQ(b.numBodies(), 5u);
    const PrgBodyNode& shared = *b.getBody(0);
    EXPECT_EQ(std::vector<Var>(shared.heads.begin(), shared.heads.end()), (std::vector<Var>{1, 4}));
    // Positive literals come before negative ones whichever rule created the body, so posSize is
    // also the index of the first negative goal.
    EXPECT_EQ(shared.posSize(), 1u);
    EXPECT_EQ(shared.goal(0), posLit(2));
    EXPECT_EQ(shared.goal(1), negLit(3));
    EXPECT_EQ(b.getBody(1)->rtype(), choiceRule);
    EXPECT_EQ(b.getBody(2)->rtype(), weightRule); // weight bodies are never shared
    EXPECT_EQ(b.getBody(3)->rtype(), weightRule);
    EXPECT_EQ(b.getBody(4)->rtype(), cardinalityRule);
    EXPECT_EQ(std::vector<Var>(b.getBody(4)->heads.begin(), b.getBody(4)->heads.end()),
              (std::vector<Var>{8, 10}));
    EXPECT_EQ(preds(b, 4), std::vector<Var>{0});
    // Atom 2 is in the body of all seven rules but lists each body once, so adding a head to a
    // shared body must not add a second dependency.
    EXPECT_EQ(std::vector<Var>(b.getAtom(2)->posDep.begin(), b.getAtom(2)->posDep.end()),
              (std::vector<Var>{0, 1, 2, 3, 4}));
    // Supported from the start: a body whose negative weight reaches its
    // bound; not yet: a basic body with a positive literal.
    EXPECT_TRUE(b.getBody(2)->isSupported());
    EXPECT_FALSE(b.getBody(0)->isSupported());
    // Slot 0 is the total over all rule types: 2 basic, 1 choice, 2 weight and 2 cardinality.
    // Rules that reuse a body still count.
    EXPECT_EQ(b.stats().rules[0], 7u);
    EXPECT_EQ(b.stats().rules[basicRule], 2u);
    EXPECT_EQ(b.stats().rules[weightRule], 2u);
}

TEST(ProgramBuilder, BodiesThatCanNeverHoldKeepNoHeads) {
    Fixture f;
    ProgramBuilder& b = f.b;
    addRule(b, basicRule, {1}, {2, -3});
    // This is the body of the first rule again, now with head 3. If the body held, 3 would be
    // derived and -3 would fail, so the body must be false. That also unlinks atom 1, which came
    // from the earlier rule.
    addRule(b, basicRule, {3}, {-3, 2}); // holds only while its head is false
    addRule(b, basicRule, {4}, {2, -2}); // contradictory: discarded
    ASSERT_EQ(b.numBodies(), 1u);
    const PrgBodyNode& body = *b.getBody(0);
    EXPECT_EQ(body.value(), value_false);
    EXPECT_TRUE(body.heads.empty()); // a constraint now: the body must not hold
    EXPECT_TRUE(b.getAtom(1)->preds.empty());
    EXPECT_TRUE(b.getAtom(3)->preds.empty());
    addRule(b, basicRule, {9}, {2, -3}); // the false body creates no head
    EXPECT_EQ(b.numBodies(), 1u);
    EXPECT_TRUE(body.heads.empty());
    // Ids 0 to 3 are counted. Neither head 4 of the discarded rule nor head 9 of the false body
    // enlarged the atom table.
    EXPECT_EQ(b.numAtoms(), 4u);
    // Four rules were added, but the contradictory one is not counted. The one with the false body
    // is.
    EXPECT_EQ(b.stats().rules[0], 3u);
}

TEST(ProgramBuilder, ComputeLiteralsGiveValuesAndConflicts) {
    Fixture f;
    ProgramBuilder& b = f.b;
    addRule(b, basicRule, {1}, {}); // a fact
    addRule(b, basicRule, {2}, {3});
    b.setCompute(1, true);
    b.setCompute(2, true);
    b.setCompute(3, false);
    EXPECT_EQ(b.getAtom(1)->value(), value_true);      // has a fact
    EXPECT_EQ(b.getAtom(2)->value(), value_weak_true); // still needs a rule
    EXPECT_EQ(b.getAtom(3)->value(), value_false);
    EXPECT_FALSE(b.hasConflict());
    EXPECT_EQ(b.compute().size(), 3u);
    // Asking again for the value an atom already has is harmless. Only the opposite value in the
    // next call raises the conflict, and endProgram then returns false.
    b.setCompute(2, true);
    EXPECT_FALSE(b.hasConflict());
    b.setCompute(2, false);
    EXPECT_TRUE(b.hasConflict());
    Solver s;
    EXPECT_FALSE(b.endProgram(s, false, false)); // no answer set
}

TEST(ProgramBuilder, NamesCreateAtomsAndAreSortedAtTheEnd) {
    Fixture f;
    ProgramBuilder& b = f.b;
    // Naming an atom that no rule has mentioned enlarges the table up to its id, so ids 0 to 7
    // make 8 atoms.
    b.setAtomName(7, "g");
    EXPECT_EQ(b.numAtoms(), 8u);
    // A null name is accepted and is stored as an empty string.
    b.setAtomName(2, nullptr);
    b.setAtomName(5, "e");
    addRule(b, basicRule, {7}, {});
    // Names arrive in the order 7, 2, 5 and stay unsorted until endProgram, which leaves them as
    // 2, 5, 7 and moves sortedEnd to the full size.
    EXPECT_EQ(f.index.sortedEnd(), 0u);
    Solver s;
    ASSERT_TRUE(b.endProgram(s, false, false));
    EXPECT_TRUE(b.frozen());
    ASSERT_EQ(f.index.size(), 3u);
    EXPECT_EQ(f.index.sortedEnd(), 3u);
    EXPECT_EQ(f.index[0].first, 2u);
    EXPECT_EQ(f.index[0].second.name, "");
    EXPECT_EQ(f.index[1].first, 5u);
    EXPECT_EQ(f.index[2].second.name, "g");
}

// An atom that occurs negatively in more bodies than its list keeps in
// place is still marked nant after its dependency lists are released.
TEST(ProgramBuilder, NegativeOccurrencesMarkNantAfterPreprocessing) {
    Fixture f;
    ProgramBuilder& b = f.b;
    addRule(b, basicRule, {1}, {-2});     // b :- not x.
    addRule(b, basicRule, {2}, {-1});     // x :- not b.
    addRule(b, basicRule, {3}, {-1, -2}); // a1 :- not b, not x.
    addRule(b, basicRule, {4}, {2, -1});  // a2 :- x, not b.
    Solver s;
    ASSERT_TRUE(b.endProgram(s, false, false));
    ASSERT_TRUE(b.getAtom(1)->hasVar());
    EXPECT_TRUE(s.nant(b.getAtom(1)->var()));
}

TEST(ProgramBuilder, StatisticsOfASmallProgram) {
    Fixture f;
    ProgramBuilder& b = f.b;
    // The fixture has already started the builder. Starting it again before any rule is added sets
    // the optional arguments explicitly.
    b.startProgram(f.index, nullptr, 0);
    addRule(b, choiceRule, {1, 2}, {});
    addRule(b, basicRule, {3}, {1, -2});
    addRule(b, cardinalityRule, {4}, {1, 2, 3}, 2);
    addRule(b, basicRule, {5}, {5}); // discarded: needs its own head
    // An optimize rule counts in the rule statistics but makes no body. Its two literals end up in
    // the minimize list instead.
    addRule(b, optimizeRule, {}, {1, 3}, 0, {2, 1});
    Solver s;
    ASSERT_TRUE(b.endProgram(s, false, false));
    const PreproStats& st = b.stats();
    // The choice rule's empty body counts too, next to those of the basic and the cardinality
    // rule.
    EXPECT_EQ(st.bodies, 3u);
    EXPECT_EQ(st.atoms, 4u); // a discarded rule creates no atom
    EXPECT_EQ(st.rules[0], 4u);
    EXPECT_EQ(st.rules[choiceRule], 1u);
    EXPECT_EQ(st.rules[basicRule], 1u);
    EXPECT_EQ(st.rules[cardinalityRule], 1u);
    EXPECT_EQ(st.rules[optimizeRule], 1u);
    EXPECT_EQ(st.sccs, PrgNode::noScc); // no unfounded-set check
    EXPECT_EQ(st.numEqs(), 0u);
    // Atoms 1 to 4 and the three bodies have variables.
    EXPECT_EQ(s.numVars(), 7u);
    ASSERT_NE(b.getMinimize(), nullptr);
    EXPECT_EQ(b.getMinimize()->lits.size(), 2u);
    EXPECT_EQ(b.getMinimize()->next, nullptr);
}

TEST(ProgramBuilder, StatisticsAccumulate) {
    PreproStats a, o;
    a.sccs = PrgNode::noScc;
    o.sccs = 2;
    o.rules[0] = 3;
    o.eqAtoms = 1;
    o.transStats().auxAtoms = 4;
    // Counters are added up, while sccs takes the value of the argument, as the second call shows
    // by going from 2 back to noScc.
    a.accu(o);
    EXPECT_EQ(a.sccs, 2u);
    EXPECT_EQ(a.rules[0], 3u);
    EXPECT_EQ(a.eqAtoms, 1u);
    // Only o asked for transStats, so accu has to create the block in a. The assertion stops the
    // test before a null pointer is read.
    ASSERT_NE(a.trans, nullptr);
    EXPECT_EQ(a.trans->auxAtoms, 4u);
    o.sccs = PrgNode::noScc;
    a.accu(o);
    EXPECT_EQ(a.sccs, PrgNode::noScc);
    EXPECT_EQ(a.rules[0], 6u);
}

TEST(ProgramBuilder, MergedAtomsCombineValues) {
    Fixture f;
    ProgramBuilder& b = f.b;
    b.resize(4);
    b.setCompute(1, true);
    EXPECT_TRUE(b.mergeEqAtoms(2, 1));
    EXPECT_TRUE(b.mergeEqAtoms(3, 2)); // follows the chain to atom 1
    EXPECT_EQ(b.getEqAtom(3), 1u);
    EXPECT_EQ(b.getAtom(1)->value(), value_weak_true);
    b.setCompute(4, false);
    // Atom 3 stands for atom 1, which is wanted true, while 4 is false. The merge fails and is not
    // counted, so eqAtoms stays at 2.
    EXPECT_FALSE(b.mergeEqAtoms(4, 3));
    EXPECT_TRUE(b.hasConflict());
    EXPECT_EQ(b.stats().eqAtoms, 2u);
}

TEST(ProgramBuilder, ExtendedRulesAreHandledNativelyAsTheModeSays) {
    Fixture f;
    ProgramBuilder& b = f.b;
    PrgRule card(cardinalityRule), big(cardinalityRule), choice(choiceRule), weight(weightRule);
    card.setBound(2);
    big.setBound(3);
    for (Var a = 2; a != 5; ++a) card.addToBody(a, true);
    for (Var a = 2; a != 9; ++a) big.addToBody(a, true);
    // mode, card (3 choose 2), big (7 choose 3), choice, weight (empty, bound 0)
    const std::pair<ProgramBuilder::ExtendedRuleMode, const char*> cases[] = {
        {ProgramBuilder::ext_no, "1111"},     {ProgramBuilder::ext_all, "0000"},
        {ProgramBuilder::ext_choice, "1101"}, {ProgramBuilder::ext_card, "0011"},
        {ProgramBuilder::ext_weight, "0010"}, {ProgramBuilder::ext_integ, "1111"},
        {ProgramBuilder::ext_dynamic, "0110"}};
    // Character i of the expected text belongs to rule i of the array, and '1' means that the rule
    // is kept as it is. In dynamic mode the small rule with 3 subsets of size 2 is expanded, while
    // the one with 35 subsets of size 3 is kept.
    for (auto [mode, expected] : cases) {
        SCOPED_TRACE(mode);
        b.setExtendedRuleMode(mode);
        const PrgRule* rules[] = {&card, &big, &choice, &weight};
        for (int i = 0; i != 4; ++i) EXPECT_EQ(b.handleNatively(*rules[i]), expected[i] == '1');
    }
}

// An interruption ends a program with Interrupted, not with "no answer
// set", at the first safe point of each way through preprocessing: the
// transformation of extended rules, a pass of equivalence preprocessing and
// the simple form. Builder, check and solver can still be released (the
// sanitizer build looks for leaks).
TEST(ProgramBuilder, InterruptionThrowsAndLeavesAReleasableProgram) {
    const std::pair<uint32, ProgramBuilder::ExtendedRuleMode> cases[] = {
        {5, ProgramBuilder::ext_all}, {5, ProgramBuilder::ext_no}, {0, ProgramBuilder::ext_no}};
    for (auto [eqIters, ext] : cases) {
        SCOPED_TRACE("eq " + std::to_string(eqIters) + ", ext " + std::to_string(ext));
        AtomIndex index;
        ProgramBuilder b;
        b.startProgram(index, new DefaultUnfoundedCheck(), eqIters);
        b.setExtendedRuleMode(ext);
        addRule(b, choiceRule, {2, 3}, {});
        addRule(b, basicRule, {4}, {5, 2}); // 4 and 5 form a positive loop
        addRule(b, basicRule, {5}, {4, 3});
        addRule(b, cardinalityRule, {6}, {2, 3, 4}, 2);
        Solver s;
        requestInterrupt();
        EXPECT_THROW(b.endProgram(s, false, false), Interrupted);
        interruptFlag_g = 0; // withdrawn for the next case and the other tests
    }
}

TEST(BodyIndex, FindsEveryBodyOfAHashAfterRemovals) {
    BodyIndex idx;
    // Few distinct hashes for many bodies: long probe sequences.
    for (uint32 id = 0; id != 2000; ++id) idx.insert(id % 7, id);
    for (uint32 id = 0; id < 2000; id += 3) idx.remove(id % 7, id);
    // No entry has hash 99, as the hashes run from 0 to 6. Such a removal must leave the size as
    // it was.
    idx.remove(99, 5); // not there
    for (uint32 id = 0; id != 2000; ++id) {
        // About 286 ids share each hash, so find needs the predicate to tell them apart. It must
        // also go on past removed entries, or later ids of the same hash would be lost.
        const uint32 found = idx.find(id % 7, [id](uint32 c) { return c == id; });
        EXPECT_EQ(found, id % 3 == 0 ? BodyIndex::none : id);
    }
    EXPECT_EQ(idx.size(), 2000u - 667u);
}

// Bodies fill several chunks of the node storage, and a body too large for a
// chunk gets a block of its own between them: each is found by its identifier
// with its goals and, for a weight body, its extended record.
TEST(ProgramBuilder, BodiesAcrossChunksAndOwnBlocksAreFoundByIdentifier) {
    Fixture f;
    ProgramBuilder& b = f.b;
    const int small = 150000, large = 150000;
    for (int i = 0; i != small; ++i) addRule(b, basicRule, {1}, {i + 2, -(i + 3)});
    std::vector<int> body, weights;
    for (int i = 0; i != large; ++i) {
        body.push_back(i + 2);
        weights.push_back(i % 7 + 1);
    }
    addRule(b, weightRule, {1}, body, 10, weights);
    addRule(b, cardinalityRule, {1}, {2, 3, 4}, 2);
    for (int i = 0; i != 1000; ++i) addRule(b, basicRule, {1}, {-(i + 2)});
    ASSERT_EQ(b.numBodies(), uint32(small + 2 + 1000));
    for (int i = 0; i != small; ++i) {
        const PrgBodyNode& x = *b.getBody(i);
        ASSERT_EQ(x.size(), 2u) << i;
        ASSERT_EQ(x.goal(0), posLit(i + 2)) << i;
        ASSERT_EQ(x.goal(1), negLit(i + 3)) << i;
    }
    const PrgBodyNode& w = *b.getBody(small);
    EXPECT_EQ(w.rtype(), weightRule);
    ASSERT_EQ(w.size(), uint32(large));
    EXPECT_EQ(w.bound(), 10);
    for (int i = 0; i != large; ++i) {
        ASSERT_EQ(w.goal(i), posLit(i + 2)) << i;
        ASSERT_EQ(w.weight(i), i % 7 + 1) << i;
    }
    const PrgBodyNode& c = *b.getBody(small + 1);
    EXPECT_EQ(c.rtype(), cardinalityRule);
    EXPECT_EQ(c.bound(), 2);
    EXPECT_EQ(c.goal(2), posLit(4));
    for (int i = 0; i != 1000; ++i)
        ASSERT_EQ(b.getBody(small + 2 + i)->goal(0), negLit(i + 2)) << i;
}

// Every operation on lists that grow past the two entries kept in place and
// shrink again, against std::vector.
TEST(NodeList, BehavesLikeAVectorAcrossItsTwoForms) {
    NodeList list;
    std::vector<Var> ref;
    const auto same = [&]() {
        return std::vector<Var>(list.begin(), list.end()) == ref && list.size() == ref.size();
    };
    for (Var x = 1; x != 40; ++x) {
        list.push_back(x);
        ref.push_back(x);
        ASSERT_TRUE(same()) << x;
    }
    list.erase(list.begin() + 3, list.begin() + 30);
    ref.erase(ref.begin() + 3, ref.begin() + 30);
    EXPECT_TRUE(same());
    list.resize(2);
    ref.resize(2);
    list.push_back(list[0]); // an entry of the list itself
    ref.push_back(ref[0]);
    EXPECT_TRUE(same());
    NodeList moved(std::move(list));
    EXPECT_TRUE(list.empty());
    list.swap(moved);
    EXPECT_TRUE(same());
    list.freeMemory();
    ref.clear();
    EXPECT_TRUE(same());
    for (Var x : {7u, 8u, 9u}) {
        list.push_back(x);
        ref.push_back(x);
    }
    list.pop_back();
    ref.pop_back();
    EXPECT_TRUE(same());
    EXPECT_EQ(list.back(), 8u);
    for (Var x = 10; x != 20; ++x) list.push_back(x);
    list.shrinkInPlace(1); // from a block
    ref.resize(1);
    EXPECT_TRUE(same());
    list.push_back(30); // in place again, then into a new block
    list.push_back(31);
    list.push_back(32);
    ref.insert(ref.end(), {30, 31, 32});
    EXPECT_TRUE(same());
    list.shrinkInPlace(2);
    ref.resize(2);
    EXPECT_TRUE(same());
}
