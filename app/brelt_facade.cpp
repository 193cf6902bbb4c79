#include "brelt_facade.h"

#include "heuristics.h"
#include "interrupt.h"
#include "model_enumerators.h"
#include "program_builder.h"
#include "solver.h"
#include "unfounded_check.h"

#include <algorithm>

namespace Brelt {

bool BreltConfig::validate(std::string& err) {
    if (!solver) {
        err = "Solver not set!";
        return false;
    }
    if (enumerate.brave && enumerate.cautious) {
        err = "Options 'brave' and 'cautious' are mutually exclusive!";
        return false;
    }
    if (enumerate.restartOnModel) enumerate.recordSolutions = true;
    if (solver->strategies.search == SolverStrategies::useLearning) return true;
    if (heuristic.name != "unit" && heuristic.name != "none") {
        err = "Selected heuristic requires lookback strategy!";
        return false;
    }
    // Without learning there is nothing to restart, delete, contract or strengthen.
    solve.restartInc = 0.0;
    solve.restartBase = 0;
    solve.restartOuter = 0;
    solve.reduceOnRestart = false;
    solve.reduceBase = 0.0001;
    solve.reduceInc = 1.0;
    solve.reduceMaxF = 0.0001;
    solve.shuffleFirst = solve.shuffleNext = 0;
    solve.localRestarts = solve.boundedRestarts = false;
    solver->strategies.compress = UINT32_MAX;
    solver->strategies.saveProgress = 0;
    solver->strategies.cflMinAntes = 0;
    return true;
}

DecisionHeuristic* HeuristicOptions::createHeuristic() const {
    if (lookahead != 3 || initialLookahead != -1 || name == "unit") {
        throw BreltError("Lookahead and the unit heuristic are not available in this build");
    }
    if (name == "berkmin") {
        return new BreltBerkmin(static_cast<uint32>(std::max(heuParam, 0)),
                                loopsInHeu == -1 || loopsInHeu == 1, berkMoms, berkHuang);
    }
    if (name == "vmtf") {
        return new BreltVmtf(static_cast<uint32>(heuParam < 0 ? 8 : heuParam), loopsInHeu == 1);
    }
    if (name == "vsids") return new BreltVsids(loopsInHeu == 1);
    if (name == "none") return new SelectFirst();
    throw BreltError("Heuristic '" + name + "' is not available in this build");
}

Enumerator* EnumerateOptions::createEnumerator() const {
    if (brave || cautious) {
        throw BreltError("Brave and cautious consequences are not available in this build");
    }
    ModelEnumerator* e;
    if (recordSolutions)
        e = new RecordEnumerator();
    else
        e = new BacktrackEnumerator(static_cast<unsigned>(projectOpts));
    e->setEnableProjection(project);
    e->setRestartOnModel(restartOnModel);
    return e;
}

ProgramBuilder* ApiOptions::createApi(AtomIndex& index) const {
    if (transExt != ProgramBuilder::ext_no) {
        throw BreltError("Extended-rule transformation is not available in this build");
    }
    std::unique_ptr<ProgramBuilder> api(new ProgramBuilder());
    DefaultUnfoundedCheck* ufs =
        suppModels
            ? nullptr
            : new DefaultUnfoundedCheck(DefaultUnfoundedCheck::ReasonStrategy(reasonStrategy));
    api->startProgram(index, ufs, static_cast<uint32>(eqIters));
    return api.release();
}

BreltFacade::Callback::~Callback() {}

BreltFacade::BreltFacade()
    : config_(nullptr), callback_(nullptr), input_(nullptr), result_(resultUnknown),
      state_(stateStart), step_(0), more_(true) {}

BreltFacade::~BreltFacade() {}

void BreltFacade::init(Input& in, BreltConfig& cfg, Callback* cb) {
    result_ = resultUnknown;
    state_ = stateStart;
    step_ = 0;
    more_ = true;
    input_ = &in;
    config_ = &cfg;
    callback_ = cb;
    validateWeak();
    Enumerator* e = cfg.enumerate.createEnumerator();
    cfg.solve.setEnumerator(e);
    e->setReport(this);
    cfg.solver->strategies.setHeuristic(cfg.heuristic.createHeuristic());
}

void BreltFacade::validateWeak() {
    BreltConfig& cfg = *config_;
    if (cfg.api.suppModels && cfg.api.eqIters != 0) {
        warning("Supported models requires --eq=0. Disabling eq-preprocessor!");
        cfg.api.eqIters = 0;
    }
    HeuristicOptions& h = cfg.heuristic;
    if (h.name != "unit") {
        if (h.initialLookahead != -1 && h.lookahead == 3) h.lookahead = 0;
    } else if (h.lookahead == 3) {
        warning("Unit-heuristic implies lookahead. Forcing atom-lookahead!");
        h.lookahead = 0;
    } else if (h.initialLookahead != -1) {
        warning("Unit-heuristic implies lookahead. Ignoring 'initial-lookahead'!");
        h.initialLookahead = -1;
    }
}

void BreltFacade::warning(const char* msg) {
    if (callback_) callback_->warning(msg);
}

void BreltFacade::enter(State s) {
    state_ = s;
    if (callback_) callback_->state(eventStateEnter, *this);
}

void BreltFacade::leave() {
    if (callback_) callback_->state(eventStateExit, *this);
}

bool BreltFacade::read() {
    enter(stateRead);
    Solver& s = *config_->solver;
    if (input_->format() == Input::SMODELS && step_ == 0) {
        AtomIndex* index = new AtomIndex();
        s.strategies.setSymTab(index);
        api_.reset(config_->api.createApi(*index));
    }
    int n = config_->enumerate.numModels;
    if (input_->format() == Input::DIMACS && n == -1) config_->enumerate.numModels = n = 1;
    // The model count only tells the reader whether pure literals may be fixed.
    if (config_->moreClauses) n = 0;
    if (!input_->read(s, api_.get(), n)) return false;
    leave();
    return true;
}

bool BreltFacade::preprocess() {
    enter(statePreprocess);
    Solver& s = *config_->solver;
    if (api_) {
        if (!api_->endProgram(s, false, config_->api.backprop)) return false;
    }
    if (!config_->enumerate.optIgnore)
        input_->getMinimize(s, api_.get(), config_->enumerate.optHeu);
    if (callback_) callback_->event(eventProgramPrepared, *this);
    EnumerateOptions& opts = config_->enumerate;
    // Without an objective and without consequences one model is the default.
    if (opts.numModels == -1) opts.numModels = 1;
    config_->solve.enumerator->init(s, static_cast<uint64>(opts.numModels));
    if (!s.endAddConstraints()) return false;
    leave();
    return true;
}

uint32 BreltFacade::computeProblemSize() const {
    const Solver& s = *config_->solver;
    if (config_->solve.estimate) return s.problemComplexity();
    if (input_->format() == Input::DIMACS) return s.numConstraints();
    const uint32 v = s.numVars(), c = s.numConstraints();
    const double r = v / double(std::max(c, 1u));
    return (r < 0.1 || r > 10.0) ? std::max(v, c) : std::min(v, c);
}

void BreltFacade::solve(Input& in, BreltConfig& cfg, Callback* cb) {
    init(in, cfg, cb);
    Solver& s = *cfg.solver;
    bool ok;
    try {
        ok = read() && preprocess();
    } catch (const Interrupted&) {
        leave(); // the result stays unknown
        return;
    }
    if (!ok) {
        result_ = resultUnsat;
        more_ = false;
        reportSolution(s, *cfg.solve.enumerator, true);
        return;
    }
    if (cfg.onlyPre || interruptRequested()) return;
    cfg.solve.problemSize = computeProblemSize();
    enter(stateSolve);
    Brelt::solve(s, cfg.solve); // its end arrives through reportSolution
}

void BreltFacade::reportModel(const Solver&, const Enumerator&) {
    result_ = resultSat;
    if (callback_) callback_->event(eventModel, *this);
}

void BreltFacade::reportSolution(const Solver& s, const Enumerator&, bool complete) {
    // Fixing pure literals keeps satisfiability but not the other models.
    more_ = !complete || (!input_->allModelsKept() && s.stats.models > 0);
    if (complete && s.stats.models == 0) result_ = resultUnsat;
    leave();
}

} // namespace Brelt
