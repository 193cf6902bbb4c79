// The reader of pseudo-Boolean problems in the OPB format: every constraint
// becomes weight constraints in the solver and the objective is kept for the
// minimize constraint. Numbers and sums are exact in 64 bits; one that needs
// more is reported as unsupported.
//
// A non-linear problem (one whose problem line has "#product=") has terms
// that multiply several literals. Each distinct product gets an auxiliary
// variable, numbered after the problem's variables, defined as the
// conjunction of its factors by clauses. The solver takes variables only
// before its first constraint, and a new product may turn up on the last
// line, so such a problem is read completely before its constraints go into
// the solver; a linear problem goes in constraint by constraint.

#include "opb_reader.h"

#include "clause.h"
#include "reader.h"
#include "solver.h"
#include "weight_constraint.h"

#include <algorithm>
#include <istream>
#include <map>
#include <vector>

namespace Brelt {

namespace {

// A Literal keeps its variable in 30 bits.
const int64 maxVars = (int64(1) << 30) - 1;

const char numberBeyond_g[] = "Number beyond 63 bits is not supported\n";
const char sumBeyond_g[] = "Sum of coefficients beyond 63 bits is not supported\n";

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isKeyChar(int c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A term c*x is stored as (x, c) for c >= 0 and as (~x, -c) for c < 0, since
// c*x = -c*(~x) + c: the weights are non-negative, and a sum read with the
// adjustment A (the sum of the magnitudes of its negative coefficients)
// satisfies written sum = stored sum - A. A constraint sum >= rhs is thus
// added as stored sum >= rhs + A, and sum <= rhs as the negation of
// stored sum >= rhs + A + 1.
class OPBParser {
public:
    OPBParser(std::istream& in, Solver& s, ObjectiveFunction& obj)
        : source(in), solver(s), objective(obj), numVars(0), adjust(0), magnitude(0), ok(true),
          nonLinear(false) {}

    bool parse();

private:
    enum NumberResult { noNumber, number, outOfRange };

    [[noreturn]] void error(const char* msg) const { throw ReadError(source.line(), msg); }
    [[noreturn]] void unsupported(const char* msg) const {
        throw UnsupportedError(source.line(), msg);
    }
    // An optionally signed decimal integer with the syntax of
    // StreamSource::parseInt, in 64 bits; saturated when out of range.
    NumberResult readNumber(int64& val);
    void parseProblemLine();
    void skipProblemField();
    void skipComments();
    // Reads the terms of one sum into terms and adjust. The objective ends
    // with a ';' (consumed with the white space behind it), a constraint's
    // sum before its relational operator.
    void parseSum(bool isObjective);
    void parseTerm();
    // The literal of a term: its one factor, or the literal that stands for
    // the product of its factors.
    Literal parseProduct();
    Literal parseFactor();
    // The product of the factors, sorted and without repeated factors: false
    // with a literal and its complement, else the auxiliary variable of the
    // product, created at its first occurrence.
    Literal productLiteral();
    // The objective (op null) or a constraint with the stored bound; the
    // constraint of a non-linear problem is kept for addPending.
    void addConstraint(const char* op, int64 bound);
    // The weight constraints of terms with relation op ("=", ">=" or "<=").
    void addWeightConstraints(const char* op, int64 bound);
    // A non-linear problem's definitions of the products and its constraints.
    void addPending();

    // A kept constraint: its terms end at pendingTerms[end].
    struct Pending {
        uint32 end;
        const char* op;
        int64 bound;
    };

    StreamSource source;
    Solver& solver;
    ObjectiveFunction& objective;
    WeightLitVec terms;  // the sum being read, reused for every sum
    WeightLitVec second; // the terms of the second half of an equality
    LitVec factors;      // the factors of the term being read
    // Each distinct product (sorted factors) and its auxiliary variable.
    std::map<std::vector<Literal>, Var> products;
    std::vector<Literal> key; // lookup key, reused
    WeightLitVec pendingTerms;
    vek_lib::pod_vector<Pending> pending;
    int64 numVars;
    int64 adjust;    // sum of the magnitudes of the negative coefficients of terms
    int64 magnitude; // sum of the magnitudes of all coefficients of terms
    bool ok;         // no constraint failed so far
    bool nonLinear;  // the problem line announces products
};

OPBParser::NumberResult OPBParser::readNumber(int64& val) {
    val = 0;
    source.skipWhite();
    bool negative = false;
    if (*source == '-') {
        negative = true;
        ++source;
    }
    if (*source == '+') ++source;
    if (!isDigit(*source)) return noNumber;
    // The magnitude of the most negative value is one more than the largest.
    const uint64 limit = uint64(INT64_MAX) + negative;
    uint64 x = 0;
    for (int c; isDigit(c = *source); ++source) {
        const uint64 d = uint64(c - '0');
        if (x > (limit - d) / 10) {
            val = negative ? INT64_MIN : INT64_MAX;
            return outOfRange;
        }
        x = x * 10 + d;
    }
    if (!negative)
        val = int64(x);
    else
        val = x == limit ? INT64_MIN : -int64(x);
    return number;
}

bool OPBParser::parse() {
    objective.lits.clear();
    objective.adjust = 0;
    parseProblemLine();
    solver.reserveVars(uint32(numVars) + 1);
    for (int64 v = 1; v <= numVars; ++v) solver.addVar(Var_t::atomVar, false);
    if (!nonLinear) solver.startAddConstraints();
    skipComments();
    source.skipWhite();
    // No sum starts with 'm': a word that is not "min:" must not be taken
    // for an empty problem when the input ends inside it.
    if (*source == 'm') {
        if (!match(source, "min:", false)) error("Coefficient expected\n");
        parseSum(true);
        addConstraint(nullptr, adjust);
    }
    skipComments();
    while (ok && *source != 0 && !solver.hasConflict()) {
        parseSum(false);
        source.skipWhite();
        const char* op = match(source, "=", false)    ? "="
                         : match(source, ">=", false) ? ">="
                         : match(source, "<=", false) ? "<="
                                                      : nullptr;
        if (!op) error("Relational operator expected\n");
        int64 rhs;
        const NumberResult r = readNumber(rhs);
        if (r == noNumber) error("Missing coefficient on rhs of constraint\n");
        if (r == outOfRange) unsupported(numberBeyond_g);
        // An equality and an upper bound also need bound + 1.
        const int64 maxBound = op[0] != '>' ? INT64_MAX - 1 : INT64_MAX;
        if (rhs > maxBound - adjust) unsupported(sumBeyond_g);
        source.skipWhite();
        if (*source != ';') error("Semicolon missing after constraint\n");
        ++source;
        skipSpaceAndLineEnds(source, "Coefficient expected\n");
        addConstraint(op, rhs + adjust);
        skipComments();
    }
    if (nonLinear) addPending();
    return ok && !solver.hasConflict();
}

void OPBParser::parseProblemLine() {
    if (!match(source, "* #variable=", false)) error("Missing problem line \"* #variable=\"");
    int64 n;
    const NumberResult r = readNumber(n);
    if (r == noNumber) error("Number of vars expected\n");
    if (r == outOfRange || n < 0 || n > maxVars) error("Number of vars out of range\n");
    numVars = n;
    source.skipWhite();
    if (!match(source, "#constraint=", false)) error("Bad problem line. Missing \"#constraint=\"");
    if (readNumber(n) != number || n < 0) error("Number of constraints expected\n");
    for (;;) {
        source.skipWhite();
        if (*source == 0 || matchLineEnd(source, "Unrecognized characters in problem line\n")) {
            break;
        }
        skipProblemField();
    }
}

// One "#key= value" or "key= value" field behind the constraint count, as
// competition instances carry them ("#equal= 6 intsize= 4"). A product count
// marks the problem as non-linear; the counts themselves are not used.
void OPBParser::skipProblemField() {
    static const char product[] = "product";
    const uint32 productLen = sizeof(product) - 1;
    bool isProduct = match(source, '#', false);
    uint32 len = 0;
    for (int c; isKeyChar(c = *source); ++source, ++len) {
        isProduct = isProduct && len < productLen && product[len] == c;
    }
    if (len == 0 || !match(source, '=', false)) error("Unrecognized characters in problem line\n");
    nonLinear = nonLinear || (isProduct && len == productLen);
    int64 value;
    if (readNumber(value) != number) error("Unrecognized characters in problem line\n");
}

void OPBParser::skipComments() {
    while (*source == '*') {
        for (int c; (c = *source) != 0;) {
            ++source;
            if (c == '\n') break;
        }
    }
}

void OPBParser::parseSum(bool isObjective) {
    adjust = magnitude = 0;
    terms.clear();
    for (;;) {
        source.skipWhite();
        if (*source == ';') {
            // White space after a ';' belongs to it, so a constraint without
            // an operator is reported where the reader stands after it.
            ++source;
            skipSpaceAndLineEnds(source, "Coefficient expected\n");
            if (!isObjective) error("Relational operator expected\n");
            return;
        }
        parseTerm();
        source.skipWhite();
        const int c = *source;
        if (c == '>' || c == '=' || c == '<' || c == '!') return;
    }
}

void OPBParser::parseTerm() {
    int64 c;
    const NumberResult r = readNumber(c);
    if (r == noNumber) error("Coefficient expected\n");
    // Magnitudes up to 2^63 - 1, which also bounds their sum, so that every
    // sum of weights and every adjustment of the bound stays exact.
    if (r == outOfRange || c == INT64_MIN) unsupported(numberBeyond_g);
    if ((c < 0 ? -c : c) > INT64_MAX - magnitude) unsupported(sumBeyond_g);
    magnitude += c < 0 ? -c : c;
    source.skipWhite();
    if (*source == '*') ++source;
    bool negated = false;
    if (c < 0) {
        c = -c;
        negated = true;
        adjust += c;
    }
    const Literal p = parseProduct();
    terms.push_back(WeightLiteral{negated ? ~p : p, c});
}

Literal OPBParser::parseProduct() {
    factors.clear();
    factors.push_back(parseFactor());
    for (int c; source.skipWhite(), (c = *source) == 'x' || c == '~';) {
        if (!nonLinear) error("Product term without \"#product=\" on the problem line\n");
        factors.push_back(parseFactor());
    }
    return factors.size() == 1 ? factors[0] : productLiteral();
}

Literal OPBParser::parseFactor() {
    source.skipWhite();
    bool negated = false;
    if (*source == '~') {
        ++source;
        negated = true;
    }
    source.skipWhite();
    if (*source != 'x') error("Identifier expected\n");
    ++source;
    int64 n;
    if (readNumber(n) == noNumber) error("Identifier expected\n");
    if (n < 1) error("Identifier must be strictly positive\n");
    if (n > numVars) error("Identifier out of bounds\n");
    return Literal(Var(n), negated);
}

Literal OPBParser::productLiteral() {
    // Sorted by index, a literal and its complement are neighbours.
    std::sort(factors.begin(), factors.end());
    uint32 j = 1;
    for (uint32 i = 1; i != factors.size(); ++i) {
        if (factors[i] == factors[j - 1]) continue;
        if (factors[i].var() == factors[j - 1].var()) return negLit(sentVar);
        factors[j++] = factors[i];
    }
    if (j == 1) return factors[0];
    key.assign(factors.begin(), factors.begin() + j);
    auto it = products.find(key);
    if (it == products.end()) {
        if (solver.numVars() >= maxVars) error("Too many products\n");
        it = products.emplace(key, solver.addVar(Var_t::bodyVar, false)).first;
    }
    return posLit(it->second);
}

void OPBParser::addConstraint(const char* op, int64 bound) {
    if (op == nullptr) {
        objective.lits = terms;
        objective.adjust = bound;
    } else if (nonLinear) {
        for (const WeightLiteral& t : terms) pendingTerms.push_back(t);
        pending.push_back(Pending{pendingTerms.size(), op, bound});
    } else {
        addWeightConstraints(op, bound);
    }
}

// newWeightConstraint simplifies the vector it is given, so the second half
// of an equality gets its own copy of the terms as read.
void OPBParser::addWeightConstraints(const char* op, int64 bound) {
    if (!ok || solver.hasConflict()) return;
    const bool atLeast = op[0] != '<';
    const bool atMost = op[0] != '>';
    if (atLeast && atMost) second = terms;
    if (atLeast) ok = WeightConstraint::newWeightConstraint(solver, posLit(sentVar), terms, bound);
    if (ok && atMost) {
        // The sum must not reach bound + 1: the condition's literal is false.
        ok = WeightConstraint::newWeightConstraint(solver, negLit(sentVar),
                                                   atLeast ? second : terms, bound + 1);
    }
}

// aux == f1 & ... & fk: the clause (~aux v fi) for each factor and the
// clause (aux v ~f1 v ... v ~fk), before the constraints that use aux.
void OPBParser::addPending() {
    solver.startAddConstraints();
    ClauseCreator creator(&solver);
    for (const auto& product : products) {
        const Literal aux = posLit(product.second);
        for (Literal p : product.first) {
            creator.start().add(~aux).add(p);
            ok = creator.end() && ok;
        }
        creator.start().add(aux);
        for (Literal p : product.first) creator.add(~p);
        ok = creator.end() && ok;
    }
    uint32 begin = 0;
    for (const Pending& c : pending) {
        terms.assign(pendingTerms.begin() + begin, pendingTerms.begin() + c.end);
        begin = c.end;
        addWeightConstraints(c.op, c.bound);
    }
}

} // namespace

bool parseOPB(std::istream& in, Solver& s, ObjectiveFunction& objective) {
    OPBParser parser(in, s, objective);
    return parser.parse();
}

} // namespace Brelt
