// The output formats: model, consequence, optimization, result and
// statistics lines in the ASP, SAT and PB styles, each against its exact text.

#include "brelt_output.h"
#include "minimize_constraint.h"
#include "program_builder.h"
#include "solve_algorithms.h"
#include "solver.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

using namespace Brelt;

namespace {

// A FILE* that collects everything written to it.
class Capture {
public:
    // The members initialize in declaration order, so buf and len get their null and zero before
    // open_memstream is handed their addresses. With file declared first, those two initializers
    // would run afterwards and overwrite whatever the stream had stored there.
    Capture() : buf(nullptr), len(0), file(open_memstream(&buf, &len)) {}
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    // The stream is closed before the buffer is freed, since fclose may still write pending output
    // into it. The memory from open_memstream belongs to the caller, hence the explicit free.
    ~Capture() {
        std::fclose(file);
        std::free(buf);
    }
    FILE* out() const { return file; }
    // buf and len are only brought up to date by a flush or a close, so the flush must come before
    // they are read. The result is everything written since construction, not just what is new
    // since the last call; tests that check the text twice rely on that.
    std::string text() {
        std::fflush(file);
        return std::string(buf, len);
    }

private:
    char* buf;
    size_t len;
    FILE* file;
};

// A solver over n variables with the given ones false and all others true.
void assignAll(Solver& s, uint32 n, std::initializer_list<Var> falseVars) {
    // No numbers are passed in; the loop below and the tests count on the new variables being 1 to
    // n.
    for (uint32 i = 0; i != n; ++i) s.addVar(Var_t::atomVar);
    s.startAddConstraints();
    for (Var v = 1; v <= n; ++v) {
        bool isFalse = false;
        for (Var f : falseVars) isFalse |= f == v;
        // A failing ASSERT_TRUE returns from this helper only, so the calling test carries on with
        // a partly assigned solver.
        ASSERT_TRUE(s.force(isFalse ? negLit(v) : posLit(v), Antecedent()));
    }
}

// The output only asks whether an enumerator optimizes; this stands for a
// minimize constraint and is never dereferenced.
MinimizeConstraint* someMinimize() {
    // A static gives an address that is non-null and stays valid for the whole run. Tests that set
    // it on an enumerator put nullptr back before the enumerator goes out of scope, so none is
    // destroyed while holding this address.
    static int tag;
    return reinterpret_cast<MinimizeConstraint*>(&tag);
}

} // namespace

