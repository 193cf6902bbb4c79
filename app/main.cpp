// The entry point of corvane, and the one catch site of the program.

#include "brelt_app.h"

#include <cstdio>
#include <exception>
#include <new>

// The one place where exceptions become messages and exit codes: bad input,
// options or files exit 1, out of memory 127.
int main(int argc, char** argv) {
    try {
        return Brelt::Application::instance().run(argc, argv);
    } catch (const Brelt::BreltError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "brelt %s\n", e.what());
    } catch (const std::bad_alloc& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "brelt ERROR: %s\n", e.what());
        std::fflush(stderr);
        return 127;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "brelt ERROR: %s\n", e.what());
    }
    std::fflush(stderr);
    return 1;
}
