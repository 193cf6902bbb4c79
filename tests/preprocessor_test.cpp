// Preprocessing of programs: literals agree with every answer set (checked
// against brute force on random programs), and the equivalences it finds on
// small programs, as counted in the statistics.

#include "lparse_reader.h"
#include "preprocessor.h"
#include "solver.h"
#include "support/lp_oracle.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

using namespace Brelt;

namespace {

struct Config {
    int eq;
    bool backprop;
};

// Reads text into b and ends the program; the result of endProgram.
bool prepare(ProgramBuilder& b, AtomIndex& index, Solver& s, const std::string& text, Config c) {
    b.startProgram(index, nullptr, static_cast<uint32>(c.eq));
    std::istringstream in(text);
    parseLparse(in, b);
    return b.endProgram(s, false, c.backprop);
}

bool inSet(uint32_t m, Var a) { return (m >> (a - 1)) & 1u; }

// Truth of a body under the answer set m, from its goals as they are now.
bool bodyHolds(const PrgBodyNode& body, uint32_t m) {
    int64 sum = 0;
    for (uint32 i = 0; i != body.size(); ++i) {
        const Literal g = body.goal(i);
        if (inSet(m, g.var()) != g.sign()) sum += body.weight(i);
    }
    return sum >= body.bound();
}

// Every node's literal and value must agree with every answer set: nodes
// without a variable are false, nodes sharing a variable agree.
std::string findDisagreement(ProgramBuilder& b, const std::vector<uint32_t>& sets) {
    for (uint32_t m : sets) {
        std::map<Var, bool> varValue{{sentVar, true}};
        const auto assign = [&](Literal p, bool t) {
            auto it = varValue.emplace(p.var(), t != p.sign()).first;
            return it->second == (t != p.sign());
        };
        const std::string where = "answer set " + std::to_string(m) + ": ";
        for (Var a = 1; a < b.numAtoms(); ++a) {
            const PrgAtomNode& node = *b.getAtom(b.getEqAtom(a));
            const bool t = inSet(m, a);
            const ValueRep v = node.value();
            if ((v == value_false && t) || ((v == value_true || v == value_weak_true) && !t)) {
                return where + "atom " + std::to_string(a) + " has the wrong value";
            }
            if (!node.hasVar() ? t : !assign(node.literal(), t)) {
                return where + "literal of atom " + std::to_string(a) + " disagrees";
            }
        }
        for (uint32 id = 0; id != b.numBodies(); ++id) {
            const PrgBodyNode& body = *b.getBody(id);
            if (body.ignore() || !body.hasVar()) continue;
            const bool t = bodyHolds(body, m);
            const ValueRep v = body.value();
            if ((v == value_false && t) || ((v == value_true || v == value_weak_true) && !t)) {
                return where + "body " + std::to_string(id) + " has the wrong value";
            }
            if (!assign(body.literal(), t)) {
                return where + "literal of body " + std::to_string(id) + " disagrees";
            }
            if (t && body.type() != PrgBodyNode::choiceBody) {
                for (Var h : body.heads) {
                    if (!inSet(m, h))
                        return where + "body " + std::to_string(id) + " holds, a head not";
                }
            }
        }
        // Every true atom keeps a body that supports it: one that holds and
        // has the atom among its heads.
        for (Var a = 1; a < b.numAtoms(); ++a) {
            const PrgAtomNode& node = *b.getAtom(a);
            if (node.eq() || !node.hasVar() || !inSet(m, a)) continue;
            bool supported = false;
            for (uint32 id : node.preds) {
                const PrgBodyNode& body = *b.getBody(id);
                bool isHead = false;
                for (Var h : body.heads) isHead |= b.getEqAtom(h) == a;
                supported |= !body.ignore() && body.hasVar() && isHead && bodyHolds(body, m);
            }
            if (!supported) return where + "atom " + std::to_string(a) + " lost its support";
        }
    }
    return "";
}

// A program read, preprocessed and translated, with the solver's constraints
// finished; ok is false when any of that failed.
struct Translated {
    AtomIndex index;
    ProgramBuilder b;
    Solver s;
    bool ok;
    Translated(const std::string& text, Config c)
        : ok(prepare(b, index, s, text, c) && s.endAddConstraints()) {}
    Literal atomLit(Var a) { return b.getAtom(b.getEqAtom(a))->literal(); }
};

const Config kConfigs[] = {{0, false}, {1, false}, {5, false}, {-1, false},
                           {1, true},  {5, true},  {-1, true}};

// Runs check on the program translated under each configuration.
template <class F> void forEachConfig(const char* text, F check) {
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(c.eq);
        Translated t(text, c);
        ASSERT_TRUE(t.ok);
        check(t, c);
    }
}

} // namespace

