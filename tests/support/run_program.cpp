// The assertions of a complete run live apart from the Job, which the fuzz
// targets link without GoogleTest.

#include "support/solve_job.h"

#include <gtest/gtest.h>

namespace Brelt {

bool runProgram(Job& job, const std::string& text, std::vector<std::string> args) {
    args.push_back("-n");
    args.push_back("0");
    EXPECT_TRUE(job.configure(args)) << job.messages.error;
    try {
        job.run(text);
    } catch (const BreltError& e) {
        EXPECT_NE(std::string(e.what()).find("not tight"), std::string::npos) << e.what();
        return false;
    }
    EXPECT_FALSE(job.facade.more());
    return true;
}

} // namespace Brelt
