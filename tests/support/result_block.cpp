// Checks of what one run printed in the SAT, ASP or PB style: complete,
// satisfying models printed once, one result line, a summary that agrees
// with them, and an exit code and standard error that fit the result.

#include "support/result_block.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unordered_set>
#include <vector>

namespace cli {

namespace {

// Searching backwards from position 0 can match only at the start of s, so the rest of a long line
// is not scanned. An empty prefix matches every string, which callers must allow for with the
// empty prefixes of a Style.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Blank lines are kept as empty strings, because an ASP answer without atoms is printed as one.
// Empty text gives no lines, and a missing newline at the very end goes unnoticed.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The model printed in lines [i, end) of "v " lines as a string of '0'/'1'
// per variable; empty with err set if a variable is missing, repeated or out
// of range.
std::string readModel(const std::vector<std::string>& lines, size_t& i, int vars,
                      std::string& err) {
    // '?' marks a variable not seen yet, so one string serves as both result and duplicate check.
    // With vars = 3, the lines "v 1 -3" and "v 2" give "110" and seen = 3.
    std::string model(static_cast<size_t>(vars), '?');
    int seen = 0;
    // A model may span several lines. The loop leaves i on the first line that is not a model
    // line, where the caller continues.
    for (; i < lines.size() && startsWith(lines[i], "v"); ++i) {
        std::istringstream ls(lines[i].substr(1));
        for (long l; ls >> l;) {
            const long v = std::labs(l);
            // The tests for 0 and for the range must come before the lookup, since they keep v - 1
            // inside the string. A 0 is refused wherever it stands, also at the end of a model.
            if (l == 0 || v > vars || model[size_t(v - 1)] != '?') {
                err = "bad or repeated literal " + std::to_string(l) + " in a model";
                return std::string();
            }
            model[size_t(v - 1)] = l > 0 ? '1' : '0';
            ++seen;
        }
    }
    // Repeated literals have already been refused, so seen counts distinct variables and equality
    // means that each one has a value.
    if (seen != vars) {
        err = "incomplete model: " + std::to_string(seen) + " of " + std::to_string(vars) +
              " literals";
        return std::string();
    }
    return model;
}

// Expects a complete model: each literal must be nonzero and name a variable within the string. An
// empty clause makes the result false, a formula without clauses makes it true.
bool satisfies(const oracle::Cnf& f, const std::string& model) {
    for (const std::vector<int>& c : f) {
        bool sat = false;
        for (int l : c) sat = sat || (model[size_t(std::abs(l) - 1)] == '1') == (l > 0);
        if (!sat) return false;
    }
    return true;
}

// What standard error and an early end say, before the output is read:
// done is set when that is the verdict already.
std::string checkEnvelope(const Outcome& r, bool& interrupted, bool& done) {
    // The comparison is exact, so the interruption message together with any other output on
    // standard error counts as unexpected.
    interrupted = r.err == "\n*** INTERRUPTED! ***\n";
    // Set early so that each return below is final; only the last one clears it. An empty string
    // with done set means that the run passed with nothing left to check.
    done = true;
    if (!interrupted && !r.err.empty()) return "unexpected standard error: " + r.err;
    // Killed before the handlers were installed, or stopped before the input
    // format was known: nothing may be printed.
    if (r.exitCode == 128 + SIGINT || r.exitCode == 128 + SIGTERM || r.exitCode == 128 + SIGALRM) {
        return r.out.empty() ? "" : "killed by a signal after printing";
    }
    // Silence is accepted only from an interrupted run that exits with 0. Any other run has to
    // print at least its result.
    if (r.out.empty()) return interrupted && r.exitCode == 0 ? "" : "nothing printed";
    done = false;
    return "";
}

// The result line and the exit code against the number of answers printed;
// result is the word without the style's prefix.
std::string checkResult(const Outcome& r, bool interrupted, const std::string& result,
                        const char* satResult, size_t answers) {
    // satResult is the one word that must go with printed answers. The equivalence works both
    // ways: that word without an answer fails, and so does an answer under another word.
    const bool sat = result == satResult;
    if (sat != (answers > 0)) return result + " with " + std::to_string(answers) + " answers";
    if (interrupted) {
        // A search that was cut short has not covered the whole space, so it cannot have refuted
        // the input.
        if (result == "UNSATISFIABLE") return "an interrupted run claims unsatisfiability";
        if (r.exitCode != (sat ? 10 : 0)) return "exit code " + std::to_string(r.exitCode);
        return "";
    }
    // Exit codes follow the result: 10 with answers, 20 for a refutation and 0 otherwise, as for
    // UNKNOWN.
    const int expected = sat ? 10 : result == "UNSATISFIABLE" ? 20 : 0;
    if (r.exitCode != expected) return "exit code " + std::to_string(r.exitCode);
    return "";
}

// The conventions of one output style.
struct Style {
    const char* comment;  // prefix of the summary lines
    const char* answer;   // prefix of the line that announces a model
    const char* solution; // prefix of the result line
    const char* model;    // prefix of model lines, "" if they have none
};

const Style satStyle = {"c ", "c Answer: ", "s ", "v"};
// ASP output has bare result words and summary lines. The empty model prefix tells checkRun that
// model lines cannot be recognized by how they start.
const Style aspStyle = {"", "Answer: ", "", ""};

bool isResultLine(const Style& st, const std::string& line) {
    static const char* const words[] = {"SATISFIABLE", "UNSATISFIABLE", "UNKNOWN", "OPTIMUM FOUND"};
    for (const char* w : words) {
        // The whole line must match, so a longer line that merely begins with a result word is not
        // taken for one.
        if (line == std::string(st.solution) + w) return true;
    }
    return false;
}

// What every style shares: numbered answers, one result line, the summary
// with the interruption marker and the model count, exit code and stderr.
// model reads and checks one model; models must be distinct.
template <class ReadModel>
std::string checkRun(const Outcome& r, const Style& st, ReadModel model) {
    // The order of the checks matters: the envelope first, then one pass over the lines that
    // collects counts and texts, and last the comparisons that need the totals.
    bool interrupted = false, done = false;
    const std::string envelope = checkEnvelope(r, interrupted, done);
    if (done) return envelope;

    const std::vector<std::string> lines = linesOf(r.out);
    const std::string prefix = st.comment;
    std::unordered_set<std::string> models;
    size_t answers = 0, results = 0, markers = 0, counts = 0, i = 0;
    std::string result, count;
    while (i < lines.size()) {
        const std::string& line = lines[i];
        if (startsWith(line, st.answer)) {
            if (results != 0) return "a model after the result line";
            // Answers are numbered from 1 without gaps: after two answers only number 3 is
            // accepted.
            if (line != st.answer + std::to_string(answers + 1)) return "out of order: " + line;
            ++answers;
            std::string err;
            // i is moved past the announcing line and handed over by reference. The callback must
            // leave it on the first line after the model, which is why the loop continues without
            // the increment at its end.
            const std::string m = model(lines, ++i, err);
            if (!err.empty()) return err;
            // Models are compared as the strings the callback returns. SAT models are normalized
            // to one character per variable, whereas ASP models are compared as printed, including
            // the order of atoms.
            if (!models.insert(m).second) return "a model printed twice";
            continue;
        }
        if (isResultLine(st, line)) {
            ++results;
            result = line.substr(std::strlen(st.solution));
        } else if (line == prefix + "INTERRUPTED : 1" || line == prefix + "TIME LIMIT  : 1") {
            ++markers;
        } else if (startsWith(line, (prefix + "Models").c_str())) {
            ++counts;
            count = line.substr(line.find(':') + 2);
        } else if (*st.model != 0 && startsWith(line, st.model)) {
            // Model lines that belong to an answer were consumed by the callback, so one met here
            // has no announcement. The test for an empty prefix keeps ASP out of this branch,
            // since an empty prefix would match every line.
            return "a model line without its answer line";
        } else if (results != 0 && !line.empty() && !startsWith(line, st.comment)) {
            return "unexpected line after the result: " + line;
        }
        ++i;
    }
    if (results != 1) return std::to_string(results) + " result lines";
    if (markers != (interrupted ? 1u : 0u)) return "interruption marker does not match";
    if (counts != 1) return std::to_string(counts) + " model counts";
    // The count may end in '+', meaning that there may be more models. With "2+" strtoul stops at
    // the sign and yields 2, which must equal the answers printed.
    const bool plus = count.find('+') != std::string::npos;
    if (std::strtoul(count.c_str(), nullptr, 10) != answers) {
        return "Models " + count + " but " + std::to_string(answers) + " answers printed";
    }
    // The '+' is required only after an interruption; an uninterrupted run may print its count
    // with or without it.
    if (interrupted && !plus) return "an interrupted run claims a complete count";
    return checkResult(r, interrupted, result, "SATISFIABLE", answers);
}

} // namespace

// With checkModels false the models must still be complete and distinct, but they are not
// evaluated against f.
std::string checkSatRun(const Outcome& r, const oracle::Cnf& f, int vars, bool checkModels) {
    return checkRun(r, satStyle,
                    [&](const std::vector<std::string>& lines, size_t& i, std::string& err) {
                        if (i < lines.size() && !startsWith(lines[i], "v")) {
                            err = "an answer line without its model";
                            return std::string();
                        }
                        // If the output ends right after the answer line, readModel reads no
                        // literal and reports an incomplete model when vars is above 0.
                        const std::string m = readModel(lines, i, vars, err);
                        if (err.empty() && checkModels && !satisfies(f, m)) {
                            err = "a printed model violates the formula";
                        }
                        return m;
                    });
}

// Only the form of the output is checked here: there is no program to compare the answer sets
// with.
std::string checkAspRun(const Outcome& r) {
    return checkRun(r, aspStyle,
                    [](const std::vector<std::string>& lines, size_t& i, std::string& err) {
                        if (i == lines.size()) {
                            err = "an answer line without its model";
                            return std::string();
                        }
                        // Exactly one line belongs to each answer, and it may be empty. Otherwise
                        // it must end in a blank, so "a b " passes while "a b" counts as cut
                        // short.
                        const std::string& m = lines[i++];
                        if (!m.empty() && m.back() != ' ') err = "a model line cut short: " + m;
                        return m;
                    });
}

// Has its own loop instead of using checkRun, because a PB run announces each improvement with an
// objective value only and prints a single model, the last one, before the result.
std::string checkPbRun(const Outcome& r, const oracle::PbProblem& p) {
    bool interrupted = false, done = false;
    const std::string envelope = checkEnvelope(r, interrupted, done);
    if (done) return envelope;

    const std::vector<std::string> lines = linesOf(r.out);
    std::vector<int64_t> values;
    size_t answers = 0, models = 0, results = 0, markers = 0;
    std::string result, count, optimum, optimization;
    for (size_t i = 0; i != lines.size(); ++i) {
        const std::string& line = lines[i];
        if (startsWith(line, "c Answer: ")) {
            if (results != 0) return "an answer after the result line";
            if (line != "c Answer: " + std::to_string(answers + 1)) return "out of order: " + line;
            ++answers;
            if (i + 1 == lines.size() || !startsWith(lines[i + 1], "o ")) {
                return "an answer without its objective line";
            }
            // Steps onto the objective line and so consumes it; left to the loop, it would be
            // reported as unexpected.
            values.push_back(std::stoll(lines[++i].substr(2)));
            // Each answer must be strictly better than the one before: 7, 5, 3 passes, 7, 5, 5
            // does not. The last value is therefore the least.
            if (values.size() > 1 && values.back() >= values[values.size() - 2]) {
                return "objective values do not decrease: " + lines[i];
            }
        } else if (startsWith(line, "v ")) {
            ++models;
            if (i + 1 == lines.size() || !startsWith(lines[i + 1], "s ")) {
                return "the model is not printed right before the result line";
            }
            std::vector<bool> model;
            std::string err;
            if (!oracle::readPbModel(line, p.vars, model, err)) return err;
            if (!oracle::satisfies(p, model)) return "the printed model violates a constraint";
            // The objective is recomputed from the model, so the value printed last must belong to
            // the model shown and not to an earlier one.
            if (values.empty() || oracle::valueOf(p.objective, model) != values.back()) {
                return "the printed model is not the last one found";
            }
        } else if (startsWith(line, "s ")) {
            ++results;
            result = line;
        } else if (line == "c INTERRUPTED : 1" || line == "c TIME LIMIT  : 1") {
            ++markers;
        } else if (startsWith(line, "c Models    : ")) {
            count = line.substr(14);
        } else if (startsWith(line, "c   Optimum : ")) {
            optimum = line.substr(14);
        } else if (startsWith(line, "c Optimization: ")) {
            optimization = line.substr(16);
        } else if (!startsWith(line, "c ") && !line.empty()) {
            return "unexpected line: " + line;
        }
    }
    if (results != 1) return std::to_string(results) + " result lines";
    if (markers != (interrupted ? 1u : 0u)) return "interruption marker does not match";
    // However many answers were announced, one model line is due if there were any and none
    // otherwise.
    if (models != (answers > 0 ? 1u : 0u)) return std::to_string(models) + " model lines";
    // Each better model replaces the optimum: one model counts.
    const bool complete = !interrupted && result != "s UNKNOWN";
    const std::string models1 = answers > 0 ? "1" : "0";
    // Only the first word of the count is compared. After three answers it must be "1" for a
    // complete run and "1+" for a stopped one; without answers it is "0" or "0+".
    if (count.substr(0, count.find(' ')) != models1 + (complete ? "" : "+")) {
        return "Models " + count;
    }
    if (answers > 0) {
        if (optimum != (complete ? "yes" : "unknown")) return "Optimum " + optimum;
        // The summary prints a blank after the value, which is part of the expected text: a last
        // value of 3 requires "3 ".
        if (optimization != std::to_string(values.back()) + " ") {
            return "Optimization " + optimization;
        }
    } else if (!optimum.empty() || !optimization.empty()) {
        return "optimization summary without a model";
    }
    // An uninterrupted run with answers can pass only with OPTIMUM FOUND: UNKNOWN makes it
    // incomplete, and the next check then refuses it.
    if (complete && answers > 0 && result != "s OPTIMUM FOUND") return result + " at the end";
    if (!complete && answers > 0 && result != "s SATISFIABLE") return result + " when stopped";
    // Cuts off "s " to get the bare word. The word that goes with answers depends on whether the
    // search was finished, and this call also covers runs without answers and the exit code.
    return checkResult(r, interrupted, result.substr(2), complete ? "OPTIMUM FOUND" : "SATISFIABLE",
                       answers);
}

} // namespace cli
