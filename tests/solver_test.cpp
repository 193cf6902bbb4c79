// The solver core: literal, antecedent and pod_vector basics, propagation of
// binary, ternary and long clauses, undo, glue and learnt-nogood reduction,
// simplification at level 0, post-propagator order, and a search against
// brute force.

#include "clause.h"
#include "solver.h"
#include "support/cnf_oracle.h"
#include "support/test_literals.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Brelt;

namespace {

// A constraint whose propagate answer is scripted; it records the call order.
class ScriptedConstraint : public Constraint {
public:
    ScriptedConstraint(std::vector<int>& log, int id, bool keep, Literal fail)
        : log_(log), id_(id), keep_(keep), fail_(fail) {}
    // Logs the visit before answering, so a failing constraint shows up in the log too. The second
    // field of the result says whether the watch stays: a scripted failure reports true there
    // whatever keep_ holds, while a success passes keep_ on.
    PropResult propagate(const Literal&, uint32&, Solver& s) override {
        log_.push_back(id_);
        if (fail_ != Literal()) return PropResult(s.force(fail_, Antecedent(this)), true);
        return PropResult(true, keep_);
    }
    // Adds no literals, so a conflict raised through this constraint gets no explanation from it.
    void reason(const Literal&, LitVec&) override {}
    Constraint_t::Type type() const override { return Constraint_t::typeStatic; }

private:
    // Shared by the constraints of one test, so the ids in it give the visiting order across all
    // of them.
    std::vector<int>& log_;
    int id_;
    bool keep_;
    // The default Literal() means that no failure is scripted; such a literal can therefore not be
    // used as the one to force.
    Literal fail_;
};

} // namespace

// A literal's index is twice its variable plus one if negative, so variable 7 gives 14 and 15. The
// flag bit changes rep() but must not affect equality. For a negative literal, the value that
// makes it true is value_false.
TEST(CoreTypes, LiteralEncoding) {
    const Literal p = posLit(7), n = negLit(7);
    EXPECT_EQ(~~p, p);
    EXPECT_EQ(~p, n);
    EXPECT_EQ(p.index(), 14u);
    EXPECT_EQ(n.index(), 15u);
    EXPECT_EQ(n.var(), 7u);
    EXPECT_TRUE(n.sign());
    Literal f = p;
    f.flag();
    EXPECT_EQ(f, p);
    EXPECT_NE(f.rep(), p.rep());
    EXPECT_EQ(trueValue(n), value_false);
    EXPECT_EQ(falseValue(n), value_true);
}

TEST(CoreTypes, AntecedentRoundTrip) {
    const Var big = (1u << 29) + 5; // the top bit of r's word spills into hi
    // The large variable appears in the first place, in the second, and beside another large one,
    // so both packed literals are tested near the upper range.
    const std::pair<Literal, Literal> cases[] = {
        {posLit(1), negLit(2)}, {negLit(big), posLit(big - 1)}, {posLit(3), negLit(big)}};
    for (auto [q, r] : cases) {
        Antecedent a(q, r);
        EXPECT_EQ(a.type(), Antecedent::ternary);
        EXPECT_EQ(a.firstLiteral().rep(), q.rep());
        EXPECT_EQ(a.secondLiteral().rep(), r.rep());
        Antecedent b(q);
        EXPECT_EQ(b.type(), Antecedent::binary);
        EXPECT_EQ(b.firstLiteral().rep(), q.rep());
    }
    EXPECT_TRUE(Antecedent().isNull());
    // Even the positive literal of variable 0 must encode to a non-zero word, or it could be
    // mistaken for the null antecedent.
    EXPECT_EQ(Antecedent(posLit(0)).asUint(), 1u);
}

