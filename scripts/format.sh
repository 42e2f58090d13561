#!/usr/bin/env bash
# Formats every C++ source of the tree with the style in .clang-format.
#
# usage: scripts/format.sh            format the files in place
#        scripts/format.sh --check    list the files that differ from the style;
#                                     exits 1 when there are any
# environment: QW_JOBS   clang-format processes at once (default: the number of cores)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if ! command -v clang-format >/dev/null 2>&1; then
    echo "format.sh: installing clang-format"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends clang-format
fi

mode="${1:-}"
case "$mode" in
    "" | --check) ;;
    *)
        echo "usage: scripts/format.sh [--check]" >&2
        exit 2
        ;;
esac

mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' '*.cc')
[ "${#files[@]}" -gt 0 ] || exit 0

jobs="${QW_JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || jobs=1

if [ "$mode" = "--check" ]; then
    present=()
    for f in "${files[@]}"; do
        [ -f "$f" ] && present+=("$f")
    done
    [ "${#present[@]}" -gt 0 ] || exit 0
    # Starting clang-format costs more than formatting a file, so each of
    # `jobs` processes checks a share of the files (every jobs-th one, which
    # evens out their sizes). --dry-run reports every file whose formatted
    # text would differ, naming it at the start of the report's first line.
    groups=$((jobs < ${#present[@]} ? jobs : ${#present[@]}))
    logs="$(mktemp -d)"
    trap 'rm -rf "$logs"' EXIT
    pids=()
    for ((g = 0; g < groups; ++g)); do
        group=()
        for ((i = g; i < ${#present[@]}; i += groups)); do
            group+=("${present[i]}")
        done
        printf '%s\n' "${group[@]}" >"$logs/$g.files"
        clang-format --style=file --dry-run --Werror --ferror-limit=1 "${group[@]}" >/dev/null 2>"$logs/$g.err" &
        pids+=($!)
    done
    differ=()
    for ((g = 0; g < groups; ++g)); do
        wait "${pids[g]}" && continue
        # The group's files that the reports name; a failure that names none
        # (a bad style file, a crash) is shown as it is.
        mapfile -t named < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: (warning|error): code should be clang-formatted' \
            "$logs/$g.err" | cut -d: -f1 | sort -u | grep -Fxf - "$logs/$g.files" || true)
        if [ "${#named[@]}" -eq 0 ]; then
            cat "$logs/$g.err" >&2
            echo "format.sh: clang-format failed" >&2
            exit 1
        fi
        differ+=("${named[@]}")
    done
    if [ "${#differ[@]}" -gt 0 ]; then
        printf '%s\n' "${differ[@]}"
        echo "format.sh: ${#differ[@]} files differ from the style; run scripts/format.sh" >&2
        exit 1
    fi
    exit 0
fi

printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 -P "$jobs" clang-format --style=file -i
