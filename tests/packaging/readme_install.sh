#!/usr/bin/env bash
# Runs the commands of the README's Install section as they stand, in a fresh
# copy of the source tree, then builds and runs the host of examples/host
# against the installed files through find_package and through pkg-config.
#
#   readme_install.sh SOURCE_DIR [gcc|clang]
#
# The copy holds the files git knows (tracked, and new ones not ignored), so no
# build directory or cache of this checkout leaks in. The only change to the
# commands: the install prefix /opt/orvel becomes a temporary directory. Fails
# when a command fails or when the build prints a compiler warning.
set -euo pipefail

source_dir=$(cd "$1" && pwd)
compiler=${2:-gcc}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"

case "$compiler" in
gcc) export CC=gcc CXX=g++ ;;
clang) export CC=clang CXX=clang++ ;;
*) fail "unknown compiler $compiler (gcc or clang)" ;;
esac

make_workdir
tree="$WORK/src"
prefix="$WORK/prefix"
mkdir -p "$tree"
mapfile -d '' listed < <(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard)
[ ${#listed[@]} -gt 0 ] || fail "git lists no files in $source_dir (a git checkout is needed)"
existing=()
for f in "${listed[@]}"; do
    [ -e "$source_dir/$f" ] && existing+=("$f")
done
(cd "$source_dir" && cp -P --parents "${existing[@]}" "$tree")
[ -f "$tree/README.md" ] || fail "copying the source tree from $source_dir"

# The sh block that follows the "## Install" heading, comments dropped.
commands=$(awk '/^## Install$/ { section = 1; next }
    section && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { sub(/[ \t]+#.*$/, ""); if ($0 != "") print }' "$tree/README.md")
[ -n "$commands" ] || fail "no commands found in the Install section of README.md"

log="$WORK/commands.log"
while IFS= read -r command; do
    command=${command//\/opt\/orvel/$prefix}
    echo "+ $command"
    (cd "$tree" && bash -euo pipefail -c "$command") >>"$log" 2>&1 || {
        tail -n 60 "$log" >&2
        fail "README Install command failed with $compiler: $command"
    }
done <<<"$commands"
if grep -E 'warning:' "$log" >&2; then
    fail "the README's build prints compiler warnings with $compiler (above)"
fi

build_dir="$tree/build/native"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build_dir/CMakeCache.txt")
[ -n "$libdir" ] || fail "no CMAKE_INSTALL_LIBDIR in $build_dir/CMakeCache.txt"
for mode in cmake pkg-config; do
    bash "$here/host_test.sh" "$mode" "$tree" "--prefix=$prefix" "$libdir" "$CXX"
done
echo "README Install commands with $compiler: ok"
