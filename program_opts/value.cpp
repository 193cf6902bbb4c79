// The built-in conversions of option texts into bools, numbers, strings,
// lists and pairs.

#include "program_opts/value.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace ProgramOptions {

ValueBase::~ValueBase() = default;

namespace {

// Formatted extraction of one number that must cover the whole text, up to
// trailing white space.
template <class T> bool parseNumber(const std::string& text, T& out) {
    std::istringstream in(text);
    T x;
    // This fails for an empty text and for a number outside the range of T; out then keeps its old
    // value.
    if (!(in >> x)) return false;
    in >> std::ws;
    // Tests eof() and not the stream state, because skipping white space at the end of the text
    // may set the fail bit. "12 " passes, "12x" does not.
    if (!in.eof()) return false;
    out = x;
    return true;
}

// Elements are appended as they are converted, so "1,2,x" returns false with 1 and 2 already in
// out.
template <class T> bool parseList(const std::string& text, std::vector<T>& out) {
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type comma = text.find(',', start);
        T x;
        // Without a further comma the count is about npos, which substr cuts to the rest of the
        // text. After a trailing comma the element is "", which a number rejects and a string
        // accepts.
        if (!parseValue(text.substr(start, comma - start), x)) return false;
        out.push_back(x);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

} // namespace

std::string toLower(std::string text) {
    // tolower is undefined for the negative values a signed char gives for non-ASCII bytes.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool parseValue(const std::string& text, bool& out) {
    std::string t = toLower(text);
    // The empty text stands for an implicit option given without an argument.
    if (t.empty() || t == "true" || t == "1" || t == "yes" || t == "on") {
        out = true;
        return true;
    }
    if (t == "false" || t == "0" || t == "no" || t == "off") {
        out = false;
        return true;
    }
    return false;
}

bool parseValue(const std::string& text, std::string& out) {
    out = text;
    return true;
}

bool parseValue(const std::string& text, int& out) { return parseNumber(text, out); }
bool parseValue(const std::string& text, std::int64_t& out) { return parseNumber(text, out); }
bool parseValue(const std::string& text, float& out) { return parseNumber(text, out); }
bool parseValue(const std::string& text, double& out) { return parseNumber(text, out); }

bool parseValue(const std::string& text, std::vector<int>& out) { return parseList(text, out); }
bool parseValue(const std::string& text, std::vector<std::int64_t>& out) {
    return parseList(text, out);
}
bool parseValue(const std::string& text, std::vector<double>& out) { return parseList(text, out); }
bool parseValue(const std::string& text, std::vector<std::string>& out) {
    return parseList(text, out);
}

bool parseValue(const std::string& text, std::pair<int, int>& out) {
    std::string t = text;
    // "3,5" and "3 5" both give (3, 5); "3" gives 3 and the old second member. A bad text such as
    // "3,x" leaves out unchanged.
    std::replace(t.begin(), t.end(), ',', ' ');
    std::istringstream in(t);
    int first, second = out.second;
    if (!(in >> first)) return false;
    in >> std::ws;
    if (!in.eof()) {
        if (!(in >> second)) return false;
        in >> std::ws;
        if (!in.eof()) return false;
    }
    out = std::make_pair(first, second);
    return true;
}

} // namespace ProgramOptions
