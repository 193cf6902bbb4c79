#ifndef PROGRAM_OPTS_PROGRAM_OPTIONS_H
#define PROGRAM_OPTS_PROGRAM_OPTIONS_H

// The option library: options in named groups, parsing of the command line
// and of option files, the stored values and the help text. It knows nothing
// of solving.

#include "program_opts/value.h"

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ProgramOptions {

// ---- errors: each message is the complete text shown to the user

class UnknownOption : public std::logic_error {
public:
    explicit UnknownOption(const std::string& name);
};

class AmbiguousOption : public std::logic_error {
public:
    AmbiguousOption(const std::string& prefix, const std::vector<std::string>& candidates);
};

class BadOptionName : public std::logic_error {
public:
    explicit BadOptionName(const std::string& name);
};

class DuplicateOption : public std::logic_error {
public:
    DuplicateOption(const std::string& caption, const std::string& name);
};

class MultipleOccurences : public std::logic_error {
public:
    explicit MultipleOccurences(const std::string& name);
};

class BadValue : public std::logic_error {
public:
    explicit BadValue(const std::string& message);
};

// ---- options and groups

class Option {
public:
    // An empty argument name of a value that needs an argument becomes "<arg>".
    Option(const std::string& longName, char shortName, const std::string& description,
           const std::string& argName, const SharedPtr<ValueBase>& value);

    const std::string& longName() const { return longName_; }
    char shortName() const { return shortName_; } // 0 if the option has none
    const std::string& description() const { return description_; }
    const std::string& argName() const { return argName_; }
    ValueBase& value() const { return *value_; }
    const SharedPtr<ValueBase>& sharedValue() const { return value_; }

private:
    std::string longName_;
    char shortName_;
    std::string description_;
    std::string argName_;
    SharedPtr<ValueBase> value_;
};

typedef SharedPtr<Option> SharedOption;

class OptionGroup;

// Declares options into sub-group 0 of a group; calls chain:
//   g.addOptions()("number,n", value<int>(&n), "Models", "<num>")("quiet,q", bool_switch(&q));
class OptionGroupInitHelper {
public:
    explicit OptionGroupInitHelper(OptionGroup& group) : group_(&group) {}
    // name is "long" or "long,c" with c the short name. Takes ownership of v,
    // also when it throws BadOptionName or DuplicateOption.
    OptionGroupInitHelper& operator()(const std::string& name, ValueBase* v,
                                      const char* description = nullptr,
                                      const char* argName = nullptr);

private:
    OptionGroup* group_;
};

// Options in captioned sub-groups. Sub-group 0 carries the caption of the group
// and is printed last. Every long name is indexed under itself, every short
// name c under "-c"; a key is unique within a group.
class OptionGroup {
public:
    typedef std::map<std::string, std::pair<std::size_t, std::size_t>> Index;
    typedef Index::const_iterator IndexIterator;
    typedef std::string (*FormatFunction)(const Option&);

    explicit OptionGroup(const std::string& caption = "");

    OptionGroupInitHelper addOptions() { return OptionGroupInitHelper(*this); }
    // Adds o to sub-group 0.
    void addOption(std::unique_ptr<Option> o);
    void insertOption(const SharedOption& o, std::size_t subGroup);
    // Adds the options of other: into the sub-group of equal caption if merge
    // is set and there is one, else as new sub-groups.
    void addOptions(const OptionGroup& other, bool merge = false);
    // Inserts all options of other into the existing sub-group i.
    void mergeOptions(std::size_t i, const OptionGroup& other);

    std::size_t count(const std::string& key) const { return index_.count(key); }
    const Option& find(const std::string& key) const;
    std::size_t countPrefix(const std::string& prefix) const;
    const Option& findPrefix(const std::string& prefix) const;
    std::pair<IndexIterator, IndexIterator> getPrefixRange(const std::string& prefix) const;
    std::set<std::string> primaryKeys() const;

    std::size_t size() const { return numOptions_; }
    std::size_t groups() const { return subGroups_.size(); }
    const std::string& caption(std::size_t i = 0) const { return subGroups_[i].caption; }
    const std::vector<SharedOption>& options(std::size_t i) const { return subGroups_[i].options; }

    std::ostream& writeToStream(std::ostream& os, FormatFunction format) const;

private:
    struct SubGroup {
        std::string caption;
        std::vector<SharedOption> options;
    };
    const Option& optionAt(IndexIterator it) const;

    std::vector<SubGroup> subGroups_;
    Index index_;
    std::size_t numOptions_;
};

// The help line of one option: "  --name[=<arg>],-c <arg> : description".
std::string defaultFormat(const Option& o);
std::ostream& operator<<(std::ostream& os, const OptionGroup& g);

// ---- parsing and storing

// Parsed (long name, value text) pairs in the order found.
struct ParsedOptions {
    explicit ParsedOptions(const OptionGroup& g) : group(&g) {}
    const OptionGroup* group;
    std::vector<std::pair<std::string, std::string>> options;
};

// Maps a positional argument to the name of the option that takes it.
typedef bool (*PosParser)(const std::string& arg, std::string& optionName);

// Parses argv[1..argc) and removes every consumed argument from argv, so that
// argc and argv describe the arguments left over (a lone "--" and everything
// after it, and tokens nobody resolved). Without a positional parser, bare
// words go to the option named "Positional Option".
ParsedOptions parseCommandLine(int& argc, char** argv, const OptionGroup& g, bool allowUnregistered,
                               PosParser positional = nullptr);

// Reads "name = value" lines; a line without "=" continues the previous value,
// an empty line or a "#" comment ends it.
ParsedOptions parseCfgFile(std::istream& in, const OptionGroup& g, bool allowUnregistered);

// The values of the options that were given or have a default.
class OptionValues {
public:
    // Values already stored from an earlier parse keep their text: the first
    // store wins, except for defaulted and composing values.
    void store(const ParsedOptions& parsed);
    std::size_t count(const std::string& name) const { return values_.count(name); }
    const ValueBase& operator[](const std::string& name) const;
    std::size_t size() const { return values_.size(); }

private:
    std::map<std::string, SharedPtr<ValueBase>> values_;
};

template <class T> const T& value_cast(const ValueBase& v) {
    const Value<T>* tv = dynamic_cast<const Value<T>*>(&v);
    if (!tv) throw BadValue(std::string("value is not an ") + typeid(T).name());
    if (!tv->address()) throw BadValue("no value");
    return *tv->address();
}

template <class T> T& value_cast(ValueBase& v) {
    return const_cast<T&>(value_cast<T>(static_cast<const ValueBase&>(v)));
}

} // namespace ProgramOptions

#endif
