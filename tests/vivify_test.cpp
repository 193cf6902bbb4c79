// Vivification of learnt clauses: which clauses it shortens and to what, on
// small hand-made formulas, that it stays within the second glue tier, and
// that programs and PB problems keep their models when it runs amid
// weight constraints, loop nogoods and recorded solutions.

#include "clause.h"
#include "solver.h"
#include "support/cli_runner.h"
#include "support/test_literals.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

using namespace Brelt;

namespace {

void addClause(Solver& s, std::initializer_list<int> xs) {
    ASSERT_TRUE(ClauseCreator::createClause(s, Constraint_t::typeStatic, lits(xs)));
}

// Variables 1..26 with the glue tiers 2 and 6 and a vivification due now,
// its budget large enough for every candidate.
void setUp(Solver& s) {
    addVars(s, 26);
    s.strategies.reduceFirst = 100;
    s.strategies.vivifyInterval = 1;
    s.strategies.vivifyEffort = 1000;
}

void learn(Solver& s, std::initializer_list<int> xs, uint32 glue) {
    ASSERT_TRUE(
        ClauseCreator::createClause(s, Constraint_t::typeConflict, lits(xs), 1, nullptr, glue));
}

void startVivify(Solver& s) {
    ASSERT_TRUE(s.endAddConstraints());
    s.stats.conflicts = 1;
    s.stats.propagations = 1000;
    ASSERT_TRUE(s.vivifyDue());
}

std::set<std::set<int>> learntClauses(const Solver& s) {
    std::set<std::set<int>> out;
    for (uint32 i = 0; i != s.numLearntConstraints(); ++i) {
        LitVec l;
        static_cast<const Clause&>(s.getLearnt(i)).toLits(l);
        out.insert(asSet(l));
    }
    return out;
}

} // namespace

// 1 2 3 5 4 6: the complements of 1, 2, 3 make 5 true, so the clause ends
// there. 7 8 9 10 11 12 14: ~7 makes 9 false, which goes; ~7 ~8 ~10 ~11
// conflict. 21 22 23 24 25 26: ~21 ~22 ~23 ~24 ~25 make 26 true, but
// only through ~21 ~23 ~24, so 22 and 25 go as well. 16 17 18 19 20
// propagates nothing and stays.
TEST(Vivify, ShortensAtImpliedLiteralsAndConflictsAndDropsImpliedFalse) {
    Solver s;
    setUp(s);
    addClause(s, {1, 2, 3, 5});
    addClause(s, {7, -9});
    addClause(s, {7, 8, 10, 11, 15});
    addClause(s, {7, 8, 10, 11, -15});
    addClause(s, {21, 23, 24, 26});
    learn(s, {1, 2, 3, 5, 4, 6}, 3);
    learn(s, {7, 8, 9, 10, 11, 12, 14}, 4);
    learn(s, {16, 17, 18, 19, 20}, 5);
    learn(s, {21, 22, 23, 24, 25, 26}, 6);
    startVivify(s);
    ASSERT_TRUE(s.vivifyLearnts());
    EXPECT_EQ(s.decisionLevel(), 0u);
    EXPECT_EQ(learntClauses(s),
              (std::set<std::set<int>>{
                  {1, 2, 3, 5}, {7, 8, 10, 11}, {16, 17, 18, 19, 20}, {21, 23, 24, 26}}));
    EXPECT_EQ(s.stats.vivified, 4u);
    EXPECT_EQ(s.stats.vivifyShortened, 3u);
    // The shortened clause and the kept one propagate as clauses again.
    for (int x : {-7, -8, -10}) s.assume(lit(x));
    ASSERT_TRUE(s.propagate());
    EXPECT_TRUE(s.isTrue(lit(11)));
    s.undoUntil(0);
    for (int x : {-16, -17, -18, -19}) s.assume(lit(x));
    ASSERT_TRUE(s.propagate());
    EXPECT_TRUE(s.isTrue(lit(20)));
    s.undoUntil(0);
    // Vivified clauses are not tried again.
    s.stats.conflicts = 2;
    ASSERT_TRUE(s.vivifyDue());
    ASSERT_TRUE(s.vivifyLearnts());
    EXPECT_EQ(s.stats.vivified, 4u);
}