TEST(CoreTypes, PodVectorGrowth) {
    vek_lib::pod_vector<int> v;
    std::vector<uint32> caps;
    for (int i = 0; i != 20; ++i) {
        uint32 before = v.capacity();
        v.push_back(i);
        if (v.capacity() != before) caps.push_back(v.capacity());
    }
    // Capacity starts at 4 and then grows by half, rounded down: 9 becomes 13 and 13 becomes 19.
    EXPECT_EQ(caps, (std::vector<uint32>{4, 6, 9, 13, 19, 28}));
    // The end of the range is exclusive: 2, 3 and 4 go, 17 elements stay, and 5 moves to index 2.
    v.erase(v.begin() + 2, v.begin() + 5);
    EXPECT_EQ(v.size(), 17u);
    EXPECT_EQ(v[2], 5);
    v.push_back(v[0]); // aliasing an element of the vector itself
    EXPECT_EQ(v.back(), 0);
    v.resize(3);
    v.shrink_to_fit();
    EXPECT_EQ(v.capacity(), 3u);
    EXPECT_EQ((std::vector<int>(v.begin(), v.end())), (std::vector<int>{0, 1, 5}));
    v.clear();
    v.shrink_to_fit();
    EXPECT_EQ(v.capacity(), 0u);
    v.push_back(7);
    EXPECT_EQ(v.capacity(), 4u);
}

TEST(CoreTypes, SaveAndClear) {
    Solver s;
    addVars(s, 2);
    s.assume(posLit(1));
    Assignment& a = s.assignment();
    a.saveAndClear(1);
    EXPECT_EQ(a.value(1), value_free);
    EXPECT_EQ(a.savedValue(1), value_true);
    // Gives the variable the opposite value by overwriting its word. clearValue must then free it
    // without saving, so the true saved earlier survives instead of false.
    a.words[1] = AssignWord::make(1, value_false);
    a.clearValue(1);
    EXPECT_EQ(a.savedValue(1), value_true);
}

TEST(SolverPropagation, ForceKeepsExistingAssignment) {
    Solver s;
    addVars(s, 3);
    ASSERT_TRUE(s.force(posLit(1), Antecedent()));
    s.assume(posLit(2));
    // The literal already holds from level 0. Forcing it again succeeds but must not replace its
    // level or its null reason with those of the later attempt.
    EXPECT_TRUE(s.force(posLit(1), Antecedent(posLit(2))));
    EXPECT_EQ(s.level(1), 0u);
    EXPECT_TRUE(s.reason(1).isNull());
    EXPECT_FALSE(s.force(negLit(1), Antecedent(posLit(2))));
    EXPECT_EQ(s.conflict().size(), 2u); // reason literal, then the true complement
    EXPECT_EQ(s.conflict()[0], posLit(2));
    EXPECT_EQ(s.conflict()[1], posLit(1));
}

TEST(SolverPropagation, NoLearningConflictHoldsOnlyTheViolatedLiteral) {
    Solver s;
    s.strategies.search = SolverStrategies::noLearning;
    addVars(s, 2);
    s.force(posLit(1), Antecedent());
    // Compared with the learning case, the antecedent's literal 2 is left out and only the true
    // literal that contradicts the forced one remains.
    EXPECT_FALSE(s.force(negLit(1), Antecedent(posLit(2))));
    ASSERT_EQ(s.conflict().size(), 1u);
    EXPECT_EQ(s.conflict()[0], posLit(1));
}

TEST(SolverPropagation, BinaryTernaryAndLongClauses) {
    Solver s;
    addVars(s, 6);
    ASSERT_TRUE(s.addBinary(negLit(1), posLit(2), false));             // 1 -> 2
    ASSERT_TRUE(s.addTernary(negLit(2), negLit(3), posLit(4), false)); // 2,3 -> 4
    LitVec cl;
    for (int l : {-4, -1, -3, 5}) cl.push_back(lit(l)); // 4,1,3 -> 5
    ASSERT_TRUE(ClauseCreator::createClause(s, Constraint_t::typeStatic, cl));
    ASSERT_TRUE(s.endAddConstraints());
    // With only 3 true, each clause containing -3 still has at least two open literals, so nothing
    // follows. Adding 1 at level 2 gives 2 by the binary clause, then 4 by the ternary one, then 5
    // by the long one.
    s.assume(posLit(3));
    ASSERT_TRUE(s.propagate());
    EXPECT_EQ(s.value(4), value_free);
    s.assume(posLit(1));
    ASSERT_TRUE(s.propagate());
    EXPECT_TRUE(s.isTrue(posLit(2)) && s.isTrue(posLit(4)) && s.isTrue(posLit(5)));
    EXPECT_EQ(s.reason(2).type(), Antecedent::binary);
    EXPECT_EQ(s.reason(4).type(), Antecedent::ternary);
    EXPECT_EQ(s.level(5), 2u);
    EXPECT_EQ(s.value(6), value_free);
    EXPECT_EQ(s.numAssignedVars(), 5u);
    // Nothing at level 2 was marked seen; undo restores the free state.
    EXPECT_FALSE(s.seen(4));
    s.undoUntil(1);
    EXPECT_EQ(s.value(4), value_free);
    EXPECT_EQ(s.value(5), value_free);
    EXPECT_TRUE(s.isTrue(posLit(3)));
}

