"""What the benchmark scripts share: building Corvane, installing the peers
and printing their versions, running one solver under GNU time, writing
DIMACS CNF, PAR-2 and the per-solver summary table."""

import collections
import os
import shutil
import signal
import subprocess
import tempfile
import time

TIME = "/usr/bin/time"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD_JOBS = 4

# code is the exit code, or None when the run was stopped at the time limit;
# err is the first line the solver wrote to its error output.
Run = collections.namedtuple("Run", "code out err cpu wall peak")


def build_corvane(source=ROOT, build=os.path.join(ROOT, "build-bench")):
    subprocess.run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                    "-DCORVANE_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", str(BUILD_JOBS), "--target", "corvane"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, "corvane")


def ensure_packages(programs):
    """programs maps a program name (or an absolute path) to the Debian package
    that ships it. Installs the packages of the missing ones with apt-get and
    returns the programs that are available afterwards."""
    def present(p):
        return os.path.exists(p) if os.path.isabs(p) else shutil.which(p) is not None

    wanted = dict(programs, **{TIME: "time"})
    missing = sorted({pkg for prog, pkg in wanted.items() if not present(prog)})
    if missing:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "update"], stdout=subprocess.DEVNULL, env=env)
        subprocess.run(["apt-get", "install", "-y"] + missing, stdout=subprocess.DEVNULL, env=env)
    return [p for p in programs if present(p)]


def ensure_tools():
    """The CNF peers, minisat and cadical."""
    return ensure_packages({"minisat": "minisat", "cadical": "cadical"})


def stop_solver(time_pid):
    """Kills the children of GNU time (the solver) and waits until GNU time
    has reaped them and written its report; then kills what is left of the
    process group."""
    try:
        with open("/proc/%d/task/%d/children" % (time_pid, time_pid)) as f:
            children = [int(p) for p in f.read().split()]
    except OSError:
        children = []
    for pid in children:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if children:
        # WNOWAIT leaves GNU time to Popen, which reaps it.
        os.waitid(os.P_PID, time_pid, os.WEXITED | os.WNOWAIT)
    try:
        os.killpg(time_pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def run(cmd, timeout):
    """Runs cmd under GNU time, which reports the child's own CPU time (all its
    threads) and peak resident memory. GNU time is a small process: a child
    forked from this Python process directly would carry the parent's
    resident size in its peak. At the time limit only the solver is killed,
    so that GNU time reports the peak of a stopped run too. cpu is the
    timeout when the run was stopped; peak is in KiB."""
    fd, report = tempfile.mkstemp(prefix="corvane_bench_")
    os.close(fd)
    start = time.monotonic()
    proc = subprocess.Popen([TIME, "-f", "%U %S %M", "-o", report] + cmd, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=timeout)
        code = proc.returncode
    except subprocess.TimeoutExpired:
        stop_solver(proc.pid)
        out, err = proc.communicate()
        code = None
    wall = time.monotonic() - start
    cpu, peak = float(timeout), 0
    with open(report) as f:
        fields = f.read().split()
    os.remove(report)
    if len(fields) >= 3:
        peak = int(fields[-1])
        if code is not None:
            cpu = float(fields[-3]) + float(fields[-2])
    lines = err.decode(errors="replace").strip().splitlines()
    return Run(code, out.decode(errors="replace"), lines[0] if lines else "", cpu, wall, peak)


def write_dimacs(path, num_vars, clauses, comment=None):
    with open(path, "w") as f:
        if comment:
            f.write("c %s\n" % comment)
        f.write("p cnf %d %d\n" % (num_vars, len(clauses)))
        f.writelines(" ".join(map(str, c)) + " 0\n" for c in clauses)


# The Debian package of each peer.
PEER_PACKAGES = {"minisat": "minisat", "cadical": "cadical", "minisat+": "minisat+",
                 "sat4j": "sat4j"}


def print_peer_versions(peers):
    """Prints the Debian package version of each peer that ran (dpkg-query
    knows them; the binaries do not all print theirs)."""
    versions = []
    for peer in peers:
        p = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", PEER_PACKAGES[peer]],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        known = p.returncode == 0 and p.stdout
        versions.append("%s %s" % (peer, p.stdout if known else "(version unknown)"))
    if versions:
        print("peers (Debian package versions): " + ", ".join(versions))


def disagreements(name, statuses, expected, optima, found):
    """What is wrong with the answers to instance name: statuses maps each
    solver that answered to SAT or UNSAT, expected is the status known in
    advance (or None); optima map the solvers that proved an optimum to it
    and found those that did not to the cost of their best model."""
    problems = []
    claimed = set(statuses.values())
    if len(claimed) > 1 or (expected and claimed - {expected}):
        problems.append("%s: answers disagree: %s (known: %s)" % (name, statuses, expected))
    if len(set(optima.values())) > 1:
        problems.append("%s: optima disagree: %s" % (name, optima))
    if optima:
        best = min(optima.values())
        better = {k: v for k, v in found.items() if v < best}
        if better:
            problems.append("%s: models better than the optimum %d: %s" % (name, best, better))
    return problems


def cell(status, cpu, answered):
    """A table cell: the CPU time and the status's first letter for an
    answered status (one of answered), else the status itself."""
    if status in answered:
        return "%.2f %s" % (cpu, status[0])
    return status.lower()


def median(xs):
    xs = sorted(xs)
    n = len(xs)
    return 0.0 if n == 0 else (xs[n // 2] if n % 2 else (xs[n // 2 - 1] + xs[n // 2]) / 2)


def par2(outcomes, timeout):
    """outcomes: (solved, cpu) pairs; an unsolved run counts twice the timeout."""
    return sum(cpu if solved else 2 * timeout for solved, cpu in outcomes)


def print_solver_table(rows, timeout, width=26, extra=None):
    """rows: (solver name, [(solved, cpu, peak KiB) per instance]). Prints
    solved count, PAR-2, CPU time of the solved instances and peak memory;
    extra, when given, is (header, {solver name: text}): one more column
    after the solved count."""
    head, texts = extra or ("", {})
    column = max([len(head)] + [len(t) for t in texts.values()]) if extra else 0

    def after_solved(text):
        return " %*s" % (column, text) if extra else ""

    print("%-*s %7s%s %10s %10s %12s %14s" % (width, "solver", "solved", after_solved(head), "PAR-2",
                                             "CPU (s)", "peak MiB med", "peak MiB max"))
    for name, outcomes in rows:
        solved = sum(1 for s, _, _ in outcomes if s)
        cpu = sum(c for s, c, _ in outcomes if s)
        peaks = [p / 1024.0 for _, _, p in outcomes]
        print("%-*s %4d/%-2d%s %10.1f %10.1f %12.1f %14.1f" % (
            width, name, solved, len(outcomes), after_solved(texts.get(name, "")),
            par2([(s, c) for s, c, _ in outcomes], timeout), cpu, median(peaks), max(peaks or [0])))


def print_family_table(names, families, par2_of, width=26):
    """One row per solver with its PAR-2 on each instance family;
    par2_of(name, family) gives the value."""
    print("%-*s" % (width, "PAR-2 per family") + "".join("%12s" % f[:11] for f in families))
    for n in names:
        print("%-*s" % (width, n[:width - 1]) + "".join("%12.1f" % par2_of(n, f) for f in families))
