// Independent scanners of the lparse and OPB formats into the records of the
// oracles, written from the formats alone.

#include "support/program_scanners.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace oracle {

namespace {

// Atom identifiers of the lparse format lie in 1..2^30.
const int64_t maxLparseAtom = int64_t(1) << 30;
// The largest variable count of an OPB problem line.
const int64_t maxOpbVars = (int64_t(1) << 30) - 1;

// A read position in a text. A NUL byte is a character that no item
// accepts; peek() is -1 at the end of the text.
class Cursor {
public:
    explicit Cursor(const std::string& text) : t(text) {}

    int peek() const { return pos < t.size() ? static_cast<unsigned char>(t[pos]) : -1; }
    bool atEnd() const { return pos == t.size(); }
    void next() { ++pos; }
    // Consumes c if it is the next character.
    bool take(int c) {
        if (peek() != c) return false;
        ++pos;
        return true;
    }
    bool takeWord(const char* w) {
        for (; *w; ++w) {
            if (!take(static_cast<unsigned char>(*w))) return false;
        }
        return true;
    }
    void skipBlanks() {
        while (peek() == ' ' || peek() == '\t') ++pos;
    }
    void skipWhite() {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n') ++pos;
    }
    // A newline, or a carriage return and a newline.
    bool takeLineEnd() {
        if (peek() == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n') ++pos;
        return take('\n');
    }
    // Blanks, tabs and line ends of either kind.
    void skipSpace() {
        for (skipBlanks(); takeLineEnd(); skipBlanks()) {
        }
    }
    // Blanks and tabs skipped, the rest of the line consumed.
    bool endLine() {
        skipBlanks();
        return take('\n');
    }

    enum Number { none, ok, tooLarge };
    // Blanks and tabs, an optional '-', an optional '+', then decimal digits
    // (none without a digit). A magnitude above limit (above limit + 1 for a
    // negative number) is tooLarge; the digits are consumed all the same.
    Number readNumber(int64_t& val, int64_t limit) {
        skipBlanks();
        const bool negative = take('-');
        take('+');
        if (!isDigit(peek())) return none;
        const uint64_t cap = static_cast<uint64_t>(limit) + negative;
        uint64_t x = 0;
        bool large = false;
        for (; isDigit(peek()); ++pos) {
            const unsigned d = static_cast<unsigned>(peek() - '0');
            large = large || x > (cap - d) / 10;
            if (!large) x = x * 10 + d;
        }
        if (large) return tooLarge;
        val = negative ? static_cast<int64_t>(0 - x) : static_cast<int64_t>(x);
        return ok;
    }
    // An integer of the lparse format (one that fits into an int) in [lo, hi].
    bool readInt(int64_t& val, int64_t lo, int64_t hi) {
        return readNumber(val, INT_MAX) == ok && val >= lo && val <= hi;
    }

private:
    static bool isDigit(int c) { return c >= '0' && c <= '9'; }

    const std::string& t;
    std::size_t pos = 0;
};

// The rules, symbol table and compute statement, read item by item; false
// at the first malformed one. Atom identifiers are kept as read.
class LparseScan {
public:
    explicit LparseScan(const std::string& text) : in(text) {}

    ScannedLparse run() {
        ScannedLparse out;
        out.complete = readProgram();
        out.maxAtom = maxAtom;
        if (out.complete && maxAtom <= maxLpAtoms) {
            Program& p = out.program;
            for (int64_t a = 1; a <= maxAtom; ++a) p.addAtom();
            for (const std::pair<int, std::string>& n : names) p.names[n.first] = n.second;
            p.rules = std::move(rules);
            p.minimize = std::move(minimize);
            p.computePos = std::move(computePos);
            p.computeNeg = std::move(computeNeg);
            out.hasProgram = true;
        }
        return out;
    }

private:
    bool readAtom(int& atom, int64_t lo) {
        int64_t x;
        if (!in.readInt(x, lo, maxLparseAtom)) return false;
        if (x > maxAtom) maxAtom = x;
        atom = static_cast<int>(x);
        return true;
    }

