// The unfounded-set check: what it falsifies and with which nogoods under
// each strategy, every reason it gives checked against brute force, and
// loops far longer than any recursion could follow.

#include "heuristics.h"
#include "loop_formula.h"
#include "lparse_reader.h"
#include "model_enumerators.h"
#include "program_builder.h"
#include "solve_algorithms.h"
#include "solver.h"
#include "support/lp_oracle.h"
#include "support/solve_job.h"
#include "support/test_literals.h"
#include "unfounded_check.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

typedef DefaultUnfoundedCheck::ReasonStrategy Strategy;
const Strategy kStrategies[] = {
    DefaultUnfoundedCheck::common_reason, DefaultUnfoundedCheck::distinct_reason,
    DefaultUnfoundedCheck::shared_reason, DefaultUnfoundedCheck::only_reason};

// A program read into a builder with an unfounded-set check and translated
// into s, which is left open for further constraints; h (owned) replaces the
// solver's decision heuristic first.
struct Translated {
    Translated(const std::string& text, Strategy r, uint32 eqIters = 0,
               DecisionHeuristic* h = nullptr) {
        if (h) s.strategies.setHeuristic(h);
        ufs = new DefaultUnfoundedCheck(r);
        b.startProgram(index, ufs, eqIters);
        std::istringstream in(text);
        parseLparse(in, b);
        ok = b.endProgram(s, false, false);
    }
    Literal atom(Var a) { return b.getAtom(b.getEqAtom(a))->literal(); }
    // The literal of the body that consists of exactly this goal.
    Literal body(Literal goal) {
        for (uint32 i = 0; i != b.numBodies(); ++i) {
            const PrgBodyNode& x = *b.getBody(i);
            if (!x.ignore() && x.size() == 1 && x.goal(0) == goal) return x.literal();
        }
        ADD_FAILURE() << "no body {" << goal.var() << "}";
        return Literal();
    }
    bool assumeAndPropagate(Literal p) { return s.assume(p) && s.propagate(); }

    Solver s;
    AtomIndex index;
    ProgramBuilder b;
    DefaultUnfoundedCheck* ufs; // owned by b or, once attached, by s
    bool ok;
};

std::string lparse(const std::string& rules) { return rules + "0\n0\nB+\n0\nB-\n0\n1\n"; }

} // namespace

TEST(UnfoundedCheck, AttachedToTheSolverOnlyForPositiveLoops) {
    // a :- not b. b :- not a.
    Translated tight(lparse("1 1 1 1 2\n1 2 1 1 1\n"), DefaultUnfoundedCheck::common_reason);
    ASSERT_TRUE(tight.ok);
    EXPECT_EQ(tight.b.stats().sccs, 0u);
    EXPECT_EQ(tight.s.postHead(), nullptr);
    // a :- b. b :- a. a :- not c. c :- not a.
    Translated loop(lparse("1 1 1 0 2\n1 2 1 0 1\n1 1 1 1 3\n1 3 1 1 1\n"),
                    DefaultUnfoundedCheck::common_reason);
    ASSERT_TRUE(loop.ok);
    EXPECT_EQ(loop.b.stats().sccs, 1u);
    EXPECT_EQ(loop.s.postHead(), loop.ufs);
    // Atoms a, b; bodies {b}, {not c}, {a}.
    EXPECT_EQ(loop.b.stats().ufsNodes, 5u);
    // Ahead of the default priority: it runs before other post propagators.
    EXPECT_LT(loop.ufs->priority(), uint32(PostPropagator::priorityDefault));
}

