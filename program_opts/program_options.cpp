// The option library: its errors, options and groups, parsing of the command
// line and of option files, and storing with defaults.

#include "program_opts/program_options.h"

#include <cstring>
#include <istream>
#include <ostream>

namespace ProgramOptions {

// ---- errors

UnknownOption::UnknownOption(const std::string& name)
    : std::logic_error("unknown option: " + name) {}

namespace {
// Builds the whole message in one expression, because the std::logic_error base must get its text
// before the constructor body runs. Each candidate goes on its own line, indented by two spaces.
std::string ambiguityText(const std::string& prefix, const std::vector<std::string>& candidates) {
    std::string text = "ambiguous option: '" + prefix + "' could be:";
    for (const std::string& key : candidates) text += "\n  " + key;
    return text;
}
} // namespace

AmbiguousOption::AmbiguousOption(const std::string& prefix,
                                 const std::vector<std::string>& candidates)
    : std::logic_error(ambiguityText(prefix, candidates)) {}

BadOptionName::BadOptionName(const std::string& name)
    : std::logic_error("bad option name: " + name) {}

DuplicateOption::DuplicateOption(const std::string& caption, const std::string& name)
    : std::logic_error(caption + " - " + "Duplicate Option: '" + name + "'") {}

MultipleOccurences::MultipleOccurences(const std::string& name)
    : std::logic_error("multiple occurences: Option '" + name + "'") {}

BadValue::BadValue(const std::string& message) : std::logic_error(message) {}

// ---- options and groups

Option::Option(const std::string& longName, char shortName, const std::string& description,
               const std::string& argName, const SharedPtr<ValueBase>& value)
    : longName_(longName), shortName_(shortName), description_(description), argName_(argName),
      value_(value) {
    // An option that needs an argument gets a placeholder to show in the help. An implicit one
    // keeps its empty name, which defaultFormat takes as a sign to print no argument part.
    if (argName_.empty() && !value_->isImplicit()) argName_ = "<arg>";
}

// Takes over v and reads name as "long" or "long,s". Returns itself so that calls can be chained,
// one per option.
OptionGroupInitHelper& OptionGroupInitHelper::operator()(const std::string& name, ValueBase* v,
                                                         const char* description,
                                                         const char* argName) {
    // Wrapped before the name is checked, so that v already has an owner when BadOptionName is
    // thrown.
    SharedPtr<ValueBase> shared(v);
    std::string longName = name;
    char shortName = 0;
    std::string::size_type comma = name.find(',');
    if (comma != std::string::npos) {
        // The comma must be followed by exactly one character and preceded by at least one:
        // "help,h" has size 6 and its comma at 4, so 4 + 2 fits, while "help,hh" and ",h" throw.
        if (comma == 0 || name.size() != comma + 2) throw BadOptionName(name);
        longName = name.substr(0, comma);
        shortName = name[comma + 1];
    }
    // Null texts become empty strings here, since a std::string must not be built from a null
    // pointer.
    group_->addOption(std::make_unique<Option>(longName, shortName, description ? description : "",
                                               argName ? argName : "", shared));
    return *this;
}

OptionGroup::OptionGroup(const std::string& caption) : numOptions_(0) {
    // Subgroup 0 exists from the start, as addOption puts its options there without looking.
    subGroups_.push_back(SubGroup{caption, {}});
}

void OptionGroup::addOption(std::unique_ptr<Option> o) {
    insertOption(SharedOption(o.release()), 0);
}

// Checks both keys before it changes anything, so a DuplicateOption leaves the group as it was.
// The index stores positions instead of pointers; they stay right because options and subgroups
// are appended and not reordered.
void OptionGroup::insertOption(const SharedOption& o, std::size_t subGroup) {
    std::size_t pos = subGroups_[subGroup].options.size();
    std::string shortKey;
    if (o->shortName()) {
        // The dash keeps short names apart from long names of one letter in the shared index: "-h"
        // and "h" are different keys.
        shortKey = std::string("-") + o->shortName();
        if (index_.count(shortKey)) throw DuplicateOption(caption(), o->longName());
    }
    if (!o->longName().empty() && index_.count(o->longName()))
        throw DuplicateOption(caption(), o->longName());
    if (!shortKey.empty()) index_[shortKey] = std::make_pair(subGroup, pos);
    if (!o->longName().empty()) index_[o->longName()] = std::make_pair(subGroup, pos);
    subGroups_[subGroup].options.push_back(o);
    ++numOptions_;
}

// Inserts the options of other, which both groups then share. With merge, a subgroup here that
// bears the caption of other takes in all of them; without such a subgroup, or without merge, the
// subgroups of other are appended with their own captions.
void OptionGroup::addOptions(const OptionGroup& other, bool merge) {
    // Adding a group to itself would append to the very vector the loop below walks, and each name
    // would be a duplicate.
    if (&other == this) return;
    if (merge) {
        for (std::size_t i = 0; i != subGroups_.size(); ++i) {
            if (subGroups_[i].caption == other.caption()) {
                mergeOptions(i, other);
                return;
            }
        }
    }
    for (const SubGroup& sub : other.subGroups_) {
        subGroups_.push_back(SubGroup{sub.caption, {}});
        std::size_t target = subGroups_.size() - 1;
        for (const SharedOption& o : sub.options) insertOption(o, target);
    }
}

// Puts the options of every subgroup of other into subgroup i, so the captions inside other are
// dropped. An index out of range does nothing.
void OptionGroup::mergeOptions(std::size_t i, const OptionGroup& other) {
    if (i >= subGroups_.size() || &other == this) return;
    for (const SubGroup& sub : other.subGroups_) {
        for (const SharedOption& o : sub.options) insertOption(o, i);
    }
}

const Option& OptionGroup::optionAt(IndexIterator it) const {
    return *subGroups_[it->second.first].options[it->second.second];
}

// Matches whole keys, short ones with their dash; abbreviations are the job of findPrefix. The
// error names the group as "caption::key" when there is a caption.
const Option& OptionGroup::find(const std::string& key) const {
    IndexIterator it = index_.find(key);
    if (it == index_.end()) {
        throw UnknownOption(caption().empty() ? key : caption() + "::" + key);
    }
    return optionAt(it);
}

std::pair<OptionGroup::IndexIterator, OptionGroup::IndexIterator>
OptionGroup::getPrefixRange(const std::string& prefix) const {
    // Every key starting with prefix lies in [prefix, prefix + '\x7F').
    return std::make_pair(index_.lower_bound(prefix), index_.upper_bound(prefix + '\x7F'));
}

std::size_t OptionGroup::countPrefix(const std::string& prefix) const {
    std::pair<IndexIterator, IndexIterator> r = getPrefixRange(prefix);
    std::size_t n = 0;
    for (IndexIterator it = r.first; it != r.second; ++it) ++n;
    return n;
}

// Needs exactly one key in the range. An exact key gets no preference here: with "help" and
// "help-all" present, the prefix "help" is ambiguous, so getOption tries the exact key first.
const Option& OptionGroup::findPrefix(const std::string& prefix) const {
    std::pair<IndexIterator, IndexIterator> r = getPrefixRange(prefix);
    if (r.first == r.second) throw UnknownOption(prefix);
    IndexIterator next = r.first;
    if (++next == r.second) return optionAt(r.first);
    std::vector<std::string> candidates;
    for (IndexIterator it = r.first; it != r.second; ++it) candidates.push_back(it->first);
    throw AmbiguousOption(prefix, candidates);
}

// Options without a long name are left out, so store applies no defaults to them.
std::set<std::string> OptionGroup::primaryKeys() const {
    std::set<std::string> keys;
    for (const SubGroup& sub : subGroups_) {
        for (const SharedOption& o : sub.options) {
            if (!o->longName().empty()) keys.insert(o->longName());
        }
    }
    return keys;
}

std::ostream& OptionGroup::writeToStream(std::ostream& os, FormatFunction format) const {
    for (std::size_t n = 1; n <= subGroups_.size(); ++n) {
        // The modulo moves subgroup 0 to the end: three subgroups are written in the order 1, 2,
        // 0, so the options added directly to the group follow the added subgroups.
        const SubGroup& sub = subGroups_[n % subGroups_.size()];
        if (!sub.caption.empty()) os << "\n" << sub.caption << "\n";
        for (const SharedOption& o : sub.options) os << format(*o) << "\n";
    }
    return os;
}

// The forms are "--name[=arg],-n" for an implicit option, "--name,-n arg" for one that needs an
// argument, and "--name=arg" for the latter without a short name.
std::string defaultFormat(const Option& o) {
    const ValueBase& v = o.value();
    std::string line = "  --" + o.longName();
    if (v.isImplicit() && !o.argName().empty()) line += "[=" + o.argName() + "]";
    if (o.shortName()) line += std::string(",-") + o.shortName();
    if (!v.isImplicit()) line += (o.shortName() ? " " : "=") + o.argName();
    if (!o.description().empty()) {
        const std::string::size_type column = 22;
        // Shorter lines are padded to 23 characters so that the colons line up; a line already
        // that long gets its colon right behind it.
        if (line.size() <= column) line.resize(column + 1, ' ');
        line += ": " + o.description();
    }
    return line;
}

std::ostream& operator<<(std::ostream& os, const OptionGroup& g) {
    return g.writeToStream(os, defaultFormat);
}

// ---- parsing

namespace {

enum NameKind { shortName, longName };

// Resolves a name as typed to its option: short names exactly, long names
// exactly first and by unique prefix otherwise, so that an exact name wins over
// longer names that start with it.
const Option* getOption(const OptionGroup& g, const std::string& name, NameKind kind,
                        bool allowUnregistered) {
    // An empty name, as in "--=5", yields null even when unknown options are errors; the callers
    // take null as "not consumed".
    if (name.empty()) return nullptr;
    std::string key = kind == shortName ? "-" + name : name;
    if (g.count(key)) return &g.find(key);
    // Counting first keeps findPrefix from throwing UnknownOption, so that allowUnregistered
    // decides about names without a match. An ambiguous prefix throws even if unregistered options
    // are allowed.
    if (kind == longName && g.countPrefix(key)) return &g.findPrefix(key);
    if (allowUnregistered) return nullptr;
    throw UnknownOption(name);
}

// Whether a separate argument may serve as a value: a dash followed by anything
// is taken as the next option instead.
bool isValueArgument(const char* arg) { return arg && !(arg[0] == '-' && arg[1] != 0); }

// Walks argv once and removes what it recognizes in place, through the caller's argc. What remains
// is the program name, the arguments no option took, and everything from "--" on.
class CommandLineParser {
public:
    CommandLineParser(int& argc, char** argv, const OptionGroup& g, bool allowUnregistered,
                      PosParser positional)
        : argc_(argc), argv_(argv), group_(g), allowUnregistered_(allowUnregistered),
          positional_(positional), lastPositional_(nullptr), result_(g) {}

