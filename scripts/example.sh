#!/usr/bin/env bash
# The main job: installs the Debian packages the build needs when they are
# missing (with sudo when not root), builds the bundles and the command-line
# host (Release) into build/, lists what each bundle registers, then runs the
# examples of README.md from the top folder, as written: every command of its
# sh blocks, in order. The first example writes the WAV file that later ones
# read; all of them write into build/examples/.
#
# environment: QW_JOBS  parallel build jobs (default: the number of cores)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${QW_JOBS:-$(nproc)}"

missing=()
for p in g++ cmake make libcairo2-dev pkg-config fonts-dejavu-core fonts-liberation; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQW_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$jobs" --target qwhost panelkit signalkit shapekit samplekit2 samplekit

for b in panelkit signalkit shapekit samplekit2 samplekit; do
    echo "== $b"
    build/tools/qwhost list "build/bundles/$b.so"
done

# The commands of README.md's sh blocks, one a line, a line ending in '\'
# joined with the next.
readme_commands() {
    awk '/^```sh[[:space:]]*$/ { inside = 1; next }
         /^```/ { inside = 0; next }
         inside && NF {
             command = command $0
             if (sub(/\\$/, "", command))
                 next
             print command
             command = ""
         }' README.md
}

mkdir -p build/examples
while IFS= read -r command; do
    echo "== \$ $command"
    bash -c "$command" </dev/null
done < <(readme_commands)
