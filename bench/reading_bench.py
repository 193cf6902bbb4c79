#!/usr/bin/env python3
"""Reading benchmark: generates (fixed seed) a CNF of about 5 million clauses
and compares Corvane's time to read and set it up (the "Reading" and
"Preprocessing" lines of --verbose=2) with minisat's parse time (-verb=1).
Corvane runs with --sat-prepro=no: the configuration for CNF would
otherwise eliminate variables before the search, which is solving work
that minisat's parse time does not contain either. Each run is stopped when
the search starts: only the time before it counts.

    bench/reading_bench.py [--clauses N] [--runs R]
"""

import argparse
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import build_corvane, ensure_tools, median, print_peer_versions  # noqa: E402


def generate(path, num_vars, num_clauses, seed):
    rng = random.Random(seed)
    with open(path, "w") as f:
        f.write("c random 3-SAT at clause/variable ratio %.2f, seed %d\n"
                % (num_clauses / num_vars, seed))
        f.write("p cnf %d %d\n" % (num_vars, num_clauses))
        lines = []
        for _ in range(num_clauses):
            a, b, c = rng.sample(range(1, num_vars + 1), 3)
            lines.append("%d %d %d 0\n" % (a if rng.random() < 0.5 else -a,
                                         b if rng.random() < 0.5 else -b,
                                         c if rng.random() < 0.5 else -c))
            if len(lines) == 100000:
                f.writelines(lines)
                lines = []
        f.writelines(lines)


def stream_until(cmd, pattern):
    """Runs cmd, returns its output up to the first line matching pattern, and
    stops it there: only the time before the search is of interest."""
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out = []
    for line in proc.stdout:
        out.append(line)
        if re.search(pattern, line):
            break
    proc.kill()
    proc.wait()
    return "".join(out)


def corvane_setup_time(corvane, path):
    out = stream_until([corvane, "--verbose=2", "--sat-prepro=no", path], r"Solving")
    read = re.search(r"Reading\s*: ([0-9.]+)", out)
    prep = re.search(r"Preprocessing: ([0-9.]+)", out)
    if not read or not prep:
        raise RuntimeError("corvane printed no reading time:\n" + out)
    return float(read.group(1)) + float(prep.group(1))


def minisat_parse_time(path):
    # minisat block-buffers a pipe: ask for line buffering so the line arrives at once.
    out = stream_until(["stdbuf", "-oL", "minisat", "-verb=1", path], r"Parse time")
    m = re.search(r"Parse time:\s*([0-9.]+)", out)
    if not m:
        raise RuntimeError("minisat printed no parse time:\n" + out)
    return float(m.group(1))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--clauses", type=int, default=5000000)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    if "minisat" not in ensure_tools():
        sys.exit("minisat is not available")
    corvane = build_corvane()
    path = os.path.join(os.path.dirname(corvane), "reading_%d.cnf" % args.clauses)
    if not os.path.exists(path):
        generate(path, args.clauses // 4, args.clauses, 20261218)
    ours = [corvane_setup_time(corvane, path) for _ in range(args.runs)]
    theirs = [minisat_parse_time(path) for _ in range(args.runs)]
    print("instance: %s (%.0f MB)" % (path, os.path.getsize(path) / 1e6))
    print("corvane read + setup: median %.2f s  (%s)" % (median(ours), " ".join("%.2f" % t for t in ours)))
    print("minisat parse:        median %.2f s  (%s)" % (median(theirs), " ".join("%.2f" % t for t in theirs)))
    print("ratio corvane/minisat: %.2f" % (median(ours) / max(median(theirs), 1e-9)))
    print_peer_versions(["minisat"])


if __name__ == "__main__":
    main()
