#ifndef BRELT_APP_BRELT_OPTIONS_H
#define BRELT_APP_BRELT_OPTIONS_H

// The solver's option table: the options, the mappers of their texts and
// the configurations (classic, sat, program) that set their defaults.

#include "app_options.h"
#include "lookahead.h"
#include "program_builder.h"
#include "program_opts/program_options.h"
#include "reader.h"
#include "unfounded_check.h"

#include <string>
#include <vector>

namespace Brelt {

class BreltFacade;
struct BreltConfig;
struct SolverStrategies;
struct SolveParams;

// Targets of options whose text sets several fields at once. They only carry
// the pointer for their mapper: the built-in conversion always fails.
struct SolverStrategiesWrapper {
    SolverStrategies* strategies = nullptr;
};
struct SolveOptionsWrapper {
    SolveParams* params = nullptr;
};
bool parseValue(const std::string& text, SolverStrategiesWrapper& out);
bool parseValue(const std::string& text, SolveOptionsWrapper& out);

// ---- value mappers: each answers whether the text was valid

bool mapSeed(const std::string& text, int& seed);
// A number of models: 0 (all) or more; a negative count is no count.
bool mapNumber(const std::string& text, int& n);
bool mapHeuristic(const std::string& text, std::string& name);
// "binary" or "text", in any case, as a ProofWriter::Format.
bool mapProofFormat(const std::string& text, int& format);
// Word options that select one value of an engine enumeration: a bool text
// is the option's yes or no word. The option library finds them by
// argument-dependent lookup.
bool parseValue(const std::string& text, ProgramBuilder::ExtendedRuleMode& mode);
bool parseValue(const std::string& text, DefaultUnfoundedCheck::ReasonStrategy& strategy);
bool parseValue(const std::string& text, Lookahead::Type& type);
bool mapSatElite(const std::string& text, SolverStrategiesWrapper& s);
bool mapSaveProg(const std::string& text, SolverStrategiesWrapper& s);
bool mapStrengthen(const std::string& text, SolverStrategiesWrapper& s);
bool mapContract(const std::string& text, SolverStrategiesWrapper& s);
bool mapRandFreq(const std::string& text, SolveOptionsWrapper& p);
bool mapRandProb(const std::string& text, SolveOptionsWrapper& p);
bool mapRestarts(const std::string& text, SolveOptionsWrapper& p);
bool mapShuffle(const std::string& text, SolveOptionsWrapper& p);
bool mapReduce(const std::string& text, SolveOptionsWrapper& p);
bool mapGlueReduce(const std::string& text, SolverStrategiesWrapper& s);
bool mapGlueTiers(const std::string& text, SolverStrategiesWrapper& s);
bool mapGlueRestarts(const std::string& text, SolverStrategiesWrapper& s);
bool mapRestartBlocking(const std::string& text, SolverStrategiesWrapper& s);
bool mapModes(const std::string& text, SolverStrategiesWrapper& s);
bool mapStableRestarts(const std::string& text, SolverStrategiesWrapper& s);
bool mapStableDecay(const std::string& text, SolverStrategiesWrapper& s);
bool mapReuseTrail(const std::string& text, SolverStrategiesWrapper& s);

// Search configurations: classic is the option table's defaults, sat the
// settings for CNF formulas, program those for logic programs and OPB; auto
// picks sat or program by the input format.
namespace Configuration_t {
const int automatic = 0, classic = 1, sat = 2, program = 3;
} // namespace Configuration_t

// The parts of the configurations' option texts: the program configuration
// adds its search part for OPB input and, once the translation shows that a
// program keeps positive loops, for that program.
namespace ConfigurationPart {
const unsigned sat = 1, program = 2, programSearch = 4, opbSearch = 8;
} // namespace ConfigurationPart
bool mapConfiguration(const std::string& text, int& configuration);

// Limits of the SAT preprocessor; -1 means no limit.
struct SatEliteLimits {
    int maxIters = -1; // iterations
    int maxOcc = -1;   // occurrence cutoff of variable elimination
    int maxTime = -1;  // seconds
};
// The sat-prepro text: "no" asks for no preprocessor, "yes" (or "") for one
// without limits, "n1[,n2[,n3]]" for one with these limits. False if invalid.
bool parseSatElite(const std::string& text, bool& install, SatEliteLimits& limits);

// Options that the application reads itself.
struct BasicOptions {
    void initOptions(ProgramOptions::OptionGroup& visible);

    int timeLimit = -1;  // seconds; -1 = none
    std::string proof;   // file of the DRAT proof; empty = none
    int proofFormat = 0; // ProofWriter::Format
    bool stats = false;
    bool quiet = false;
    bool asp09 = false;
};

// Enumeration, optimization and logic-program preprocessing.
struct GeneralOptions {
    void initOptions(ProgramOptions::OptionGroup& visible, ProgramOptions::OptionGroup& hidden);
    bool validateOptions(ProgramOptions::OptionValues& values, Messages& m);

    BreltConfig* config = nullptr;
    SolverStrategiesWrapper strategies;
};

// Decisions, lookahead and the lookback machinery (restarts, deletion, learning).
struct SearchOptions {
    void initOptions(ProgramOptions::OptionGroup& visible, ProgramOptions::OptionGroup& hidden);
    bool validateOptions(ProgramOptions::OptionValues& values, Messages& m);

    BreltConfig* config = nullptr;
    SolverStrategiesWrapper strategies;
    SolveOptionsWrapper solve;
    int configuration = Configuration_t::automatic;
};

// The solver's option table, writing into a BreltConfig and its solver.
class BreltOptions {
public:
    void setConfig(BreltConfig* config);
    // Throws std::runtime_error if no configuration or no solver is set.
    void initOptions(ProgramOptions::OptionGroup& visible, ProgramOptions::OptionGroup& hidden);
    void addDefaults(std::string& defaults) const;
    bool validateOptions(ProgramOptions::OptionValues& values, Messages& m);
    // Resolves auto by the input format and gives the options of the chosen
    // configuration that the command line left out their values, through the
    // options' own parsers. Returns the name of the configuration.
    const char* applyConfiguration(Input::Format format);
    // After the program is translated: with the program configuration, gives
    // a program whose positive loops survived preprocessing the search part.
    // Returns whether it did.
    bool applyLoopConfiguration(const BreltFacade& f);

    BasicOptions basic;
    GeneralOptions general;
    SearchOptions search;

private:
    void applyPart(unsigned part);

    BreltConfig* config_ = nullptr;
    int applied_ = Configuration_t::classic; // the configuration auto resolved to
    // Options the configurations set, with their value texts; validateOptions
    // drops those the command line gave, and those of a policy it gave.
    struct Configurable {
        const char* name;
        const char* text;
        const char* policy;
        unsigned parts; // ConfigurationPart bits
        ProgramOptions::SharedPtr<ProgramOptions::ValueBase> value;
    };
    std::vector<Configurable> configurable_;
};

} // namespace Brelt

#endif
