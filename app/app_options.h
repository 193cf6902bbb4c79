#ifndef BRELT_APP_APP_OPTIONS_H
#define BRELT_APP_APP_OPTIONS_H

// The command-line front end every application shares: generic options,
// validation messages and the parse sequence.

#include "program_opts/program_options.h"

#include <string>
#include <vector>

namespace Brelt {

// What option validation has to say: one error that ends the run, and
// warnings that are printed before solving.
struct Messages {
    std::string error;
    std::vector<std::string> warning;
};

// The options every application has: input files, verbosity, help, version.
struct GenericOptions {
    void initOptions(ProgramOptions::OptionGroup& visible, ProgramOptions::OptionGroup& hidden);

    std::vector<std::string> input;
    int verbose = 0;
    bool help = false;
    bool version = false;
};

// The command-line front end of an application: the derived class declares
// its options, the default command line and the checks after parsing; parse
// runs the sequence and turns every exception into the error text.
class AppOptions {
public:
    AppOptions() = default;
    AppOptions(const AppOptions&) = delete;
    AppOptions& operator=(const AppOptions&) = delete;
    virtual ~AppOptions();

    // True if the options are valid or help/version was asked for (then
    // without validation); false with messages.error set otherwise.
    bool parse(int argc, char** argv, ProgramOptions::PosParser positional = nullptr);

    const std::string& helpText() const { return help_; }
    const std::string& defaultCommandLine() const { return defaults_; }

    Messages messages;
    GenericOptions generic;

protected:
    virtual void initOptions(ProgramOptions::OptionGroup& visible,
                             ProgramOptions::OptionGroup& hidden) = 0;
    virtual void addDefaults(std::string& defaults) = 0;
    virtual bool validateOptions(ProgramOptions::OptionValues& values, Messages& m) = 0;

private:
    std::string help_;
    std::string defaults_;
};

// Positional arguments: a number is the number of models, anything else an
// input file. Always true.
bool parsePositional(const std::string& token, std::string& name);

// Verbosity: "" (the option given alone) means 2, else an int.
bool mapVLevel(const std::string& text, int& level);

} // namespace Brelt

#endif