TEST(SolverPropagation, BinaryConflictLeavesWatchListsIntact) {
    Solver s;
    addVars(s, 5);
    s.addBinary(negLit(1), posLit(2), false);
    s.addBinary(negLit(1), negLit(3), false);
    s.addBinary(negLit(1), posLit(4), false);
    s.addTernary(negLit(1), posLit(5), posLit(2), false);
    ASSERT_TRUE(s.endAddConstraints());
    s.assume(posLit(1));
    s.force(posLit(3), Antecedent()); // queued behind 1, so 1's lists see ~3 false
    EXPECT_FALSE(s.propagate());
    EXPECT_TRUE(s.isTrue(posLit(2)));  // visited before the conflict
    EXPECT_EQ(s.value(4), value_free); // after the conflict: not visited
    EXPECT_EQ(s.watchList(posLit(1)).binary().size(), 3u);
    EXPECT_EQ(s.watchList(posLit(1)).ternary().size(), 1u);
    ASSERT_EQ(s.conflict().size(), 2u);
    EXPECT_EQ(s.conflict()[0], posLit(1));
    EXPECT_EQ(s.conflict()[1], posLit(3));
    EXPECT_EQ(s.queueSize(), 0u);
}

TEST(SolverPropagation, GenericConflictKeepsUnvisitedWatchesInOrder) {
    Solver s;
    addVars(s, 3);
    std::vector<int> log;
    auto* keep = new ScriptedConstraint(log, 1, true, Literal());
    auto* drop = new ScriptedConstraint(log, 2, false, Literal());
    auto* fail = new ScriptedConstraint(log, 3, true, negLit(2));
    auto* after = new ScriptedConstraint(log, 4, true, Literal());
    for (Constraint* c :
         {(Constraint*)keep, (Constraint*)drop, (Constraint*)fail, (Constraint*)after}) {
        s.addConstraint(c);
        s.addWatch(posLit(1), c, 0);
    }
    ASSERT_TRUE(s.endAddConstraints());
    s.assume(posLit(2));
    s.assume(posLit(1));
    EXPECT_FALSE(s.propagate());
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    const auto ws = s.watchList(posLit(1)).generic();
    ASSERT_EQ(ws.size(), 3u);
    EXPECT_EQ(ws[0].con, keep);
    EXPECT_EQ(ws[1].con, fail);
    EXPECT_EQ(ws[2].con, after);
}

TEST(SolverPropagation, TopLevelLiteralsAreMarkedSeen) {
    Solver s;
    addVars(s, 3);
    s.addBinary(negLit(1), posLit(2), false);
    s.addUnary(posLit(1));
    ASSERT_TRUE(s.endAddConstraints());
    // Variable 1 is asserted and 2 is derived from it, but both are fixed at level 0 and so count
    // as seen.
    EXPECT_TRUE(s.seen(1) && s.seen(2));
    EXPECT_FALSE(s.seen(3));
}

