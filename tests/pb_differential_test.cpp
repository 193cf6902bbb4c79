// Generated pseudo-Boolean problems, read from their OPB text and solved
// through the option table and the facade exactly as the application does
// it, against brute force: satisfiability, every model checked by the
// independent evaluator, optima, all optimal models, initial bounds; also
// with coefficients of 41 to 59 bits.
//
// Half of the problems multiply literals in their terms. The reader gives
// each product a variable of its own, which the factors determine, so a
// model restricted to the problem's variables stands for exactly one
// solver model: enumerations must list each assignment of the problem's
// variables once.

#include "support/pb_oracle.h"
#include "support/sample_size.h"
#include "support/solve_job.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace Brelt {
namespace {

// Read anew on each loop test and in the final thresholds, so it has to return the same number
// throughout a test.
int sampleSize() { return oracle::sampleSize("CORVANE_PB_PROBLEMS", 3000); }

oracle::PbProblem makeProblem(uint32_t index, bool wide = false) {
    oracle::Rng rng(7919u * index + (wide ? 13u : 11u));
    oracle::PbGenOptions o;
    o.vars = rng.range(1, 10);
    o.constraints = rng.range(0, 6);
    o.maxTerms = rng.range(1, 6);
    o.maxCoef = rng.range(1, 6);
    o.negativePercent = rng.range(0, 60);
    o.equalPercent = rng.range(0, 40);
    o.atMostPercent = rng.range(0, 40);
    o.productPercent = rng.range(0, 1) * rng.range(10, 50);
    if (wide) o.widePercent = rng.range(20, 100);
    return oracle::randomPb(rng, o);
}

const OptionSet kOptionSets[] = {
    {"Default", {}},
    {"SolutionRecording", {"--solution-recording"}},
    {"RestartOnModel", {"--restart-on-model"}},
    {"ModelPhases", {"--model-phases"}},
    // Model phases with a restart after every conflict and a rephase at each.
    {"ModelPhasesShortIntervals",
     {"--model-phases", "--restarts=1", "--rephase=1", "--restart-on-model"}},
    {"ModelPhasesClassic", {"--configuration=classic", "--model-phases"}},
    {"Vsids", {"--heuristic=vsids"}},
    {"OptHeu", {"--opt-heu"}},
    {"HeuristicNone", {"--heuristic=none", "--restarts=no"}},
    {"Vmtf", {"--heuristic=vmtf"}},
    {"BodyLookahead", {"--lookahead=body"}},
    {"UnitNoLookback", {"--no-lookback"}},
    {"RestartsOff", {"--restarts=no"}},
    {"DeletionOff", {"--deletion=no"}},
    {"SatConfiguration", {"--configuration=sat"}},
    {"ClassicConfiguration", {"--configuration=classic"}},
    // The program configuration (the default) with its glue reduction,
    // rephasing and walks due within a few dozen conflicts.
    {"ProgramShortIntervals",
     {"--configuration=program", "--glue-reduce=2,1", "--rephase=1", "--walk=3"}},
    {"GlueReduce", {"--glue-reduce=3,1", "--glue-tiers=0,2"}},
    {"GlueRestarts", {"--glue-restarts=1.0", "--restart-blocking=1.0"}},
    {"SaveProgressAll", {"--save-progress=all"}},
    // Rephase and walk intervals short enough for programs of a few dozen conflicts.
    {"TargetPhase", {"--target-phase=yes"}},
    {"RephaseWalk", {"--save-progress=all", "--rephase=1", "--walk=3"}},
    {"SatPhases", {"--configuration=sat", "--target-phase=yes", "--rephase=1", "--walk=5"}},
    // Vivification at every restart, a first tier demoted after one idle
    // reduction, and subsumption of recent learnt clauses.
    {"VivifyTiersVmtf",
     {"--vivify=1,1000", "--restarts=2", "--glue-reduce=2,1", "--glue-tiers=1,6",
      "--heuristic=vmtf", "--solution-recording"}},
    {"VivifyRecording", {"--vivify=1,1000", "--restarts=1,1", "--solution-recording"}},
    {"Tier1IdleVsids",
     {"--heuristic=vsids", "--glue-reduce=2,1", "--glue-tiers=3,4", "--tier1-idle=1"}},
    {"SatPreproElimGrowGatesVsids",
     {"--heuristic=vsids", "--sat-prepro", "--elim-grow=4", "--elim-gates"}},
    {"SubsumeRecentRecording", {"--subsume-recent=8", "--solution-recording"}},
    {"ModesVsids", {"--heuristic=vsids", "--modes=5", "--stable-restarts=2", "--stable-decay=0.6"}},
    {"ModesReuseTrailVmtf",
     {"--heuristic=vmtf", "--modes=10,1.5", "--stable-restarts=4", "--reuse-trail",
      "--restarts=2"}},
    {"ReuseTrailVsids", {"--heuristic=vsids", "--reuse-trail", "--restarts=3"}},
    {"SatModesReuseTrail",
     {"--configuration=sat", "--modes=8", "--stable-restarts=2", "--reuse-trail"}},
};

struct Outcome {
    std::vector<uint64_t> models;
    bool sat = false;
    bool complete = false;
};

// The models over the problem's vars variables.
Outcome solve(const std::string& text, int vars, std::vector<std::string> args) {
    Job job;
    EXPECT_TRUE(job.configure(args)) << job.messages.error;
    job.run(text);
    EXPECT_FALSE(job.partialModel);
    Outcome r{{}, job.facade.result() == BreltFacade::resultSat, !job.facade.more()};
    for (uint64_t m : job.models) r.models.push_back(m & ((uint64_t(1) << vars) - 1));
    return r;
}

// Takes a copy, so the caller's models stay in the order they were found, which the check for
// decreasing values depends on.
std::vector<uint64_t> sorted(std::vector<uint64_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// What is wrong with the runs of one problem, or "".
std::string check(const oracle::PbProblem& p, const std::vector<std::string>& base) {
    const std::string text = oracle::toOpb(p);
    const oracle::PbOptimum want = oracle::pbOptimum(p);
    const bool optimizing = !p.objective.empty();
    std::ostringstream err;

    const Outcome run = solve(text, p.vars, base);
    if (run.sat != want.satisfiable) return "satisfiability differs";
    for (uint64_t m : run.models) {
        if (!oracle::satisfies(p, m)) return "a model violates a constraint";
    }
    if (!want.satisfiable) return run.complete && run.models.empty() ? "" : "models of nothing";
    if (!optimizing) return run.models.size() == 1 ? "" : "not one model";
    for (size_t i = 1; i < run.models.size(); ++i) {
        if (oracle::valueOf(p.objective, run.models[i]) >=
            oracle::valueOf(p.objective, run.models[i - 1])) {
            return "objective values do not decrease";
        }
    }
    const int64_t last = oracle::valueOf(p.objective, run.models.back());
    if (!run.complete || last != want.value) {
        err << "last value " << last << ", optimum " << want.value;
        return err.str();
    }

    // All optima: the models of the optimum value, each once.
    std::vector<std::string> args = base;
    args.push_back("--opt-all");
    const Outcome all = solve(text, p.vars, args);
    std::vector<uint64_t> optimal;
    for (uint64_t m : all.models) {
        if (oracle::valueOf(p.objective, m) == want.value) optimal.push_back(m);
    }
    if (!all.complete || sorted(optimal) != want.optimal) return "--opt-all: optimal models differ";

    // Bounded by the optimum, every model printed is optimal; below it, none exists.
    args.push_back("--opt-value=" + std::to_string(want.value));
    if (sorted(solve(text, p.vars, args).models) != want.optimal)
        return "--opt-value: models differ";
    args.back() = "--opt-value=" + std::to_string(want.value - 1);
    const Outcome below = solve(text, p.vars, args);
    if (below.sat || !below.complete) return "--opt-value below the optimum is satisfiable";
    return "";
}

class PbDifferential : public ::testing::TestWithParam<OptionSet> {};

// The first n problems, plain or wide, checked against brute force.
void checkProblems(int n, bool wide, const std::vector<std::string>& args) {
    int mismatches = 0, optimized = 0, unsat = 0, nonLinear = 0;
    for (int i = 0; i != n; ++i) {
        const oracle::PbProblem p = makeProblem(static_cast<uint32_t>(i), wide);
        const std::string why = check(p, args);
        if (!why.empty()) {
            ADD_FAILURE() << "problem " << i << ": " << why << "\n" << oracle::toOpb(p);
            if (++mismatches == 3) break;
        }
        const oracle::PbOptimum want = oracle::pbOptimum(p);
        optimized += want.satisfiable && !p.objective.empty();
        unsat += !want.satisfiable;
        nonLinear += oracle::hasProducts(p);
    }
    // The sample covers both outcomes, optimization and products.
    EXPECT_GT(optimized, n / 6);
    EXPECT_GT(unsat, n / 20);
    EXPECT_GT(nonLinear, n / 4);
    ::testing::Test::RecordProperty("optimized", optimized);
    ::testing::Test::RecordProperty("unsatisfiable", unsat);
}

TEST_P(PbDifferential, ModelsAndOptimaEqualBruteForce) {
    checkProblems(sampleSize(), false, GetParam().args);
}

TEST_P(PbDifferential, WideCoefficientsEqualBruteForce) {
    checkProblems(sampleSize() / 3, true, GetParam().args);
}

// Without an objective, all models are enumerated, each once.
TEST_P(PbDifferential, AllModelsWithoutObjective) {
    int mismatches = 0;
    for (int i = 0; i != sampleSize(); ++i) {
        oracle::PbProblem p = makeProblem(static_cast<uint32_t>(i));
        p.hasObjective = i % 2 == 0;
        p.objective.clear();
        std::vector<std::string> args = GetParam().args;
        args.push_back("-n");
        args.push_back("0");
        const Outcome run = solve(oracle::toOpb(p), p.vars, args);
        if (!run.complete || sorted(run.models) != oracle::pbModels(p)) {
            ADD_FAILURE() << "problem " << i << ": " << run.models.size() << " models\n"
                          << oracle::toOpb(p);
            if (++mismatches == 3) break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OptionSets, PbDifferential, ::testing::ValuesIn(kOptionSets),
                         [](const ::testing::TestParamInfo<OptionSet>& param) {
                             // Becomes part of the test name, so the names must be unique and made
                             // of letters, digits and underscores.
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace Brelt
