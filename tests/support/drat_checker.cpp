// The tests' DRAT checker: forward checking with two watched literals per
// clause. Every added clause must be RUP: assuming its literals false, unit
// propagation over the live clauses reaches a conflict. Otherwise it must be
// RAT on its first literal p: for every live clause holding ~p, the clause
// plus that clause's other literals is RUP. Deletions match clauses as sets.

#include "support/drat_checker.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace oracle {

namespace {

// Literal l (non-zero int) as an index: 2|l| + (l < 0).
unsigned litIndex(int l) { return 2u * unsigned(std::abs(l)) + (l < 0); }

// Clause ids are indices into clauses and stay valid for the whole run, because a deleted clause
// is only marked dead. Between two rup calls the trail is empty and no literal has a value.
class Checker {
public:
    explicit Checker(const Cnf& f) {
        for (const std::vector<int>& c : f) add(c);
    }

    // Empty if the steps refute the formula.
    std::string run(const std::vector<DratStep>& steps) {
        // Steps are judged in proof order against the clauses live at that point, so a clause must
        // be checked before it is added. Otherwise it would justify itself.
        for (std::size_t i = 0; i != steps.size(); ++i) {
            const DratStep& s = steps[i];
            const std::string where = "step " + std::to_string(i + 1) + ": ";
            if (s.deletion) {
                if (!remove(s.lits)) return where + "deletes a clause not in the database";
                continue;
            }
            if (!implied(s.lits)) return where + "clause is neither RUP nor RAT";
            // Once the empty clause is implied the proof is complete, and later steps are not
            // looked at.
            if (s.lits.empty()) return std::string();
            add(s.lits);
        }
        return "the proof has no empty clause";
    }

private:
    struct Clause {
        std::vector<int> lits; // lits[0] and lits[1] are watched
        bool live;
    };

    // The sorted, duplicate-free form makes {2, -1, 2} and {-1, 2} the same clause for deletion.
    // It also gives add two different literals to watch.
    static std::vector<int> key(std::vector<int> lits) {
        std::sort(lits.begin(), lits.end());
        lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
        return lits;
    }

    // Makes room for both signs of the variable in value and watches, which are kept at the same
    // size. For l = -3 the indices are 6 and 7, so 8 entries are needed.
    void grow(int l) {
        const unsigned need = litIndex(std::abs(l)) + 2;
        if (value.size() < need) {
            value.resize(need, 0);
            watches.resize(need);
        }
    }

    void add(const std::vector<int>& lits) {
        Clause c{key(lits), true};
        for (int l : c.lits) grow(l);
        const std::size_t id = clauses.size();
        // A clause of fewer than two literals has nothing to watch. It goes into units instead,
        // and rup seeds each check from there.
        if (c.lits.size() >= 2) {
            watches[litIndex(c.lits[0])].push_back(id);
            watches[litIndex(c.lits[1])].push_back(id);
        }
        byKey[c.lits].push_back(id);
        if (c.lits.size() < 2) units.push_back(id);
        clauses.push_back(c);
    }

    // Takes out one copy, the one added last. If a clause was added twice, the other copy stays
    // live until it is deleted too.
    bool remove(const std::vector<int>& lits) {
        auto it = byKey.find(key(lits));
        if (it == byKey.end() || it->second.empty()) return false;
        clauses[it->second.back()].live = false; // watches drop it lazily
        it->second.pop_back();
        return true;
    }

    // A literal beyond the tables counts as unassigned, since a proof step may name a variable
    // that no stored clause has.
    int val(int l) const {
        const unsigned i = litIndex(l);
        return i < value.size() ? value[i] : 0;
    }
    // False on a conflict.
    bool assign(int l) {
        // A literal that is already true is not put on the trail again, and a failed call changes
        // nothing. Undoing the trail therefore restores all values.
        if (val(l) == 1) return true;
        if (val(l) == -1) return false;
        grow(l);
        value[litIndex(l)] = 1;
        value[litIndex(-l)] = -1;
        trail.push_back(l);
        return true;
    }

    // Unit propagation from the current trail; true on a conflict.
    bool propagate() {
        for (std::size_t head = 0; head != trail.size(); ++head) {
            const int f = -trail[head]; // now false
            // This reference stays valid during the loop. The literals assigned below come from
            // stored clauses, so grow has already made room for them and does not resize watches.
            std::vector<std::size_t>& ws = watches[litIndex(f)];
            std::size_t j = 0;
            bool conflict = false;
            for (std::size_t i = 0; i != ws.size(); ++i) {
                Clause& c = clauses[ws[i]];
                if (!c.live) continue;
                // After a conflict the remaining entries are still copied down, because the resize
                // below would otherwise drop live watches.
                if (conflict) {
                    ws[j++] = ws[i];
                    continue;
                }
                std::vector<int>& l = c.lits;
                // Puts the false literal at position 1, so that position 0 holds the one that may
                // be true or become unit.
                if (l[0] == f) std::swap(l[0], l[1]);
                if (val(l[0]) == 1) {
                    ws[j++] = ws[i];
                    continue;
                }
                std::size_t k = 2;
                while (k != l.size() && val(l[k]) == -1) ++k;
                // The replacement is not false, so it differs from f and the push goes to another
                // list than ws. This entry is not kept, as f is no longer watched.
                if (k != l.size()) {
                    std::swap(l[1], l[k]);
                    watches[litIndex(l[1])].push_back(ws[i]);
                    continue;
                }
                ws[j++] = ws[i];
                // All other literals are false here. If l[0] is unassigned it is forced, and if it
                // is false too the clause is violated.
                conflict = !assign(l[0]);
            }
            ws.resize(j);
            if (conflict) return true;
        }
        return false;
    }

