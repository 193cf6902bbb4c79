#ifndef BRELT_CONSTRAINT_H
#define BRELT_CONSTRAINT_H

// The interfaces every constraint implements (Constraint, LearntConstraint,
// PostPropagator), the antecedent word that names the reason of an assignment,
// and the engine's error types.

#include "literal.h"

#include <stdexcept>
#include <string>

namespace Brelt {

class Solver;

namespace Constraint_t {
enum Type { typeStatic = 0, typeConflict = 1, typeLoop = 2 };
} // namespace Constraint_t

// Result of Constraint::propagate: ok = false means a conflict was recorded;
// keepWatch = false means the solver drops the watch that triggered the call.
struct PropResult {
    explicit PropResult(bool a_ok = true, bool a_keepWatch = true)
        : ok(a_ok), keepWatch(a_keepWatch) {}
    bool ok;
    bool keepWatch;
};

// Everything the solver propagates except clauses of size 1 to 3, which live
// inline in the watch lists. The slot order of the virtual operations is part
// of the design: every constraint class implements this contract.
class Constraint {
public:
    Constraint() = default;
    Constraint(const Constraint&) = delete;
    Constraint& operator=(const Constraint&) = delete;

    // p became true and this constraint watches it; data is the watch's datum.
    virtual PropResult propagate(const Literal& p, uint32& data, Solver& s) = 0;
    // A decision level registered with Solver::addUndoWatch was undone.
    virtual void undoLevel(Solver& s);
    // Appends the true literals that made this constraint imply p.
    virtual void reason(const Literal& p, LitVec& out) = 0;
    // At level 0: true = obsolete, the caller destroys it (watches already gone).
    virtual bool simplify(Solver& s, bool reinit = false);
    virtual void destroy();
    virtual Constraint_t::Type type() const = 0;
    virtual uint32 estimateComplexity(const Solver& s) const;

protected:
    virtual ~Constraint();
};

class LearntConstraint : public Constraint {
public:
    // True while the constraint is the reason of a current assignment.
    virtual bool locked(const Solver& s) const = 0;
    virtual void removeWatches(Solver& s) = 0;
    virtual uint32 activity() const;
    virtual void decreaseActivity();
    // Satisfied by the current assignment? If not, appends the free literals.
    virtual bool isSatisfied(const Solver& s, LitVec& freeLits) const = 0;
    // Number of distinct decision levels among the literals, as last measured;
    // UINT32_MAX for a nogood that keeps none, which ranks it by activity alone.
    virtual uint32 glue() const;
    // The nogood served as a reason in conflict analysis, its literals then
    // spanning glue levels: marks it used and keeps the smaller glue.
    virtual void noteReasonUse(uint32 glue);
    // Whether the nogood was used since the last call; clears the mark.
    virtual bool clearUsed();
    // Calls of clearUsed in a row that found the nogood unused; 0 for a
    // nogood that keeps no count.
    virtual uint32 idleReductions() const;

protected:
    ~LearntConstraint() override;
};

// A propagator that runs after unit propagation reached a fixpoint. Smaller
// priorities run first; priorities of 200 and more are lookahead-class and
// are skipped by Solver::test.
class PostPropagator : public Constraint {
public:
    static const uint32 priorityDefault = 100;
    static const uint32 priorityLookahead = 200;

    PostPropagator() : next(nullptr) {}
    PropResult propagate(const Literal&, uint32&, Solver&) override;
    void reason(const Literal&, LitVec&) override;
    Constraint_t::Type type() const override;

    virtual uint32 priority() const;
    virtual bool propagateFixpoint(Solver& s);
    virtual void reset();
    virtual bool isModel(Solver& s);
    virtual bool nextSymModel(Solver& s, bool expand);
    virtual bool propagate(Solver& s) = 0;

    PostPropagator* next; // maintained by the solver's list

protected:
    ~PostPropagator() override;
};

class BreltError : public std::runtime_error {
public:
    explicit BreltError(const std::string& msg) : std::runtime_error(msg) {}
};

class PlatformError : public BreltError {
public:
    explicit PlatformError(const char* msg) : BreltError(std::string("Platform Error: ") + msg) {}
};

// The reason of an assignment in one 64-bit word. The kind is read from the
// low two bits:
//   none        all bits 0 (decision, assumption or unassigned)
//   constraint  the Constraint's address (low two bits 0)
//   one literal lo = 1, hi = rep of q            (binary clause; q is true)
//   two literal word = (q << 32) + (r << 1) + 3 (ternary clause; q, r true)
// The top bit of r spills into bit 0 of hi; decoding clears it again.
class Antecedent {
public:
    enum Type { generic = 0, binary = 1, ternary = 3 };

    Antecedent() : data_(0) {}
    explicit Antecedent(const Literal& q) : data_((uint64(q.rep()) << 32) | 1u) {}
    Antecedent(const Literal& q, const Literal& r)
        : data_((uint64(q.rep()) << 32) + (uint64(r.rep()) << 1) + 3u) {}
    explicit Antecedent(Constraint* c) : data_(reinterpret_cast<uintptr_t>(c)) {}

    bool isNull() const { return data_ == 0; }
    Type type() const { return Type(data_ & 3u); }
    Literal firstLiteral() const { return Literal::fromRep(uint32(data_ >> 32) & ~1u); }
    Literal secondLiteral() const { return Literal::fromRep(uint32(data_ >> 1) & ~1u); }
    Constraint* constraint() const { return reinterpret_cast<Constraint*>(data_); }
    uint64 asUint() const { return data_; }
    bool operator==(const Antecedent& o) const { return data_ == o.data_; }
    bool operator!=(const Antecedent& o) const { return data_ != o.data_; }

    // Constraint addresses must leave the two kind bits free.
    static bool checkPlatformAssumptions();

private:
    static_assert(sizeof(uintptr_t) <= sizeof(uint64), "a pointer must fit into an antecedent");
    uint64 data_;
};
static_assert(std::is_trivially_copyable_v<Antecedent>);

} // namespace Brelt

#endif