TEST(OutputSat, ModelLinesHoldTenLiterals) {
    struct Case {
        uint32 numVars;
        std::initializer_list<Var> falseVars;
        const char* expected;
    };
    // The rows probe the line break. Ten literals stay on one line, so the break belongs before
    // the eleventh literal, not after the tenth. With 23 variables, breaks follow 10 and 20, and
    // only the last line ends in a space. No variables still give a bare "v " line.
    const Case cases[] = {
        {3, {2}, "v 1 -2 3 \n"},
        {0, {}, "v \n"},
        {10, {10}, "v 1 2 3 4 5 6 7 8 9 -10 \n"},
        {23,
         {2, 10, 11, 20, 23},
         "v 1 -2 3 4 5 6 7 8 9 -10\nv -11 12 13 14 15 16 17 18 19 -20\nv 21 22 -23 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numVars);
        Solver s;
        assignAll(s, c.numVars, c.falseVars);
        NullEnum e;
        Capture cap;
        SatOutput out(cap.out());
        out.printModel(s, e);
        EXPECT_EQ(cap.text(), c.expected);
    }
}

TEST(OutputResult, WordDependsOnCompletenessModelsAndOptimization) {
    struct Case {
        bool complete;
        uint64 models;
        bool optimize;
        const char* sat;   // SatOutput
        const char* asp;   // AspOutput
        const char* asp09; // AspOutput in asp09 mode
    };
    // With optimization, completeness decides the word: a finished search with a model has proved
    // the optimum, while an unfinished one with 3 models is merely satisfiable. Zero models
    // outrank the optimize flag. In asp09 mode plain satisfiability leaves just an empty line.
    const Case cases[] = {
        {true, 1, false, "s SATISFIABLE\n", "SATISFIABLE\n", "\n"},
        {true, 0, false, "s UNSATISFIABLE\n", "UNSATISFIABLE\n", "UNSATISFIABLE\n"},
        {false, 2, false, "s SATISFIABLE\n", "SATISFIABLE\n", "\n"},
        {false, 0, false, "s UNKNOWN\n", "UNKNOWN\n", "UNKNOWN\n"},
        {true, 1, true, "s OPTIMUM FOUND\n", "OPTIMUM FOUND\n", "OPTIMUM FOUND\n"},
        {false, 3, true, "s SATISFIABLE\n", "SATISFIABLE\n", "\n"},
        {true, 0, true, "s UNSATISFIABLE\n", "UNSATISFIABLE\n", "UNSATISFIABLE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sat);
        Solver s;
        // No search runs here, so the model count that the result word depends on is set by hand.
        s.stats.models = c.models;
        NullEnum e;
        e.setMinimize(c.optimize ? someMinimize() : nullptr);
        Capture a, b, d;
        SatOutput sat(a.out());
        AspOutput asp(false, b.out());
        AspOutput asp09(true, d.out());
        sat.printSolution(s, e, c.complete);
        asp.printSolution(s, e, c.complete);
        asp09.printSolution(s, e, c.complete);
        EXPECT_EQ(a.text(), c.sat);
        EXPECT_EQ(b.text(), c.asp);
        EXPECT_EQ(d.text(), c.asp09);
        e.setMinimize(nullptr);
    }
}

TEST(OutputSat, StatisticsBlock) {
    SolverStatistics st;
    // This value is above 4294967295, so a counter cut to 32 bits anywhere on the way to the text
    // would show up.
    st.choices = 12345678901ull;
    st.conflicts = 42;
    st.restarts = 3;
    st.vars = 250;
    st.eliminated = 7;
    st.constraints = 99;
    st.binary = 40;
    st.ternary = 30;
    st.learnt = 17;
    st.learntBinary = 5;
    st.learntTernary = 4;
    st.deleted = 2;
    // The totals are printed as stored: 99 clauses are not reduced by the 40 binary and 30 ternary
    // ones listed below them.
    const char* expected = "c Choices   : 12345678901\n"
                           "c Conflicts : 42\n"
                           "c Restarts  : 3\n"
                           "c Variables : 250    (Eliminated: 7)\n"
                           "c Clauses   : 99\n"
                           "c   Binary  : 40\n"
                           "c   Ternary : 30\n"
                           "c Lemmas    : 17\n"
                           "c   Binary  : 5\n"
                           "c   Ternary : 4\n"
                           "c   Deleted : 2\n";
    NullEnum e;
    Capture a, b;
    SatOutput sat(a.out());
    PbOutput pb(false, b.out());
    sat.printStats(st, e);
    pb.printStats(st, e);
    EXPECT_EQ(a.text(), expected);
    EXPECT_EQ(b.text(), expected);
}

TEST(OutputPb, BestModelIsPrintedOnceBeforeTheResult) {
    // Two solvers stand for two successive models, differing in which variable is false, so the
    // final text tells which of them was kept.
    Solver first, second;
    assignAll(first, 3, {2});
    assignAll(second, 3, {1});
    second.stats.models = 2;
    NullEnum e;
    e.setMinimize(someMinimize());
    Capture cap;
    PbOutput out(false, cap.out());
    out.printModel(first, e);
    out.printModel(second, e);
    // While optimizing without printAll, models are held back, because a better one may follow.
    EXPECT_EQ(cap.text(), "");
    out.printSolution(second, e, true);
    // Only the second model appears. The first would have read "x1 -x2 x3".
    EXPECT_EQ(cap.text(), "v -x1 x2 x3 \ns OPTIMUM FOUND\n");
    e.setMinimize(nullptr);
}

TEST(OutputPb, ModelsArePrintedAtOnceWithoutOptimizationOrWithPrintAll) {
    // The missing combination, optimizing without printAll, is the one that delays the model and
    // has its own test above.
    const std::pair<bool, bool> cases[] = {{false, false}, {true, false}, {true, true}};
    for (auto [printAll, optimize] : cases) {
        SCOPED_TRACE(testing::Message() << printAll << optimize);
        Solver s;
        assignAll(s, 3, {2});
        s.stats.models = 1;
        NullEnum e;
        e.setMinimize(optimize ? someMinimize() : nullptr);
        Capture cap;
        PbOutput out(printAll, cap.out());
        out.printModel(s, e);
        EXPECT_EQ(cap.text(), "v x1 -x2 x3 \n");
        // The search is reported as incomplete, so the word is SATISFIABLE even in the optimizing
        // case. The model line must not be repeated here, as it has already been written.
        out.printSolution(s, e, false);
        EXPECT_EQ(cap.text(), "v x1 -x2 x3 \ns SATISFIABLE\n");
        e.setMinimize(nullptr);
    }
}

TEST(OutputAsp, SearchStatisticsAndAsp09) {
    SolverStatistics st;
    st.vars = 12;
    st.eliminated = 3;
    st.constraints = 8;
    st.binary = 2;
    st.ternary = 1;
    NullEnum e;

    Capture none;
    AspOutput asp09(true, none.out());
    asp09.printStats(st, e);
    EXPECT_EQ(none.text(), "");

    Capture empty;
    AspOutput(false, empty.out()).printStats(st, e);
    std::string text = empty.text();
    EXPECT_EQ(text.substr(0, 14), "Choices     : ");
    // Of 8 constraints, 2 are binary (25.0%), 1 is ternary (12.5%) and the other 5 make 62.5%.
    // With no lemmas every share and average has a zero divisor and must come out as 0.0.
    const char* lines[] = {
        "\nVariables   : 12     (Eliminated:    3)\n",
        "Constraints : 8      (Binary: 25.0% Ternary: 12.5% Other: 62.5%)\n",
        "Lemmas      : 0      (Binary:  0.0% Ternary:  0.0% Other:  0.0%)\n",
        "  Conflicts : 0      (Average Length: 0.0) \n",
        "  Loops     : 0      (Average Length: 0.0) \n",
    };
    for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;

    // Of 10 lemmas, 1 is binary and 3 are ternary, which leaves 60.0% for the rest. The conflict
    // lemmas are the learnt ones minus the loops, 10 - 2 = 8, with an average length of 40 / 8 =
    // 5.0; the loops average 9 / 2 = 4.5.
    st.learnt = 10;
    st.learntBinary = 1;
    st.learntTernary = 3;
    st.loops = 2;
    st.conflictLits = 40;
    st.loopLits = 9;
    Capture learnt;
    AspOutput(false, learnt.out()).printStats(st, e);
    text = learnt.text();
    const char* learntLines[] = {
        "Lemmas      : 10     (Binary: 10.0% Ternary: 30.0% Other: 60.0%)\n",
        "  Conflicts : 8      (Average Length: 5.0) \n",
        "  Loops     : 2      (Average Length: 4.5) \n",
    };
    for (const char* line : learntLines) EXPECT_NE(text.find(line), std::string::npos) << line;
}

// The consequence mark, not the truth value, selects the atoms.
TEST(OutputConsequences, MarkedAtomsInTableOrderWithTheStylesPrefixAndSuffix) {
    Solver s;
    assignAll(s, 3, {1});
    AtomIndex* index = new AtomIndex();
    const std::pair<Var, const char*> atoms[] = {{3, "c"}, {1, "a"}, {2, "b"}};
    for (auto [v, name] : atoms) {
        // addUnsorted gets only the variable and the name, so the literal is set afterwards on the
        // last entry, which is the one just added.
        index->addUnsorted(v, name);
        (*index)[index->size() - 1].second.lit = posLit(v);
    }
    (*index)[0].second.consequence = true;
    (*index)[1].second.consequence = true; // a is false in s
    s.strategies.setSymTab(index);
    NullEnum e;
    Capture plain, asp09, sat;
    AspOutput(false, plain.out()).printConsequences(s, e);
    AspOutput(true, asp09.out()).printConsequences(s, e);
    SatOutput(sat.out()).printConsequences(s, e);
    // b is true but unmarked, so it is left out.
    EXPECT_EQ(plain.text(), "c a \n");
    EXPECT_EQ(asp09.text(), "c. a. \n");
    EXPECT_EQ(sat.text(), "v c a \n");
}

TEST(OutputAsp, ModelsListTheTrueNamedAtomsInTableOrder) {
    Solver s;
    assignAll(s, 4, {2});
    AtomIndex* index = new AtomIndex();
    // Variable 1 has two names, and both must be printed. The order c, a, b differs from the
    // variable order, so output sorted by variable would fail.
    const std::pair<Var, const char*> atoms[] = {{3, "c"}, {1, "a"}, {2, "b"}, {4, ""}, {1, "a2"}};
    for (auto [v, name] : atoms) {
        index->addUnsorted(v, name);
        (*index)[index->size() - 1].second.lit = posLit(v);
    }
    (*index)[1].second.consequence = true; // the mark does not make an atom true
    s.strategies.setSymTab(index);
    NullEnum e;
    Capture plain, asp09;
    AspOutput(false, plain.out()).printModel(s, e);
    AspOutput(true, asp09.out()).printModel(s, e);
    EXPECT_EQ(plain.text(), "c a a2 \n"); // b is false, atom 4 has no name
    EXPECT_EQ(asp09.text(), "c. a. a2. \n");
}

// Sums (2, 4) of two levels: optimizing, the last level's optimum is one
// below the model's value, which is what is printed; enumerating all
// optima, the optima are the values. Before any model no level is bounded.
TEST(OutputOptimize, EveryLevelsValueInEachStyle) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Solver s;
        for (int i = 0; i != 3; ++i) s.addVar(Var_t::atomVar);
        s.startAddConstraints();
        auto level = [](std::initializer_list<WeightLiteral> lits) {
            WeightLitVec v;
            for (const WeightLiteral& x : lits) v.push_back(x);
            return v;
        };
        MinimizeConstraint* m = new MinimizeConstraint();
        // With 1 true, 2 false and 3 true, the first level counts only the weight 2 and the second
        // only the weight 4, giving the sums 2 and 4.
        m->minimize(s, level({{posLit(1), 2}, {posLit(2), 3}}), false);
        m->minimize(s, level({{negLit(3), 1}, {posLit(3), 4}}), false);
        m->setMode(mode);
        const std::string none = std::to_string(MinimizeConstraint::noOptimum) + " ";
        Capture before;
        AspOutput(false, before.out()).printOptimize(*m);
        EXPECT_EQ(before.text(), "Optimization: " + none + none + "\n");

        // The assignment is complete and propagated before setModel records its sums.
        for (Literal p : {posLit(1), negLit(2), posLit(3)}) ASSERT_TRUE(s.force(p, Antecedent()));
        ASSERT_TRUE(s.propagate());
        m->setModel(s);
        // In mode 0 the stored bound is 3 although the model's value is 4. Printing the stored
        // numbers directly would give "2 3", so the output has to make up for the difference in
        // that mode alone.
        EXPECT_EQ(m->optimum(1), mode == 0 ? 3 : 4);
        Capture asp, asp09, sat, pb, values;
        AspOutput(false, asp.out()).printOptimize(*m);
        AspOutput(true, asp09.out()).printOptimize(*m);
        SatOutput(sat.out()).printOptimize(*m);
        PbOutput(false, pb.out()).printOptimize(*m);
        // This variant writes the bare values, with neither label nor newline.
        AspOutput(false, values.out()).printOptimizeValues(*m);
        EXPECT_EQ(asp.text(), "Optimization: 2 4 \n");
        EXPECT_EQ(asp09.text(), "");
        EXPECT_EQ(sat.text(), "o 2 4 \n");
        EXPECT_EQ(pb.text(), "o 2 4 \n");
        EXPECT_EQ(values.text(), "2 4 ");
        m->destroy();
    }
}
