// The search loop: conflict-driven search over one restart interval.
//
// Propagate; on a conflict, analyse it, jump back and ask the restart
// policies whether the interval is over; without one, reduce the learnt
// database when it is due and decide the next literal. A total assignment
// that every post propagator accepts is a model. Decisions come from the
// main heuristic or, with the probability of the random frequency, from a
// random one. A rephase, when due, restarts within the interval; a restart
// that finds vivification due goes to level 0 and runs it. The solve
// loop calls search once per interval with the interval's conflict budget;
// symmetric models of a model found are asked for here too.

#include "heuristics.h"
#include "satelite.h"
#include "solver.h"

#include <algorithm>

namespace Brelt {

bool Solver::decideNextBranch() {
    DecisionHeuristic* h = strategies.heuristic;
    if (randHeur && randHeur->frequency > nextRand(randSeed_g) / 32768.0) h = randHeur;
    if (numFreeVars() == 0) return false;
    Literal p = h->doSelect(*this);
    assert(value(p.var()) == value_free && p.var() != sentVar);
    return assume(p);
}

void Solver::initRandomHeuristic(double p) {
    if (!(p > 0.0)) {
        delete randHeur;
        randHeur = nullptr;
        return;
    }
    if (!randHeur) {
        randHeur = new SelectRandom();
        randHeur->endInit(*this);
    }
    randHeur->shuffle();
    randHeur->frequency = std::min(p, 1.0);
}

ValueRep Solver::search(uint64 maxConflicts, uint32 maxLearnts, double randProp, bool localR) {
    initRandomHeuristic(randProp);
    if (maxConflicts == 0) maxConflicts = 1;
    if (localR) {
        if (!levConflicts) levConflicts = new VarVec();
        levConflicts->clear();
        levConflicts->resize(decisionLevel() + 1, static_cast<uint32>(stats.conflicts));
    }
    initPhases();
    for (;;) {
        if ((hasConflict() && !resolveConflict()) || !simplify()) return value_false;
        for (;;) {
            while (!propagate()) {
                if (!resolveConflict() || !simplify()) return value_false;
                if (restartDue(maxConflicts, localR)) {
                    if (!vivifyDue()) {
                        undoUntil(restartLevel());
                        return value_free;
                    }
                    undoUntil(0);
                    return vivifyLearnts() ? value_free : value_false;
                }
                if (stopRequested()) {
                    undoUntil(0);
                    return value_free;
                }
                if (rephaseDue()) rephase();
            }
            if (learnts.size() > maxLearnts) reduceLearnts(0.75f);
            if (strategies.reduceFirst != 0 && stats.conflicts >= stats.nextReduce) {
                reduceLearntsByGlue();
            }
            if (stopRequested()) return value_free;
            if (!decideNextBranch()) break;
        }
        if (post.isModel(*this)) {
            ++stats.models;
            if (strategies.satPrePro) strategies.satPrePro->extendModel(assign);
            return value_true;
        }
    }
}

bool Solver::nextSymModel(bool expand) {
    if (expand) {
        if (strategies.satPrePro && strategies.satPrePro->hasSymModel()) {
            ++stats.models;
            strategies.satPrePro->extendModel(assign);
            return true;
        }
        if (post.nextSymModel(*this, true)) {
            ++stats.models;
            return true;
        }
        return false;
    }
    post.nextSymModel(*this, false);
    if (strategies.satPrePro) strategies.satPrePro->clearModel();
    return false;
}

} // namespace Brelt
