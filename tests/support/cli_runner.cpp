// Runs corvane in child processes, several at a time: standard input from a
// file, output into scratch files, a signal after a delay (from the start or
// from a text in the output), an address-space limit, a kill after two
// minutes; and reads the printed models.

#include "support/cli_runner.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cli {

#ifdef CORVANE_BIN
#define CORVANE_BIN_PATH CORVANE_BIN
#else
// In a build without the executable the file still compiles; a run started outside the skipping
// fixture then ends with exit code 99 when execv fails.
#define CORVANE_BIN_PATH "/nonexistent/corvane"
#endif

void ExecutableTest::SetUp() {
#ifndef CORVANE_BIN
    GTEST_SKIP() << "corvane executable not built";
#endif
}

std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    // The process id keeps test processes that run at the same time apart. Within one process the
    // name alone must differ: runJobs uses the job's index, so two of its calls must not overlap
    // there.
    return std::string(dir ? dir : "/tmp") + "/corvane_test_" + std::to_string(getpid()) + "_" +
           name;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    // Copies the file unchanged, line ends included. A missing or empty file gives an empty
    // string, so runJobs can poll an output file before the child has created it.
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream is closed at the end of the statement, so the text is on file before a
// child opens it.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

namespace {

// A started corvane process whose output goes to scratch files.
struct Process {
    pid_t pid = -1;
    std::string out, err;
    // signalFrom: the start, or when the output showed the job's text.
    std::chrono::steady_clock::time_point start, signalFrom, signalled;
    bool armed = false; // signalFrom is known
    bool sent = false;
};

Process spawn(const Job& job, const std::string& tag) {
    Process p;
    p.out = tempPath("out" + tag);
    p.err = tempPath("err" + tag);
    int pipeEnds[2] = {-1, -1};
    // O_CLOEXEC closes both original descriptors at execv. The copy that dup2 puts on descriptor 1
    // does not inherit the flag, so it is all the run keeps of the pipe.
    if (job.output == Output::brokenPipe && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the run's standard output");
    }
    p.start = p.signalFrom = std::chrono::steady_clock::now();
    p.armed = job.signalAfterOutput.empty();
    p.pid = fork();
    if (p.pid == 0) {
        dup2(open(job.inputPath.empty() ? "/dev/null" : job.inputPath.c_str(), O_RDONLY), 0);
        dup2(open(p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        switch (job.output) {
        case Output::captured:
        case Output::path: {
            // With Output::path the scratch file is never created: Outcome::out stays empty, and a
            // non-empty signalAfterOutput is never found.
            const std::string& out = job.output == Output::path ? job.outputPath : p.out;
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            break;
        }
        case Output::closed:
            close(1);
            break;
        case Output::brokenPipe:
            dup2(pipeEnds[1], 1);
            break;
        }
        // As from a shell: a write to a pipe nobody reads ends the run.
        std::signal(SIGPIPE, SIG_DFL);
        if (job.addressSpaceMb > 0) {
            // Megabytes to bytes: 512 becomes 536870912. The limit is set after the fork, so it
            // binds only the child, and it survives execv.
            const rlim_t bytes = static_cast<rlim_t>(job.addressSpaceMb) << 20;
            const rlimit limit{bytes, bytes};
            // _exit skips the exit handlers and stdio buffers copied from the test process. Code
            // 98 means the limit was refused, 99 that execv failed.
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(98);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CORVANE_BIN_PATH));
        for (const std::string& a : job.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CORVANE_BIN_PATH, argv.data());
        _exit(99);
    }
    // The run holds the only write end, and nobody reads.
    if (pipeEnds[0] != -1) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
    return p;
}

Outcome collect(Process& p, int status, const rusage& usage) {
    using Clock = std::chrono::steady_clock;
    Outcome r;
    const Clock::time_point end = Clock::now();
    r.seconds = std::chrono::duration<double>(end - p.start).count();
    // Without a signal the field keeps its initial -1.
    if (p.sent) r.secondsAfterSignal = std::chrono::duration<double>(end - p.signalled).count();
    // Follows the shell's convention: a run ended by SIGINT gives 130, one ended by SIGKILL 137. A
    // run that catches the signal and exits by itself reports its own code.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Linux reports ru_maxrss in kilobytes: 204800 becomes 200.
    r.peakMb = usage.ru_maxrss / 1024;
    r.out = slurp(p.out);
    r.err = slurp(p.err);
    std::remove(p.out.c_str());
    std::remove(p.err.c_str());
    return r;
}

} // namespace

// Polls instead of blocking, since it must watch outputs, delays and the time limit of several
// children at once. parallel must be at least 1, or no job would ever start and the loop would not
// end.
std::vector<Outcome> runJobs(const std::vector<Job>& jobs, int parallel) {
    const int hangSeconds = 120;
    using Clock = std::chrono::steady_clock;
    std::vector<Outcome> results(jobs.size());
    std::vector<std::pair<size_t, Process>> active;
    size_t next = 0;
    while (next != jobs.size() || !active.empty()) {
        while (next != jobs.size() && int(active.size()) < parallel) {
            active.emplace_back(next, spawn(jobs[next], std::to_string(next)));
            ++next;
        }
        // k moves on only when the process stays, because erasing one shifts the next into its
        // place.
        for (size_t k = 0; k != active.size();) {
            const Job& job = jobs[active[k].first];
            Process& p = active[k].second;
            // The whole output is read again in each round until the text appears; from then on
            // the delay counts from this moment and the file is left alone.
            if (!p.armed && slurp(p.out).find(job.signalAfterOutput) != std::string::npos) {
                p.signalFrom = Clock::now();
                p.armed = true;
            }
            if (!p.sent && job.signal != 0 && p.armed &&
                Clock::now() - p.signalFrom >= std::chrono::milliseconds(job.signalAfterMs)) {
                p.signalled = Clock::now();
                p.sent = true;
                // The child has not been waited for yet, so its pid cannot have passed to another
                // process, even if the run has just ended.
                kill(p.pid, job.signal);
            }
            // A hung run is killed, and its outcome says so.
            if (Clock::now() - p.start > std::chrono::seconds(hangSeconds)) kill(p.pid, SIGKILL);
            int status = 0;
            rusage usage{};
            // WNOHANG returns 0 while the child runs. wait4 gives the usage of this one child,
            // where a total over all children would mix the peaks of parallel runs.
            if (wait4(p.pid, &status, WNOHANG, &usage) == p.pid) {
                // Stored under the job's index, so the order in which runs finish does not matter.
                // This must precede the erase, which invalidates p.
                results[active[k].first] = collect(p, status, usage);
                active.erase(active.begin() + static_cast<long>(k));
            } else {
                ++k;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return results;
}

Outcome runCorvane(const std::vector<std::string>& args, const std::string& input,
                   int signalAfterMs) {
    const std::string in = tempPath("in");
    writeFile(in, input);
    // A delay of 0 means no signal here, although a Job with a signal and delay 0 would be
    // signalled at once.
    Job job{args, in, signalAfterMs > 0 ? SIGINT : 0, signalAfterMs};
    Outcome r = runJobs({job}, 1)[0];
    std::remove(in.c_str());
    return r;
}

oracle::Cnf readCnf(const std::string& dimacs, int& vars) {
    std::istringstream in(dimacs);
    oracle::Cnf f;
    std::string tok;
    std::vector<int> cl;
    vars = 0;
    while (in >> tok) {
        if (tok == "c") {
            std::getline(in, tok);
        } else if (tok == "p") {
            // The announced clause count is read and dropped; the terminating zeros decide how
            // many clauses there are.
            int n;
            in >> tok >> vars >> n;
        } else {
            const int l = std::stoi(tok);
            // A clause ends at its 0, not at the line end, so it may span lines, and a lone 0 adds
            // an empty clause. Literals after the last 0 are dropped.
            if (l == 0) {
                f.push_back(cl);
                cl.clear();
            } else {
                cl.push_back(l);
            }
        }
    }
    return f;
}

std::vector<std::vector<bool>> printedModels(const std::string& out, int vars) {
    std::vector<std::vector<bool>> models;
    std::istringstream in(out);
    std::string line;
    bool open = false;
    while (std::getline(in, line)) {
        if (line.rfind("v", 0) != 0) {
            open = false;
            continue;
        }
        // Consecutive "v" lines continue one model: "v 1 -2" followed by "v 3 0" sets model[1] and
        // model[3]. Variables that are not printed stay false.
        if (!open) models.emplace_back(static_cast<size_t>(vars) + 1, false);
        open = true;
        std::istringstream ls(line.substr(1));
        int l;
        while (ls >> l) {
            // Skips the closing 0 and variables above vars, which would index past the model.
            if (l != 0 && std::abs(l) <= vars) models.back()[std::abs(l)] = l > 0;
        }
    }
    return models;
}

std::vector<uint64_t> printedMasks(const std::string& out, int vars) {
    std::vector<uint64_t> masks;
    for (const std::vector<bool>& m : printedModels(out, vars)) masks.push_back(oracle::maskOf(m));
    return masks;
}

} // namespace cli