TEST(PreprocessorOracle, LiteralsAgreeWithEveryAnswerSet) {
    oracle::Rng rng(2024);
    int conflicts = 0, merged = 0;
    for (int i = 0; i != 3000; ++i) {
        oracle::LpGenOptions opts;
        opts.atoms = rng.range(2, 8);
        opts.rules = rng.range(1, 12);
        opts.duplicateAtoms = opts.headsInBodies = opts.zeroWeights = rng.range(0, 1) == 0;
        opts.computeAtoms = rng.range(0, 2);
        const oracle::Program p = oracle::randomProgram(rng, opts);
        const std::vector<uint32_t> sets = oracle::answerSets(p);
        const std::string text = oracle::toLparse(p);
        for (const Config& c : kConfigs) {
            SCOPED_TRACE(text + "eq=" + std::to_string(c.eq) +
                         " backprop=" + std::to_string(c.backprop));
            AtomIndex index;
            ProgramBuilder b;
            Solver s;
            const bool ok = prepare(b, index, s, text, c);
            if (!ok) {
                ++conflicts;
                EXPECT_TRUE(sets.empty()) << "conflict reported for a program with answer sets";
                continue;
            }
            EXPECT_EQ(s.numVars() + 1, b.vars().size());
            EXPECT_EQ(findDisagreement(b, sets), "");
            merged += b.stats().numEqs();
        }
    }
    // The programs exercise both outcomes and the merges.
    EXPECT_GT(conflicts, 0);
    EXPECT_GT(merged, 0);
}

TEST(PreprocessorSimple, UnreachableAtomsGetNoVariable) {
    // a :- b. b :- a. c. d :- c, not e.
    const std::string text = "1 1 1 0 2\n1 2 1 0 1\n1 3 0 0\n1 4 2 1 5 3\n0\n0\nB+\n0\nB-\n0\n1\n";
    AtomIndex index;
    ProgramBuilder b;
    Solver s;
    ASSERT_TRUE(prepare(b, index, s, text, Config{0, false}));
    EXPECT_FALSE(b.getAtom(1)->hasVar());
    EXPECT_FALSE(b.getAtom(2)->hasVar());
    EXPECT_FALSE(b.getAtom(5)->hasVar());
    EXPECT_TRUE(b.getAtom(3)->hasVar());
    EXPECT_TRUE(b.getAtom(4)->hasVar());
    // Two atom variables and the variables of the two supported bodies.
    EXPECT_EQ(s.numVars(), 4u);
    EXPECT_EQ(b.stats().numEqs(), 0u);
}

