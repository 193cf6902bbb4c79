// Default behaviour of the constraint interfaces, for constraints that need
// no undo, simplification or activity of their own, and the platform check
// that constraint addresses leave the antecedent word's tag bits free.

#include "constraint.h"

#include "solver.h"

namespace Brelt {

Constraint::~Constraint() {}
void Constraint::undoLevel(Solver&) {}
// False means that the constraint is to be kept.
bool Constraint::simplify(Solver&, bool) { return false; }
// Fits only objects made by plain new; Clause overrides it because it allocates extra words.
void Constraint::destroy() { delete this; }
uint32 Constraint::estimateComplexity(const Solver&) const { return 1; }

LearntConstraint::~LearntConstraint() {}
uint32 LearntConstraint::activity() const { return 0; }
void LearntConstraint::decreaseActivity() {}
uint32 LearntConstraint::glue() const { return UINT32_MAX; }
void LearntConstraint::noteReasonUse(uint32) {}
bool LearntConstraint::clearUsed() { return false; }
uint32 LearntConstraint::idleReductions() const { return 0; }

PostPropagator::~PostPropagator() {}
// The second value gives up the watch, so a propagator that relies on watches must override this.
PropResult PostPropagator::propagate(const Literal&, uint32&, Solver&) {
    return PropResult(true, false);
}
void PostPropagator::reason(const Literal&, LitVec&) {}
Constraint_t::Type PostPropagator::type() const { return Constraint_t::typeStatic; }
uint32 PostPropagator::priority() const { return priorityDefault; }
void PostPropagator::reset() {}
bool PostPropagator::isModel(Solver&) { return true; }
bool PostPropagator::nextSymModel(Solver&, bool) { return false; }

// Re-runs this propagator until neither unit propagation nor a propagator of
// higher priority (those before this one in the list) adds anything.
bool PostPropagator::propagateFixpoint(Solver& s) {
    // The loop below ends only at this propagator, so it must be in the solver's list. A false
    // from any step is a conflict and is passed up at once.
    if (!propagate(s)) return false;
    while (s.queueSize() != 0) {
        if (!s.unitPropagate()) return false;
        for (PostPropagator* p = s.postHead(); p != this; p = p->next) {
            if (!p->propagateFixpoint(s)) return false;
        }
        if (!propagate(s)) return false;
    }
    return true;
}

bool Antecedent::checkPlatformAssumptions() {
    int* p = new int;
    // The low two bits must be zero: an address ending in hex 4 passes, one ending in 6 does not.
    // The memory is freed before the throw, so nothing leaks.
    bool aligned = (reinterpret_cast<uintptr_t>(p) & 3u) == 0;
    delete p;
    if (!aligned) throw PlatformError("Unsupported Pointer-Alignment!");
    return true;
}

} // namespace Brelt
