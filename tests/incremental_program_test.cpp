// Programs built in three steps on one builder and one solver, with frozen
// and unfrozen atoms: the answer sets of each step against the brute-force
// answer sets of the program the step denotes, and the variables of the
// atoms of earlier steps across steps.

#include "heuristics.h"
#include "model_enumerators.h"
#include "program_builder.h"
#include "solve_algorithms.h"
#include "solver.h"
#include "support/lp_oracle.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Brelt;

namespace {

std::string nameOf(int a) { return "x" + std::to_string(a); }

// One step: the atoms it adds (up to lastAtom), those it freezes and
// unfreezes, and its rules.
struct Step {
    int lastAtom = 0;
    std::vector<int> freeze, unfreeze;
    std::vector<oracle::Rule> rules;
};

// Three steps over at most 14 atoms. A frozen atom gets rules only in the
// step that unfreezes it; every other atom only in its own step. Positive
// body atoms rank below the head, so every step is tight.
std::vector<Step> makeSteps(uint32_t seed) {
    oracle::Rng rng(seed);
    std::vector<Step> steps(3);
    steps[0].lastAtom = rng.range(3, 6);
    steps[1].lastAtom = steps[0].lastAtom + rng.range(2, 4);
    steps[2].lastAtom = steps[1].lastAtom + rng.range(2, 4);
    std::vector<int> rank(static_cast<size_t>(steps[2].lastAtom) + 1);
    for (size_t i = 0; i != rank.size(); ++i) rank[i] = static_cast<int>(i);
    for (size_t i = rank.size() - 1; i > 1; --i) {
        std::swap(rank[i], rank[1 + rng.range(0, static_cast<int>(i) - 1)]);
    }
    std::vector<int> frozen;
    int first = 1;
    for (Step& st : steps) {
        std::vector<int> heads;
        for (int f : frozen) {
            if (rng.range(0, 1) == 0) {
                st.unfreeze.push_back(f);
                heads.push_back(f);
            }
        }
        for (int f : st.unfreeze) frozen.erase(std::find(frozen.begin(), frozen.end(), f));
        for (int a = first; a <= st.lastAtom; ++a) {
            if (rng.range(0, 3) == 0) {
                st.freeze.push_back(a);
                frozen.push_back(a);
            } else {
                heads.push_back(a);
            }
        }
        for (int h : heads) {
            for (int n = rng.range(0, 2); n != 0; --n) {
                std::vector<oracle::WeightedAtom> pos, neg;
                for (int i = rng.range(0, 3); i != 0; --i) {
                    const int a = rng.range(1, st.lastAtom);
                    if (a == h) continue;
                    if (rng.range(0, 2) == 0) {
                        neg.push_back({a, rng.range(1, 3)});
                    } else if (rank[static_cast<size_t>(a)] < rank[static_cast<size_t>(h)]) {
                        pos.push_back({a, rng.range(1, 3)});
                    }
                }
                const int size = static_cast<int>(pos.size() + neg.size());
                std::vector<int> p, q;
                for (const auto& x : pos) p.push_back(x.atom);
                for (const auto& x : neg) q.push_back(x.atom);
                switch (rng.range(0, 4)) {
                case 0:
                    st.rules.push_back(oracle::choice({h}, p, q));
                    break;
                case 1:
                    st.rules.push_back(oracle::cardinality(h, rng.range(0, size), p, q));
                    break;
                case 2:
                    st.rules.push_back(oracle::weight(h, rng.range(0, 2 * size), pos, neg));
                    break;
                default:
                    st.rules.push_back(oracle::basic(h, p, q));
                }
            }
        }
        first = st.lastAtom + 1;
    }
    return steps;
}

PrgRule toPrgRule(const oracle::Rule& r) {
    PrgRule out(RuleType(static_cast<int>(r.type)));
    for (int h : r.heads) out.addHead(Var(h));
    out.setBound(r.bound);
    for (const oracle::WeightedAtom& x : r.body.neg) out.addToBody(Var(x.atom), false, x.weight);
    for (const oracle::WeightedAtom& x : r.body.pos) out.addToBody(Var(x.atom), true, x.weight);
    return out;
}

// The names of the true named atoms of every model.
class Collector : public Enumerator::Report {
public:
    explicit Collector(const AtomIndex& index) : index_(index) {}
    void reportModel(const Solver& s, const Enumerator&) override {
        std::set<std::string> m;
        for (const AtomIndex::value_type& e : index_) {
            if (!e.second.name.empty() && s.isTrue(e.second.lit)) m.insert(e.second.name);
        }
        models.push_back(m);
    }
    void reportSolution(const Solver&, const Enumerator&, bool) override {}
    std::vector<std::set<std::string>> models;

private:
    const AtomIndex& index_;
};

// All models of the solver's problem. They are enumerated under the two
// values of a free variable: flipped decisions then stay above level 0,
// whose values the next step takes as facts.
std::vector<std::set<std::string>> enumerate(Solver& s, const AtomIndex& index) {
    Collector c(index);
    SolveParams params;
    params.setEnumerator(new BacktrackEnumerator(7, &c));
    params.enumerator->init(s, 0);
    if (!s.endAddConstraints()) return {};
    Var split = 0;
    for (Var v = 1; v <= s.numVars() && split == 0; ++v) {
        if (s.value(v) == value_free) split = v;
    }
    if (split == 0) {
        solve(s, LitVec(), params);
    } else {
        for (Literal p : {posLit(split), negLit(split)}) solve(s, LitVec(1, p), params);
    }
    std::sort(c.models.begin(), c.models.end());
    return c.models;
}

struct Config {
    const char* name;
    uint32 eqIters;
    ProgramBuilder::ExtendedRuleMode mode;
    bool backprop;
    bool berkmin;
};

const Config kConfigs[] = {
    {"NoEq", 0, ProgramBuilder::ext_no, false, false},
    {"Eq", 5, ProgramBuilder::ext_no, false, true},
    {"EqFixpointBackprop", UINT32_MAX, ProgramBuilder::ext_no, true, false},
    {"TransAll", 5, ProgramBuilder::ext_all, false, true},
    {"TransAllNoEq", 0, ProgramBuilder::ext_all, false, false},
    {"TransDynamic", 5, ProgramBuilder::ext_dynamic, false, false},
};

} // namespace

