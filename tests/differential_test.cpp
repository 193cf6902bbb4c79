// Differential test of the whole CNF pipeline against brute force: random
// small formulas are decided, enumerated and partially enumerated under many
// option sets, each run through the real option table, the stream reader and
// the solving facade exactly as the application drives them, in a fresh
// solver per run. Every unsatisfiable answer comes with a DRAT proof that
// the tests' own checker must accept.

#include "proof.h"
#include "support/cnf_oracle.h"
#include "support/drat_checker.h"
#include "support/sample_size.h"
#include "support/solve_job.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace Brelt {
namespace {

struct Formula {
    int vars;
    oracle::Cnf cnf;
    std::string dimacs;
    std::vector<uint64_t> models; // ascending, from brute force
};

// Formulas over 1 to 14 variables with clause widths from 1 to 6, sized
// around the satisfiability threshold of their mean width. Some leave
// variables unused; some get a repeated clause, a repeated literal, a
// tautology or an empty clause.
Formula makeFormula(uint32_t index) {
    oracle::Rng rng(7919u * index + 17u);
    Formula f;
    f.vars = rng.range(1, 14);
    const int used = rng.range(0, 3) == 0 ? rng.range(1, f.vars) : f.vars;
    const int minLen = rng.range(1, 4);
    const int maxLen = rng.range(minLen, 6);
    static const double threshold[] = {0.5, 1.0, 4.3, 9.9, 21.0, 43.0};
    const double ratio = threshold[(minLen + maxLen) / 2 - 1];
    const int clauses = rng.range(0, std::max(1, static_cast<int>(used * ratio * 2.2)));
    f.cnf = oracle::randomCnf(rng, used, clauses, minLen, maxLen);
    if (!f.cnf.empty() && rng.range(0, 5) == 0) {
        const std::vector<int> repeated = f.cnf[rng.range(0, clauses - 1)];
        f.cnf.push_back(repeated);
    }
    if (!f.cnf.empty() && rng.range(0, 5) == 0) {
        std::vector<int>& c = f.cnf[rng.range(0, static_cast<int>(f.cnf.size()) - 1)];
        const int repeated = c.front();
        c.insert(c.begin() + rng.range(0, static_cast<int>(c.size())), repeated);
    }
    if (rng.range(0, 5) == 0) {
        const int v = rng.range(1, used);
        f.cnf.push_back({v, rng.range(1, used), -v});
    }
    if (rng.range(0, 39) == 0)
        f.cnf.insert(f.cnf.begin() + rng.range(0, clauses), std::vector<int>());
    f.dimacs = oracle::toDimacs(f.cnf, f.vars);
    f.models = oracle::allModels(f.cnf, f.vars);
    return f;
}

int sampleSize() { return oracle::sampleSize("CORVANE_DIFF_FORMULAS", 4000); }

// Texts of the empty formula: comments alone, with or without a final line
// end, and the problem line of no variables and no clauses.
const char* const kEmptyFormulas[] = {
    "c", "c\n", "c hello\n", "c one\nc two", "p cnf 0 0", "p cnf 0 0\n", "c x\np cnf 0 0\nc y",
};

const std::vector<Formula>& sample() {
    static const std::vector<Formula> formulas = [] {
        std::vector<Formula> out;
        for (const char* text : kEmptyFormulas) out.push_back(Formula{0, {}, text, {0}});
        for (int i = 0; i != sampleSize(); ++i)
            out.push_back(makeFormula(static_cast<uint32_t>(i)));
        return out;
    }();
    return formulas;
}

// Full enumeration is compared for formulas up to this many variables.
const int maxEnumVars = 10;
// Models asked for in the bounded enumeration.
const int boundedModels = 3;

std::string describe(const Formula& f, const std::vector<std::string>& args) {
    std::string s = args.empty() ? "options: (defaults)" : "options:";
    for (const std::string& a : args) s += " " + a;
    return s + "\nformula:\n" + f.dimacs;
}

bool isModel(const Formula& f, uint64_t m) {
    return std::binary_search(f.models.begin(), f.models.end(), m);
}

// A DRAT proof kept in memory while a job runs on an unsatisfiable formula.
class MemoryProof {
public:
    MemoryProof(Solver& s, ProofWriter::Format format)
        : file(open_memstream(&data, &size)), writer(file, format), solver(s) {
        solver.setProof(&writer);
    }
    ~MemoryProof() {
        if (file) std::fclose(file);
        std::free(data);
    }
    // Ends the proof as the application does after an unsatisfiable answer.
    std::string finish() {
        writer.addEmptyClause();
        solver.setProof(nullptr);
        const int err = writer.flush();
        std::fclose(file);
        file = nullptr;
        return err != 0 ? std::string() : std::string(data, size);
    }

private:
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* file;
    ProofWriter writer;
    Solver& solver;
};

// Runs f under args; empty if the outcome agrees with brute force, else what
// went wrong. numModels < 0 leaves the number of models at its default (1).
// An unsatisfiable answer comes with a DRAT proof (binary for the default
// number of models, else text) that the checker must accept.
std::string check(const Formula& f, std::vector<std::string> args, int numModels) {
    if (numModels >= 0) args.push_back("--number=" + std::to_string(numModels));
    Job job;
    if (!job.configure(args)) return "options rejected: " + job.messages.error;
    const bool sat = !f.models.empty();
    std::unique_ptr<MemoryProof> proof;
    if (!sat) {
        proof.reset(
            new MemoryProof(job.solver, numModels < 0 ? ProofWriter::binary : ProofWriter::text));
    }
    job.run(f.dimacs);
    const std::vector<uint64_t>& got = job.models;
    const BreltFacade::Result expected = sat ? BreltFacade::resultSat : BreltFacade::resultUnsat;
    if (job.facade.result() != expected) {
        return std::string("result ") + (sat ? "not SAT" : "not UNSAT") + " for a formula with " +
               std::to_string(f.models.size()) + " models";
    }
    if (proof) {
        const std::string why = oracle::checkDrat(f.cnf, proof->finish());
        if (!why.empty()) return "proof rejected: " + why;
    }
    if (job.partialModel) return "a model leaves a variable unassigned";
    for (uint64_t m : got) {
        if (!isModel(f, m)) return "reported model " + std::to_string(m) + " is no model";
    }
    std::vector<uint64_t> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return "a model is reported twice";
    }
    const std::size_t total = f.models.size();
    const std::size_t wanted =
        numModels <= 0 ? (numModels == 0 ? total : 1) : std::size_t(numModels);
    if (got.size() != std::min(wanted, total)) {
        return std::to_string(got.size()) + " models reported, " +
               std::to_string(std::min(wanted, total)) + " expected";
    }
    if (job.solver.stats.models != got.size()) return "model count differs from the reports";
    if (got.size() < wanted && job.facade.more()) return "search not complete after the last model";
    return std::string();
}