// Each case: rules over atoms 1..n, literals assumed one level each (atom
// numbers, negative = false), the result of the last propagation and the
// atoms then false.
TEST(UnfoundedCheck, FalsifiesTheAtomsThatOnlyTheirLoopCouldDerive) {
    struct Case {
        const char* what;
        const char* rules;
        std::vector<int> assume;
        bool ok;
        std::vector<Var> falseAtoms;
    };
    const Case kCases[] = {
        {"a :- b. b :- a. a :- not c. c :- not a.: c true leaves the loop without support",
         "1 1 1 0 2\n1 2 1 0 1\n1 1 1 1 3\n1 3 1 1 1\n",
         {3},
         true,
         {1, 2}},
        {"the same with c false: a and b stay founded",
         "1 1 1 0 2\n1 2 1 0 1\n1 1 1 1 3\n1 3 1 1 1\n",
         {-3},
         true,
         {3}},
        {"{c}. a :- b. b :- a. a :- c. with a true, then c false: a conflict",
         "3 1 3 0 0\n1 1 1 0 2\n1 2 1 0 1\n1 1 1 0 3\n",
         {1, -3},
         false,
         {}},
        {"{c}. {a} :- b. b :- a. b :- c.: the choice does not need a, c false frees nothing "
         "but makes a and b unfounded",
         "3 1 3 0 0\n3 1 1 1 0 2\n1 2 1 0 1\n1 2 1 0 3\n",
         {-3},
         true,
         {1, 2, 3}},
        {"{c}. {x}. a :- 2 {a, b, c}. b :- a. a :- x.: with x false, c alone is not enough",
         "3 2 3 5 0 0\n2 1 3 0 2 1 2 3\n1 2 1 0 1\n1 1 1 0 5\n",
         {-5},
         true,
         {1, 2, 5}},
        {"the same with c true and x false: still one of a, b missing",
         "3 2 3 5 0 0\n2 1 3 0 2 1 2 3\n1 2 1 0 1\n1 1 1 0 5\n",
         {3, -5},
         true,
         {1, 2, 5}},
        {"{c}. {x}. a :- 2 [b = 1, c = 2]. b :- a. a :- x.: c alone weighs enough",
         "3 2 3 5 0 0\n5 1 2 2 0 2 3 1 2\n1 2 1 0 1\n1 1 1 0 5\n",
         {3, -5, 1},
         true,
         {5}},
        {"the same with c false: only b is left, which depends on a",
         "3 2 3 5 0 0\n5 1 2 2 0 2 3 1 2\n1 2 1 0 1\n1 1 1 0 5\n",
         {-3, -5},
         true,
         {1, 2, 3, 5}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        for (const Strategy r : kStrategies) {
            SCOPED_TRACE(r);
            Translated t(lparse(c.rules), r);
            ASSERT_TRUE(t.ok && t.s.endAddConstraints());
            bool ok = true;
            for (int a : c.assume) {
                const Literal p = t.atom(static_cast<Var>(std::abs(a)));
                ok = t.s.isTrue(a > 0 ? p : ~p) || t.assumeAndPropagate(a > 0 ? p : ~p);
            }
            EXPECT_EQ(ok, c.ok);
            for (Var a : c.falseAtoms) EXPECT_TRUE(t.s.isFalse(t.atom(a))) << "atom " << a;
        }
    }
}

// {e1, e2, e3, e4}. Each of a, b, c, d follows from every pair of the other
// three and from its own e; the pair bodies carry the negation of an atom
// without rules, one per head, so that no two heads share a body. With e1,
// e2, e3 false one by one, the last one leaves a, b and c unfounded (d
// alone is no pair). The first of them to fall leaves the other two, each
// with a pair that has d; the second one's fall takes the third with it.
TEST(UnfoundedCheck, StrategiesLearnClausesLoopFormulasOrNothing) {
    std::string rules = "3 4 5 6 7 8 0 0\n";
    for (int h = 1; h <= 4; ++h) {
        for (int p = 1; p <= 4; ++p) {
            for (int q = p + 1; q <= 4; ++q) {
                if (p == h || q == h) continue;
                rules += "1 " + std::to_string(h) + " 3 1 " + std::to_string(h + 8) + " " +
                         std::to_string(p) + " " + std::to_string(q) + "\n";
            }
        }
        rules += "1 " + std::to_string(h) + " 1 0 " + std::to_string(h + 4) + "\n";
    }
    struct Case {
        Strategy r;
        uint64 loops, loopLits;
        uint32 learnts;
    };
    const Case kCases[] = {
        // A clause ~x v B1 v B2 v B3 for each of the two atoms.
        {DefaultUnfoundedCheck::common_reason, 2, 8, 2},
        // The second reason, for y and z, leaves out the first atom x's e and
        // names the bodies {x, d} of y and of z instead.
        {DefaultUnfoundedCheck::distinct_reason, 2, 9, 2},
        // One formula: the three bodies and both atoms.
        {DefaultUnfoundedCheck::shared_reason, 1, 5, 1},
        {DefaultUnfoundedCheck::only_reason, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.r);
        Translated t(lparse(rules), c.r);
        ASSERT_TRUE(t.ok && t.s.endAddConstraints());
        const Literal bodies[] = {t.body(posLit(5)), t.body(posLit(6)), t.body(posLit(7))};
        for (Var x = 5; x <= 7; ++x) ASSERT_TRUE(t.assumeAndPropagate(~t.atom(x)));
        for (Var a = 1; a <= 3; ++a) EXPECT_TRUE(t.s.isFalse(t.atom(a))) << "atom " << a;
        EXPECT_FALSE(t.s.isFalse(t.atom(4)));
        EXPECT_EQ(t.s.stats.loops, c.loops);
        EXPECT_EQ(t.s.stats.loopLits, c.loopLits);
        EXPECT_EQ(t.s.numLearntConstraints(), c.learnts);
        // The atoms falsified by the check, and what they were given: the
        // false bodies of the e's, except for the second reason of distinct.
        const std::set<Literal> external{~bodies[0], ~bodies[1], ~bodies[2]};
        uint32 byCheck = 0, withExternal = 0;
        for (Var a = 1; a <= 3; ++a) {
            const Literal p = ~t.atom(a);
            const Antecedent& ante = t.s.reason(p.var());
            if (ante.isNull() || ante.type() != Antecedent::generic) continue;
            Constraint* con = ante.constraint();
            const bool isCheck = con == t.ufs;
            const bool isFormula = dynamic_cast<LoopFormula*>(con) != nullptr;
            if (!isCheck && con->type() != Constraint_t::typeLoop) continue;
            ++byCheck;
            EXPECT_EQ(isCheck, c.r == DefaultUnfoundedCheck::only_reason);
            EXPECT_EQ(isFormula, c.r == DefaultUnfoundedCheck::shared_reason);
            const LitVec r = reasonOf(t.s, p);
            withExternal += std::set<Literal>(r.begin(), r.end()) == external;
        }
        EXPECT_EQ(byCheck, 2u);
        EXPECT_EQ(withExternal, c.r == DefaultUnfoundedCheck::distinct_reason ? 1u : 2u);
    }
}

TEST(UnfoundedCheck, ConflictOfATrueUnfoundedAtom) {
    // {c1, c2}. a :- b. b :- a. a :- c1. b :- c2. With a true and c2 false, b
    // takes its support from a; c1 false then makes {a, b} unfounded with a
    // at its front.
    const std::string rules = "3 2 3 4 0 0\n1 1 1 0 2\n1 2 1 0 1\n1 1 1 0 3\n1 2 1 0 4\n";
    for (const Strategy r : kStrategies) {
        SCOPED_TRACE(r);
        Translated t(lparse(rules), r);
        ASSERT_TRUE(t.ok && t.s.endAddConstraints());
        const Literal b1 = t.body(posLit(3)), b2 = t.body(posLit(4));
        ASSERT_TRUE(t.assumeAndPropagate(t.atom(1)));
        ASSERT_TRUE(t.assumeAndPropagate(~t.atom(4)));
        EXPECT_FALSE(t.assumeAndPropagate(~t.atom(3)));
        const LitVec& c = t.s.conflict();
        EXPECT_EQ(std::set<Literal>(c.begin(), c.end()), std::set<Literal>({t.atom(1), ~b1, ~b2}));
        EXPECT_EQ(t.s.stats.loops, 0u);
    }
}

TEST(UnfoundedCheck, TopLevelLossOfSupportFalsifiesBeforeTheSearch) {
    // {d, e}. a :- b. b :- a. a :- c. c :- not d, e. :- not d.: d must be
    // true, so c and then the loop lose their support in the first propagation.
    const std::string rules = "3 2 4 5 0 0\n1 1 1 0 2\n1 2 1 0 1\n1 1 1 0 3\n1 3 2 1 4 5\n"
                              "1 6 1 1 4\n";
    for (const Strategy r : kStrategies) {
        SCOPED_TRACE(r);
        Translated t(rules + "0\n0\nB+\n0\nB-\n6\n0\n1\n", r);
        ASSERT_TRUE(t.ok && t.s.endAddConstraints());
        EXPECT_EQ(t.s.decisionLevel(), 0u);
        EXPECT_TRUE(t.s.isFalse(t.atom(1)));
        EXPECT_TRUE(t.s.isFalse(t.atom(2)));
    }
}

// ---------------------------------------------------------------------------
// Reasons against brute force

namespace {

// Checks each antecedent on the trail after every propagation, and the
// conflict set of every failed one, against the answer sets: a reason is
// valid when its literals are true and no answer set makes them true and
// the literal it implies false; a conflict when no answer set makes all its
// literals true. Runs after the check (priority 50) as an ordinary post
// propagator.
class ReasonAudit : public PostPropagator {
public:
    ReasonAudit(Solver& s, ProgramBuilder& b, const oracle::Program& p, DefaultUnfoundedCheck* ufs)
        : s_(s), ufs_(ufs), sets_(oracle::answerSets(p)), node_(s.numVars() + 1) {
        for (Var a = 1; a < b.numAtoms(); ++a) {
            const PrgAtomNode& n = *b.getAtom(a);
            if (!n.eq() && n.hasVar() && !node_[n.var()].known)
                node_[n.var()] = {true, a, n.literal().sign(), nullptr};
        }
        for (uint32 i = 0; i != b.numBodies(); ++i) {
            const PrgBodyNode* n = b.getBody(i);
            if (!n->ignore() && n->hasVar() && !node_[n->var()].known)
                node_[n->var()] = {true, 0, n->literal().sign(), n};
        }
        audited_.resize(s.numVars() + 1, 0);
    }
    using PostPropagator::propagate;
    uint32 priority() const override { return 150; }
    bool propagate(Solver& s) override {
        restrictToTopLevel();
        for (const Literal p : s.trail()) {
            const Antecedent& a = s.reason(p.var());
            if (a.isNull() || s.level(p.var()) == 0) continue;
            const bool ofCheck =
                a.type() == Antecedent::generic &&
                (a.constraint() == ufs_ || a.constraint()->type() == Constraint_t::typeLoop);
            // A constraint's reason for p does not change, the check's may.
            if (audited_[p.var()] == a.asUint() + p.sign() && a.constraint() != ufs_) continue;
            audited_[p.var()] = a.asUint() + p.sign();
            const LitVec r = reasonOf(s, p);
            LitVec nogood = r;
            nogood.push_back(~p);
            record(nogood, ~p, "reason of " + show(p) + " (" + kindOf(a) + ")");
            ++audited;
            fromCheck += ofCheck;
        }
        return true;
    }
    void reset() override {
        if (!s_.hasConflict()) return;
        restrictToTopLevel();
        record(s_.conflict(), posLit(sentVar), "conflict");
        ++conflicts;
    }

    int failures = 0, audited = 0, fromCheck = 0, conflicts = 0;
    std::string firstFailure;

private:
    std::string kindOf(const Antecedent& a) const {
        if (a.type() != Antecedent::generic)
            return a.type() == Antecedent::binary ? "binary" : "ternary";
        if (a.constraint() == ufs_) return "the check";
        return "constraint of type " + std::to_string(a.constraint()->type());
    }
    static std::string show(Literal p) { return (p.sign() ? "-" : "") + std::to_string(p.var()); }
    // The nogood's literals must be true, except free, which is about to
    // become true, and no answer set may make them all true.
    void record(const LitVec& nogood, Literal free, const std::string& what) {
        bool allTrue = true;
        for (const Literal q : nogood) allTrue = allTrue && (q == free || s_.isTrue(q));
        const bool valid = check(nogood);
        if (allTrue && valid) return;
        if (++failures != 1) return;
        firstFailure = what + (allTrue ? "" : " has literals that are not true") +
                       (valid ? "" : " excludes an answer set") + ":";
        for (const Literal q : nogood) firstFailure += " " + show(q);
    }
    struct Node {
        bool known;
        Var atom; // 0: a body
        bool sign;
        const PrgBodyNode* body;
    };
    // The value of p in the answer set m; false in ok if p is not known.
    bool valueIn(oracle::AtomSet m, Literal p, bool& ok) const {
        if (p.var() == sentVar) return !p.sign();
        const Node& n = node_[p.var()];
        if (!n.known) {
            ok = false;
            return false;
        }
        bool v;
        if (n.atom != 0) {
            v = (m >> (n.atom - 1)) & 1u;
        } else {
            int64 sum = 0;
            for (uint32 i = 0; i != n.body->size(); ++i) {
                const Literal g = n.body->goal(i);
                if ((((m >> (g.var() - 1)) & 1u) != 0) != g.sign()) sum += n.body->weight(i);
            }
            v = sum >= n.body->bound();
        }
        return (v != n.sign) != p.sign();
    }
    // The search below decision level 0 looks only for answer sets that
    // agree with it: when enumeration has flipped a decision of level 1, the
    // flipped literal is a level-0 fact, and constraints are simplified by it.
    void restrictToTopLevel() {
        const LitVec& trail = s_.trail();
        uint32 top = 0;
        while (top != trail.size() && s_.level(trail[top].var()) == 0) ++top;
        if (top == topSeen_) return;
        topSeen_ = top;
        std::vector<oracle::AtomSet> keep;
        for (const oracle::AtomSet m : sets_) {
            bool agrees = true;
            for (uint32 i = 0; i != top && agrees; ++i) {
                bool known = true;
                const bool v = valueIn(m, trail[i], known);
                agrees = !known || v;
            }
            if (agrees) keep.push_back(m);
        }
        sets_.swap(keep);
    }
    // No answer set makes every literal of the nogood true.
    bool check(const LitVec& nogood) const {
        for (const oracle::AtomSet m : sets_) {
            bool all = true, ok = true;
            for (const Literal q : nogood) all = all && valueIn(m, q, ok);
            if (ok && all) return false;
        }
        return true;
    }

    Solver& s_;
    DefaultUnfoundedCheck* ufs_;
    std::vector<oracle::AtomSet> sets_; // the answer sets the search may still meet
    uint32 topSeen_ = 0;                // level-0 trail literals they were checked against
    std::vector<Node> node_;
    std::vector<uint64> audited_;
};

class ModelCount : public Enumerator::Report {
public:
    void reportModel(const Solver&, const Enumerator&) override { ++models; }
    void reportSolution(const Solver&, const Enumerator&, bool) override {}
    size_t models = 0;
};

} // namespace

TEST(UnfoundedCheck, EveryReasonIsAValidNogood) {
#ifdef NDEBUG
    const int programs = 600;
#else
    const int programs = 150;
#endif
    for (const Strategy r : kStrategies) {
        SCOPED_TRACE(r);
        int failures = 0, fromCheck = 0, conflicts = 0;
        uint64 loops = 0;
        for (int i = 0; i != programs && failures == 0; ++i) {
            oracle::Rng rng(7741u * i + 5u);
            oracle::LpGenOptions o;
            o.atoms = rng.range(2, 5);
            o.rules = rng.range(2, 14);
            o.maxBody = rng.range(1, 3);
            o.negativePercent = rng.range(0, 50);
            o.constraints = rng.range(0, 2);
            o.choiceRules = 3;
            o.rings = 4;
            o.ringAtoms = 9;
            const oracle::Program p = oracle::randomProgram(rng, o);
            const std::string text = oracle::toLparse(p);
            SCOPED_TRACE(text);
            DecisionHeuristic* h =
                i % 3 == 0 ? static_cast<DecisionHeuristic*>(new BreltVsids()) : new BreltBerkmin();
            Translated t(text, r, i % 4 == 0 ? 5 : 0, h);
            if (!t.ok) {
                EXPECT_TRUE(oracle::answerSets(p).empty());
                continue;
            }
            ReasonAudit* audit = new ReasonAudit(t.s, t.b, p, t.ufs);
            t.s.addPost(audit);
            ModelCount log;
            SolveParams params;
            params.restartBase = 4; // many restarts, so that sources meet backtracking often
            ModelEnumerator* e = new BacktrackEnumerator(0);
            e->setReport(&log);
            params.setEnumerator(e);
            e->init(t.s, 0);
            if (t.s.endAddConstraints()) solve(t.s, params);
            EXPECT_EQ(log.models, oracle::answerSets(p).size());
            failures += audit->failures;
            EXPECT_EQ(audit->firstFailure, "");
            fromCheck += audit->fromCheck;
            loops += t.s.stats.loops;
            conflicts += audit->conflicts;
        }
        EXPECT_EQ(failures, 0);
        // Every loop nogood is the antecedent of its atom when it is made;
        // with only_reason the check itself is.
        EXPECT_GT(r == DefaultUnfoundedCheck::only_reason ? uint64(fromCheck) : loops,
                  uint64(programs / 10));
        EXPECT_GT(conflicts, programs / 10);
    }
}

// ---------------------------------------------------------------------------
// Long loops: no recursion on the length of a loop or the size of a component

namespace {

// a1 :- a2. a2 :- a3. ... an :- a1. a1 :- not b. b :- not a1. Atom i + 1 is
// ai, atom n + 2 is b; a1, a(n/2), an and b are named.
std::string ringProgram(int n) {
    std::ostringstream out;
    for (int i = 1; i <= n; ++i) out << "1 " << i + 1 << " 1 0 " << (i == n ? 2 : i + 2) << "\n";
    out << "1 2 1 1 " << n + 2 << "\n1 " << n + 2 << " 1 1 2\n0\n";
    out << "2 a1\n" << n / 2 + 1 << " amid\n" << n + 1 << " an\n" << n + 2 << " b\n";
    out << "0\nB+\n0\nB-\n0\n1\n";
    return out.str();
}

const int kRingSize = 300000;

// Each strategy in the full build; the sanitizer build takes some 15 s per
// run, so it runs one.
std::vector<const char*> ringStrategies() {
#ifdef CORVANE_SANITIZED
    return {"--loops=common"};
#else
    return {"--loops=common", "--loops=shared", "--loops=no"};
#endif
}

} // namespace

TEST(UnfoundedCheckLong, RingOfManyAtomsHasItsTwoAnswerSets) {
    const std::string text = ringProgram(kRingSize);
    const std::set<std::set<std::string>> want{{"b"}, {"a1", "amid", "an"}};
    // Without equivalence preprocessing the whole ring is one component.
    for (const char* loops : ringStrategies()) {
        SCOPED_TRACE(loops);
        Job job;
        ASSERT_TRUE(job.configure({"--eq=0", loops, "-n", "0"}));
        job.run(text);
        const std::set<std::set<std::string>> got(job.namedModels.begin(), job.namedModels.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(job.namedModels.size(), 2u);
        EXPECT_EQ(job.facade.api()->stats().sccs, 1u);
        // The atoms and the body of each rule but b's.
        EXPECT_EQ(job.facade.api()->stats().ufsNodes, 2u * kRingSize + 1);
    }
}

namespace {

struct Digraph {
    int n = 0;
    std::vector<std::pair<int, int>> edges; // no loops, no repeated edge
};

// A random digraph on n nodes: each ordered pair is an edge with the given
// percentage, then extra random edges; with planted a random Hamiltonian
// cycle is added.
Digraph randomDigraph(oracle::Rng& rng, int n, int percent, int extra, bool planted) {
    Digraph g;
    g.n = n;
    std::set<std::pair<int, int>> e;
    for (int u = 0; u != n; ++u) {
        for (int v = 0; v != n; ++v) {
            if (u != v && rng.range(1, 100) <= percent) e.insert({u, v});
        }
    }
    while (extra > 0) {
        const int u = rng.range(0, n - 1), v = rng.range(0, n - 1);
        if (u != v && e.insert({u, v}).second) --extra;
    }
    if (planted) {
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i != n; ++i) order[static_cast<size_t>(i)] = i;
        for (int i = n - 1; i > 0; --i) std::swap(order[size_t(i)], order[size_t(rng.range(0, i))]);
        for (int i = 0; i != n; ++i) e.insert({order[size_t(i)], order[size_t((i + 1) % n)]});
    }
    g.edges.assign(e.begin(), e.end());
    return g;
}

// Hamiltonian cycles as answer sets: a choice of edges, exactly one chosen
// edge out of and into each node, and every node reached from node 0 along
// chosen edges. Atom 1 is the false head of the constraints, atom 2 + k the
// edge k, named "u,v"; atom 2 + |E| + v means v is reached, atom
// 2 + |E| + n + 2x + side that x has a chosen edge out (side 0) or in.
std::string hamiltonProgram(const Digraph& g) {
    const int m = static_cast<int>(g.edges.size());
    const auto reached = [&](int v) { return 2 + m + v; };
    std::ostringstream out;
    out << "3 " << m;
    for (int k = 0; k != m; ++k) out << " " << 2 + k;
    out << " 0 0\n";
    for (int side = 0; side != 2; ++side) {
        for (int x = 0; x != g.n; ++x) {
            std::ostringstream at;
            int count = 0;
            for (int k = 0; k != m; ++k) {
                if ((side == 0 ? g.edges[size_t(k)].first : g.edges[size_t(k)].second) == x) {
                    at << " " << 2 + k;
                    ++count;
                }
            }
            const int some = 2 + m + g.n + 2 * x + side;
            out << "2 1 " << count << " 0 2" << at.str() << "\n";
            out << "2 " << some << " " << count << " 0 1" << at.str() << "\n1 1 1 1 " << some
                << "\n";
        }
    }
    for (int k = 0; k != m; ++k) {
        const auto [u, v] = g.edges[size_t(k)];
        if (u == 0) {
            out << "1 " << reached(v) << " 1 0 " << 2 + k << "\n";
        } else {
            out << "1 " << reached(v) << " 2 0 " << reached(u) << " " << 2 + k << "\n";
        }
    }
    for (int v = 0; v != g.n; ++v) out << "1 1 1 1 " << reached(v) << "\n";
    out << "0\n";
    for (int k = 0; k != m; ++k)
        out << 2 + k << " " << g.edges[size_t(k)].first << "," << g.edges[size_t(k)].second << "\n";
    out << "0\nB+\n0\nB-\n1\n0\n1\n";
    return out.str();
}

// Whether the chosen edges ("u,v") form one cycle through all nodes.
bool isHamiltonCycle(const Digraph& g, const std::set<std::string>& chosen) {
    std::vector<int> next(size_t(g.n), -1);
    for (const std::string& e : chosen) {
        const size_t comma = e.find(',');
        const int u = std::stoi(e.substr(0, comma)), v = std::stoi(e.substr(comma + 1));
        if (next[size_t(u)] != -1) return false;
        next[size_t(u)] = v;
    }
    int at = 0;
    for (int steps = 1; steps != g.n; ++steps) {
        at = next[size_t(at)];
        if (at <= 0) return false;
    }
    return next[size_t(at)] == 0 && static_cast<int>(chosen.size()) == g.n;
}

// The Hamiltonian cycles of g, by trying every order of the nodes 1..n-1.
size_t countHamiltonCycles(const Digraph& g) {
    const std::set<std::pair<int, int>> e(g.edges.begin(), g.edges.end());
    std::vector<int> order;
    for (int v = 1; v != g.n; ++v) order.push_back(v);
    size_t count = 0;
    do {
        int at = 0;
        bool ok = true;
        for (const int v : order) {
            ok = ok && e.count({at, v}) != 0;
            at = v;
        }
        count += ok && e.count({at, 0}) != 0;
    } while (std::next_permutation(order.begin(), order.end()));
    return count;
}

} // namespace

TEST(UnfoundedCheckLong, HamiltonCyclesOfSmallGraphsEqualBruteForce) {
    oracle::Rng rng(99);
    int withCycles = 0;
    for (int i = 0; i != 40; ++i) {
        const Digraph g = randomDigraph(rng, rng.range(3, 7), rng.range(30, 70), 0, i % 2 == 0);
        const size_t want = countHamiltonCycles(g);
        withCycles += want != 0;
        const std::string text = hamiltonProgram(g);
        for (const char* loops :
             {"--loops=common", "--loops=distinct", "--loops=shared", "--loops=no"}) {
            SCOPED_TRACE(std::string(loops) + "\n" + text);
            Job job;
            ASSERT_TRUE(job.configure({loops, "-n", "0"}));
            job.run(text);
            EXPECT_EQ(job.namedModels.size(), want);
            for (const std::set<std::string>& m : job.namedModels)
                EXPECT_TRUE(isHamiltonCycle(g, m));
            EXPECT_EQ(
                std::set<std::set<std::string>>(job.namedModels.begin(), job.namedModels.end())
                    .size(),
                want);
        }
    }
    EXPECT_GT(withCycles, 10);
}

TEST(UnfoundedCheckLong, HamiltonCycleOfALargeGraph) {
    const int n = 600;
    oracle::Rng rng(4242);
    // Three edges out of every node on average, one of the planted cycle.
    const Digraph g = randomDigraph(rng, n, 0, 2 * n, true);
    const std::string text = hamiltonProgram(g);
    Job job;
    ASSERT_TRUE(job.configure({}));
    job.run(text);
    ASSERT_EQ(job.namedModels.size(), 1u);
    EXPECT_TRUE(isHamiltonCycle(g, job.namedModels[0]));
    const uint32 sccs = job.facade.api()->stats().sccs;
    EXPECT_TRUE(sccs != 0 && sccs != PrgNode::noScc);
}