TEST(IncrementalProgram, EveryStepHasTheAnswerSetsItsProgramDenotes) {
    for (const Config& cfg : kConfigs) {
        SCOPED_TRACE(cfg.name);
        int steps = 0;
        for (uint32_t seed = 0; seed != 250; ++seed) {
            const std::vector<Step> plan = makeSteps(31337u * seed + 7u);
            Solver s;
            if (cfg.berkmin) s.strategies.setHeuristic(new BreltBerkmin());
            AtomIndex index;
            ProgramBuilder prg;
            prg.startProgram(index, nullptr, cfg.eqIters);
            prg.setExtendedRuleMode(cfg.mode);
            oracle::Program denoted;
            std::set<int> frozen;
            std::map<std::string, Literal> vars; // the literal of each named atom
            bool failed = false;
            for (size_t k = 0; k != plan.size(); ++k) {
                const Step& st = plan[k];
                prg.updateProgram();
                for (int a = denoted.numAtoms + 1; a <= st.lastAtom; ++a) {
                    denoted.addAtom(nameOf(a));
                    prg.setAtomName(Var(a), nameOf(a).c_str());
                }
                for (int a : st.freeze) {
                    prg.freeze(Var(a));
                    frozen.insert(a);
                }
                for (int a : st.unfreeze) {
                    prg.unfreeze(Var(a));
                    frozen.erase(a);
                }
                for (const oracle::Rule& r : st.rules) {
                    PrgRule pr = toPrgRule(r);
                    prg.addRule(pr);
                    denoted.rules.push_back(r);
                }
                oracle::Program p = denoted;
                for (int f : frozen) p.rules.push_back(oracle::choice({f}));
                const std::vector<oracle::NameSet> want =
                    oracle::namedSets(p, oracle::answerSets(p));
                std::string trace = "seed " + std::to_string(seed) + " step " +
                                    std::to_string(k + 1) + "\n" + oracle::toLparse(p);
                // Later steps only add to a program without answer sets.
                if (failed || !prg.endProgram(s, false, cfg.backprop)) {
                    ASSERT_TRUE(want.empty()) << trace;
                    ASSERT_FALSE(failed && prg.endProgram(s, false, cfg.backprop)) << trace;
                    failed = true;
                    continue;
                }
                ASSERT_EQ(enumerate(s, index), want) << trace;
                ++steps;
                for (const AtomIndex::value_type& e : index) {
                    auto it = vars.insert(std::make_pair(e.second.name, e.second.lit)).first;
                    ASSERT_EQ(it->second, e.second.lit) << e.second.name << "\n" << trace;
                }
            }
        }
        EXPECT_GT(steps, 400);
    }
}

