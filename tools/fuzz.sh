#!/usr/bin/env bash
# Runs every fuzz target of Fuzz/ for SECONDS seconds each (default 20), starting from
# the seed corpus, and prints what each ran. Needs the clang build in build-fuzz (see
# README.md). Inputs found to crash are kept as build-fuzz/findings/<target>/crash-*;
# new inputs worth keeping grow build-fuzz/corpus/<target>.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(FileFrameSourceFuzzer UIImageFuzzer BundleImageFuzzer)
[ -d build-fuzz/corpus ] || bash tools/make_fuzz_corpus.sh build-fuzz/corpus >/dev/null

# Huge dimensions in a header are the decoders' to refuse: a failed allocation returns
# null instead of ending the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    findings=build-fuzz/findings/$target
    log=build-fuzz/findings/$target.log
    mkdir -p "$corpus" "$findings"
    # The sources say on stderr why each broken input cannot be shown: that goes to the
    # log, with libFuzzer's own report.
    if build-fuzz/Fuzz/$target "$corpus" -max_total_time="$seconds" -rss_limit_mb=3072 -timeout=30 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1; then
        runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 inputs in \2 s/p' "$log" | tail -1)
        echo "fuzz $target: ${runs:-? inputs}, corpus $(ls "$corpus" | wc -l) files, no crash"
    else
        echo "fuzz $target: FAILED; the end of $log:"
        tail -40 "$log"
        status=1
    fi
done
exit $status