const OptionSet kOptionSets[] = {
    {"Default", {}},
    {"HeuristicNone", {"--heuristic=none"}},
    {"SolutionRecording", {"--solution-recording"}},
    {"RestartOnModel", {"--restart-on-model"}},
    {"GeometricInnerOuterRestarts", {"--restarts=100,1.5,1000"}},
    {"LubyRestarts", {"--restarts=32,0"}},
    {"FrequentRestarts", {"--restarts=1,1.1", "--low-function=3"}},
    {"SaveProgress", {"--save-progress"}},
    {"RecursiveStrengthening", {"--recursive-str"}},
    {"Contraction", {"--contraction=5"}},
    {"LocalRestarts", {"--local-restarts"}},
    {"RandomFrequency", {"--rand-freq=0.05"}},
    {"MostlyRandomDecisions", {"--seed=7", "--rand-freq=0.5"}},
    {"RandomProbing", {"--rand-prob=10,20"}},
    {"Shuffle", {"--shuffle=1,1"}},
    {"NoStrengthening", {"--strengthen=no"}},
    {"AggressiveDeletion", {"--deletion=0.1,1.1,0.2"}},
    {"PlainBacktracking", {"--no-lookback", "--heuristic=none", "--lookahead=no"}},
    {"Vsids", {"--heuristic=vsids"}},
    {"Vmtf", {"--heuristic=vmtf"}},
    {"SatPreprocessing", {"--sat-prepro"}},
    {"SatPreproLimited", {"--sat-prepro=20,5,-1", "--solution-recording"}},
    {"SatPreproElimGrow", {"--sat-prepro", "--elim-grow=8"}},
    {"SatPreproElimGates", {"--sat-prepro", "--elim-gates"}},
    {"SatConfigurationElimGrowGatesRecording",
     {"--configuration=sat", "--elim-grow=16", "--elim-gates", "--solution-recording"}},
    {"AtomLookahead", {"--lookahead=atom"}},
    {"NoLookbackUnit", {"--no-lookback"}},
    {"NoLookbackUnitHybrid", {"--no-lookback", "--lookahead=hybrid"}},
    {"NoLookbackUnitBody", {"--no-lookback", "--lookahead=body"}},
    {"NoLookbackUnitNant", {"--no-lookback", "--nant"}},
    {"UnitWithLookback", {"--heuristic=unit"}},
    {"HybridLookahead", {"--lookahead=hybrid"}},
    {"BodyLookahead", {"--lookahead=body"}},
    {"AtomLookaheadVsids", {"--heuristic=vsids", "--lookahead=atom"}},
    {"HybridLookaheadVsids", {"--heuristic=vsids", "--lookahead=hybrid"}},
    {"AtomLookaheadVmtf", {"--heuristic=vmtf", "--lookahead=atom"}},
    {"HybridLookaheadVmtf", {"--heuristic=vmtf", "--lookahead=hybrid"}},
    {"InitialLookahead", {"--initial-lookahead=3"}},
    {"InitialLookaheadVsids", {"--heuristic=vsids", "--initial-lookahead=1"}},
    {"LookaheadSatPrepro", {"--lookahead=atom", "--sat-prepro"}},
    {"Classic", {"--configuration=classic"}},
    {"SatConfiguration", {"--configuration=sat"}},
    {"SatConfigurationBerkmin", {"--configuration=sat", "--heuristic=berkmin"}},
    // Schedules short enough for formulas of a few dozen conflicts.
    {"GlueReduce", {"--configuration=classic", "--glue-reduce=3,1", "--glue-tiers=0,2"}},
    {"GlueReduceNoTiers", {"--configuration=classic", "--glue-reduce=1", "--glue-tiers=0,0"}},
    {"GlueRestarts", {"--configuration=classic", "--glue-restarts=1.0"}},
    {"GlueRestartsBlocking",
     {"--configuration=classic", "--glue-restarts=1.0", "--restart-blocking=1.0"}},
    {"SaveProgressAll", {"--configuration=classic", "--save-progress=all"}},
    {"SatTightSchedules",
     {"--configuration=sat", "--glue-reduce=2,1", "--glue-tiers=1,1", "--glue-restarts=1.0"}},
    // Rephase and walk intervals short enough for formulas of a few dozen conflicts.
    {"TargetPhase", {"--configuration=classic", "--target-phase=yes"}},
    {"TargetPhaseStable", {"--configuration=classic", "--target-phase=stable"}},
    {"Rephase", {"--configuration=classic", "--save-progress=all", "--rephase=2"}},
    {"RephaseWalk", {"--configuration=classic", "--rephase=1", "--walk=3"}},
    {"SatPhases", {"--configuration=sat", "--target-phase=yes", "--rephase=1", "--walk=5"}},
    // Vivification at every restart, a first tier demoted after one idle
    // reduction, and subsumption of recent learnt clauses.
    {"Vivify", {"--configuration=classic", "--vivify=1,1000", "--restarts=2"}},
    {"VivifyTiersRecording",
     {"--configuration=classic", "--vivify=1,1000", "--restarts=2", "--glue-reduce=2,1",
      "--glue-tiers=1,6", "--solution-recording"}},
    {"Tier1Idle",
     {"--configuration=sat", "--glue-reduce=2,1", "--glue-tiers=3,4", "--tier1-idle=1"}},
    {"SubsumeRecent", {"--configuration=classic", "--subsume-recent=20"}},
    {"SatSubsumeRecentRecording",
     {"--configuration=sat", "--subsume-recent=5", "--solution-recording"}},
    {"Modes", {"--configuration=classic", "--modes=10,1.5", "--stable-restarts=4"}},
    {"ModesVsidsStableDecay",
     {"--configuration=classic", "--heuristic=vsids", "--modes=5", "--stable-restarts=2",
      "--stable-decay=0.6"}},
    {"ReuseTrailVsids",
     {"--configuration=classic", "--heuristic=vsids", "--reuse-trail", "--restarts=2"}},
    {"ReuseTrailVmtf",
     {"--configuration=classic", "--heuristic=vmtf", "--reuse-trail", "--restarts=2"}},
    {"SatModesReuseTrail",
     {"--configuration=sat", "--modes=10,1.5", "--stable-restarts=4", "--reuse-trail",
      "--glue-restarts=1.0"}},
};

