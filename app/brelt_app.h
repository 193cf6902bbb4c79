#ifndef BRELT_APP_BRELT_APP_H
#define BRELT_APP_BRELT_APP_H

// The corvane application, the object that main runs.

#include "app_options.h"
#include "brelt_facade.h"
#include "brelt_options.h"
#include "brelt_output.h"
#include "compressed_input.h"
#include "proof.h"
#include "solver.h"
#include "timer.h"

#include <csignal>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace Brelt {

extern const char* const versionString_g;

// The command-line program: parses the options, opens the input, runs the
// facade with itself as callback, prints models and the result block, reads
// and writes lemma files, enforces the time limit and reacts to signals.
class Application : public AppOptions, public BreltFacade::Callback {
public:
    static Application& instance();
    // Runs the program; the result is the exit code (10 sat, 20 unsat, 0 unknown).
    // Throws WriteError once standard output or the lemma file was lost.
    // A run that a signal or the time limit stopped ends the process itself
    // once its result block is out, with 10 if it found a model, else 0.
    int run(int argc, char** argv);

    void state(BreltFacade::Event e, BreltFacade& f) override;
    void event(BreltFacade::Event e, BreltFacade& f) override;
    void warning(const char* msg) override;

private:
    enum ReasonEnd { reasonTimeout = 0, reasonInterrupt = 1, reasonEnd = 2 };

    Application();
    void initOptions(ProgramOptions::OptionGroup& visible,
                     ProgramOptions::OptionGroup& hidden) override;
    void addDefaults(std::string& defaults) override;
    bool validateOptions(ProgramOptions::OptionValues& values, Messages& m) override;

    void printHelp() const;
    void printVersion() const;
    // "Brave" or "Cautious" when consequences are computed, else null.
    const char* consequenceName() const;
    void printConsequences();
    void printResult(ReasonEnd end);
    void printSummary(ReasonEnd end, bool complete);
    void status(int level, const char* fmt, ...);
    // Flushes standard output and tells whether a write to it failed. The
    // first failure is kept and the engine asked to stop: searching on
    // would only lose more output. Called from the facade's callbacks,
    // which run inside the engine, so it reports and does not throw.
    bool outputLost();
    // Outside the engine: throws WriteError if standard output was lost.
    void requireOutput();
    void flushWarnings();
    // The input named first on the command line ("-" or none: standard
    // input), decompressed when it is compressed.
    std::istream& getStream();
    // Queues the warning that names the inputs after the first, which are not read.
    void warnIgnoredInputs();
    void readLemmas();
    void writeLemmas();
    // --proof: opens the file and hands the writer to the solver (throws on
    // input other than CNF); closeProof finishes it and throws WriteError
    // if any of it was lost.
    void openProof(Input::Format format);
    void closeProof(bool unsat);
    void installSigHandlers();
    static void sigHandler(int sig);
    void kill(int sig);

    Solver solver;
    BreltConfig config;
    BreltOptions options;
    const char* configurationName = "classic"; // the search configuration that runs
    std::string lemmaIn;
    std::string lemmaOut;
    std::vector<std::string> warnings;
    Timer timers[4]; // overall, reading, preprocessing, solving
    double firstModelTime;
    double lastModelTime;
    BreltFacade* facade;
    std::unique_ptr<OutputFormat> output;
    std::unique_ptr<ProofWriter> proof; // with --proof, over proofFile
    std::FILE* proofFile = nullptr;
    std::unique_ptr<DecompressingStream> inputStream; // over the file or standard input
    // With --pre: the preprocessed program, taken from the facade to be written.
    std::unique_ptr<ProgramBuilder> prepared;
    // State shared with the signal handler.
    volatile std::sig_atomic_t done;       // non-zero once the facade has returned
    volatile std::sig_atomic_t running;    // non-zero once the facade runs
    volatile std::sig_atomic_t signal_;    // the first signal received, 0 if none
    volatile std::sig_atomic_t modelFound; // non-zero once a model was reported
    volatile std::sig_atomic_t lostErrno;  // errno of the first failed write to standard output
    volatile long long signalTime;         // monotonic nanoseconds of the first signal
};

} // namespace Brelt

#endif