// A clause shortened to one literal becomes a unit at level 0; the first
// tier (glue <= 2) and the third (glue > 6) are no candidates.
TEST(Vivify, ShortensToUnitsAndKeepsToTheSecondTier) {
    Solver s;
    setUp(s);
    addClause(s, {1, 5});
    addClause(s, {1, -5});
    learn(s, {1, 2, 3, 4}, 2);
    learn(s, {1, 2, 3, 4, 6, 7, 8, 9}, 7);
    learn(s, {1, 6, 7, 8}, 3);
    startVivify(s);
    ASSERT_TRUE(s.vivifyLearnts());
    EXPECT_TRUE(s.isTrue(lit(1)));
    EXPECT_EQ(s.level(1), 0u);
    EXPECT_EQ(s.stats.vivified, 1u);
    EXPECT_EQ(s.stats.vivifyShortened, 1u);
    EXPECT_EQ(learntClauses(s), (std::set<std::set<int>>{{1, 2, 3, 4}, {1, 2, 3, 4, 6, 7, 8, 9}}));
}

// Probing conflicts on a formula that is unsatisfiable at level 0 once the
// unit is found: vivification reports it.
TEST(Vivify, FindsUnsatisfiabilityAtLevelZero) {
    Solver s;
    setUp(s);
    addClause(s, {1, 5});
    addClause(s, {1, -5});
    addClause(s, {-1, 6});
    addClause(s, {-1, -6});
    learn(s, {1, 2, 3, 4}, 3);
    ASSERT_TRUE(s.endAddConstraints());
    s.stats.conflicts = 1;
    s.stats.propagations = 1000;
    EXPECT_FALSE(s.vivifyLearnts());
    EXPECT_TRUE(s.hasConflict());
}

namespace {

// Six pigeons, five holes, and an escape e that frees pigeon 0 from needing
// a hole: with e the other five fill the holes in 5! = 120 ways and pigeon
// 0 gets none; without e there is no model, which takes many conflicts to
// show. Pigeon i in hole j is variable 1 + 5i + j, e is 31; the program's
// atoms are one higher, atom 1 being false.
int pigeon(int i, int j) { return 1 + 5 * i + j; }

std::string pigeonProgram() {
    std::ostringstream p;
    p << "3 31";
    for (int a = 2; a != 33; ++a) p << ' ' << a;
    p << " 0 0\n";
    for (int j = 0; j != 5; ++j) { // no two pigeons in hole j
        p << "2 1 6 0 2";
        for (int i = 0; i != 6; ++i) p << ' ' << pigeon(i, j) + 1;
        p << '\n';
    }
    for (int i = 0; i != 6; ++i) { // pigeon i in some hole (pigeon 0: or e)
        const int n = i == 0 ? 6 : 5;
        p << "2 1 " << n << ' ' << n << ' ' << n;
        for (int j = 0; j != 5; ++j) p << ' ' << pigeon(i, j) + 1;
        if (i == 0) p << " 32";
        p << '\n';
    }
    p << "0\n";
    for (int a = 2; a != 33; ++a) p << a << " a" << a << '\n';
    p << "0\nB+\n0\nB-\n1\n0\n1\n";
    return p.str();
}

std::string pigeonOpb() {
    std::ostringstream p;
    p << "* #variable= 31 #constraint= 11\n";
    for (int j = 0; j != 5; ++j) {
        for (int i = 0; i != 6; ++i) p << "-1 x" << pigeon(i, j) << ' ';
        p << ">= -1 ;\n";
    }
    for (int i = 0; i != 6; ++i) {
        for (int j = 0; j != 5; ++j) p << "+1 x" << pigeon(i, j) << ' ';
        if (i == 0) p << "+1 x31 ";
        p << ">= 1 ;\n";
    }
    return p.str();
}

} // namespace

TEST(VivifyEndToEnd, ProgramsAndPbKeepTheirModels) {
    // Vivification needs level 0, which enumeration by backtracking keeps
    // it from after the first model: these record solutions instead.
    const std::vector<std::vector<std::string>> kOptions = {
        {"--vivify=1,1000", "--restarts=2", "--solution-recording"},
        {"--vivify=1,1000", "--restarts=1,1", "--solution-recording", "--heuristic=vsids"},
        {"--vivify=1,1000", "--restarts=2", "--solution-recording", "--glue-reduce=2,1",
         "--glue-tiers=1,6"}};
    for (const std::string& input : {pigeonProgram(), pigeonOpb()}) {
        for (std::vector<std::string> args : kOptions) {
            SCOPED_TRACE(input.substr(0, 20) + " " + args[1]);
            args.insert(args.end(), {"-n", "0", "-q", "--stats"});
            const cli::Outcome r = cli::runCorvane(args, input);
            EXPECT_EQ(r.exitCode, 10);
            EXPECT_NE(r.out.find(": 120 "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("Vivified"), std::string::npos) << r.out;
        }
    }
}