    // After the type: the rest of a rule line.
    bool readRule(int type) {
        int64_t x;
        std::vector<int> heads;
        int bound = 0;
        if (type == 3) {
            if (!in.readInt(x, 1, INT_MAX)) return false;
            for (int64_t h = 0; h != x; ++h) {
                int a;
                if (!readAtom(a, 1)) return false;
                heads.push_back(a);
            }
        } else if (type == 6) {
            if (!in.readInt(x, 0, 0)) return false;
        } else {
            int a;
            if (!readAtom(a, 1)) return false;
            heads.push_back(a);
            if (type == 5) {
                if (!in.readInt(x, 0, INT_MAX)) return false;
                bound = static_cast<int>(x);
            }
        }
        int64_t n, m;
        if (!in.readInt(n, 0, INT_MAX) || !in.readInt(m, 0, n)) return false;
        if (type == 2) {
            if (!in.readInt(x, 0, INT_MAX)) return false;
            bound = static_cast<int>(x);
        }
        std::vector<WeightedAtom> body;
        for (int64_t i = 0; i != n; ++i) {
            WeightedAtom w;
            if (!readAtom(w.atom, 1)) return false;
            body.push_back(w);
        }
        if (type == 5 || type == 6) {
            for (WeightedAtom& w : body) {
                if (!in.readInt(x, 0, INT_MAX)) return false;
                w.weight = static_cast<int>(x);
            }
        }
        // The first m body atoms are the default-negated ones.
        Body b;
        b.neg.assign(body.begin(), body.begin() + m);
        b.pos.assign(body.begin() + m, body.end());
        if (type == 6) {
            // A later statement is more significant.
            minimize.push_back(Minimize{static_cast<int>(minimize.size()), b});
        } else {
            Rule r;
            r.type = RuleType(type);
            r.heads = heads;
            r.body = b;
            r.bound = bound;
            rules.push_back(r);
        }
        return true;
    }

    bool readSymbolTable() {
        for (;;) {
            in.skipWhite();
            int64_t id;
            if (!in.readInt(id, 0, maxLparseAtom)) return false;
            if (id == 0) return in.endLine();
            if (id > maxAtom) maxAtom = id;
            in.skipBlanks();
            std::string name;
            for (int c; (c = in.peek()) != '\n' && c != -1; in.next()) {
                if (c == 0) return false;
                name += static_cast<char>(c);
            }
            in.take('\n');
            if (name.size() > 1023 || (!name.empty() && name.back() == '\r')) return false;
            names.emplace_back(static_cast<int>(id), name);
        }
    }

    bool readCompute(const char* header, std::vector<int>& atoms) {
        in.skipWhite();
        if (!in.takeWord(header) || !(in.take('\n') || in.atEnd())) return false;
        for (;;) {
            in.skipWhite();
            int a;
            if (!readAtom(a, 0)) return false;
            if (a == 0) return in.endLine();
            atoms.push_back(a);
            if (!in.endLine()) return false;
        }
    }

    bool readProgram() {
        for (;;) {
            in.skipWhite();
            int64_t type;
            if (!in.readInt(type, INT_MIN, INT_MAX)) return false;
            if (type == 0) break;
            if (type != 1 && type != 2 && type != 3 && type != 5 && type != 6) return false;
            if (!readRule(static_cast<int>(type)) || !in.endLine()) return false;
        }
        if (!in.endLine() || !readSymbolTable() || !readCompute("B+", computePos) ||
            !readCompute("B-", computeNeg)) {
            return false;
        }
        in.skipWhite();
        int64_t models;
        if (!in.readInt(models, 0, INT_MAX)) return false;
        // Whatever follows is ignored, but the character after the white
        // space is looked at.
        in.skipWhite();
        return in.peek() != 0;
    }

    Cursor in;
    int64_t maxAtom = 0;
    std::vector<Rule> rules;
    std::vector<Minimize> minimize;
    std::vector<std::pair<int, std::string>> names;
    std::vector<int> computePos, computeNeg;
};

// The problem line, the objective and the constraints; false at the first
// malformed item, with every complete constraint before it kept.
class OpbScan {
public:
    explicit OpbScan(const std::string& text) : in(text) {}

    ScannedOpb run() {
        ScannedOpb out;
        out.complete = readProblem(out.problem);
        return out;
    }

private:
    // False at a NUL byte, which is malformed in a comment too.
    bool skipComments() {
        while (in.peek() == '*') {
            while (!in.atEnd() && !in.take('\n')) {
                if (in.peek() == 0) return false;
                in.next();
            }
        }
        return true;
    }

