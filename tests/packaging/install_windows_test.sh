#!/usr/bin/env bash
# Installs a Windows build into a temporary prefix and checks what lands
# there: Orvel.dll in the binary directory, its import library Orvel.lib, the
# header, the CMake package pointing at both, and the pkg-config file.
#
#   install_windows_test.sh SOURCE_DIR BUILD_DIR BINDIR LIBDIR INCLUDEDIR VERSION
set -euo pipefail

source_dir=$1
build_dir=$2
bindir=$3
libdir=$4
includedir=$5
version=$6
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"

make_workdir
prefix="$WORK/prefix"
install_into "$build_dir" "$prefix"

expect_file "$prefix/$bindir/Orvel.dll"
expect_file "$prefix/$libdir/Orvel.lib"
expect_file "$prefix/$includedir/Orvel.h"
cmp -s "$source_dir/include/Orvel.h" "$prefix/$includedir/Orvel.h" || fail "installed Orvel.h differs from include/Orvel.h"

cmake_dir="$prefix/$libdir/cmake/Orvel"
for f in OrvelConfig.cmake OrvelConfigVersion.cmake OrvelTargets.cmake; do
    expect_file "$cmake_dir/$f"
done
grep -q "PACKAGE_VERSION \"$version\"" "$cmake_dir/OrvelConfigVersion.cmake" ||
    fail "OrvelConfigVersion.cmake does not carry version $version"
grep -q "IMPORTED_IMPLIB.*$libdir/Orvel.lib" "$cmake_dir"/OrvelTargets-*.cmake ||
    fail "the CMake package names no import library $libdir/Orvel.lib"
grep -q "IMPORTED_LOCATION.*$bindir/Orvel.dll" "$cmake_dir"/OrvelTargets-*.cmake ||
    fail "the CMake package names no $bindir/Orvel.dll"

pc="$prefix/$libdir/pkgconfig/orvel.pc"
expect_file "$pc"
grep -qx "Version: $version" "$pc" || fail "orvel.pc: $(grep Version "$pc")"
grep -qx 'Libs: -L${libdir} -lOrvel' "$pc" || fail "orvel.pc: $(grep Libs "$pc")"

echo "Windows layout under $prefix: ok"
