// The solving facade: checks the configuration, creates the enumerator and
// the heuristic, reads the input, preprocesses a program and solves,
// reporting every phase and model to the callback.

#include "brelt_facade.h"

#include "cb_enumerator.h"
#include "heuristics.h"
#include "interrupt.h"
#include "lookahead.h"
#include "minimize_constraint.h"
#include "model_enumerators.h"
#include "program_builder.h"
#include "solver.h"
#include "unfounded_check.h"

#include <algorithm>

namespace Brelt {

// Besides checking, this rewrites the configuration: settings that depend on learning are
// neutralised when the solver does not learn. On false, err holds the reason.
bool BreltConfig::validate(std::string& err) {
    if (!solver) {
        err = "Solver not set!";
        return false;
    }
    if (enumerate.brave && enumerate.cautious) {
        err = "Options 'brave' and 'cautious' are mutually exclusive!";
        return false;
    }
    // A restart gives up the position in the search tree, so backtracking alone could not tell
    // which models were already found.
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

// The caller owns the result. A negative heuParam means 0 for berkmin but 8 for vmtf, and a
// loopsInHeu of -1 counts as on for berkmin only.
DecisionHeuristic* HeuristicOptions::createHeuristic() const {
    std::unique_ptr<DecisionHeuristic> h;
    if (name == "berkmin") {
        h.reset(new BreltBerkmin(static_cast<uint32>(std::max(heuParam, 0)),
                                 loopsInHeu == -1 || loopsInHeu == 1, berkMoms, berkHuang));
    } else if (name == "vmtf") {
        h.reset(new BreltVmtf(static_cast<uint32>(heuParam < 0 ? 8 : heuParam), loopsInHeu == 1));
    } else if (name == "vsids") {
        h.reset(new BreltVsids(loopsInHeu == 1));
    } else if (name == "none") {
        h.reset(new SelectFirst());
    } else if (name != "unit") {
        throw BreltError("Heuristic '" + name + "' is not available in this build");
    }
    // "unit" is the lookahead itself, so it is wrapped whatever the lookahead type.
    if (lookahead == Lookahead::no && initialLookahead == -1 && h) return h.release();
    // For "unit" h is empty, so null is passed as the wrapped heuristic. Any other name gets here
    // only with a lookahead type or an initial lookahead set.
    return new UnitHeuristic(lookahead, nant, h.release(), initialLookahead);
}

// Consequences take precedence: with brave or cautious set, recordSolutions, project and
// modelPhases have no effect on the choice or setup of the enumerator.
Enumerator* EnumerateOptions::createEnumerator() const {
    if (brave || cautious) {
        Enumerator* e =
            new CBConsequences(brave ? Consequences_t::brave : Consequences_t::cautious);
        e->setRestartOnModel(restartOnModel);
        return e;
    }
    ModelEnumerator* e;
    if (recordSolutions)
        e = new RecordEnumerator();
    else
        e = new BacktrackEnumerator(static_cast<unsigned>(projectOpts));
    e->setEnableProjection(project);
    e->setRestartOnModel(restartOnModel);
    e->setModelPhases(modelPhases);
    return e;
}

ProgramBuilder* ApiOptions::createApi(AtomIndex& index) const {
    std::unique_ptr<ProgramBuilder> api(new ProgramBuilder());
    // With suppModels no unfounded check is created, so supported models that are not stable are
    // accepted too.
    DefaultUnfoundedCheck* ufs = suppModels ? nullptr : new DefaultUnfoundedCheck(reasonStrategy);
    api->startProgram(index, ufs, static_cast<uint32>(eqIters));
    api->setExtendedRuleMode(transExt);
    return api.release();
}

BreltFacade::Callback::~Callback() {}

BreltFacade::BreltFacade()
    : config_(nullptr), callback_(nullptr), input_(nullptr), minimize_(nullptr),
      result_(resultUnknown), state_(stateStart), step_(0), more_(true) {}

BreltFacade::~BreltFacade() { releaseMinimize(); }

// With an objective held, this reaches through config_ to the enumerator, so both must still exist
// when the facade is destroyed or used again.
void BreltFacade::releaseMinimize() {
    if (!minimize_) return;
    Enumerator* e = config_->solve.enumerator;
    // The enumerator may not hold the objective yet, since preprocess can fail between fetching it
    // and handing it over. Detaching it first keeps the enumerator from pointing at a destroyed
    // object.
    if (e->minimize() == minimize_) e->setMinimize(nullptr);
    minimize_->destroy();
    minimize_ = nullptr;
}

void BreltFacade::init(Input& in, BreltConfig& cfg, Callback* cb) {
    // Must come before config_ is replaced, because the old objective is detached from the
    // enumerator of the old configuration.
    releaseMinimize();
    result_ = resultUnknown;
    state_ = stateStart;
    step_ = 0;
    more_ = true;
    input_ = &in;
    config_ = &cfg;
    callback_ = cb;
    // Must precede the two create calls below, which read the options it corrects.
    validateWeak();
    Enumerator* e = cfg.enumerate.createEnumerator();
    cfg.solve.setEnumerator(e);
    e->setReport(this);
    cfg.solver->strategies.setHeuristic(cfg.heuristic.createHeuristic());
}

// Resolves conflicting options by changing the caller's configuration, with a warning in all cases
// but one: an initial lookahead without a lookahead type silently selects atom lookahead.
void BreltFacade::validateWeak() {
    BreltConfig& cfg = *config_;
    if (cfg.api.suppModels && cfg.api.eqIters != 0) {
        warning("Supported models requires --eq=0. Disabling eq-preprocessor!");
        cfg.api.eqIters = 0;
    }
    HeuristicOptions& h = cfg.heuristic;
    if (h.name != "unit") {
        if (h.initialLookahead != -1 && h.lookahead == Lookahead::no) h.lookahead = Lookahead::atom;
    } else if (h.lookahead == Lookahead::no) {
        warning("Unit-heuristic implies lookahead. Forcing atom-lookahead!");
        h.lookahead = Lookahead::atom;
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

// Leaves state_ unchanged, so after the run state() still names the last phase entered.
void BreltFacade::leave() {
    if (callback_) callback_->state(eventStateExit, *this);
}

// On false or an exception the phase stays open; solve then closes it through reportSolution or
// leave, so the callback gets its exit event once.
bool BreltFacade::read() {
    enter(stateRead);
    Solver& s = *config_->solver;
    if (input_->format() == Input::SMODELS && step_ == 0) {
        AtomIndex* index = new AtomIndex();
        s.strategies.setSymTab(index);
        api_.reset(config_->api.createApi(*index));
    }
    EnumerateOptions& opts = config_->enumerate;
    // n is a separate copy because the reader may be told 0 while opts.numModels keeps the number
    // wanted for the search.
    int n = opts.numModels;
    // Consequences need every model, of a formula too.
    if (input_->format() == Input::DIMACS && n == -1 && !opts.brave && !opts.cautious)
        opts.numModels = n = 1;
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
    EnumerateOptions& opts = config_->enumerate;
    if (!opts.optIgnore) minimize_ = input_->getMinimize(s, api_.get(), opts.optHeu);
    // The callback may add clauses or take the program with releaseApi, so this must come before
    // endAddConstraints, and api_ must be tested again afterwards.
    if (callback_) callback_->event(eventProgramPrepared, *this);
    if (minimize_ && !configureMinimize(minimize_)) return false;
    // Without an objective and without consequences one model is the
    // default; otherwise all, since only the last model is known to be
    // optimal (or the consequences complete).
    const bool consequences = opts.brave || opts.cautious;
    // 0 stands for all models. An unset number (-1) thus becomes 0 with an objective or
    // consequences, else 1.
    const int defaultModels = minimize_ || consequences ? 0 : 1;
    if (opts.numModels == -1) {
        opts.numModels = defaultModels;
    } else if (opts.numModels > 0) {
        if (consequences)
            warning("Option '--number' not 0: last model may not cover consequences!");
        if (minimize_) warning("Option '--number' not 0: Optimality of last model not guaranteed!");
    }
    config_->solve.enumerator->init(s, static_cast<uint64>(opts.numModels));
    throwIfInterrupted(); // no search follows: the problem need not be finished
    if (!s.endAddConstraints()) return false;
    leave();
    return true;
}

// False means that a given optimum cannot be met, which solve reports as unsatisfiable.
bool BreltFacade::configureMinimize(MinimizeConstraint* m) {
    const EnumerateOptions& opts = config_->enumerate;
    m->setMode(opts.optAll ? 1 : 0);
    // Surplus values are ignored: three values for two minimize rules set only the first two.
    const size_t n = std::min(opts.optValues.size(), size_t(m->numRules()));
    for (size_t i = 0; i != n; ++i) {
        if (!m->setOptimum(uint32(i), opts.optValues[i])) return false;
    }
    m->simplify(*config_->solver, false);
    config_->solve.enumerator->setMinimize(m);
    if (opts.brave || opts.cautious) {
        warning("Minimize statements: Consequences may depend on enumeration order!");
    }
    if (opts.project) warning("Projection: Optimization values may depend on enumeration order!");
    return true;
}

uint32 BreltFacade::computeProblemSize() const {
    const Solver& s = *config_->solver;
    if (config_->solve.estimate) return s.problemComplexity();
    if (input_->format() == Input::DIMACS) return s.numConstraints();
    // The completion of a program has a variable per body: the false bodies,
    // which share one fixed variable, count as if each had its own.
    const uint32 v = s.numVars() + (api_ ? api_->stats().eqFalse : 0);
    const uint32 c = s.numConstraints();
    // With v = 500 and c = 2000, r is 0.25 and the smaller number, 500, is returned. With v = 100,
    // r is 0.05, too lopsided, so the larger, 2000, is. The max avoids a division by zero when
    // there are no constraints.
    const double r = v / double(std::max(c, 1u));
    return (r < 0.1 || r > 10.0) ? std::max(v, c) : std::min(v, c);
}

void BreltFacade::solve(Input& in, BreltConfig& cfg, Callback* cb) {
    init(in, cfg, cb);
    Solver& s = *cfg.solver;
    bool ok;
    try {
        // preprocess is skipped when read already found a contradiction.
        ok = read() && preprocess();
    } catch (const Interrupted&) {
        leave(); // the result stays unknown
        return;
    }
    if (!ok) {
        result_ = resultUnsat;
        more_ = false;
        // Also closes the phase that failed, since reportSolution ends with leave.
        reportSolution(s, *cfg.solve.enumerator, true);
        return;
    }
    // The result stays unknown and state() stays at preprocessing, which tells the callback's
    // owner that no search ran.
    if (cfg.onlyPre || interruptRequested()) return;
    cfg.solve.problemSize = computeProblemSize();
    enter(stateSolve);
    // The qualified name is needed, since the member solve hides the free function.
    Brelt::solve(s, cfg.solve); // its end arrives through reportSolution
}

// The result is set before the callback runs, so a run stopped after this model still counts as
// satisfiable.
void BreltFacade::reportModel(const Solver&, const Enumerator&) {
    result_ = resultSat;
    if (callback_) callback_->event(eventModel, *this);
}

void BreltFacade::reportSolution(const Solver& s, const Enumerator&, bool complete) {
    // Fixing pure literals keeps satisfiability but not the other models.
    more_ = !complete || (!input_->allModelsKept() && s.stats.models > 0);
    if (complete && s.stats.models == 0) result_ = resultUnsat;
    // Comes last so that the callback sees the final result and more_ in the exit event.
    leave();
}

} // namespace Brelt