    ParsedOptions run() {
        for (int i = 1; i < argc_;) {
            const char* arg = argv_[i];
            if (std::strcmp(arg, "--") == 0) break;
            int used = 0;
            if (arg[0] == '-' && arg[1] == '-') {
                used = parseLong(i, arg + 2);
            } else if (arg[0] == '-' && arg[1] != 0 && arg[2] == 0) {
                used = parseShort(i, arg[1]);
            } else if (arg[0] == '-' && arg[1] != 0) {
                used = parseCluster(arg);
            } else {
                // A lone "-" ends up here too, and so does an empty argument.
                used = parsePositional(arg);
            }
            if (used) {
                // i stays put, because consume has moved the next unread argument into this slot;
                // it advances just past arguments that are left in argv.
                consume(i, used);
            } else {
                ++i;
            }
        }
        return result_;
    }

private:
    // Each parse function answers how many arguments starting at i it consumed.
    int parseLong(int i, const std::string& text) {
        // Splits at the first '=', so the value may contain more of them: "--def=a=b" gives def
        // the value "a=b".
        std::string::size_type eq = text.find('=');
        std::string name = text.substr(0, eq);
        const Option* o = getOption(group_, name, longName, allowUnregistered_);
        if (!o) return 0;
        if (eq != std::string::npos) return record(*o, text.substr(eq + 1), 1);
        // An implicit option does not look at the next argument; after a long name its value can
        // come only through '='.
        if (o->value().isImplicit()) return record(*o, "", 1);
        return recordNext(*o, i, "required parameter missing after --" + text);
    }

