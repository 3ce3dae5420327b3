#!/usr/bin/env bash
# Installs the built library into a temporary prefix and builds and runs the
# host program of examples/host against the installed files only.
#
#   host_test.sh cmake|pkg-config SOURCE_DIR BUILD_DIR LIBDIR [CXX [CXXFLAGS]]
#
# With --prefix=PREFIX in place of BUILD_DIR the host is built against what is
# already installed there.
#
# cmake:      cmake -S examples/host with CMAKE_PREFIX_PATH=PREFIX, find_package(Orvel)
# pkg-config: $CXX main.cpp $(pkg-config --cflags --libs orvel), PKG_CONFIG_PATH
#             set, run with LD_LIBRARY_PATH
# Passes when the host exits 0 and its "host: " lines (the library prints
# lines of its own) equal tests/packaging/host_expected.txt.
set -euo pipefail

mode=$1
source_dir=$2
build_dir=$3
libdir=$4
cxx=${5:-c++}
cxxflags=${6:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"

make_workdir
if [[ $build_dir == --prefix=* ]]; then
    prefix=${build_dir#--prefix=}
else
    prefix="$WORK/prefix"
    install_into "$build_dir" "$prefix"
fi
host_src="$source_dir/examples/host"

case "$mode" in
cmake)
    cmake -S "$host_src" -B "$WORK/host-build" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags -Werror" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$WORK/configure.log" 2>&1 || {
        cat "$WORK/configure.log" >&2
        fail "configuring examples/host against $prefix"
    }
    found=$(sed -n 's/^Orvel_DIR:PATH=//p' "$WORK/host-build/CMakeCache.txt")
    [ "$found" = "$prefix/$libdir/cmake/Orvel" ] || fail "find_package(Orvel) used $found, not the installed package"
    cmake --build "$WORK/host-build" >"$WORK/build.log" 2>&1 || {
        cat "$WORK/build.log" >&2
        fail "building examples/host"
    }
    host="$WORK/host-build/orvel_host"
    run=("$host")
    ;;
pkg-config)
    export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
    pkg-config --exists orvel || fail "pkg-config does not find orvel in $PKG_CONFIG_PATH"
    host="$WORK/orvel_host"
    # shellcheck disable=SC2086,SC2046
    "$cxx" $cxxflags -std=c++11 -Wall -Wextra -Werror "$host_src/main.cpp" -o "$host" \
        $(pkg-config --cflags --libs orvel) || fail "compiling examples/host/main.cpp with pkg-config's flags"
    run=(env LD_LIBRARY_PATH="$prefix/$libdir" "$host")
    ;;
*)
    fail "unknown mode $mode (cmake or pkg-config)"
    ;;
esac

status=0
"${run[@]}" >"$WORK/output.txt" 2>&1 || status=$?
grep '^host: ' "$WORK/output.txt" >"$WORK/host-lines.txt" || true
if [ "$status" -ne 0 ]; then
    cat "$WORK/output.txt" >&2
    fail "the host exited with $status"
fi
expect_same_lines "$here/host_expected.txt" "$WORK/host-lines.txt" "the host's event lines"
echo "host built through $mode against $prefix: ok"
