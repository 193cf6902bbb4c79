// The entry point of corvane, and the one catch site of the program.

#include "brelt_app.h"
#include "reader.h"
#include "write_error.h"

#include <cstdio>
#include <exception>
#include <new>

// The one place where exceptions become messages and exit codes: bad input,
// options or files exit 1, lost output 74, out of memory 127. Input that
// is well-formed but unsupported also gets the PB-competition answer line
// "s UNSUPPORTED" on standard output, whatever the output style: only the
// OPB reader reports it, and a harness reads the answer there.
int main(int argc, char** argv) {
    try {
        return Brelt::Application::instance().run(argc, argv);
    } catch (const Brelt::UnsupportedError& e) {
        std::fputs("s UNSUPPORTED\n", stdout);
        std::fflush(stdout);
        std::fprintf(stderr, "brelt %s\n", e.what());
    } catch (const Brelt::BreltError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "brelt %s\n", e.what());
    } catch (const Brelt::WriteError& e) {
        // Standard output is not flushed: it may be the output that failed.
        std::fprintf(stderr, "brelt ERROR: %s\n", e.what());
        std::fflush(stderr);
        return Brelt::writeErrorExit_g;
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
