#!/usr/bin/env bash
# Writes the fuzz targets' seed corpus (small valid files drawn by
# tools/FuzzCorpus/make_fuzz_corpus.cpp) into the folder given, by default
# build-fuzz/corpus: one folder per target of Fuzz/. Needs only the build's packages.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-fuzz/corpus}
build=build-fuzz/tools/FuzzCorpus
cmake -S tools/FuzzCorpus -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
"$build/make_fuzz_corpus" "$out"