    // Is the clause lits RUP over the live clauses?
    bool rup(const std::vector<int>& lits) {
        bool conflict = false;
        for (std::size_t id : units) {
            const Clause& c = clauses[id];
            // Deleted ids stay in units, so live is tested here. A live empty clause is a conflict
            // by itself.
            if (c.live && (c.lits.empty() || !assign(c.lits[0]))) conflict = true;
        }
        for (int l : lits) conflict = conflict || !assign(-l);
        conflict = conflict || propagate();
        // The trail lists exactly the literals set in this call, so clearing both signs of each
        // undoes it. The watches can stay where they moved, since with no values any two literals
        // will do.
        for (int l : trail) value[litIndex(l)] = value[litIndex(-l)] = 0;
        trail.clear();
        return conflict;
    }

    bool implied(const std::vector<int>& lits) {
        if (rup(lits)) return true;
        if (lits.empty()) return false;
        // The pivot is the first literal as written in the proof, which is why the step's own
        // order is used and not the sorted copy. If no live clause holds its negation, the loop
        // finds nothing to refute and the clause is accepted.
        const int p = lits[0];
        for (std::size_t i = 0; i != clauses.size(); ++i) {
            if (!clauses[i].live) continue;
            const std::vector<int>& d = clauses[i].lits;
            if (std::find(d.begin(), d.end(), -p) == d.end()) continue;
            std::vector<int> r = lits; // a tautology is RUP at once
            for (int q : d) {
                if (q != -p) r.push_back(q);
            }
            if (!rup(r)) return false;
        }
        return true;
    }

    std::vector<Clause> clauses;
    std::vector<std::size_t> units; // ids of the clauses of fewer than two literals
    // Keyed by the sorted literals, because propagation reorders Clause::lits. The ids listed are
    // the live copies.
    std::map<std::vector<int>, std::vector<std::size_t>> byKey;
    std::vector<std::vector<std::size_t>> watches; // by literal index
    std::vector<signed char> value;                // by literal index: 1 true, -1 false
    std::vector<int> trail;
};

// A step is a tag byte, then numbers in groups of seven bits, lowest group first, ended by 0. The
// bytes 0x81 0x01 give 1 + 128 = 129, which is literal -64.
bool parseBinary(const std::string& p, std::vector<DratStep>& steps) {
    std::size_t i = 0;
    while (i != p.size()) {
        const char tag = p[i++];
        if (tag != 'a' && tag != 'd') return false;
        DratStep s{tag == 'd', {}};
        for (;;) {
            unsigned x = 0, shift = 0;
            unsigned char b;
            do {
                // Stops at a truncated step and at a sixth byte of one number, whose bits would
                // lie beyond 32.
                if (i == p.size() || shift > 28) return false;
                b = static_cast<unsigned char>(p[i++]);
                x |= unsigned(b & 127) << shift;
                shift += 7;
            } while (b & 128);
            if (x == 0) break;
            // The value 1 would be a negated variable 0, which does not exist.
            if (x < 2) return false;
            s.lits.push_back(x & 1 ? -int(x >> 1) : int(x >> 1));
        }
        steps.push_back(s);
    }
    return true;
}

bool parseText(const std::string& p, std::vector<DratStep>& steps) {
    std::istringstream in(p);
    std::string tok;
    DratStep s{false, {}};
    bool open = false;
    while (in >> tok) {
        // A "d" counts only at the start of a step. Inside one it falls through to the number
        // parser and is rejected.
        if (tok == "d" && !open) {
            s.deletion = true;
            open = true;
            continue;
        }
        char* end = nullptr;
        const long v = std::strtol(tok.c_str(), &end, 10);
        if (*end != '\0') return false;
        open = true;
        if (v != 0) {
            s.lits.push_back(static_cast<int>(v));
            continue;
        }
        steps.push_back(s);
        s = DratStep{false, {}};
        open = false;
    }
    // A last step without its closing 0 makes the proof malformed.
    return !open;
}

} // namespace

// An empty proof is read as text and succeeds with no steps. On failure, steps may hold those read
// before the error.
bool parseDrat(const std::string& proof, std::vector<DratStep>& steps) {
    steps.clear();
    return proof.find('\0') != std::string::npos ? parseBinary(proof, steps)
                                                 : parseText(proof, steps);
}

// The empty clause becomes a lone "0", and deleting {1, -2} becomes "d 1 -2 0".
std::string toTextDrat(const std::vector<DratStep>& steps) {
    std::string out;
    for (const DratStep& s : steps) {
        if (s.deletion) out += "d ";
        for (int l : s.lits) out += std::to_string(l) + " ";
        out += "0\n";
    }
    return out;
}

Cnf parseDimacs(const std::string& dimacs) {
    Cnf f;
    std::istringstream in(dimacs);
    std::string line;
    // Kept across lines, so a clause may span several of them or share one with others. The
    // problem line is skipped and its counts are not compared with the clauses.
    std::vector<int> c;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == 'c' || line[0] == 'p') continue;
        std::istringstream ls(line);
        int l;
        while (ls >> l) {
            if (l != 0) {
                c.push_back(l);
            } else {
                f.push_back(c);
                c.clear();
            }
        }
    }
    return f;
}

std::string checkDrat(const Cnf& formula, const std::string& proof) {
    std::vector<DratStep> steps;
    if (!parseDrat(proof, steps)) return "malformed proof";
    return Checker(formula).run(steps);
}

std::string checkDrat(const std::string& dimacs, const std::string& proof) {
    return checkDrat(parseDimacs(dimacs), proof);
}

} // namespace oracle