TEST(SolverUndo, ProgressSavingSkipsTheHighestUndoneLevel) {
    struct Case {
        int saveProgress;
        uint32 target;
        ValueRep saved1, saved2, saved3;
    };
    const Case cases[] = {
        {0, 0, value_free, value_free, value_free},  // off
        {1, 2, value_free, value_free, value_free},  // one level: nothing saved
        {1, 1, value_free, value_false, value_free}, // two levels: the lower one only
        {1, 0, value_true, value_false, value_free}, // three levels
        {3, 0, value_free, value_free, value_free},  // not more than three levels
        // saveAll: every undone level, the highest too
        {SolverStrategies::saveAll, 2, value_free, value_free, value_true},
        {SolverStrategies::saveAll, 0, value_true, value_false, value_true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saveProgress * 10 + c.target);
        Solver s;
        s.strategies.saveProgress = c.saveProgress;
        addVars(s, 3);
        ASSERT_TRUE(s.endAddConstraints());
        s.assume(posLit(1));
        s.assume(negLit(2));
        s.assume(posLit(3));
        s.undoUntil(c.target);
        EXPECT_EQ(s.decisionLevel(), c.target);
        EXPECT_EQ(s.savedValue(1), c.saved1);
        EXPECT_EQ(s.savedValue(2), c.saved2);
        EXPECT_EQ(s.savedValue(3), c.saved3);
    }
}

// The learnt nogood of a conflict keeps the number of its decision levels.
// Decisions 1, 3 and 4 make levels 1 to 3, and 1 implies 6 on level 1; the
// two clauses clash on 5, so the nogood is -1 -6 -3 -4 over three levels.
TEST(SolverLearnts, GlueIsMeasuredAtLearning) {
    Solver s;
    addVars(s, 6);
    s.startAddConstraints();
    ASSERT_TRUE(s.addBinary(lit(-1), lit(6), false));
    for (int x : {5, -5}) {
        ASSERT_TRUE(
            ClauseCreator::createClause(s, Constraint_t::typeStatic, lits({-1, -6, -3, -4, x})));
    }
    ASSERT_TRUE(s.endAddConstraints());
    s.strategies.cflMinAntes = 0;   // -6 would go as implied by -1
    s.strategies.reduceFirst = 500; // the glue is measured for the glue reduction
    for (int x : {1, 3, 4}) {
        s.assume(lit(x));
        if (!s.propagate()) break;
    }
    ASSERT_TRUE(s.hasConflict());
    ASSERT_TRUE(s.resolveConflict());
    ASSERT_EQ(s.numLearntConstraints(), 1u);
    EXPECT_EQ(s.getLearnt(0).glue(), 3u);
    EXPECT_TRUE(s.isTrue(lit(-4)));
}

namespace {
// A learnt clause of the ten free literals from variable first on.
LearntConstraint* learnTen(Solver& s, int first, uint32 glue) {
    LitVec c;
    for (int v = first; v != first + 10; ++v) c.push_back(lit(v));
    Constraint* out = nullptr;
    EXPECT_TRUE(ClauseCreator::createClause(s, Constraint_t::typeConflict, c, 1, &out, glue));
    return static_cast<LearntConstraint*>(out);
}
} // namespace

// Tiers: glue <= 2 stays for good, glue <= 6 while used; of the rest three
// quarters go, highest glue first. A use lowers the glue, never raises it.
TEST(SolverLearnts, GlueTiersDecideWhatAReductionKeeps) {
    Solver s;
    addVars(s, 60);
    ASSERT_TRUE(s.endAddConstraints());
    s.strategies.glueCore = 2;
    s.strategies.glueMid = 6;
    auto learn = [&s](int first, uint32 glue) { return learnTen(s, first, glue); };
    LearntConstraint* core = learn(1, 2);
    LearntConstraint* used = learn(11, 7);
    LearntConstraint* unused = learn(21, 5);
    for (int first : {31, 41, 51}) learn(first, 9);
    used->noteReasonUse(5);
    used->noteReasonUse(6);
    EXPECT_EQ(used->glue(), 5u);
    EXPECT_EQ(core->glue(), 2u);
    s.reduceLearntsByGlue(); // candidates: unused and the three of glue 9
    ASSERT_EQ(s.numLearntConstraints(), 3u);
    EXPECT_EQ(&s.getLearnt(0), core);
    EXPECT_EQ(&s.getLearnt(1), used);
    EXPECT_EQ(&s.getLearnt(2), unused);
    s.reduceLearntsByGlue(); // the use is spent: both mid-tier nogoods go
    ASSERT_EQ(s.numLearntConstraints(), 1u);
    EXPECT_EQ(&s.getLearnt(0), core);
}

