#!/usr/bin/env bash
# Redraws the component's icons in Orvalen/Resources from tools/icons/IconGenerator.cpp.
# The PNGs are committed; run this after changing a drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -Wall -Wextra -Werror tools/icons/IconGenerator.cpp \
    $(pkg-config --cflags --libs cairo) -o "$work/IconGenerator"
mkdir -p Orvalen/Resources
"$work/IconGenerator" Orvalen/Resources
echo "Icons written to Orvalen/Resources"
