#!/usr/bin/env bash
# Remakes Examples/HostApp/Resources/default_clip.avi from the test photos in Tests/data
# (see Examples/HostApp/Resources/README.md). Needs only the build's Debian packages.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tools/DefaultClip
cmake -S tools/DefaultClip -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
mkdir -p Examples/HostApp/Resources
"$build/make_default_clip" Tests/data Examples/HostApp/Resources/default_clip.avi
