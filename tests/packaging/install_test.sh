#!/usr/bin/env bash
# Installs the built library into a temporary prefix and checks what lands
# there: the header, the shared library with its versioned SONAME and links,
# the CMake package and the pkg-config file, all carrying one version.
#
#   install_test.sh SOURCE_DIR BUILD_DIR LIBDIR INCLUDEDIR VERSION
set -euo pipefail

source_dir=$1
build_dir=$2
libdir=$3
includedir=$4
version=$5
major=${version%%.*}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"

make_workdir
prefix="$WORK/prefix"
install_into "$build_dir" "$prefix"
lib="$prefix/$libdir"

# The header, unchanged.
expect_file "$prefix/$includedir/Orvel.h"
cmp -s "$source_dir/include/Orvel.h" "$prefix/$includedir/Orvel.h" || fail "installed Orvel.h differs from include/Orvel.h"
cmp -s "$source_dir/include/OrvelPage.h" "$prefix/$includedir/OrvelPage.h" || fail "installed OrvelPage.h differs from include/OrvelPage.h"
cmp -s "$source_dir/include/OrvelChannels.h" "$prefix/$includedir/OrvelChannels.h" || fail "installed OrvelChannels.h differs from include/OrvelChannels.h"
cmp -s "$source_dir/include/OrvelGeometry.h" "$prefix/$includedir/OrvelGeometry.h" || fail "installed OrvelGeometry.h differs from include/OrvelGeometry.h"
cmp -s "$source_dir/include/OrvelLines.h" "$prefix/$includedir/OrvelLines.h" || fail "installed OrvelLines.h differs from include/OrvelLines.h"

# liborvel.so -> liborvel.so.MAJOR -> liborvel.so.VERSION, SONAME liborvel.so.MAJOR.
expect_file "$lib/liborvel.so.$version"
expect_link "$lib/liborvel.so.$major" "liborvel.so.$version"
expect_link "$lib/liborvel.so" "liborvel.so.$major"
soname=$(objdump -p "$lib/liborvel.so.$version" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = "liborvel.so.$major" ] || fail "SONAME is '$soname', not liborvel.so.$major"

# The CMake package.
for f in OrvelConfig.cmake OrvelConfigVersion.cmake OrvelTargets.cmake; do
    expect_file "$lib/cmake/Orvel/$f"
done
grep -q "PACKAGE_VERSION \"$version\"" "$lib/cmake/Orvel/OrvelConfigVersion.cmake" ||
    fail "OrvelConfigVersion.cmake does not carry version $version"
grep -q 'Orvel::orvel' "$lib/cmake/Orvel/OrvelTargets.cmake" || fail "OrvelTargets.cmake defines no Orvel::orvel"
if grep -q "$build_dir\|$source_dir" "$lib"/cmake/Orvel/*.cmake; then
    fail "the installed CMake package refers to the build or source tree"
fi

# The licence, and the CMake package saying it.
cmp -s "$source_dir/LICENSE" "$prefix/share/doc/orvel/LICENSE" || fail "LICENSE not installed in share/doc/orvel"
grep -q 'Orvel_LICENSE "Apache-2.0"' "$lib/cmake/Orvel/OrvelConfig.cmake" || fail "OrvelConfig.cmake does not name Apache-2.0"

# The pkg-config file, with the prefix the library was installed under.
pc="$lib/pkgconfig/orvel.pc"
expect_file "$pc"
export PKG_CONFIG_PATH="$lib/pkgconfig"
[ "$(pkg-config --modversion orvel)" = "$version" ] || fail "orvel.pc has version $(pkg-config --modversion orvel)"
[ "$(pkg-config --variable=prefix orvel)" = "$prefix" ] || fail "orvel.pc has prefix $(pkg-config --variable=prefix orvel)"
# (pkgconf ends its output with a space)
cflags=$(pkg-config --cflags orvel | sed 's/ *$//')
libs=$(pkg-config --libs orvel | sed 's/ *$//')
[ "$cflags" = "-I$prefix/$includedir" ] || fail "pkg-config --cflags orvel gives '$cflags'"
[ "$libs" = "-L$lib -lorvel" ] || fail "pkg-config --libs orvel gives '$libs'"

# The tool, when built, runs from the prefix without a library path: it finds
# the library installed beside it.
if [ -x "$prefix/bin/orvel" ]; then
    env -u LD_LIBRARY_PATH "$prefix/bin/orvel" --version >/dev/null ||
        fail "the installed orvel does not run without LD_LIBRARY_PATH"
fi

echo "installed layout under $prefix: ok"