    int parseShort(int i, char c) {
        const Option* o = getOption(group_, std::string(1, c), shortName, allowUnregistered_);
        if (!o) return 0;
        if (o->value().isImplicit()) return record(*o, "", 1);
        return recordNext(*o, i, std::string("required parameter missing after -") + c);
    }

    // "-cR": R is the value of c, or a cluster of switches if c is a switch.
    int parseCluster(const char* arg) {
        const Option* o = getOption(group_, std::string(1, arg[1]), shortName, allowUnregistered_);
        if (!o) return 0;
        if (!o->value().isImplicit()) return record(*o, arg + 2, 1);
        record(*o, "", 1);
        for (const char* p = arg + 2; *p; ++p) {
            std::string key = std::string("-") + *p;
            // Later letters must be known switches even when unregistered options are allowed: the
            // first letter is already recorded, so the argument can no longer be left in argv as a
            // whole.
            if (!group_.count(key) || !group_.find(key).value().isImplicit()) {
                throw std::runtime_error(std::string("illegal option '") + *p + "' in -" +
                                         (arg + 1));
            }
            record(group_.find(key), "", 1);
        }
        return 1;
    }

    // The callback names the option that takes arg; without one, or when it declines, the fixed
    // name below is used. The last option found is kept, so a run of arguments for the same option
    // needs one lookup.
    int parsePositional(const char* arg) {
        std::string name;
        if (!positional_ || !positional_(arg, name)) name = "Positional Option";
        if (!lastPositional_ || name != lastPositionalName_) {
            lastPositional_ = getOption(group_, name, longName, allowUnregistered_);
            lastPositionalName_ = name;
        }
        if (!lastPositional_) return 0;
        return record(*lastPositional_, arg, 1);
    }

