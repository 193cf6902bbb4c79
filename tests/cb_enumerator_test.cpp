// Tests of the consequence enumerator: where its marks live and what they
// hold when two named atoms stand for the two literals of one variable.
#include "cb_enumerator.h"
#include "program_builder.h"
#include "support/solve_job.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace Brelt {
namespace {

// a :- not b.  b :- not a.  c :- a.  d.  Answer sets {a, c, d} and {b, d}.
const char* kProgram = "1 1 1 1 2\n1 2 1 1 1\n1 3 1 0 1\n1 4 0 0\n0\n"
                       "1 a\n2 b\n3 c\n4 d\n0\nB+\n0\nB-\n0\n1\n";

const AtomIndex::Atom& entry(const Job& job, const std::string& name) {
    for (const AtomIndex::value_type& e : *job.solver.strategies.symTab) {
        if (e.second.name == name) return e.second;
    }
    ADD_FAILURE() << "no atom " << name;
    return job.solver.strategies.symTab->begin()->second;
}

// The marks are the consequences, and the symbol table keeps plain literals
// for every other reader of it.
TEST(Consequences, MarksLeaveTheSymbolTableLiteralsAlone) {
    const std::pair<const char*, std::set<std::string>> cases[] = {
        {"--brave", {"a", "b", "c", "d"}}, {"--cautious", {"d"}}};
    for (const auto& [option, expected] : cases) {
        SCOPED_TRACE(option);
        Job job;
        ASSERT_TRUE(job.configure({option})) << job.messages.error;
        job.run(kProgram);
        ASSERT_EQ(job.facade.result(), BreltFacade::resultSat);
        // The case a mark per variable would get wrong.
        ASSERT_EQ(entry(job, "a").lit, ~entry(job, "b").lit);
        EXPECT_EQ(job.markedNames(), expected);
        for (const AtomIndex::value_type& e : *job.solver.strategies.symTab) {
            EXPECT_FALSE(e.second.lit.flagged()) << e.second.name;
        }
    }
}

} // namespace
} // namespace Brelt