// With tier1Idle = 2, a nogood of the first tier that served as no reason
// in two reductions in a row competes for deletion; a use starts its count
// again.
TEST(SolverLearnts, IdleFirstTierNogoodsAreDemoted) {
    Solver s;
    s.strategies.tier1Idle = 2; // glueCore is 2 by default
    addVars(s, 20);
    ASSERT_TRUE(s.endAddConstraints());
    learnTen(s, 1, 2);
    LearntConstraint* busy = learnTen(s, 11, 2);
    LearntConstraint& b = *busy;
    b.noteReasonUse(2);
    s.reduceLearntsByGlue(); // idle once: both stay
    ASSERT_EQ(s.numLearntConstraints(), 2u);
    s.reduceLearntsByGlue(); // idle twice: the only candidate goes
    ASSERT_EQ(s.numLearntConstraints(), 1u);
    EXPECT_EQ(&s.getLearnt(0), busy);
    b.noteReasonUse(2);
    s.reduceLearntsByGlue();
    s.reduceLearntsByGlue(); // idle once since its use
    ASSERT_EQ(s.numLearntConstraints(), 1u);
    s.reduceLearntsByGlue();
    EXPECT_EQ(s.numLearntConstraints(), 0u);
}

TEST(SolverUndo, UndoStopsAtBacktrackLevel) {
    Solver s;
    addVars(s, 3);
    ASSERT_TRUE(s.endAddConstraints());
    s.assume(posLit(1));
    s.assume(posLit(2));
    s.assume(posLit(3));
    // From here on undoUntil(0) stops at level 2. A target above the current level, such as 5,
    // changes nothing.
    s.setBacktrackLevel(2);
    s.undoUntil(0);
    EXPECT_EQ(s.decisionLevel(), 2u);
    s.undoUntil(5);
    EXPECT_EQ(s.decisionLevel(), 2u);
}

TEST(SolverSimplify, ShortClausesAtLevelZero) {
    Solver s;
    addVars(s, 5);
    s.addBinary(posLit(1), posLit(2), false);             // satisfied by 1
    s.addTernary(posLit(1), posLit(3), posLit(4), false); // satisfied by 1
    s.addTernary(negLit(1), posLit(3), posLit(5), false); // becomes 3 v 5
    s.addBinary(posLit(4), posLit(5), false);
    s.addUnary(posLit(1));
    ASSERT_TRUE(s.endAddConstraints());
    EXPECT_EQ(s.numBinaryConstraints(), 2u);
    EXPECT_EQ(s.numTernaryConstraints(), 0u);
    EXPECT_EQ(s.stats.constraints, 2u);
    EXPECT_EQ(s.watchList(negLit(3)).binary().size(), 1u);
    EXPECT_EQ(s.watchList(negLit(3)).ternary().size(), 0u);
    s.assume(negLit(3));
    ASSERT_TRUE(s.propagate());
    EXPECT_TRUE(s.isTrue(posLit(5)));
}

TEST(SolverSimplify, LongClausesAreShortenedOrDropped) {
    Solver s;
    addVars(s, 6);
    LitVec a, b;
    for (int l : {1, 2, 3, 4}) a.push_back(lit(l));
    for (int l : {-1, 2, 5, 6}) b.push_back(lit(l));
    ClauseCreator::createClause(s, Constraint_t::typeStatic, a);
    ClauseCreator::createClause(s, Constraint_t::typeStatic, b);
    s.addUnary(posLit(1));
    ASSERT_TRUE(s.endAddConstraints());
    // a is satisfied and gone; b lost -1 and became the ternary 2 v 5 v 6.
    EXPECT_EQ(s.numConstraints(), 1u);
    EXPECT_EQ(s.numTernaryConstraints(), 1u);
    s.assume(negLit(2));
    s.assume(negLit(5));
    ASSERT_TRUE(s.propagate());
    EXPECT_TRUE(s.isTrue(posLit(6)));
    EXPECT_EQ(s.reason(6).type(), Antecedent::ternary);
}

