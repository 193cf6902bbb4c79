#ifndef PROGRAM_OPTS_VALUE_H
#define PROGRAM_OPTS_VALUE_H

// Typed option values: the storage an option writes into and the built-in
// conversions of option texts.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ProgramOptions {

// Values are shared between the option that declares them and the stored-value
// map of a parse, so both see the same parsed state.
template <class T> using SharedPtr = std::shared_ptr<T>;

// The typed value behind an option, seen without its type.
class ValueBase {
public:
    ValueBase() = default;
    ValueBase(const ValueBase&) = delete;
    ValueBase& operator=(const ValueBase&) = delete;
    virtual ~ValueBase();
    // True if the last parse succeeded.
    virtual bool hasValue() const = 0;
    // True if the option may be given without an argument (the argument is then "").
    virtual bool isImplicit() const = 0;
    // True if the option may be given several times.
    virtual bool isComposing() const = 0;
    // True if the current value came from the default and not from a parse.
    virtual bool isDefaulted() const = 0;
    // Installs the default; false if there is none.
    virtual bool applyDefault() = 0;
    virtual bool parse(const std::string& text) = 0;
};

// Built-in conversions from option text. They return false for a text that
// does not denote a value of the type. A list conversion appends to the list;
// a pair conversion keeps the old second member when the text holds only one
// number.
bool parseValue(const std::string& text, bool& out);
bool parseValue(const std::string& text, std::string& out);
bool parseValue(const std::string& text, int& out);
bool parseValue(const std::string& text, std::int64_t& out);
bool parseValue(const std::string& text, float& out);
bool parseValue(const std::string& text, double& out);
bool parseValue(const std::string& text, std::vector<int>& out);
bool parseValue(const std::string& text, std::vector<std::int64_t>& out);
bool parseValue(const std::string& text, std::vector<double>& out);
bool parseValue(const std::string& text, std::vector<std::string>& out);
bool parseValue(const std::string& text, std::pair<int, int>& out);

std::string toLower(std::string text);

// A value stored in a T. The text is converted by the parse function when one
// is set, else by the parseValue overload for T (found by argument-dependent
// lookup for types of other namespaces).
template <class T> class Value : public ValueBase {
public:
    typedef bool (*ParseFunction)(const std::string&, T&);

    bool hasValue() const override { return valueSeen_; }
    bool isImplicit() const override { return implicit_; }
    bool isComposing() const override { return composing_; }
    bool parse(const std::string& text) override {
        valueSeen_ = parser_ ? parser_(text, *address_) : parseValue(text, *address_);
        return valueSeen_;
    }

    Value* implicit() {
        implicit_ = true;
        return this;
    }
    Value* composing() {
        composing_ = true;
        return this;
    }
    Value* parser(ParseFunction f) {
        parser_ = f;
        return this;
    }
    virtual Value* defaultValue(const T& v) = 0;

    T* address() const { return address_; }

protected:
    explicit Value(T* storage)
        : address_(storage), parser_(nullptr), implicit_(false), composing_(false),
          valueSeen_(false) {}

    T* address_;
    ParseFunction parser_;
    bool implicit_;
    bool composing_;
    bool valueSeen_;
};

namespace detail {

// Writes into a variable of the caller. The default is assigned to that
// variable at once, so the value is never "defaulted" in the stored values.
template <class T> class SharedValue : public Value<T> {
public:
    explicit SharedValue(T* p) : Value<T>(p) {}
    bool isDefaulted() const override { return false; }
    bool applyDefault() override { return false; }
    SharedValue* defaultValue(const T& v) override {
        *this->address_ = v;
        return this;
    }
};

// Owns its storage and an optional default, installed by applyDefault when the
// option was not given.
template <class T> class OwnedValue : public Value<T> {
public:
    OwnedValue() : Value<T>(&storage_), storage_(), defaulted_(false) {}
    bool isDefaulted() const override { return defaulted_; }
    bool applyDefault() override {
        if (!default_) return false;
        storage_ = *default_;
        defaulted_ = true;
        return true;
    }
    bool parse(const std::string& text) override {
        bool ok = Value<T>::parse(text);
        if (ok) defaulted_ = false;
        return ok;
    }
    OwnedValue* defaultValue(const T& v) override {
        default_ = std::make_unique<T>(v);
        return this;
    }

private:
    T storage_;
    std::unique_ptr<T> default_;
    bool defaulted_;
};

} // namespace detail

// A value writing into *p, or owning its storage when p is null.
template <class T> Value<T>* value(T* p = nullptr) {
    if (p) return new detail::SharedValue<T>(p);
    return new detail::OwnedValue<T>();
}

// A bool value that may stand alone: "--flag" means "--flag=yes".
inline Value<bool>* bool_switch(bool* p = nullptr) { return value<bool>(p)->implicit(); }

} // namespace ProgramOptions

#endif
