#!/usr/bin/env bash
# Fails when a tracked C++ file is not formatted by the repository's .clang-format.
# `tools/check-format.sh --fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is needed (Debian package clang-format)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.cc')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/check-format.$$; then
    grep -oE '^[^:]+\.(cpp|hpp|h|cc)' /tmp/check-format.$$ | sort -u | sed 's/^/not formatted: /' >&2
    rm -f /tmp/check-format.$$
    echo "Run tools/check-format.sh --fix" >&2
    exit 1
fi
rm -f /tmp/check-format.$$
echo "All ${#files[@]} C++ files are formatted."
