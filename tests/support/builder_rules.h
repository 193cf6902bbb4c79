#ifndef CORVANE_TESTS_BUILDER_RULES_H
#define CORVANE_TESTS_BUILDER_RULES_H

// Rules for the program builder written as in the lparse format's spirit:
// body atoms are numbers, negative when default-negated.

#include "program_builder.h"

#include <cstdlib>
#include <vector>

namespace Brelt {

// Adds the rule heads :- body of type t, with the bound and, for weight and
// optimize rules, the weights of the body literals.
inline void addRule(ProgramBuilder& b, RuleType t, std::vector<Var> heads, std::vector<int> body,
                    int bound = 0, std::vector<int> weights = {}) {
    PrgRule r(t);
    r.setBound(bound);
    for (Var h : heads) r.addHead(h);
    for (size_t i = 0; i != body.size(); ++i) {
        r.addToBody(Var(std::abs(body[i])), body[i] > 0, weights.empty() ? 1 : weights[i]);
    }
    b.addRule(r);
}

} // namespace Brelt

#endif
