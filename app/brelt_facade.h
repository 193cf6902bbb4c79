#ifndef BRELT_APP_BRELT_FACADE_H
#define BRELT_APP_BRELT_FACADE_H

// The solving facade: the configuration of one job and the phases read,
// preprocess and solve through which the application drives it.

#include "lookahead.h"
#include "program_builder.h"
#include "reader.h"
#include "solve_algorithms.h"
#include "unfounded_check.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Brelt {

class Solver;
class AtomIndex;
class MinimizeConstraint;

// Options of the logic-program front end.
struct ApiOptions {
    // Extended rules the program builder transforms (ext_no: none).
    ProgramBuilder::ExtendedRuleMode transExt = ProgramBuilder::ext_no;
    // Loop-formula representation of the unfounded-set check.
    DefaultUnfoundedCheck::ReasonStrategy reasonStrategy = DefaultUnfoundedCheck::common_reason;
    int eqIters = 5; // equivalence preprocessing: -1 to fixpoint, 0 off, else iterations
    bool backprop = false;
    bool suppModels = false; // supported models: no unfounded-set check

    // A new builder with a started program whose names go into index.
    ProgramBuilder* createApi(AtomIndex& index) const;
};

struct EnumerateOptions {
    int numModels = -1;           // -1: not given, the facade chooses 1 or 0 (all)
    int projectOpts = 7;          // octal projection options of the backtracking enumerator
    std::vector<int64> optValues; // initial bounds of the objective functions
    bool optIgnore = false;
    bool optAll = false;
    bool optHeu = false;
    bool project = false;
    bool recordSolutions = false;
    bool restartOnModel = false;
    bool modelPhases = false;
    bool brave = false;
    bool cautious = false;

    // A new enumerator for these options; throws BreltError for a mode this build lacks.
    Enumerator* createEnumerator() const;
};

// Names the decision heuristic and its parameters; the object is made by the facade.
class DecisionHeuristic;

struct HeuristicOptions {
    std::string name = "berkmin";              // berkmin, vmtf, vsids, unit or none
    Lookahead::Type lookahead = Lookahead::no; // failed-literal detection
    int initialLookahead = -1;                 // -1: not given
    int loopsInHeu = -1;                       // -1: the heuristic's default, 1 on, else off
    int heuParam = -1;                         // Berkmin: nogoods examined; Vmtf: literals moved
    bool berkMoms = true;
    bool berkHuang = false;
    bool nant = false;

    // A new heuristic as named; throws BreltError for one this build lacks.
    DecisionHeuristic* createHeuristic() const;
};

struct BreltConfig {
    // Checks the combination of options and switches lookback settings off in
    // no-learning mode; false with err set if the options conflict.
    bool validate(std::string& err);

    ApiOptions api;
    EnumerateOptions enumerate;
    SolveParams solve;
    HeuristicOptions heuristic;
    Solver* solver = nullptr; // not owned
    bool onlyPre = false;     // stop after preprocessing
    // More clauses are added once the input is read (lemma files): the
    // reader must then keep every model and assign no pure literals.
    bool moreClauses = false;
};

// Runs one solving job in fixed phases (read, preprocess, solve) and reports
// every phase change, every model, the result and every warning through a
// Callback. It is the report of the enumerator it installs.
class BreltFacade : public Enumerator::Report {
public:
    enum Result { resultUnsat = 0, resultSat = 1, resultUnknown = 2 };
    enum State { stateStart = 0, stateRead = 1, statePreprocess = 2, stateSolve = 3 };
    enum Event {
        eventStateEnter = 0,
        eventStateExit = 1,
        eventProgramPrepared = 2,
        eventModel = 4
    };

    class Callback {
    public:
        Callback() = default;
        Callback(const Callback&) = delete;
        Callback& operator=(const Callback&) = delete;
        virtual ~Callback();
        // A state is entered or left; the state is f.state().
        virtual void state(Event e, BreltFacade& f) = 0;
        virtual void event(Event e, BreltFacade& f) = 0;
        virtual void warning(const char* msg) = 0;
    };

    BreltFacade();
    ~BreltFacade() override;

    // Stops early, with the result unknown unless a model was found, when an
    // interruption is requested.
    void solve(Input& in, BreltConfig& cfg, Callback* cb);

    Result result() const { return result_; }
    State state() const { return state_; }
    // The search stopped early: further models may exist.
    bool more() const { return more_; }
    // The builder of a logic program, null for other input.
    ProgramBuilder* api() const { return api_.get(); }
    // Hands the builder to the caller, who then owns it.
    ProgramBuilder* releaseApi() { return api_.release(); }
    Input::Format format() const { return input_->format(); }

    void reportModel(const Solver& s, const Enumerator& e) override;
    void reportSolution(const Solver& s, const Enumerator& e, bool complete) override;
    void warning(const char* msg);

private:
    void init(Input& in, BreltConfig& cfg, Callback* cb);
    void validateWeak();
    void enter(State s);
    void leave();
    bool read();
    bool preprocess();
    // Mode and initial optima of the objective from the options; hands it
    // to the enumerator. False if the initial optima leave no model.
    bool configureMinimize(MinimizeConstraint* m);
    void releaseMinimize();
    uint32 computeProblemSize() const;

    BreltConfig* config_;
    Callback* callback_;
    Input* input_;
    std::unique_ptr<ProgramBuilder> api_;
    // The objective of the job; it watches solver literals and lives until
    // the facade goes (the result block reads its optima).
    MinimizeConstraint* minimize_;
    Result result_;
    State state_;
    uint32 step_;
    bool more_;
};

} // namespace Brelt

#endif
