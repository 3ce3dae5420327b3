#!/usr/bin/env bash
# Installs a Windows build into a temporary prefix and checks what lands
# there: Orvel.dll in the binary directory, its import libraries (MinGW's
# libOrvel.dll.a, and Orvel.lib with Orvel.def for hosts built with
# Microsoft's compiler), the header, the CMake package pointing at the DLL and
# the MinGW import library, and the pkg-config file.
#
#   install_windows_test.sh SOURCE_DIR BUILD_DIR BINDIR LIBDIR INCLUDEDIR VERSION \
#       [LLD_LINK MSVC_HOST_DIR RUNNER...]
#
# With the last arguments, the objects of the host built for Microsoft's ABI
# (in MSVC_HOST_DIR, with its kernel32.lib) are linked again by LLD_LINK with
# the installed Orvel.lib, and the program runs (through RUNNER, e.g.
# scripts/wine-run.sh) next to the installed Orvel.dll.
set -euo pipefail

source_dir=$1
build_dir=$2
bindir=$3
libdir=$4
includedir=$5
version=$6
shift 6
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"

make_workdir
prefix="$WORK/prefix"
install_into "$build_dir" "$prefix"

expect_file "$prefix/$bindir/Orvel.dll"
expect_file "$prefix/$libdir/libOrvel.dll.a"
expect_file "$prefix/$libdir/Orvel.lib"
expect_file "$prefix/$libdir/Orvel.def"
cmp -s "$source_dir/cmake/Orvel.def" "$prefix/$libdir/Orvel.def" || fail "installed Orvel.def differs from cmake/Orvel.def"
# Orvel.lib imports the names Microsoft's compiler gives, as that compiler
# spells the import symbols (one underscore: __imp_?...).
for name in '?newPullParser@Factory@Orvel@@SAPAVPullParser@@J@Z' '??0COrvel@@QAE@XZ' '?nOrvel@@3HA' '_orvel_page_read'; do
    grep -aqF "__imp_$name" "$prefix/$libdir/Orvel.lib" || fail "Orvel.lib does not import $name"
    grep -aqF "__imp__$name" "$prefix/$libdir/Orvel.lib" && fail "Orvel.lib imports $name with an extra underscore"
done
expect_file "$prefix/$includedir/Orvel.h"
cmp -s "$source_dir/include/Orvel.h" "$prefix/$includedir/Orvel.h" || fail "installed Orvel.h differs from include/Orvel.h"
cmp -s "$source_dir/include/OrvelPage.h" "$prefix/$includedir/OrvelPage.h" || fail "installed OrvelPage.h differs from include/OrvelPage.h"
cmp -s "$source_dir/include/OrvelChannels.h" "$prefix/$includedir/OrvelChannels.h" || fail "installed OrvelChannels.h differs from include/OrvelChannels.h"
cmp -s "$source_dir/include/OrvelGeometry.h" "$prefix/$includedir/OrvelGeometry.h" || fail "installed OrvelGeometry.h differs from include/OrvelGeometry.h"

cmake_dir="$prefix/$libdir/cmake/Orvel"
for f in OrvelConfig.cmake OrvelConfigVersion.cmake OrvelTargets.cmake; do
    expect_file "$cmake_dir/$f"
done
grep -q "PACKAGE_VERSION \"$version\"" "$cmake_dir/OrvelConfigVersion.cmake" ||
    fail "OrvelConfigVersion.cmake does not carry version $version"
grep -q "IMPORTED_IMPLIB.*$libdir/libOrvel.dll.a" "$cmake_dir"/OrvelTargets-*.cmake ||
    fail "the CMake package names no import library $libdir/libOrvel.dll.a"
grep -q "IMPORTED_LOCATION.*$bindir/Orvel.dll" "$cmake_dir"/OrvelTargets-*.cmake ||
    fail "the CMake package names no $bindir/Orvel.dll"

pc="$prefix/$libdir/pkgconfig/orvel.pc"
expect_file "$pc"
grep -qx "Version: $version" "$pc" || fail "orvel.pc: $(grep Version "$pc")"
grep -qx 'Libs: -L${libdir} -lOrvel' "$pc" || fail "orvel.pc: $(grep Libs "$pc")"

if [ $# -ge 2 ]; then
    lld_link=$1
    host_dir=$2
    shift 2
    run="$WORK/msvc-host"
    mkdir -p "$run"
    cp "$prefix/$bindir/Orvel.dll" "$run/"
    "$lld_link" /nologo /nodefaultlib /entry:hostMain /subsystem:console /out:"$run/orvel_msvc_host.exe" \
        "$host_dir/msvc_host.obj" "$host_dir/bare_runtime.obj" "$prefix/$libdir/Orvel.lib" "$host_dir/kernel32.lib" ||
        fail "the host built for Microsoft's ABI does not link with the installed Orvel.lib"
    (cd "$run" && "$@" ./orvel_msvc_host.exe >"$WORK/msvc-host.log" 2>&1) || {
        cat "$WORK/msvc-host.log" >&2
        fail "the host built for Microsoft's ABI fails with the installed Orvel.dll"
    }
    echo "host built for Microsoft's ABI, linked with the installed Orvel.lib: ok"
fi

echo "Windows layout under $prefix: ok"