    int record(const Option& o, const std::string& text, int used) {
        // Records the full long name instead of the typed abbreviation or letter, because store
        // looks names up exactly.
        result_.options.push_back(std::make_pair(o.longName(), text));
        return used;
    }

    int recordNext(const Option& o, int i, const std::string& missing) {
        const char* next = i + 1 < argc_ ? argv_[i + 1] : nullptr;
        // A value such as "-5" is refused as a separate argument but can be attached, as in
        // "--num=-5" or "-n-5". A lone "-" is accepted.
        if (!isValueArgument(next)) throw std::runtime_error(missing);
        return record(o, next, 2);
    }

    // Removes argv[i, i + n); later arguments move up.
    void consume(int i, int n) {
        // With argv {p, a, b, c}, i = 1 and n = 2, c moves to slot 1, argc drops to 2 and slot 2
        // becomes null, which keeps argv null-terminated as main received it.
        for (int j = i; j + n < argc_; ++j) argv_[j] = argv_[j + n];
        argc_ -= n;
        argv_[argc_] = nullptr;
    }

    int& argc_;
    char** argv_;
    const OptionGroup& group_;
    bool allowUnregistered_;
    PosParser positional_;
    const Option* lastPositional_;
    std::string lastPositionalName_;
    ParsedOptions result_;
};

std::string trim(const std::string& s, const char* chars) {
    std::string::size_type b = s.find_first_not_of(chars);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(chars) - b + 1);
}

} // namespace

ParsedOptions parseCommandLine(int& argc, char** argv, const OptionGroup& g, bool allowUnregistered,
                               PosParser positional) {
    return CommandLineParser(argc, argv, g, allowUnregistered, positional).run();
}

// Reads "name = value" entries. A value may run over several lines: "opt = a" followed by "b"
// gives "a b". Names may be unique prefixes, as on the command line.
ParsedOptions parseCfgFile(std::istream& in, const OptionGroup& g, bool allowUnregistered) {
    ParsedOptions result(g);
    std::string name, value;
    bool pending = false;
    // An entry is recorded late, once the next entry, a blank or comment line or the end of the
    // input shows that its value is complete. Errors about its name therefore appear at that
    // point.
    auto flush = [&]() {
        if (!pending) return;
        pending = false;
        const Option* o = getOption(g, name, longName, allowUnregistered);
        if (o) result.options.push_back(std::make_pair(o->longName(), value));
    };
    for (std::string line; std::getline(in, line);) {
        line = trim(line, " \t");
        std::string::size_type eq = line.find('=');
        if (eq != std::string::npos) {
            flush();
            name = trim(line.substr(0, eq), " \t");
            std::string rest = line.substr(eq + 1);
            std::string::size_type b = rest.find_first_not_of(" \t\r\n");
            value = b == std::string::npos ? "" : rest.substr(b);
            pending = true;
        } else if (line.empty() || line[0] == '#') {
            flush();
        } else {
            // Text without '=' needs an open entry to continue; after a blank line there is none,
            // so it is an error there as well.
            if (!pending) throw std::runtime_error("illegal option file format");
            value += " " + line;
        }
    }
    // The last entry has no following line to complete it.
    flush();
    return result;
}

// ---- storing

void OptionValues::store(const ParsedOptions& parsed) {
    // Names given explicitly in an earlier store win over this one, so sources are stored in
    // descending priority. Defaulted values may still be replaced, and composing options collect
    // from every source. The set is fixed before the loop; testing values_ inside it would
    // silently skip a repeated option instead of reporting it.
    std::set<std::string> skip;
    for (const auto& entry : values_) {
        if (!entry.second->isDefaulted() && !entry.second->isComposing()) skip.insert(entry.first);
    }
    const OptionGroup& g = *parsed.group;
    for (const auto& pair : parsed.options) {
        const std::string& name = pair.first;
        if (!g.count(name) || skip.count(name)) continue;
        const SharedPtr<ValueBase>& v = g.find(name).sharedValue();
        // Catches an option given twice within one parse, such as "--num=1 --num=2".
        if (v->hasValue() && !v->isComposing()) throw MultipleOccurences(name);
        if (!v->parse(pair.second)) {
            throw BadValue("'" + pair.second + "': invalid value for Option '" + name + "'");
        }
        values_[name] = v;
    }
    // Defaults come last and fill just the names that have no entry yet, so they cannot displace a
    // parsed value.
    for (const std::string& name : g.primaryKeys()) {
        if (values_.count(name)) continue;
        const SharedPtr<ValueBase>& v = g.find(name).sharedValue();
        if (v->applyDefault()) values_[name] = v;
    }
}

// Also throws for an option the group knows but that got neither a value nor a default.
const ValueBase& OptionValues::operator[](const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) throw UnknownOption(name);
    return *it->second;
}

} // namespace ProgramOptions
