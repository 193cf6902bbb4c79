#ifndef BRELT_READER_H
#define BRELT_READER_H

// The input side: read errors, the buffered character source of the readers,
// format detection and the Input that reads a problem into the solver.

#include "constraint.h"

#include <iosfwd>
#include <string>

namespace Brelt {

class Solver;
class ProgramBuilder;
class MinimizeConstraint;

// Malformed input. The message reads "Read Error: Line <line>, <msg>".
class ReadError : public BreltError {
public:
    ReadError(unsigned a_line, const char* msg);
    // At most 1,022 characters of text, like the fixed message buffer it mirrors.
    static std::string format(unsigned line, const char* msg);

    unsigned line; // line on which the offending character stands, counted from 1
};

// Well-formed input beyond what the solver can take exactly, such as a number
// of more than 63 bits; reported like a ReadError.
class UnsupportedError : public ReadError {
public:
    using ReadError::ReadError;
};

// A buffered character source over an input stream, shared by the readers.
//
// buffer[0, fill) holds the current block and buffer[fill] is NUL. A NUL at
// pos == fill means the block is used up; a NUL at pos < fill is a byte of
// the input, which no format allows and which is reported as a ReadError
// instead of being mistaken for the end of input. End of input is the state
// in which the current character is NUL after a refill.
class StreamSource {
public:
    explicit StreamSource(std::istream& in);
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    // The current character in 0..255; 0 means end of input.
    int operator*();
    // Consumes the current character, which must not be the end of input.
    StreamSource& operator++();
    // Consumes blanks and tabs, never a newline.
    void skipWhite();
    // Reads an optionally signed decimal integer ("-+5" is -5, "+-5" is not a
    // number). False if no digit follows the sign or if the number does not
    // fit into an int; val is 0 then. Does not cross a newline and consumes
    // nothing after the last digit.
    bool parseInt(int& val);
    // Reads the rest of the line into buf, at most maxLen - 1 characters and a
    // NUL. True at the newline (consumed) or at the end of input; false if
    // maxLen is 0 or the line is longer (one character more is consumed then).
    bool readLine(char* buf, unsigned maxLen);
    unsigned line() const { return line_; }
    // Reads the next block; reads nothing once the stream is bad or failed.
    // Throws Interrupted when an interruption was requested.
    void underflow();

private:
    static const int bufSize = 2048;
    static bool isDigit(int c) { return c >= '0' && c <= '9'; }
    // The current character is NUL: refill at the end of the block, or
    // reject a NUL byte of the input.
    void onNul();

    char buffer[bufSize];
    std::istream& stream;
    int pos;
    int fill; // number of bytes in buffer
    unsigned line_;
};

// Consumes blanks, tabs and newlines; always true.
bool skipAllWhite(StreamSource& in);
// Consumes a line end: a newline, or the carriage return and newline of a
// Windows file. False, consuming nothing, at any other character. A carriage
// return that no newline follows is no line end: ReadError with strayCr.
bool matchLineEnd(StreamSource& in, const char* strayCr);
// Consumes blanks, tabs and line ends (matchLineEnd).
void skipSpaceAndLineEnds(StreamSource& in, const char* strayCr);
// Consumes the characters of word as long as they match; true if all did.
bool match(StreamSource& in, const char* word, bool skipWs);
// Consumes c if it is the current character.
bool match(StreamSource& in, char c, bool skipWs);

// The objective of a pseudo-Boolean problem: its value is the sum of the
// weights of the true literals minus adjust, the objective as written. The
// weights are non-negative; adjust, the sum of the magnitudes of the negative
// coefficients, may exceed the range of an int. Empty lits means no objective.
struct ObjectiveFunction {
    WeightLitVec lits;
    int64 adjust = 0;
};

// A problem text in one of the supported formats.
class Input {
public:
    enum Format { SMODELS = 0, DIMACS = 1, OPB = 2 };

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    virtual ~Input();

    virtual Format format() const = 0;
    // False if the problem turned out unsatisfiable while it was read.
    virtual bool read(Solver& s, ProgramBuilder* api, int numModels) = 0;
    // The optimization constraint, or null if the problem has none; the caller owns it.
    virtual MinimizeConstraint* getMinimize(Solver& s, ProgramBuilder* api, bool heuristic) = 0;

    // False once the reader has fixed literals that no constraint implies
    // (pure literals): the problem then keeps its satisfiability, but a model
    // found says nothing about the others.
    bool allModelsKept() const { return allModelsKept_; }

protected:
    bool allModelsKept_ = true;
};

// The input kind of a stream, from its first character (nothing is consumed).
Input::Format detectFormat(std::istream& in);

class StreamInput : public Input {
public:
    StreamInput(std::istream& in, Format f);

    Format format() const override { return format_; }
    // A logic program goes into api, which must then be given; for DIMACS
    // input, pure literals are assigned exactly when one model is wanted.
    bool read(Solver& s, ProgramBuilder* api, int numModels) override;
    // The minimize statements of the program in api, or the objective of a
    // pseudo-Boolean problem as one level whose sums are the objective as
    // written; null when there is none.
    MinimizeConstraint* getMinimize(Solver& s, ProgramBuilder* api, bool heuristic) override;

private:
    ObjectiveFunction objective;
    std::istream& stream;
    Format format_;
};

inline int StreamSource::operator*() {
    if (buffer[pos] == 0) onNul();
    return static_cast<unsigned char>(buffer[pos]);
}

inline StreamSource& StreamSource::operator++() {
    line_ += buffer[pos] == '\n';
    if (buffer[++pos] == 0) onNul();
    return *this;
}

inline void StreamSource::skipWhite() {
    for (int c; (c = **this) == ' ' || c == '\t';) ++*this;
}

inline bool StreamSource::parseInt(int& val) {
    val = 0;
    skipWhite();
    bool negative = false;
    if (**this == '-') {
        negative = true;
        ++*this;
    }
    if (**this == '+') ++*this;
    if (!isDigit(**this)) return false;
    // Accumulating in 64 bits and comparing after each digit cannot wrap:
    // before the step the magnitude is at most 2^31.
    const uint64 limit = uint64(2147483647) + negative;
    uint64 x = 0;
    for (int c; isDigit(c = **this); ++*this) {
        x = x * 10 + uint64(c - '0');
        if (x > limit) return false;
    }
    val = static_cast<int>(negative ? -static_cast<int64>(x) : static_cast<int64>(x));
    return true;
}

} // namespace Brelt

#endif
