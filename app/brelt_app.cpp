// The corvane application: options, the run from input to exit code, the
// facade's callbacks that print models, the result block, lemma files, and
// the signal handlers and time limit that cut a run short.

#include "brelt_app.h"

#include "alarm.h"
#include "clause.h"
#include "interrupt.h"
#include "minimize_constraint.h"
#include "program_builder.h"
#include "reader.h"
#include "satelite.h"
#include "write_error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <time.h>
#include <unistd.h>

namespace Brelt {

const char* const versionString_g = "1.0.0";

namespace po = ProgramOptions;

// Progress of the SAT preprocessor on the "Preprocessing: " line: a spinner
// that turns once per iteration and is erased at the end.
static void preproProgress(SatPreprocessor::State st, uint32 n) {
    // The start prints one character and each iteration backs over it, so the column stays put: n
    // of 0, 1 and 3 shows a slash, a dash and a bar, and 4 starts again. The final backspace
    // leaves the cursor on the spinner, so the phase time printed next overwrites it.
    static const char spinner[] = "/-\\|";
    switch (st) {
    case SatPreprocessor::progStart:
        std::fputs("|", stdout);
        break;
    case SatPreprocessor::progIter:
        std::printf("\b%c", spinner[n % 4]);
        break;
    case SatPreprocessor::progDone:
    case SatPreprocessor::progStopped:
        std::fputs("\b", stdout);
        break;
    default:
        break;
    }
    std::fflush(stdout);
}

Application& Application::instance() {
    static Application app;
    return app;
}

Application::Application()
    : firstModelTime(-1.0), lastModelTime(-1.0), facade(nullptr), done(0), running(0), signal_(0),
      modelFound(0), lostErrno(0), signalTime(0) {}

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------

void Application::initOptions(po::OptionGroup& visible, po::OptionGroup& hidden) {
    config.solver = &solver;
    options.setConfig(&config);
    options.initOptions(visible, hidden);
    po::OptionGroup basic("Basic Options");
    basic.addOptions()("lemma-out", po::value<std::string>(&lemmaOut),
                       "Write learnt lemmas to <file> on exit",
                       "<file>")("lemma-in", po::value<std::string>(&lemmaIn),
                                 "Read additional clauses from <file>", "<file>");
    visible.addOptions(basic, true);
    generic.verbose = 1;
}

void Application::addDefaults(std::string& defaults) {
    options.addDefaults(defaults);
    defaults += "  --verbose=1";
}

bool Application::validateOptions(po::OptionValues& values, Messages& m) {
    return options.validateOptions(values, m);
}

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------

int Application::run(int argc, char** argv) {
    if (!parse(argc, argv, parsePositional)) throw std::runtime_error(messages.error);
    if (generic.help) {
        printHelp();
        requireOutput();
        return 0;
    }
    if (generic.version) {
        printVersion();
        requireOutput();
        return 0;
    }
    for (const std::string& w : messages.warning) warnings.push_back(w);
    facade = nullptr;
    installSigHandlers();
    std::istream& in = getStream();
    StreamInput input(in, detectFormat(in));
    switch (input.format()) {
    case Input::SMODELS:
        output.reset(new AspOutput(options.basic.asp09));
        if (config.onlyPre || options.basic.asp09) generic.verbose = 0;
        break;
    case Input::DIMACS:
        output.reset(new SatOutput());
        break;
    case Input::OPB:
        output.reset(new PbOutput(generic.verbose > 1));
        break;
    }
    if (!options.basic.proof.empty()) openProof(input.format());
    configurationName = options.applyConfiguration(input.format());
    if (generic.verbose > 1 && solver.strategies.satPrePro) {
        solver.strategies.satPrePro->setProgressCallback(preproProgress);
    }
    config.moreClauses = !lemmaIn.empty();
    BreltFacade f;
    facade = &f;
    timers[0].start();
    running = 1; // from now on a signal stops the facade instead of the process
    f.solve(input, config, this);
    timers[0].stop();
    ++done; // from now on a signal does nothing
    if (options.basic.timeLimit > 0 || signal_ != 0) setAlarm(0);
    if (proof) closeProof(signal_ == 0 && f.result() == BreltFacade::resultUnsat);
    requireOutput(); // a lost model is not followed by a result block
    const ReasonEnd end = signal_ == 0         ? reasonEnd
                          : signal_ == SIGALRM ? reasonTimeout
                                               : reasonInterrupt;
    printResult(end);
    if (end != reasonEnd) {
        // The run must end soon after its signal, and with the result out
        // nothing is left to do: releasing a large problem node by node can
        // take more than a second, the system frees it at once.
        std::cout.flush();
        std::fflush(nullptr);
        _exit(solver.stats.models > 0 ? 10 : 0);
    }
    const BreltFacade::Result r = f.result();
    facade = nullptr;
    return r == BreltFacade::resultUnsat ? 20 : r == BreltFacade::resultSat ? 10 : 0;
}

std::istream& Application::getStream() {
    std::vector<std::string>& files = generic.input;
    if (files.size() > 1) warnIgnoredInputs();
    std::istream* source = &std::cin;
    if (!files.empty() && files[0] != "stdin" && files[0] != "-") {
        static std::ifstream file;
        if (!file.is_open()) {
            file.open(files[0].c_str(), std::ios::in | std::ios::binary);
            if (!file.is_open()) throw std::runtime_error("Can not read from '" + files[0] + "'");
        }
        source = &file;
    } else {
        files.assign(1, "stdin");
    }
    if (!inputStream) inputStream.reset(new DecompressingStream(*source));
    return *inputStream;
}

void Application::warnIgnoredInputs() {
    const std::vector<std::string>& files = generic.input;
    std::string w = "only the first input is read; ignored:";
    bool drat = false;
    for (std::size_t i = 1; i != files.size(); ++i) {
        const std::string& f = files[i];
        w += (i == 1 ? " " : ", ") + f;
        drat = drat || (f.size() > 5 && f.compare(f.size() - 5, 5, ".drat") == 0);
    }
    if (drat) w += " (proofs are written with --proof=<file>)";
    warnings.push_back(w);
}

// The proof covers clauses only, and every clause the solver holds must
// follow from the input: lemmas read from a file need not.
void Application::openProof(Input::Format format) {
    const std::string& name = options.basic.proof;
    if (format != Input::DIMACS) throw std::runtime_error("Option '--proof' needs CNF input");
    if (!lemmaIn.empty()) {
        throw std::runtime_error("Options '--proof' and '--lemma-in' are mutually exclusive");
    }
    proofFile = std::fopen(name.c_str(), "wb");
    if (!proofFile) throw std::runtime_error("Could not open file: " + name);
    proof.reset(new ProofWriter(proofFile, ProofWriter::Format(options.basic.proofFormat)));
    solver.setProof(proof.get());
}

// Ends the proof with the empty clause if unsat. Runs before the result is
// printed: an answer whose proof was lost is no answer.
void Application::closeProof(bool unsat) {
    if (unsat) proof->addEmptyClause();
    solver.setProof(nullptr);
    int err = proof->flush();
    proof.reset();
    if (std::fclose(proofFile) != 0 && err == 0) err = errno;
    proofFile = nullptr;
    if (err != 0) throw WriteError(options.basic.proof, err);
}

void Application::printHelp() const {
    const char* usage = "brelt [number] [options]";
    std::printf("Corvane, based upon brelt %s\n", versionString_g);
    std::printf("\nusage: %s\n", usage);
    std::fputs(helpText().c_str(), stdout);
    std::printf("\nusage: %s\n", usage);
    std::printf("Default commandline:\nbrelt %s\n", defaultCommandLine().c_str());
    std::fflush(stdout);
}

void Application::printVersion() const {
    std::printf("Corvane, based upon brelt %s\n", versionString_g);
    std::printf("A conflict-driven solver for logic programs, CNF formulas and "
                "pseudo-Boolean problems.\n"
                "This is free software: you may use, copy and share it.\n");
    std::fflush(stdout);
}

void Application::status(int level, const char* fmt, ...) {
    if (generic.verbose < level) return;
    std::fputs(output ? output->comment : "", stdout);
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    outputLost();
}

bool Application::outputLost() {
    if (lostErrno == 0) lostErrno = flushError(stdout);
    if (lostErrno == 0) return false;
    requestInterrupt();
    return true;
}

void Application::requireOutput() {
    if (outputLost()) throw WriteError("standard output", lostErrno);
}

void Application::flushWarnings() {
    // Taken from the back, so the latest warning is printed first.
    while (!warnings.empty()) {
        std::fprintf(stderr, "Warning: %s\n", warnings.back().c_str());
        warnings.pop_back();
    }
    std::fflush(stderr);
}

// ---------------------------------------------------------------------------
// Facade callbacks
// ---------------------------------------------------------------------------

void Application::state(BreltFacade::Event e, BreltFacade& f) {
    const BreltFacade::State st = f.state();
    if (e == BreltFacade::eventStateEnter) {
        flushWarnings();
        if (st == BreltFacade::stateRead) {
            status(1, "Corvane, based upon brelt version %s\n", versionString_g);
            std::string name = generic.input.empty() ? "stdin" : generic.input[0];
            if (name.size() >= 40) name = "..." + name.substr(name.size() - 38);
            status(1, "Reading from %s\n", name.c_str());
            status(2, "Configuration: %s\n", configurationName);
            status(2, "Reading      : ");
        } else if (st == BreltFacade::statePreprocess) {
            status(2, "Preprocessing: ");
        } else if (st == BreltFacade::stateSolve) {
            status(1, "Solving...\n");
        }
        timers[st].start();
    } else {
        timers[st].stop();
        if (generic.verbose > 1 &&
            (st == BreltFacade::stateRead || st == BreltFacade::statePreprocess)) {
            std::printf("%.3f\n", timers[st].total());
            outputLost();
        }
    }
}

void Application::event(BreltFacade::Event e, BreltFacade& f) {
    if (e == BreltFacade::eventModel) {
        Timer& t = timers[BreltFacade::stateSolve];
        t.stop();
        t.start();
        lastModelTime = t.total();
        if (firstModelTime < 0.0) firstModelTime = lastModelTime;
        modelFound = 1;
        if (options.basic.quiet) return;
        const Enumerator& en = *config.solve.enumerator;
        if (consequenceName()) {
            printConsequences();
        } else {
            status(1, "Answer: %llu\n", static_cast<unsigned long long>(solver.stats.models));
            output->printModel(solver, en);
        }
        if (const MinimizeConstraint* m = en.minimize()) output->printOptimize(*m);
        outputLost();
    } else if (e == BreltFacade::eventProgramPrepared) {
        if (config.onlyPre) {
            if (f.api()) {
                prepared.reset(f.releaseApi());
            } else {
                status(0, "Vars: %u, Constraints: %u\n", solver.numVars(), solver.numConstraints());
            }
            AtomIndex* symTab = solver.strategies.releaseSymTab();
            solver.reset(); // frees the memory of the problem that is not solved
            solver.strategies.setSymTab(symTab);
        } else {
            options.applyLoopConfiguration(f);
            if (!lemmaIn.empty()) readLemmas();
            output->initSolve(solver, f.api());
        }
    }
}

void Application::warning(const char* msg) { warnings.push_back(msg); }

// ---------------------------------------------------------------------------
// Result block
// ---------------------------------------------------------------------------

const char* Application::consequenceName() const {
    const EnumerateOptions& e = config.enumerate;
    return e.brave ? "Brave" : e.cautious ? "Cautious" : nullptr;
}

// The current approximation: after the last model of a complete search, the consequences.
void Application::printConsequences() {
    status(1, "%s consequences:\n", consequenceName());
    output->printConsequences(solver, *config.solve.enumerator);
}

void Application::printResult(ReasonEnd end) {
    const Enumerator& e = *config.solve.enumerator;
    const bool complete = end == reasonEnd && !facade->more();
    if (config.onlyPre && end == reasonEnd && facade->format() == Input::SMODELS) {
        // A program without rules that needs atom 1 both true and false.
        if (facade->result() == BreltFacade::resultUnsat) {
            std::fputs("0\n0\nB+\n1\n0\nB-\n1\n0\n0\n", stdout);
        } else if (prepared) {
            std::fflush(stdout);
            prepared->writeProgram(std::cout);
            std::cout.flush();
            prepared.reset();
        }
        requireOutput();
        return;
    }
    if (config.onlyPre && end == reasonEnd) {
        if (facade->result() != BreltFacade::resultUnsat) {
            status(0, "Search not started because of option '--pre'!\n");
        }
        output->printSolution(solver, e, complete);
        requireOutput();
        return;
    }
    output->printSolution(solver, e, complete);
    if (options.basic.quiet && consequenceName() && solver.stats.models > 0) printConsequences();
    if (generic.verbose > 0) printSummary(end, complete);
    if (options.basic.stats) output->printStats(solver.stats, e);
    requireOutput();
    if (!lemmaOut.empty()) writeLemmas();
}

void Application::printSummary(ReasonEnd end, bool complete) {
    const char* p = output->comment;
    // Labels are padded to 12 columns including the prefix: a two-character prefix leaves w = 10.
    const int w = 12 - static_cast<int>(std::strlen(p));
    if (end == reasonTimeout)
        std::printf("\n%sTIME LIMIT  : 1\n", p);
    else if (end == reasonInterrupt)
        std::printf("\n%sINTERRUPTED : 1\n", p);
    const unsigned long long models = solver.stats.models;
    // When optimizing, the models of the best value count; the others were
    // steps on the way. The consequences count as one result, however many
    // models led to them.
    const MinimizeConstraint* m = config.solve.enumerator->minimize();
    const char* cons = consequenceName();
    // Brave consequences after 5 models count as 1, and the 5 appear as Enumerated below. With an
    // objective alone, 5 models of which 2 have the best value count as 2.
    const unsigned long long counted = cons && models > 1 ? 1 : m ? m->models() : models;
    std::printf("\n%s%-*s: ", p, w, "Models");
    if (complete) {
        std::printf("%-6llu\n", counted);
    } else {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%llu+", counted);
        std::printf("%-6s\n", buf);
    }
    if (models > 0) {
        // The precision cuts the label to w as well as padding it, since "  Enumerated" already
        // has 12 characters and would overrun a column narrowed by a prefix.
        if (counted != models) std::printf("%s%-*.*s: %llu\n", p, w, w, "  Enumerated", models);
        if (cons) std::printf("%s  %-*s: %s\n", p, w - 2, cons, complete ? "yes" : "unknown");
        if (m) {
            std::printf("%s%-*s: %s\n", p, w, "  Optimum", complete ? "yes" : "unknown");
            std::printf("%s%-*s: ", p, w, "Optimization");
            output->printOptimizeValues(*m);
            std::printf("\n");
        }
    }
    // The facade's state stays at stateSolve after that phase is left, so this tells whether the
    // search was ever started.
    const bool solved = facade->state() == BreltFacade::stateSolve;
    const double solving = solved ? timers[BreltFacade::stateSolve].total() : 0.0;
    const double first = firstModelTime < 0.0 ? 0.0 : firstModelTime;
    const double last = lastModelTime < 0.0 ? 0.0 : lastModelTime;
    // Unsat is the time spent after the last model showing that there is no other: 5.0s of solving
    // with the last model at 3.2s gives 1.8s. Without a model the whole solving time counts.
    std::printf("%s%-*s: %.3fs (Solving: %.2fs/1st Model: %.2fs/Unsat: %.2fs)\n", p, w, "Time",
                timers[0].total(), solving, first, complete ? solving - last : 0.0);
}

// ---------------------------------------------------------------------------
// Lemma files: clauses in DIMACS syntax without a problem line
// ---------------------------------------------------------------------------

void Application::readLemmas() {
    std::ifstream in(lemmaIn.c_str());
    if (!in.is_open()) throw std::runtime_error("Could not open file: " + lemmaIn);
    ClauseCreator cc(&solver);
    bool ok = true;
    while (ok) {
        in >> std::ws;
        const int c = in.peek();
        if (c == 'c' || c == 'p') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        cc.start();
        int lit;
        bool terminated = false;
        while (in >> lit) {
            if (lit == 0) {
                terminated = true;
                break;
            }
            // Negated in unsigned arithmetic, since -lit would overflow for the smallest int. The
            // text -3 gives v = 3 with the sign set.
            const unsigned v =
                lit < 0 ? 0u - static_cast<unsigned>(lit) : static_cast<unsigned>(lit);
            if (v > solver.numVars()) throw std::runtime_error("Bad variable in file: " + lemmaIn);
            cc.add(Literal(v, lit < 0));
        }
        if (!terminated) break;
        cc.simplify();
        ok = cc.end();
    }
    // Unreadable text ends the loop the same way as the end of the file, so eof tells them apart.
    // After a conflict the rest of the file is deliberately left unread, which is no error.
    if (!in.eof() && !solver.hasConflict()) {
        throw std::runtime_error("Error reading file: " + lemmaIn);
    }
}

void Application::writeLemmas() {
    FILE* out = std::fopen(lemmaOut.c_str(), "w");
    if (!out) throw std::runtime_error("Could not open file: " + lemmaOut);
    LitVec lits;
    for (uint32 i = 0; i != solver.numLearntConstraints() && !std::ferror(out); ++i) {
        const LearntConstraint& c = solver.getLearnt(i);
        if (c.type() != Constraint_t::typeConflict) continue;
        lits.clear();
        static_cast<const Clause&>(c).toLits(lits);
        for (const Literal p : lits) std::fprintf(out, "%s%u ", p.sign() ? "-" : "", p.var());
        std::fputs("0\n", out);
    }
    int err = flushError(out);
    if (std::fclose(out) != 0 && err == 0) err = errno;
    if (err != 0) throw WriteError(lemmaOut, err);
}

// ---------------------------------------------------------------------------
// Signals and the time limit
// ---------------------------------------------------------------------------

namespace {
// After the first signal the run has this long to end by itself before a
// further signal ends the process at once.
const long graceNanos_g = 1000000000L;
// Seconds after the first signal at which an alarm delivers such a signal,
// in case the run is stuck where it cannot see the request.
const unsigned watchdogSeconds_g = 3;

long long monotonicNanos() {
    // This clock is not affected by changes of the system time, so differences stay meaningful: 2
    // s and 5 ns give 2000000005.
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
} // namespace

void Application::installSigHandlers() {
    for (int sig : {SIGINT, SIGTERM}) {
        // A signal that was ignored when the program started, as a shell may arrange for
        // background jobs, stays ignored.
        if (std::signal(sig, sigHandler) == SIG_IGN) std::signal(sig, SIG_IGN);
    }
    setAlarmHandler(sigHandler); // also the watchdog of an interrupted run
    if (options.basic.timeLimit > 0) {
        if (setAlarm(static_cast<unsigned>(options.basic.timeLimit)) == 0) {
            warnings.push_back("Could not set time limit!");
        }
    }
}

void Application::sigHandler(int sig) { instance().kill(sig); }

// Runs inside a signal handler, so it touches only sig_atomic_t state and
// calls only async-signal-safe functions. The first signal asks the engine to
// stop; the main flow then prints the one result block and ends the run.
// Printing from here could deadlock on the stream lock or garble a model
// being printed. Before the facade runs there is nothing to print, and the
// process ends at once. A signal after the grace period ends a run that is
// stuck: with writeErrorExit_g once standard output was lost, else 10 or 0.
void Application::kill(int sig) {
    if (done != 0) return;
    if (signal_ == 0) {
        signal_ = sig;
        static const char msg[] = "\n*** INTERRUPTED! ***\n";
        ssize_t ignored = write(STDERR_FILENO, msg, sizeof(msg) - 1);
        (void)ignored;
        if (running == 0) _exit(0);
        signalTime = monotonicNanos();
        requestInterrupt();
        alarm(watchdogSeconds_g);
        return;
    }
    if (monotonicNanos() - signalTime > graceNanos_g) {
        _exit(lostErrno != 0 ? writeErrorExit_g : modelFound != 0 ? 10 : 0);
    }
}

} // namespace Brelt