// Empty if the option set runs in this build, else the reason it does not.
std::string unavailable(const std::vector<std::string>& args) {
    Job job;
    if (!job.configure(args)) return job.messages.error;
    try {
        job.run("p cnf 1 1\n1 0\n");
    } catch (const BreltError& e) {
        return e.what();
    }
    return std::string();
}

class Differential : public ::testing::TestWithParam<OptionSet> {};

TEST_P(Differential, DecidesAndEnumeratesLikeBruteForce) {
    const std::vector<std::string>& args = GetParam().args;
    const std::string why = unavailable(args);
    if (!why.empty()) {
        // Only a feature missing from this build excuses an option set.
        ASSERT_NE(why.find("not available"), std::string::npos) << why;
        GTEST_SKIP() << why;
    }
    int mismatches = 0;
    for (const Formula& f : sample()) {
        for (int n : {-1, 0, boundedModels}) {
            if (n == 0 && f.vars > maxEnumVars) continue;
            const std::string err = check(f, args, n);
            if (err.empty()) continue;
            if (++mismatches <= 3) {
                ADD_FAILURE() << err << " (models asked: " << n << ")\n" << describe(f, args);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(OptionSets, Differential, ::testing::ValuesIn(kOptionSets),
                         [](const ::testing::TestParamInfo<OptionSet>& set) {
                             return std::string(set.param.name);
                         });

// Brave and cautious consequences of a formula range over all its variables,
// named x1, x2, ...: the union and the intersection of its models, also
// where preprocessing would eliminate variables or no learning takes place.
// Without models, the proof of unsatisfiability checks.
TEST(DifferentialConsequences, EqualTheUnionAndIntersectionOfModels) {
    const std::vector<std::string> variants[] = {
        {}, {"--no-lookback"}, {"--sat-prepro"}, {"--heuristic=vsids", "--restart-on-model"}};
    for (const std::vector<std::string>& variant : variants) {
        for (const bool brave : {true, false}) {
            for (const Formula& f : sample()) {
                if (f.vars > maxEnumVars) continue;
                Job job;
                std::vector<std::string> args = variant;
                args.push_back(brave ? "--brave" : "--cautious");
                ASSERT_TRUE(job.configure(args)) << job.messages.error;
                const bool sat = !f.models.empty();
                std::unique_ptr<MemoryProof> proof;
                if (!sat) proof.reset(new MemoryProof(job.solver, ProofWriter::binary));
                job.run(f.dimacs);
                ASSERT_EQ(job.facade.result(),
                          sat ? BreltFacade::resultSat : BreltFacade::resultUnsat)
                    << describe(f, args);
                ASSERT_FALSE(job.facade.more()) << describe(f, args);
                if (!sat) {
                    ASSERT_EQ(oracle::checkDrat(f.cnf, proof->finish()), "") << describe(f, args);
                    continue;
                }
                uint64_t any = 0, all = ~uint64_t(0);
                for (uint64_t m : f.models) {
                    any |= m;
                    all &= m;
                }
                std::set<std::string> want;
                for (int v = 1; v <= f.vars; ++v) {
                    if (((brave ? any : all) >> (v - 1)) & 1u) want.insert("x" + std::to_string(v));
                }
                ASSERT_EQ(job.markedNames(), want) << describe(f, args);
            }
        }
    }
}

// The sample is only a test if both answers occur often and the special
// clauses are in it.
TEST(DifferentialSample, MixesSatisfiableAndUnsatisfiableFormulas) {
    int sat = 0, empty = 0, taut = 0, unused = 0;
    for (const Formula& f : sample()) {
        sat += !f.models.empty();
        bool hasEmpty = false, hasTaut = false;
        std::vector<bool> occurs(f.vars + 1, false);
        for (const std::vector<int>& c : f.cnf) {
            hasEmpty |= c.empty();
            for (int l : c) {
                occurs[std::abs(l)] = true;
                hasTaut |= std::find(c.begin(), c.end(), -l) != c.end();
            }
        }
        empty += hasEmpty;
        taut += hasTaut;
        unused += std::find(occurs.begin() + 1, occurs.end(), false) != occurs.end();
    }
    const int n = static_cast<int>(sample().size());
    EXPECT_GT(sat, n / 4);
    EXPECT_GT(n - sat, n / 4);
    EXPECT_GT(empty, 0);
    EXPECT_GT(taut, n / 10);
    EXPECT_GT(unused, n / 10);
}

} // namespace
} // namespace Brelt