    bool readProblemLine(PbProblem& p) {
        int64_t n;
        if (!in.takeWord("* #variable=") || in.readNumber(n, INT64_MAX) != Cursor::ok || n < 0 ||
            n > maxOpbVars) {
            return false;
        }
        p.vars = static_cast<int>(n);
        in.skipBlanks();
        if (!in.takeWord("#constraint=") || in.readNumber(n, INT64_MAX) != Cursor::ok || n < 0) {
            return false;
        }
        // Further "#key= value" or "key= value" fields; a product count
        // marks a non-linear problem. The line ends with the text too.
        for (;;) {
            in.skipBlanks();
            if (in.atEnd() || in.takeLineEnd()) return true;
            const bool hash = in.take('#');
            std::string key;
            for (int c; isKeyChar(c = in.peek()); in.next()) key += static_cast<char>(c);
            if (key.empty() || !in.take('=') || in.readNumber(n, INT64_MAX) != Cursor::ok) {
                return false;
            }
            products = products || (hash && key == "product");
        }
    }

    // ~x<v> or x<v> with 1 <= v <= vars.
    bool readLiteral(PbLit& lit) {
        in.skipBlanks();
        lit.negated = in.take('~');
        in.skipBlanks();
        int64_t v;
        if (!in.take('x') || in.readNumber(v, INT64_MAX) != Cursor::ok || v < 1 || v > vars) {
            return false;
        }
        lit.var = static_cast<int>(v);
        return true;
    }

    // One sum into terms; adjust is the sum of the magnitudes of its
    // negative coefficients. The magnitudes of all its coefficients must add
    // up to at most INT64_MAX, so that no value of the sum overflows. The
    // objective ends with ';', a constraint's sum before its relational
    // operator.
    bool readSum(PbSum& terms, int64_t& adjust, bool objective) {
        adjust = 0;
        int64_t magnitude = 0;
        for (;;) {
            in.skipBlanks();
            if (in.take(';')) {
                if (!objective) return false;
                in.skipSpace();
                return true;
            }
            int64_t c;
            if (in.readNumber(c, INT64_MAX) != Cursor::ok || c == INT64_MIN ||
                std::abs(c) > INT64_MAX - magnitude) {
                return false;
            }
            magnitude += std::abs(c);
            in.skipBlanks();
            in.take('*');
            if (c < 0) adjust -= c;
            PbLit first;
            if (!readLiteral(first)) return false;
            PbTerm term{c, first.var, first.negated, {}};
            for (in.skipBlanks(); in.peek() == 'x' || in.peek() == '~'; in.skipBlanks()) {
                PbLit f;
                if (!products || !readLiteral(f)) return false;
                term.times.push_back(f);
            }
            terms.push_back(term);
            if (in.peek() == '>' || in.peek() == '=' || in.peek() == '<') return true;
        }
    }

    bool readProblem(PbProblem& p) {
        if (!readProblemLine(p)) return false;
        vars = p.vars;
        if (!skipComments()) return false;
        in.skipBlanks();
        int64_t adjust;
        if (in.peek() == 'm') {
            if (!in.takeWord("min:") || !readSum(p.objective, adjust, true)) return false;
            p.hasObjective = !p.objective.empty();
        }
        if (!skipComments()) return false;
        while (!in.atEnd()) {
            PbConstraint con;
            if (!readSum(con.sum, adjust, false)) return false;
            in.skipBlanks();
            if (in.take('=')) {
                con.relation = PbRelation::equal;
            } else if (in.takeWord("<=")) {
                con.relation = PbRelation::atMost;
            } else if (!in.takeWord(">=")) {
                return false;
            }
            // An equality and an upper bound also need the stored bound plus one.
            const int64_t maxBound =
                con.relation == PbRelation::atLeast ? INT64_MAX : INT64_MAX - 1;
            if (in.readNumber(con.rhs, INT64_MAX) != Cursor::ok || con.rhs > maxBound - adjust) {
                return false;
            }
            in.skipBlanks();
            if (!in.take(';')) return false;
            in.skipSpace();
            p.constraints.push_back(con);
            if (!skipComments()) return false;
        }
        return true;
    }

    static bool isKeyChar(int c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '_';
    }

    Cursor in;
    int64_t vars = 0;
    bool products = false; // the problem line announces products
};

} // namespace

ScannedLparse scanLparse(const std::string& text) { return LparseScan(text).run(); }

ScannedOpb scanOpb(const std::string& text) { return OpbScan(text).run(); }

} // namespace oracle
