#include "support/cli_runner.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cli {

bool available() {
#ifdef CORVANE_BIN
    return true;
#else
    return false;
#endif
}

std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/corvane_test_" + std::to_string(getpid()) + "_" +
           name;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

Outcome runCorvane(const std::vector<std::string>& args, const std::string& input,
                   int signalAfterMs) {
    Outcome r;
#ifdef CORVANE_BIN
    const std::string in = tempPath("in"), out = tempPath("out"), err = tempPath("err");
    writeFile(in, input);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open(in.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CORVANE_BIN));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(CORVANE_BIN, argv.data());
        _exit(99);
    }
    if (signalAfterMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(signalAfterMs));
        kill(pid, SIGINT);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(err.c_str());
#else
    (void)args;
    (void)input;
    (void)signalAfterMs;
#endif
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
            int n;
            in >> tok >> vars >> n;
        } else {
            const int l = std::stoi(tok);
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
        if (!open) models.emplace_back(static_cast<size_t>(vars) + 1, false);
        open = true;
        std::istringstream ls(line.substr(1));
        int l;
        while (ls >> l) {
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