TEST(PreprocessorEq, EquivalencesAreCounted) {
    struct Case {
        const char* name;
        const char* rules;
        int eq;
        uint32 eqAtoms, eqBodies, eqOther;
    };
    const Case cases[] = {
        // a. b :- a.: a shares the fact's literal; {a} simplifies to the fact
        // and merges with it; b shares that literal and merges with a.
        {"fact and its consequence", "1 1 0 0\n1 2 1 0 1\n", 5, 1, 1, 2},
        // {c}. a :- c. b :- c.: the body {c} shares c's literal, a and b share
        // the body's, and both merge with c.
        {"atoms sharing one body", "3 1 3 0 0\n1 1 1 0 3\n1 2 1 0 3\n", 5, 2, 0, 3},
        // {c}. {d}. a :- c, d. b :- d, c.: one shared body; a and b take its literal.
        {"shared body", "3 2 3 4 0 0\n1 1 2 0 3 4\n1 2 2 0 4 3\n", 5, 1, 0, 2},
        // {c}. a :- not c. b :- not c.: the two bodies are one node, a and b its literal.
        {"negative body", "3 1 3 0 0\n1 1 1 1 3\n1 2 1 1 3\n", 5, 1, 0, 3},
        // the same without equivalence preprocessing
        {"negative body, eq off", "3 1 3 0 0\n1 1 1 1 3\n1 2 1 1 3\n", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtomIndex index;
        ProgramBuilder b;
        Solver s;
        const std::string text = std::string(c.rules) + "0\n0\nB+\n0\nB-\n0\n1\n";
        ASSERT_TRUE(prepare(b, index, s, text, Config{c.eq, false}));
        EXPECT_EQ(b.stats().eqAtoms, c.eqAtoms);
        EXPECT_EQ(b.stats().eqBodies, c.eqBodies);
        EXPECT_EQ(b.stats().eqOther, c.eqOther);
    }
}

TEST(PreprocessorEq, FactsMakeTheirConsequencesTrue) {
    // a. b :- a.
    AtomIndex index;
    ProgramBuilder b;
    Solver s;
    ASSERT_TRUE(prepare(b, index, s, "1 1 0 0\n1 2 1 0 1\n0\n0\nB+\n0\nB-\n0\n1\n", {5, false}));
    const PrgAtomNode& atomB = *b.getAtom(b.getEqAtom(2));
    EXPECT_EQ(atomB.value(), value_true);
    EXPECT_EQ(atomB.literal(), posLit(sentVar));
    EXPECT_EQ(s.numVars(), 0u);
}

TEST(PreprocessorEq, ComputeLiteralFalsifiesTheBasicBodiesOfItsAtom) {
    // {c}. a :- c. a :- not c. with a false: both bodies false, so c can be
    // neither true nor false: no answer set.
    AtomIndex index;
    ProgramBuilder b;
    Solver s;
    const char* text = "3 1 3 0 0\n1 1 1 0 3\n1 1 1 1 3\n0\n0\nB+\n0\nB-\n1\n0\n1\n";
    for (const Config& c : kConfigs) {
        SCOPED_TRACE(c.eq);
        const bool ok = prepare(b, index, s, text, c);
        if (ok) {
            for (uint32 id = 1; id != 3; ++id) EXPECT_EQ(b.getBody(id)->value(), value_false);
            EXPECT_TRUE(b.getAtom(1)->preds.empty());
        }
        oracle::Program p;
        for (int a = 0; a != 3; ++a) p.addAtom();
        p.rules = {oracle::choice({3}), oracle::basic(1, {3}), oracle::basic(1, {}, {3})};
        p.computeNeg = {1};
        EXPECT_TRUE(oracle::answerSets(p).empty());
    }
}

TEST(PreprocessorEq, PassLimit) {
    // A chain that needs one more pass per link to find its atoms true.
    std::string rules = "1 1 0 0\n";
    for (int a = 2; a <= 6; ++a)
        rules += "1 " + std::to_string(a) + " 2 1 20 " + std::to_string(a - 1) + "\n";
    const std::string text = rules + "1 20 1 0 20\n0\n0\nB+\n0\nB-\n0\n1\n";
    uint32 vars[3];
    const int eqs[3] = {1, 2, -1};
    for (int i = 0; i != 3; ++i) {
        AtomIndex index;
        ProgramBuilder b;
        Solver s;
        ASSERT_TRUE(prepare(b, index, s, text, {eqs[i], false}));
        vars[i] = s.numVars();
    }
    EXPECT_GE(vars[0], vars[1]);
    EXPECT_GE(vars[1], vars[2]);
}

TEST(PreprocessorEq, MergedAtomKeepsTheSupportOfItsRepresentative) {
    // b :- not c, f. f. c :- not e. {e}. c :- not f, d. d :- not b.
    // d takes the literal of its body {not b}, which through b = not c is
    // c's literal, and merges with c; that body must not count as a
    // support of c, or c would be free while e is true.
    const char* text = "1 2 2 1 3 6\n1 6 0 0\n1 3 1 1 5\n3 1 5 0 0\n1 3 2 1 6 4\n1 4 1 1 2\n"
                       "0\n0\nB+\n0\nB-\n0\n1\n";
    forEachConfig(text, [](Translated& t, const Config&) {
        ASSERT_TRUE(t.s.assume(t.atomLit(5)) && t.s.propagate());
        EXPECT_TRUE(t.s.isFalse(t.atomLit(3)));
    });
}

TEST(PreprocessorEq, FalseBodiesShareOneFixedVariable) {
    // {a, b, c}. :- a, b. :- b, c. :- a, c. :- not a, not b, not c.
    // Exactly one of a, b, c; the constraints need no variable each.
    const char* text = "3 3 1 2 3 0 0\n1 4 2 0 1 2\n1 4 2 0 2 3\n1 4 2 0 1 3\n1 4 3 3 1 2 3\n"
                       "0\n0\nB+\n0\nB-\n4\n0\n1\n";
    forEachConfig(text, [](Translated& t, const Config& c) {
        // a, b, c, the false bodies' variable and, in the simple form, the
        // choice rule's empty body.
        EXPECT_EQ(t.s.numVars(), c.eq == 0 ? 5u : 4u);
        for (uint32 id = 1; id != t.b.numBodies(); ++id) {
            EXPECT_EQ(t.b.getBody(id)->literal(), t.b.getBody(1)->literal());
            EXPECT_TRUE(t.s.isFalse(t.b.getBody(id)->literal()));
        }
        Solver& s = t.s;
        ASSERT_TRUE(s.assume(t.atomLit(1)) && s.propagate());
        EXPECT_TRUE(s.isFalse(t.atomLit(2)));
        EXPECT_TRUE(s.isFalse(t.atomLit(3)));
        s.undoUntil(0);
        ASSERT_TRUE(s.assume(~t.atomLit(1)) && s.propagate() && s.assume(~t.atomLit(2)) &&
                    s.propagate());
        EXPECT_TRUE(s.isTrue(t.atomLit(3)));
    });
}