TEST(SolverPostPropagators, PriorityOrder) {
    struct P : PostPropagator {
        P(uint32 p) : prio(p) {}
        uint32 priority() const override { return prio; }
        bool propagate(Solver&) override { return true; }
        using PostPropagator::propagate;
        uint32 prio;
    };
    Solver s;
    P* a = new P(100);
    P* b = new P(0);
    P* c = new P(0);
    P* d = new P(200);
    P* e = new P(100);
    // Lower priorities come first. Among equals, a later 0 goes in front (c before b), while a
    // later 100 goes behind (e after a).
    for (P* p : {a, b, c, d, e}) s.addPost(p);
    std::vector<PostPropagator*> order;
    for (PostPropagator* x = s.postHead(); x; x = x->next) order.push_back(x);
    EXPECT_EQ(order, (std::vector<PostPropagator*>{c, b, a, e, d}));
    // Removal unlinks the propagator without destroying it, so the test has to do that itself.
    s.removePost(a);
    EXPECT_EQ(b->next, e);
    a->destroy();
}

// Decides a formula with first-free decisions, conflict resolution and
// propagation only: the pieces of the search loop without the loop itself.
static int decideWithDriver(Solver& s) {
    // Returns 10 for satisfiable and 20 for unsatisfiable, the usual exit codes of SAT solvers. A
    // resolved conflict leads back to propagate, so its consequences are drawn before the next
    // decision. When propagation succeeds and there is nothing left to decide, the assignment is a
    // model.
    if (!s.endAddConstraints()) return 20;
    for (;;) {
        if (!s.propagate()) {
            if (!s.resolveConflict()) return 20;
        } else if (!s.decideNextBranch()) {
            return 10;
        }
    }
}

TEST(SolverDriver, AgreesWithBruteForce) {
    // The fixed seed makes a failing round repeatable.
    oracle::Rng rng(20261218);
    struct Opt {
        bool recursive;
        uint32 minAntes;
        int saveProgress;
    };
    const Opt opts[] = {{false, 7, 0}, {true, 7, 1}, {false, 0, 0}, {true, 2, 2}};
    int sat = 0, unsat = 0;
    for (int round = 0; round != 400; ++round) {
        const int vars = rng.range(3, 14);
        const int clauses = rng.range(vars, vars * 5);
        oracle::Cnf f = oracle::randomCnf(rng, vars, clauses, 1, 6);
        // Enumerating assignments is affordable because the variable count is kept small: 14
        // variables give 16384 candidates.
        const bool expectSat = !oracle::allModels(f, vars).empty();
        // The round number picks the options, so each of the four sets gets 100 of the 400
        // formulas.
        const Opt& o = opts[round % 4];
        Solver s;
        s.strategies.recursiveStr = o.recursive;
        s.strategies.cflMinAntes = o.minAntes;
        s.strategies.saveProgress = o.saveProgress;
        s.strategies.compress = 4; // exercise contraction on small clauses
        // A formula refuted while loading counts as unsatisfiable, and the driver is not run on
        // it.
        int result = oracle::load(s, f, vars) ? decideWithDriver(s) : 20;
        SCOPED_TRACE(oracle::toDimacs(f, vars));
        ASSERT_EQ(result, expectSat ? 10 : 20);
        if (result == 10) {
            ++sat;
            EXPECT_TRUE(oracle::satisfies(f, oracle::modelOf(s)));
        } else {
            ++unsat;
        }
    }
    // Guards the test itself: if the generator gave almost only one kind of answer, agreement
    // would prove little.
    EXPECT_GT(sat, 50);
    EXPECT_GT(unsat, 50);
    Solver php;
    // Five pigeons do not fit into four holes; one variable per pair makes 20.
    ASSERT_TRUE(oracle::load(php, oracle::pigeonhole(5, 4), 20));
    EXPECT_EQ(decideWithDriver(php), 20);
}
