#!/usr/bin/env bash
# Builds a fuzz target with clang and libFuzzer and runs it on its kept
# corpus, then merges what it found back into a minimal corpus.
#
#   tests/fuzz/run_fuzz.sh [reader|compressed|lparse|opb] [seconds]   (default reader, 600)
#
# reader feeds every format by its first character (corpus/reader,
# dimacs.dict); compressed feeds the same through gzip, bzip2, xz and lzma
# decompression (corpus/compressed, no dictionary: the inputs are binary);
# lparse and opb read every input as a logic program or a pseudo-Boolean
# problem and run it as the application does (corpus/<target>,
# <target>.dict).
#
# Environment: FUZZ_BUILD_DIR (default build-fuzzer in the repository),
# FUZZ_JOBS (parallel fuzzing processes, default 1), FUZZ_MAX_LEN (longest
# generated input in bytes, default 4096), FUZZ_RSS_MB (memory limit per
# process, default 2048), FUZZ_TIMEOUT (seconds per input before it counts
# as a hang, default 20).
#
# Corpus files named seed-* are written by hand and always kept; every other
# entry is replaced by the merge result, which keeps only inputs that reach
# code edges not reached before (hit counts are ignored, so that the kept
# corpus stays at a few hundred small files). Crashes, hangs and findings
# are written to the build directory (fuzz-artifacts/<target>/); the script then
# exits with the fuzzer's status. Stop a run early with SIGTERM to the
# fuzzer process (a background job ignores SIGINT).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
target=reader
case "${1:-}" in
reader | compressed | lparse | opb)
    target=$1
    shift
    ;;
esac
seconds=${1:-600}
build=${FUZZ_BUILD_DIR:-$root/build-fuzzer}
jobs=${FUZZ_JOBS:-1}
max_len=${FUZZ_MAX_LEN:-4096}
rss_mb=${FUZZ_RSS_MB:-2048}
timeout=${FUZZ_TIMEOUT:-20}
corpus=$root/tests/fuzz/corpus/$target
case $target in
reader) dict=$root/tests/fuzz/dimacs.dict ;;
compressed) dict= ;;
*) dict=$root/tests/fuzz/$target.dict ;;
esac

cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
    echo "run_fuzz.sh: clang++ not found (apt-get install clang)" >&2
    exit 2
fi

# Assertions stay on; -O1 keeps the instrumented engine fast enough.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF >/dev/null || exit 2
cmake --build "$build" --target "fuzz_$target" -j4 || exit 2
fuzzer=$build/tests/fuzz/fuzz_$target

artifacts=$build/fuzz-artifacts/$target
work=$(mktemp -d)
merged=$(mktemp -d)
trap 'rm -rf "$work" "$merged"' EXIT
mkdir -p "$artifacts"
cp "$corpus"/* "$work"/

common=(-max_len="$max_len" -rss_limit_mb="$rss_mb" -timeout="$timeout")
[ -n "$dict" ] && common+=(-dict="$dict")
echo "== fuzzing fuzz_$target for ${seconds}s with $jobs process(es) on $(ls "$work" | wc -l) corpus entries"
if [ "$jobs" -gt 1 ]; then
    "$fuzzer" "${common[@]}" -fork="$jobs" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts"/ "$work"
else
    "$fuzzer" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts"/ "$work"
fi
status=$?

echo "== merging the corpus"
cp "$corpus"/seed-* "$merged"/
"$fuzzer" "${common[@]}" -merge=1 -use_counters=0 "$merged" "$work" >"$build/merge-$target.log" 2>&1 || {
    echo "run_fuzz.sh: merge failed, corpus left unchanged (see $build/merge-$target.log)" >&2
    exit 2
}
find "$corpus" -maxdepth 1 -type f ! -name 'seed-*' -delete
find "$merged" -maxdepth 1 -type f ! -name 'seed-*' -exec cp {} "$corpus"/ \;
echo "== corpus: $(ls "$corpus" | wc -l) files, $(cat "$corpus"/* | wc -c) bytes"

if [ "$status" -ne 0 ]; then
    echo "== the fuzzer stopped with status $status; artifacts:" >&2
    ls -la "$artifacts" >&2
fi
exit "$status"