namespace {

// A builder and solver for hand-written steps: rules as (head, pos, neg).
struct Steps {
    Steps() {
        prg.startProgram(index, nullptr, 5);
    }
    void rule(int head, std::vector<int> pos, std::vector<int> neg = {}) {
        PrgRule r = toPrgRule(oracle::basic(head, pos, neg));
        prg.addRule(r);
    }
    void choice(int head) {
        PrgRule r = toPrgRule(oracle::choice({head}));
        prg.addRule(r);
    }
    void names(int from, int to) {
        for (int a = from; a <= to; ++a) prg.setAtomName(Var(a), nameOf(a).c_str());
    }
    std::vector<std::set<std::string>> end() {
        EXPECT_TRUE(prg.endProgram(s, false, false));
        return enumerate(s, index);
    }
    Solver s;
    AtomIndex index;
    ProgramBuilder prg;
};

typedef std::vector<std::set<std::string>> Models;
Models sorted(Models m) {
    std::sort(m.begin(), m.end());
    return m;
}

} // namespace

TEST(IncrementalProgram, EarlierAtomsSupportLaterBodies) {
    Steps t;
    t.prg.updateProgram();
    t.names(1, 1);
    t.choice(1);
    EXPECT_EQ(t.end(), sorted({{}, {"x1"}}));
    t.prg.updateProgram();
    t.names(2, 3);
    t.rule(2, {1});     // x2 :- x1.
    t.rule(3, {}, {1}); // x3 :- not x1.
    EXPECT_EQ(t.end(), sorted({{"x1", "x2"}, {"x3"}}));
    EXPECT_EQ(t.prg.stats().atoms, 2u);
    for (const AtomIndex::value_type& e : t.index) EXPECT_NE(e.second.lit, negLit(sentVar));
}

TEST(IncrementalProgram, FrozenAtomsStayOpenUntilUnfrozen) {
    Steps t;
    t.prg.updateProgram();
    t.names(1, 2);
    t.prg.freeze(1).freeze(2);
    EXPECT_EQ(t.end(), sorted({{}, {"x1"}, {"x1", "x2"}, {"x2"}}));
    t.prg.updateProgram();
    t.names(3, 3);
    t.rule(3, {1});
    EXPECT_EQ(t.end(), sorted({{}, {"x1", "x3"}, {"x1", "x2", "x3"}, {"x2"}}));
    // x1 unfrozen without rules is false from now on; x2 defined by x2 :- x3.
    t.prg.updateProgram();
    t.prg.unfreeze(1).unfreeze(2);
    t.rule(2, {3});
    EXPECT_EQ(t.end(), (Models{{}}));
    EXPECT_TRUE(t.prg.incremental()->freeze.empty());
}

TEST(IncrementalProgram, ValuesFixedByTheSolverCarryOver) {
    Steps t;
    t.prg.updateProgram();
    t.names(1, 2);
    t.choice(1);
    t.choice(2);
    t.rule(3, {1});
    t.rule(3, {2}); // x3 :- x1. x3 :- x2. :- x3. makes both false
    t.prg.setCompute(3, false);
    EXPECT_EQ(t.end(), (Models{{}}));
    t.prg.updateProgram();
    t.names(4, 4);
    t.rule(4, {1});
    t.rule(4, {}, {2});
    EXPECT_EQ(t.end(), (Models{{"x4"}}));
    EXPECT_EQ(t.prg.getAtom(1)->value(), value_false);
    EXPECT_EQ(t.prg.getAtom(2)->value(), value_false);
}

// With the transformation, atom 5 of step 2 (5 :- 3, not 1. with 1 a fact)
// ends up merged into an auxiliary atom of its step, which the next step
// deletes: 5 must take over that atom's node.
TEST(IncrementalProgram, AuxiliaryAtomsDoNotSurviveTheirStep) {
    Steps t;
    t.prg.setExtendedRuleMode(ProgramBuilder::ext_all);
    t.prg.updateProgram();
    t.names(1, 3);
    t.prg.freeze(1);
    t.rule(3, {});
    EXPECT_EQ(t.end(), sorted({{"x3"}, {"x1", "x3"}}));
    t.prg.updateProgram();
    t.names(4, 5);
    t.prg.unfreeze(1);
    t.choice(1);
    t.rule(1, {});
    t.rule(5, {3}, {1});
    EXPECT_EQ(t.end(), sorted({{"x1", "x3"}}));
    const uint32 stepAtoms = 6;
    ASSERT_GT(t.prg.numAtoms(), stepAtoms); // auxiliary atoms of x1's choice rule
    t.prg.updateProgram();
    ASSERT_EQ(t.prg.numAtoms(), stepAtoms);
    for (Var a = 1; a != stepAtoms; ++a) {
        const Var r = t.prg.getEqAtom(a);
        ASSERT_LT(r, stepAtoms) << a;
        EXPECT_FALSE(t.prg.getAtom(r)->eq()) << a;
    }
    t.names(6, 6);
    t.rule(6, {}, {5});
    EXPECT_EQ(t.end(), sorted({{"x1", "x3", "x6"}}));
}
