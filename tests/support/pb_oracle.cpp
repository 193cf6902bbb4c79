// The pseudo-Boolean oracle: problem records and their OPB text, random
// problems, evaluation and brute-force optima, and the reader of the PB
// output style.

#include "support/pb_oracle.h"

#include <algorithm>
#include <climits>
#include <sstream>
#include <stdexcept>

namespace oracle {

namespace {

// Evaluates a sum under any kind of assignment; isTrue maps a variable number to its value, which
// lets masks and model vectors share this code. A term counts only if its first literal and all
// its factors hold: 3 x1 ~x2 adds 3 when x1 is true and x2 false. An empty sum is 0. The total is
// a plain int64_t, so the coefficients must add up within its range.
template <class IsTrue> int64_t sumValue(const PbSum& sum, IsTrue isTrue) {
    int64_t v = 0;
    for (const PbTerm& t : sum) {
        // Comparing with the sign flips the value for a negated literal: a false variable under ~
        // gives true.
        bool product = isTrue(t.var) != t.negated;
        for (const PbLit& f : t.times) product = product && isTrue(f.var) != f.negated;
        if (product) v += t.coef;
    }
    return v;
}

// Looks at the constraints only, never at the objective; a problem without constraints is
// satisfied by every assignment.
template <class IsTrue> bool satisfiedBy(const PbProblem& p, IsTrue isTrue) {
    for (const PbConstraint& c : p.constraints) {
        if (!meets(c, sumValue(c.sum, isTrue))) return false;
    }
    return true;
}

// Variable v is bit v-1, so v must be at least 1: the mask 5 (binary 101) makes x1 and x3 true and
// x2 false.
auto maskReader(uint64_t a) {
    return [a](int v) { return ((a >> (v - 1)) & 1) != 0; };
}
// Holds a reference, so the vector must outlive the returned reader. Index 0 is unused, and a
// variable past the end of the vector reads as false.
auto modelReader(const std::vector<bool>& m) {
    return [&m](int v) { return size_t(v) < m.size() && m[size_t(v)]; };
}

} // namespace

bool meets(const PbConstraint& c, int64_t value) {
    switch (c.relation) {
    case PbRelation::atLeast:
        return value >= c.rhs;
    case PbRelation::equal:
        return value == c.rhs;
    case PbRelation::atMost:
        return value <= c.rhs;
    }
    // Reached only if relation holds none of the three enumerators.
    return false;
}

int64_t valueOf(const PbSum& sum, uint64_t assignment) {
    return sumValue(sum, maskReader(assignment));
}
bool satisfies(const PbProblem& p, uint64_t assignment) {
    return satisfiedBy(p, maskReader(assignment));
}
int64_t valueOf(const PbSum& sum, const std::vector<bool>& model) {
    return sumValue(sum, modelReader(model));
}
bool satisfies(const PbProblem& p, const std::vector<bool>& model) {
    return satisfiedBy(p, modelReader(model));
}

bool hasProducts(const PbProblem& p) {
    auto products = [](const PbSum& sum) {
        return std::any_of(sum.begin(), sum.end(),
                           [](const PbTerm& t) { return !t.times.empty(); });
    };
    return products(p.objective) ||
           std::any_of(p.constraints.begin(), p.constraints.end(),
                       [&](const PbConstraint& c) { return products(c.sum); });
}

namespace {

// Without a style the separator is one space and nothing is drawn; with one, three of the five
// equally likely entries are the single space.
std::string blank(Rng* style) {
    if (!style) return " ";
    static const char* const blanks[] = {" ", " ", " ", "  ", "\t"};
    return blanks[style->range(0, 4)];
}

std::string termText(const PbTerm& t, Rng* style) {
    std::string s;
    // A plus sign is left out in one of four styled terms. The draw happens before the
    // coefficient's sign is known, so negative terms use it up too; their minus comes from
    // to_string.
    const bool plus = !style || style->range(0, 3) != 0;
    if (t.coef < 0)
        s += std::to_string(t.coef);
    else
        s += (plus ? "+" : "") + std::to_string(t.coef);
    if (style) {
        // Half of the styled terms separate coefficient and variable by blanks alone, the others
        // by "*" with or without blanks around it.
        switch (style->range(0, 3)) {
        case 0:
            s += "*";
            break;
        case 1:
            s += blank(style) + "*" + blank(style);
            break;
        default:
            s += blank(style);
        }
    } else {
        s += " ";
    }
    s += (t.negated ? "~x" : "x") + std::to_string(t.var);
    for (const PbLit& f : t.times)
        s += blank(style) + (f.negated ? "~x" : "x") + std::to_string(f.var);
    return s;
}

// Each term is followed by a blank, which also separates the last one from the relation or
// semicolon. An empty sum gives no text at all.
std::string sumText(const PbSum& sum, Rng* style) {
    std::string s;
    for (const PbTerm& t : sum) s += termText(t, style) + blank(style);
    return s;
}

void maybeComment(std::string& out, Rng* style, const char* lineEnd) {
    if (style && style->range(0, 9) == 0) out += std::string("* a comment line") + lineEnd;
}

const char* relationText(PbRelation r) {
    return r == PbRelation::equal ? "=" : r == PbRelation::atLeast ? ">=" : "<=";
}

// The number of product terms and of their factors.
void countProducts(const PbSum& sum, size_t& products, size_t& size) {
    for (const PbTerm& t : sum) {
        if (t.times.empty()) continue;
        ++products;
        // The first literal is not in times, hence the 1: x1 ~x2 x3 is one product of size 3. Both
        // counters are only added to, so toOpb can total the objective and all constraints.
        size += 1 + t.times.size();
    }
}

} // namespace

// The order of the parts is fixed by the format: problem line first, then the objective, then the
// constraints, with comments only in between. A null style gives one fixed spelling; otherwise the
// text also depends on the state of the generator.
std::string toOpb(const PbProblem& p, Rng* style, bool extraFields, const char* lineEnd) {
    int equalities = 0;
    for (const PbConstraint& c : p.constraints) equalities += c.relation == PbRelation::equal;
    std::string out = "* #variable= " + std::to_string(p.vars) +
                      " #constraint= " + std::to_string(p.constraints.size());
    // The product fields appear only when a product term exists, so linear problems keep the plain
    // header.
    if (hasProducts(p)) {
        size_t products = 0, size = 0;
        countProducts(p.objective, products, size);
        for (const PbConstraint& c : p.constraints) countProducts(c.sum, products, size);
        out += " #product= " + std::to_string(products) + " sizeproduct= " + std::to_string(size);
    }
    if (extraFields) out += " #equal= " + std::to_string(equalities) + " intsize= 8";
    out += lineEnd;
    maybeComment(out, style, lineEnd);
    if (p.hasObjective) {
        out += "min:" + blank(style) + sumText(p.objective, style) + ";" + lineEnd;
        maybeComment(out, style, lineEnd);
    }
    for (const PbConstraint& c : p.constraints) {
        out += sumText(c.sum, style) + relationText(c.relation) + blank(style) +
               std::to_string(c.rhs) + blank(style) + ";" + lineEnd;
        maybeComment(out, style, lineEnd);
    }
    return out;
}

namespace {

// A value in [lo, hi]; the draw of Rng::range when the width fits an int.
int64_t randomBetween(Rng& rng, int64_t lo, int64_t hi) {
    // Needs lo <= hi and a width that fits int64_t. For lo = -3 and hi = 8 this adds a draw from 0
    // to 11 to -3.
    if (hi - lo < INT_MAX) return lo + rng.range(0, int(hi - lo));
    const uint64_t r = (uint64_t(rng.next()) << 32) | rng.next();
    // Wider ranges join two draws into 64 bits and reduce them modulo the number of values, which
    // keeps the result inside the bounds.
    return lo + int64_t(r % uint64_t(hi - lo + 1));
}

// wideShift is the k of the wide coefficients.
PbSum randomSum(Rng& rng, const PbGenOptions& o, int minTerms, int wideShift) {
    PbSum sum;
    const int n = rng.range(minTerms, o.maxTerms);
    for (int i = 0; i != n; ++i) {
        PbTerm t;
        t.var = rng.range(1, o.vars);
        t.negated = rng.range(1, 100) <= o.negatedPercent;
        t.coef = rng.range(1, 100) <= o.zeroPercent ? 0 : rng.range(1, o.maxCoef);
        // When widePercent is 0 the test stops before drawing, so the random sequence is the same
        // as without the option; productPercent below works alike.
        if (o.widePercent > 0 && t.coef != 0 && rng.range(1, 100) <= o.widePercent) {
            // The shift comes before the sign is applied, so it acts on a positive number. With
            // shift 40 a coefficient 3 becomes 3 * 2^40 plus 0 to 3, which makes the low bits
            // matter as well.
            t.coef = (t.coef << wideShift) + rng.range(0, 3);
        }
        if (rng.range(1, 100) <= o.negativePercent) t.coef = -t.coef;
        // Factors may repeat a variable, with or without its sign.
        if (o.productPercent > 0 && rng.range(1, 100) <= o.productPercent) {
            for (int k = rng.range(1, 2); k != 0; --k) {
                t.times.push_back(
                    PbLit{rng.range(1, o.vars), rng.range(1, 100) <= o.negatedPercent});
            }
        }
        sum.push_back(t);
    }
    return sum;
}

} // namespace

PbProblem randomPb(Rng& rng, const PbGenOptions& o) {
    if (o.vars < 1 || o.vars > maxPbVars) throw std::invalid_argument("randomPb: vars");
    PbProblem p;
    p.vars = o.vars;
    // One shift serves the whole problem, so its wide coefficients are of comparable size and can
    // nearly cancel each other.
    const int wideShift = o.widePercent > 0 ? rng.range(40, 56) : 0;
    p.hasObjective = rng.range(1, 100) <= o.objectivePercent;
    if (p.hasObjective) p.objective = randomSum(rng, o, 0, wideShift);
    for (int i = 0; i != o.constraints; ++i) {
        PbConstraint c;
        c.sum = randomSum(rng, o, 1, wideShift);
        // The range of the sum: each term adds its coefficient or nothing.
        int64_t lo = 0, hi = 0;
        // Coefficients 3, -2 and 4 give lo = -2 and hi = 7. These are outer bounds: terms that
        // share variables may never reach them together.
        for (const PbTerm& t : c.sum) (t.coef < 0 ? lo : hi) += t.coef;
        c.relation = rng.range(1, 100) <= o.equalPercent ? PbRelation::equal : PbRelation::atLeast;
        if (c.relation == PbRelation::atLeast && o.atMostPercent > 0 &&
            rng.range(1, 100) <= o.atMostPercent) {
            c.relation = PbRelation::atMost;
        }
        if (c.relation == PbRelation::equal) {
            // Mostly a value that some assignment reaches.
            const uint64_t a = (uint64_t(rng.next()) << 16) ^ rng.next();
            // Three of four equalities take the value of the sum under the random mask a, so each
            // of these can be met on its own. Mask bits of variables outside the sum have no
            // effect.
            c.rhs = rng.range(0, 3) != 0 ? valueOf(c.sum, a) : randomBetween(rng, lo, hi);
        } else {
            // Going one past both ends includes constraints that always hold and ones that never
            // do: with lo = -2 and hi = 7, ">= 8" is impossible and ">= -3" is trivial.
            c.rhs = randomBetween(rng, lo - 1, hi + 1);
        }
        p.constraints.push_back(c);
    }
    return p;
}

std::vector<uint64_t> pbModels(const PbProblem& p) {
    // The loop below doubles with each variable, so larger problems are refused before it starts.
    if (p.vars > maxPbVars) throw std::invalid_argument("pbModels: too many variables");
    std::vector<uint64_t> models;
    for (uint64_t a = 0; a != (uint64_t(1) << p.vars); ++a) {
        if (satisfies(p, a)) models.push_back(a);
    }
    return models;
}

// Without an objective every model has value 0, so all of them are optimal. Without a model the
// result keeps its defaults, and value has no meaning.
PbOptimum pbOptimum(const PbProblem& p) {
    PbOptimum r;
    for (uint64_t a : pbModels(p)) {
        const int64_t v = valueOf(p.objective, a);
        // The first model is taken whatever its value, since r.value is not yet a real one. A
        // better model empties the list and is then added by the test below: values 5, 3, 3 leave
        // the two models of value 3.
        if (!r.satisfiable || v < r.value) {
            r.satisfiable = true;
            r.value = v;
            r.optimal.clear();
        }
        if (v == r.value) r.optimal.push_back(a);
    }
    return r;
}

// Accepts a line only if it gives each of the variables 1 to vars exactly once. On failure err
// tells why, and model may be partly filled.
bool readPbModel(const std::string& line, int vars, std::vector<bool>& model, std::string& err) {
    model.assign(size_t(vars) + 1, false);
    if (line.rfind("v ", 0) != 0) {
        err = "not a model line: " + line;
        return false;
    }
    std::istringstream in(line.substr(2));
    std::vector<bool> seen(size_t(vars) + 1, false);
    int count = 0;
    for (std::string w; in >> w;) {
        const bool negative = w[0] == '-';
        const std::string name = w.substr(negative ? 1 : 0);
        int v = 0;
        bool digits = name.size() > 1 && name[0] == 'x';
        for (size_t i = 1; digits && i != name.size(); ++i) {
            // Checking v before each further digit keeps it below 10000000, so a long number is
            // rejected instead of overflowing the int.
            digits = name[i] >= '0' && name[i] <= '9' && v < 1000000;
            v = v * 10 + (name[i] - '0');
        }
        // The range tests come first because they guard the index into seen.
        if (!digits || v < 1 || v > vars || seen[size_t(v)]) {
            err = "bad or repeated literal '" + w + "'";
            return false;
        }
        seen[size_t(v)] = true;
        ++count;
        model[size_t(v)] = !negative;
    }
    // Repeats were refused above, so count is the number of distinct variables, and equality means
    // that none is missing.
    if (count != vars) {
        err = "model with " + std::to_string(count) + " of " + std::to_string(vars) + " variables";
        return false;
    }
    return true;
}

// Sorts the lines by prefix, keeping the order within each kind but not between kinds; other lines
// are skipped. Model lines keep their "v " because readPbModel expects it. An "o " line without a
// number makes stoll throw.
PrintedPb parsePbOutput(const std::string& out) {
    PrintedPb printed;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("o ", 0) == 0) {
            printed.objectives.push_back(std::stoll(line.substr(2)));
        } else if (line.rfind("v ", 0) == 0) {
            printed.vLines.push_back(line);
        } else if (line.rfind("s ", 0) == 0) {
            printed.results.push_back(line.substr(2));
        }
    }
    return printed;
}

} // namespace oracle
