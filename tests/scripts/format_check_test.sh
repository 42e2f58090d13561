#!/usr/bin/env bash
# scripts/format.sh --check on a scratch repository: silent on a tree in the
# style, names exactly the files that differ (whichever clang-format process
# checked them), and fails on a style file clang-format cannot read.
#
# usage: format_check_test.sh SOURCE_DIR
set -euo pipefail

src="$1"
command -v clang-format >/dev/null || { echo "clang-format is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/a" "$work/b"
cp "$src/scripts/format.sh" "$work/scripts/"
cp "$src/.clang-format" "$work/"
cd "$work"
git init -q .

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
# check EXPECTED_STATUS EXPECTED_LIST: runs the check with three processes.
check() {
    local status=0
    QW_JOBS=3 scripts/format.sh --check >out 2>err || status=$?
    [ "$status" -eq "$1" ] || fail "exit status $status, expected $1; output: $(cat out err)"
    [ "$(sort out)" = "$2" ] || fail "listed '$(sort out | tr '\n' ' ')', expected '$(echo "$2" | tr '\n' ' ')'"
}

# Eight files in the style, some tracked, some not yet.
for i in 1 2 3 4 5 6 7 8; do
    printf 'int f%d(int x)\n{\n    return x + %d;\n}\n' "$i" "$i" >"a/f$i.cpp"
done
printf '#pragma once\n\nint g(int);\n' >b/g.h
git add a/f1.cpp a/f2.cpp a/f3.cpp b/g.h
check 0 ""

# Files that differ in three ways, spread over the processes; one file that
# is tracked but deleted is not checked.
printf 'int f2(int x) { return x +  2; }\n' >a/f2.cpp
printf '#pragma once\n\nint g(int) ;\n' >b/g.h
printf '#include <vector>\n#include <map>\nint f7(int x)\n{\n    return x + 7;\n}\n' >a/f7.cpp
git add a/f5.cpp
rm a/f5.cpp
check 1 "$(printf 'a/f2.cpp\na/f7.cpp\nb/g.h')"
grep -q "3 files differ from the style" err || fail "no count on standard error: $(cat err)"

# A style file clang-format cannot read fails the check whatever the files.
echo "NoSuchKey: 1" >>.clang-format
status=0
QW_JOBS=3 scripts/format.sh --check >out 2>err || status=$?
[ "$status" -ne 0 ] || fail "a broken style file passed"
grep -q "clang-format failed" err || fail "no reason given: $(cat err)"
echo "format_check_test: passed"
