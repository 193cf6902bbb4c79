#!/usr/bin/env python3
"""Splits Corvane's time against minisat's into search effort and speed.

Builds a copy of Corvane with a propagation counter (propagation_counter.patch
applied to a copy of the tree; the product itself counts nothing), runs it and
minisat one after another on the same instances, and prints per instance the
propagations, the CPU time and the propagation rate of both. Per instance

    time ratio = propagation ratio (search effort) x cost-per-propagation ratio (speed)

and the medians of the three ratios close the table. Instances that minisat
solves in under --min-seconds are left out: their times are mostly noise.

    bench/propagation_rate.py                  # ../shared/bench/sat, 60 s timeout
    bench/propagation_rate.py --timeout 30 DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import ROOT, build_corvane, ensure_tools, median, print_peer_versions, run  # noqa: E402

PATCH = os.path.join(ROOT, "bench", "propagation_counter.patch")
SOURCES = ("CMakeLists.txt", "app", "program_opts", "vek_lib", "src", "include")


def build_counting_corvane(work):
    tree = os.path.join(work, "src-tree")
    os.mkdir(tree)
    for entry in SOURCES:
        src = os.path.join(ROOT, entry)
        if os.path.isdir(src):
            shutil.copytree(src, os.path.join(tree, entry))
        else:
            shutil.copy(src, tree)
    subprocess.run(["patch", "-s", "-p1", "-i", PATCH], cwd=tree, check=True)
    return build_corvane(tree, os.path.join(work, "build"))


def propagations(pattern, out):
    m = re.search(pattern, out, re.M)
    return int(m.group(1)) if m else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("directory", nargs="?", default=os.path.join(ROOT, "..", "shared", "bench", "sat"))
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--min-seconds", type=float, default=0.2)
    args = ap.parse_args()
    if "minisat" not in ensure_tools():
        sys.exit("minisat is not available")
    files = sorted(f for f in os.listdir(args.directory) if f.endswith(".cnf"))
    rows = []
    with tempfile.TemporaryDirectory(prefix="corvane_props_") as work:
        corvane = build_counting_corvane(work)
        print("%-26s %12s %8s %9s %12s %8s %9s %7s %7s %7s" % (
            "instance", "corvane prop", "cpu", "prop/s", "minisat prop", "cpu", "prop/s",
            "time", "props", "cost"))
        for name in files:
            path = os.path.join(args.directory, name)
            c_code, c_out, _, c_cpu, _, _ = run([corvane, path], args.timeout)
            m_code, m_out, _, m_cpu, _, _ = run(["minisat", "-verb=1", path], args.timeout)
            if c_code is None or m_code is None:
                print("%-26s timed out (%s)" % (name, "corvane" if c_code is None else "minisat"))
                continue
            cp = propagations(r"^c Propagations : (\d+)", c_out)
            mp = propagations(r"^propagations\s*:\s*(\d+)", m_out)
            if not cp or not mp or m_cpu < args.min_seconds:
                continue
            time_r, prop_r = c_cpu / m_cpu, cp / mp
            row = (time_r, prop_r, time_r / prop_r)
            rows.append(row)
            print("%-26s %12d %8.2f %8.2fM %12d %8.2f %8.2fM %7.2f %7.2f %7.2f" % (
                name[:26], cp, c_cpu, cp / max(c_cpu, 1e-3) / 1e6, mp, m_cpu,
                mp / max(m_cpu, 1e-3) / 1e6, *row))
    if rows:
        print("median over %d instances: time %.2f, propagations %.2f, cost per propagation %.2f"
              % (len(rows), median([r[0] for r in rows]), median([r[1] for r in rows]),
                 median([r[2] for r in rows])))
    print_peer_versions(["minisat"])


if __name__ == "__main__":
    main()
