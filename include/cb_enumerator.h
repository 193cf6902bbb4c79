#ifndef BRELT_CB_ENUMERATOR_H
#define BRELT_CB_ENUMERATOR_H

// The enumerator of brave and cautious consequences (--brave, --cautious).

#include "solve_algorithms.h"

namespace Brelt {

class Clause;

namespace Consequences_t {
enum Type { brave = 0, cautious = 1 };
} // namespace Consequences_t

// Computes in one search the brave consequences (named atoms true in some
// model) or the cautious consequences (named atoms true in every model).
//
// The approximation lives in the solver's symbol table: each entry carries a
// consequence mark of its own (a mark per variable would not do: two atoms may
// stand for the two literals of one variable). Brave marks only grow (set: true
// in some model found so far), cautious marks only shrink (set: true in all
// models found so far); a symbol table without names is created for CNF and PB
// input, naming variable v "x<v>". After each model a nogood over the
// candidates K demands that the next model improve the approximation: make a
// marked atom false (cautious) or an unmarked atom true (brave). When no such
// model exists the search ends and the marks are the consequences; they are
// exact only if the enumeration ran to that end.
class CBConsequences : public Enumerator {
public:
    explicit CBConsequences(Consequences_t::Type t, Report* r = nullptr);

    void doInit(Solver& s) override;
    bool backtrack(Solver& s) override;
    void updateModel(Solver& s) override;
    // Models that differ only in eliminated variables carry the same named atoms.
    bool ignoreSymmetric() const override { return true; }
    void terminateSearch(Solver& s) override;

protected:
    ~CBConsequences() override;

private:
    // Appends p to K unless its variable is seen (level-0 variables always
    // are); K[0] stays a literal of the highest decision level.
    void add(Solver& s, Literal p);
    // Replaces the current nogood by the one over K (none for |K| < 2).
    void addNewConstraint(Solver& s);
    void removeConstraints(Solver& s);

    // Former nogoods that were still the reason of an assignment when they
    // were replaced; they have no watches and go once they are not locked.
    vek_lib::pod_vector<Clause*> locked;
    LitVec candidates; // K: literals of the last model, not all of which may hold again
    Clause* current;   // the nogood attached to the solver, or null
    Consequences_t::Type consType;
};

} // namespace Brelt

#endif
