#!/usr/bin/env python3
"""Runs Corvane and its peers (minisat, cadical) on the same CNF instances,
the peers interleaved with Corvane instance by instance, and prints per
solver: solved, PAR-2, total CPU time, peak memory, the ratios of Corvane to
each peer measured in this run, and per instance Corvane's conflicts next to
MiniSat's.

Every answer is checked against the manifest (when one is present) and the
other solvers, and every model Corvane prints is checked against the formula.

    bench/run_bench.py                       # ../shared/bench/sat, 60 s timeout
    bench/run_bench.py --set generated -j 4  # the generated families, 4 runs at a time
    bench/run_bench.py --timeout 30 DIR      # another directory of .cnf files
    bench/run_bench.py --variant=--heuristic=none --variant="--restarts=no --save-progress"
    bench/run_bench.py --seeds 3                # Corvane also with --seed=2 and --seed=3
    bench/run_bench.py --no-peers --easiest 12 --timeout 10 --variant=--no-lookback
                                             # the 12 instances the manifest lists first

Each variant is compared with plain Corvane: the ratio of the PAR-2 scores
and the median ratio of the CPU times on the instances both solved (where
one of them took at least 0.05 s). With --seeds K every Corvane
configuration (the defaults and each variant) runs with seeds 1..K (seed 1
is the default seed); each is then judged by its median PAR-2 over the
seeds, the spread (worst seed's PAR-2 over the best's), its PAR-2 per
instance family next to the better peer's, its time per conflict against
MiniSat's and its peak memory against the peers'.
"""

import argparse
import concurrent.futures
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import (ROOT, build_corvane, ensure_tools, median, par2, print_peer_versions,  # noqa: E402
                      print_solver_table, run)
import cnf_families  # noqa: E402

# The conflict count each solver prints: Corvane with --stats, MiniSat at
# verbosity 1 and CaDiCaL by default.
CONFLICTS = re.compile(r"^(?:c )?(?:Conflicts|conflicts)\s*:\s*(\d+)", re.M)


def conflicts_of(out):
    m = CONFLICTS.search(out)
    return int(m.group(1)) if m else None


def read_cnf(path):
    clauses, cur = [], []
    with open(path) as f:
        for line in f:
            if line.startswith(("c", "p", "%")):
                continue
            for tok in line.split():
                lit = int(tok)
                if lit == 0:
                    clauses.append(cur)
                    cur = []
                else:
                    cur.append(lit)
    return clauses


def model_ok(path, out):
    true = set()
    for line in out.splitlines():
        if line.startswith("v"):
            true.update(int(t) for t in line[1:].split() if t not in ("0",))
    return all(any(l in true for l in cl) for cl in read_cnf(path))


def load_manifest(directory):
    """file name -> its manifest row (status, family, ...); empty without a manifest."""
    path = os.path.join(directory, "MANIFEST.tsv")
    if not os.path.exists(path):
        return {}
    rows = {}
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(header, line.rstrip("\n").split("\t")))
            rows[row["file"]] = row
    return rows


