#ifndef BRELT_PROGRAM_BUILDER_H
#define BRELT_PROGRAM_BUILDER_H

#include "literal.h"

#include <string>
#include <utility>
#include <vector>

namespace Brelt {

// The symbol table of atom names.
//
// Entries are (atom identifier, Atom) pairs in the order in which the names
// were given; the same atom may be named more than once. Two positions split
// the entries:
//   [0, startStep)        entries of earlier incremental steps
//   [sortedEnd, size)     entries not yet sorted by atom identifier
// and startStep <= sortedEnd <= size holds. Sorting happens once per step
// (when the program ends), so [startStep, sortedEnd) is ordered by atom
// identifier and can be searched by lowerBound.
//
// The literal of an entry is the atom's solver literal once the program has
// been translated; until then it is the negative literal of the sentinel,
// which means "no variable" and is false. Its flag bit is not part of the
// literal's value: the consequence enumerator uses it as a mark.
class AtomIndex {
public:
    struct Atom {
        explicit Atom(const std::string& n = std::string()) : name(n), lit(negLit(sentVar)) {}
        std::string name;
        Literal lit;
    };
    typedef std::pair<Var, Atom> value_type;
    typedef std::vector<value_type> EntryVec;
    typedef EntryVec::iterator iterator;
    typedef EntryVec::const_iterator const_iterator;

    // Orders entries by atom identifier only.
    struct LessKey {
        bool operator()(const value_type& a, const value_type& b) const {
            return a.first < b.first;
        }
        bool operator()(const value_type& a, Var b) const { return a.first < b; }
    };

    AtomIndex() : startStep_(0), sortedEnd_(0) {}

    // Appends an entry for atom with the given name; the entry is unsorted.
    void addUnsorted(Var atom, const std::string& name);
    // Sorts the unsorted entries by atom identifier (stable: entries of one
    // atom keep their order); afterwards every entry is sorted.
    void sortUnsorted();
    // Starts the next incremental step: all present entries become old.
    void startNextStep();
    // Removes every entry and resets both positions.
    void clear();

    // Position of the first entry in [startStep, sortedEnd) whose atom
    // identifier is not smaller than atom; sortedEnd if there is none.
    uint32 lowerBound(Var atom) const;

    uint32 size() const { return static_cast<uint32>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    uint32 startStep() const { return startStep_; }
    uint32 sortedEnd() const { return sortedEnd_; }
    value_type& operator[](uint32 i) { return entries_[i]; }
    const value_type& operator[](uint32 i) const { return entries_[i]; }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    // The entries of the current incremental step.
    iterator curBegin() { return entries_.begin() + startStep_; }
    const_iterator curBegin() const { return entries_.begin() + startStep_; }

private:
    EntryVec entries_;
    uint32 startStep_;
    uint32 sortedEnd_;
};

} // namespace Brelt

#endif
