#ifndef CORVANE_TESTS_SOLVE_JOB_H
#define CORVANE_TESTS_SOLVE_JOB_H

// One solving job driven exactly as the application drives it, without a
// process: the solver's option table on a command line, the input read from
// a string through the stream reader, the facade's states and models.

#include "app_options.h"
#include "brelt_facade.h"
#include "brelt_options.h"
#include "solver.h"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace Brelt {

// A named command line of a parameterized test, printed with its arguments.
struct OptionSet {
    const char* name;
    std::vector<std::string> args;
};
void PrintTo(const OptionSet& set, std::ostream* os);

class Job : public AppOptions, public BreltFacade::Callback {
public:
    Job();

    // Parses the options as a fresh process would (the random generator is reset).
    bool configure(std::vector<std::string> args);
    // Reads the text in the format its first character names, or in the given one.
    void run(const std::string& text);
    void run(const std::string& text, Input::Format format);
    // The names of the symbol-table atoms that carry the consequence mark.
    std::set<std::string> markedNames() const;

    void state(BreltFacade::Event, BreltFacade&) override {}
    void event(BreltFacade::Event e, BreltFacade&) override;
    void warning(const char*) override {}

    Solver solver;
    BreltConfig config;
    BreltOptions options;
    BreltFacade facade;
    // Each model as a bit mask over the solver's variables (bit v-1 = variable
    // v, for the first 64) and as the names of its true named atoms.
    std::vector<uint64_t> models;
    std::vector<std::set<std::string>> namedModels;
    // When optimizing, the objective values of each model, most significant level first.
    std::vector<std::vector<int64_t>> costs;
    bool partialModel = false; // a model left a variable unassigned

protected:
    void initOptions(ProgramOptions::OptionGroup& visible,
                     ProgramOptions::OptionGroup& hidden) override;
    void addDefaults(std::string& defaults) override;
    bool validateOptions(ProgramOptions::OptionValues& values, Messages& m) override;
};

// Runs the program text with the options and all models (a complete
// search expected); false if it was refused as not tight.
bool runProgram(Job& job, const std::string& text, std::vector<std::string> args);
// The named models of the job, sorted.
std::vector<std::set<std::string>> sortedNamedModels(const Job& job);

} // namespace Brelt

#endif