def seeded(name, seed):
    return name if seed == 1 else "%s --seed=%d" % (name, seed)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("directory", nargs="?", default=None,
                    help="instances to run (default: the directory of --set)")
    ap.add_argument("--set", choices=["sat", "generated"], default="sat",
                    help="sat: ../shared/bench/sat; generated: the families of "
                         "bench/cnf_families.py, written to build-bench/generated")
    ap.add_argument("-j", "--jobs", type=int, default=1, help="runs at the same time")
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--variant", action="append", default=[],
                    help="extra Corvane option set, run as its own solver")
    ap.add_argument("--no-peers", action="store_true")
    ap.add_argument("--seeds", type=int, default=1,
                    help="run every Corvane configuration with seeds 1..N and judge it by "
                         "the median over the seeds")
    ap.add_argument("--easiest", type=int, default=0,
                    help="only the first N instances of the manifest (sorted by MiniSat time)")
    args = ap.parse_args()

    peers = [] if args.no_peers else ensure_tools()
    corvane = build_corvane()
    configs = [("corvane", [])] + [("corvane " + v, v.split()) for v in args.variant]
    seeds = range(1, max(args.seeds, 1) + 1)
    solvers = [(seeded(name, k), [corvane, "--stats"] + opts + ([] if k == 1 else ["--seed=%d" % k]))
               for name, opts in configs for k in seeds]
    if not args.no_peers:
        for p in peers:
            solvers.append((p, [p, "-verb=1"] if p == "minisat" else [p]))

    directory = args.directory
    if directory is None and args.set == "generated":
        directory = os.path.join(ROOT, "build-bench", "generated")
        cnf_families.generate(directory)
    elif directory is None:
        directory = os.path.join(ROOT, "..", "shared", "bench", "sat")
    manifest = load_manifest(directory)
    files = sorted(f for f in os.listdir(directory) if f.endswith(".cnf"))
    if args.easiest > 0:
        files = [f for f in manifest if f in files][:args.easiest]
    family = {f: manifest[f]["family"] if f in manifest and "family" in manifest[f]
              else cnf_families.family(f) for f in files}
    results = {name: {} for name, _ in solvers}
    conflicts = {name: {} for name, _ in solvers}
    problems = []
    # Submitted instance by instance, so that at any time the solvers run on
    # the same few instances and share the machine's load alike.
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(args.jobs, 1))
    pending = [(f, [pool.submit(run, cmd + [os.path.join(directory, f)], args.timeout)
                    for _, cmd in solvers]) for f in files]
    print("%-28s %-6s " % ("instance", "status") + " ".join("%14s" % n[:14] for n, _ in solvers))
    for f, futures in pending:
        path = os.path.join(directory, f)
        answers = {}
        row = []
        for (name, cmd), future in zip(solvers, futures):
            code, out, _, cpu, _, peak = future.result()
            status = {10: "SAT", 20: "UNSAT"}.get(code)
            results[name][f] = (status, cpu, peak)
            conflicts[name][f] = conflicts_of(out) if status else None
            if status:
                answers[name] = status
            if name.startswith("corvane") and status == "SAT" and not model_ok(path, out):
                problems.append("%s: %s printed a model that violates the formula" % (f, name))
            row.append("%14s" % ("%.2f %s" % (cpu, status[0]) if status else "timeout"))
        expected = manifest.get(f, {}).get("status")
        if len(set(answers.values())) > 1 or (expected and any(a != expected for a in answers.values())):
            problems.append("%s: answers disagree: %s (manifest %s)" % (f, answers, expected))
        print("%-28s %-6s " % (f, expected or "?") + " ".join(row), flush=True)
    pool.shutdown()

    def solver_par2(name, subset=None):
        return par2([results[name][f][:2] for f in (files if subset is None else subset)],
                    args.timeout)

    def median_par2(config, subset=None):
        return median([solver_par2(seeded(config, k), subset) for k in seeds])

    peer_names = [n for n, _ in solvers if not n.startswith("corvane")]
    print()
    print_solver_table([(name, list(results[name].values())) for name, _ in solvers], args.timeout)
    print_peer_versions(peers)

    print()
    for config, _ in configs:
        runs = [solver_par2(seeded(config, k)) for k in seeds]
        line = "%s: PAR-2 median %.1f" % (config, median(runs))
        if len(runs) > 1:
            line += " over seeds 1..%d (%s), worst/best seed %.2f" % (
                len(runs), " ".join("%.1f" % r for r in runs), max(runs) / max(min(runs), 1e-9))
        floor = 0.05 * len(files)
        for peer in peer_names:
            line += "; /%s %.2f" % (peer, max(median(runs), floor) / max(solver_par2(peer), floor))
        print(line)

    # A family's ratio compares PAR-2 scores floored at 0.05 s per instance:
    # below that the clock says nothing.
    families = sorted(set(family.values()))
    members = {fam: [f for f in files if family[f] == fam] for fam in families}

    def family_ratio(config, fam):
        floor = 0.05 * len(members[fam])
        return max(median_par2(config, members[fam]), floor) / max(best_peer[fam], floor)

    if peer_names:
        print()
        best_peer = {fam: min(solver_par2(p, members[fam]) for p in peer_names)
                     for fam in families}
        print("%-20s %10s " % ("family (median)", "best peer") +
              " ".join("%16s" % c[:16] for c, _ in configs))
        for fam in families:
            row = ["%10.1f %5.2f" % (median_par2(config, members[fam]), family_ratio(config, fam))
                   for config, _ in configs]
            print("%-20s %10.1f " % ("%s (%d)" % (fam, len(members[fam])), best_peer[fam]) +
                  " ".join("%16s" % r for r in row))
        for config, _ in configs:
            worst = max(families, key=lambda fam: family_ratio(config, fam))
            print("%s: worst family %s, %.2f times the better peer's PAR-2" %
                  (config, worst, family_ratio(config, worst)))

    for peer in peer_names:
        print()
        for config, _ in configs:
            ratios = [results[config][f][2] / max(results[peer][f][2], 1) for f in files]
            worst = max(zip(ratios, files))[1] if files else "-"
            print("%s/%s: peak memory ratio median %.2f max %.2f (%s)" %
                  (config, peer, median(ratios), max(ratios or [0]), worst))
    if "minisat" in results:
        print()
        names = [n for n, _ in solvers if n.startswith("corvane")] + ["minisat"]
        print("%-28s " % "conflicts" + " ".join("%14s" % n[:14] for n in names))
        for f in files:
            print("%-28s " % f + " ".join("%14s" % (conflicts[n][f] if conflicts[n][f] is not None
                                                     else "-") for n in names))
        for n in names[:-1]:
            both = [f for f in files if conflicts[n][f] and conflicts["minisat"][f]]
            ratios = [conflicts[n][f] / conflicts["minisat"][f] for f in both]
            # Time per conflict only where both runs are long enough to measure.
            timed = [f for f in both if min(results[n][f][1], results["minisat"][f][1]) >= 0.05]
            cost = [(results[n][f][1] / conflicts[n][f]) /
                    (results["minisat"][f][1] / conflicts["minisat"][f]) for f in timed]
            print("%s/minisat: conflicts ratio median %.2f over the %d instances both solved; "
                  "time per conflict ratio median %.2f over the %d of them that took 0.05 s or more"
                  % (n, median(ratios), len(both), median(cost), len(timed)))
    for name in ["corvane " + v for v in args.variant]:
        # Times below the clock's resolution say nothing about a ratio.
        both = [f for f in files if results[name][f][0] and results["corvane"][f][0] and
                max(results[name][f][1], results["corvane"][f][1]) >= 0.05]
        times = [results[name][f][1] / max(results["corvane"][f][1], 0.01) for f in both]
        print("%s/corvane: PAR-2 ratio %.2f, CPU time ratio median %.2f over the %d instances "
              "both solved, one in 0.05 s or more" %
              (name, median_par2(name) / max(median_par2("corvane"), 1e-9), median(times),
               len(both)))
    if problems:
        print("\nPROBLEMS:")
        for p in problems:
            print("  " + p)
        sys.exit(1)


if __name__ == "__main__":
    main()
