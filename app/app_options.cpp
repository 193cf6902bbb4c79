// The parse sequence of an application's options, which turns every
// exception into the error text, the generic options, and the parsers of
// positional arguments and verbosity.

#include "app_options.h"

#include <exception>
#include <sstream>

namespace Brelt {

namespace po = ProgramOptions;

// The options hold the addresses of this object's members, so storing the parsed values in parse
// fills help, version, verbose and input directly.
void GenericOptions::initOptions(po::OptionGroup& visible, po::OptionGroup& hidden) {
    po::OptionGroup basic("Basic Options");
    basic.addOptions()("help,h", po::bool_switch(&help), "Print help information and exit")(
        "version,v", po::bool_switch(&version), "Print version information and exit")(
        "verbose,V", po::value<int>(&verbose)->implicit()->parser(mapVLevel), "Verbosity level",
        "<n>");
    visible.addOptions(basic, true);
    hidden.addOptions()("file,f", po::value<std::vector<std::string>>(&input)->composing(),
                        "Input files\n");
}

AppOptions::~AppOptions() = default;

// The texts are cleared first, so a repeated parse does not show an old error or help text. The
// default command line is only collected for display; nothing here parses it.
bool AppOptions::parse(int argc, char** argv, po::PosParser positional) {
    messages.error.clear();
    messages.warning.clear();
    defaults_.clear();
    help_.clear();
    try {
        po::OptionGroup all;
        po::OptionGroup visible("Basic Options");
        po::OptionGroup hidden;
        initOptions(visible, hidden);
        generic.initOptions(visible, hidden);
        addDefaults(defaults_);
        all.addOptions(visible);
        all.addOptions(hidden);
        po::OptionValues values;
        values.store(po::parseCommandLine(argc, argv, all, false, positional));
        // Help and version return before validateOptions, so a combination it would reject still
        // gets its help text. A malformed command line has already thrown in parseCommandLine or
        // store.
        if (generic.help || generic.version) {
            std::ostringstream os;
            os << visible;
            help_ = os.str();
            return true;
        }
        return validateOptions(values, messages);
    } catch (const std::exception& e) {
        messages.error = e.what();
        return false;
    }
}

bool parsePositional(const std::string& token, std::string& name) {
    int n;
    // The converted number is discarded, as only the option's name is wanted: "7" selects
    // "number", "a.cnf" selects "file".
    name = po::parseValue(token, n) ? "number" : "file";
    return true;
}

bool mapVLevel(const std::string& text, int& level) {
    if (text.empty()) {
        // An implicit option given without a value arrives here as empty text.
        level = 2;
        return true;
    }
    return po::parseValue(text, level);
}

} // namespace Brelt
