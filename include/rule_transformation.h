#ifndef BRELT_RULE_TRANSFORMATION_H
#define BRELT_RULE_TRANSFORMATION_H

// The transformation of extended rules into basic rules.

#include "program_rule.h"

#include <memory>

namespace Brelt {

class ProgramBuilder;

// Replaces a simplified choice, cardinality or weight rule by basic rules.
// Every rule it creates goes through ProgramBuilder::addRule like a rule of
// the input, so it is simplified and counted there; the results count the
// rules that addRule accepted.
//
// The body of a weight rule is sorted by weight, largest first and stable,
// before either transformation: a suffix of the body then reaches a bound
// exactly when its first literals do, which both rely on.
//
// transform and transformChoiceRule look at an interruption every few
// thousand rules they create and throw Interrupted, leaving the rule
// partly transformed.
class PrgRuleTransform {
public:
    PrgRuleTransform();
    ~PrgRuleTransform();
    PrgRuleTransform(const PrgRuleTransform&) = delete;
    PrgRuleTransform& operator=(const PrgRuleTransform&) = delete;

    // A cardinality or weight rule h :- k {l0, ..., ln-1} becomes one rule
    // h :- S. for every set S of literals, taken in body order, whose weight
    // first reaches k when its last literal is added. No new atoms; meant
    // for rules where that gives few rules.
    uint32 transformNoAux(ProgramBuilder& prg, PrgRule& r);
    // Choice rules go to transformChoiceRule. A cardinality or weight rule
    // gets one auxiliary atom per (body position q, remaining bound b),
    // standing for "at least b more weight comes from positions q on", so
    // that the rules grow with n * k instead of the number of subsets.
    uint32 transform(ProgramBuilder& prg, PrgRule& r);
    // {h1, ..., hm} :- B. becomes hi :- B, not hi'. and hi' :- not hi. for
    // each head; B is replaced by an auxiliary atom x :- B. when that is
    // shorter. The rule is unchanged afterwards.
    uint32 transformChoiceRule(ProgramBuilder& prg, PrgRule& r);

private:
    class Impl;
    // Adds rule_ to prg; 1 if addRule accepted it, else 0. Clears rule_.
    uint32 addRule(ProgramBuilder& prg);
    // Starts rule_ as the basic rule with this head and an empty body.
    void startBasic(Var head) {
        rule_.clear();
        rule_.setType(basicRule);
        rule_.addHead(head);
    }
    void addBodyLit(Literal p) { rule_.addToBody(p.var(), !p.sign()); }

    PrgRule rule_; // the rule being created
    std::unique_ptr<Impl> impl_;
};

} // namespace Brelt

#endif
