#!/usr/bin/env bash
# Makes the Debian package of a build with CPack and checks it: its fields,
# its file list (dpkg-deb -c) and the pkg-config file inside it.
#
#   deb_test.sh BUILD_DIR VERSION LIBDIR [TOOL...]
#
# TOOL: programs that the package must hold in usr/bin. The package is left
# in BUILD_DIR/packages.
set -euo pipefail

build_dir=$1
version=$2
libdir=$3
shift 3
tools=("$@")
major=${version%%.*}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"

make_workdir
(cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake) >"$WORK/cpack.log" 2>&1 || {
    cat "$WORK/cpack.log" >&2
    fail "cpack -G DEB in $build_dir"
}
arch=$(dpkg --print-architecture)
deb="$build_dir/packages/orvel_${version}_${arch}.deb"
expect_file "$deb"

field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = orvel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
case "$(field Depends)" in
*libstdc++6*) ;;
*) fail "Depends '$(field Depends)' lacks libstdc++6" ;;
esac

# "dpkg-deb -c" lists tar entries: ./usr/lib/liborvel.so.1 -> liborvel.so.1.0.0
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$WORK/files.txt"
expect_entry() {
    grep -qxF "$1" "$WORK/files.txt" || {
        cat "$WORK/files.txt" >&2
        fail "the package lacks $1"
    }
}
expect_entry "./usr/include/Orvel.h"
expect_entry "./usr/include/OrvelPage.h"
expect_entry "./usr/include/OrvelChannels.h"
expect_entry "./usr/include/OrvelGeometry.h"
expect_entry "./usr/include/OrvelLines.h"
expect_entry "./usr/$libdir/liborvel.so.$version"
expect_entry "./usr/$libdir/liborvel.so.$major -> liborvel.so.$version"
expect_entry "./usr/$libdir/liborvel.so -> liborvel.so.$major"
expect_entry "./usr/$libdir/cmake/Orvel/OrvelConfig.cmake"
expect_entry "./usr/$libdir/cmake/Orvel/OrvelConfigVersion.cmake"
expect_entry "./usr/$libdir/cmake/Orvel/OrvelTargets.cmake"
expect_entry "./usr/$libdir/pkgconfig/orvel.pc"
expect_entry "./usr/share/doc/orvel/copyright"
expect_entry "./usr/share/doc/orvel/LICENSE"
for tool in "${tools[@]}"; do
    expect_entry "./usr/bin/$tool"
done
# Nothing of the test suite, and nothing outside /usr.
if grep -v '^\./usr/\|^\./$' "$WORK/files.txt" | grep -q .; then
    fail "entries outside usr/: $(grep -v '^\./usr/\|^\./$' "$WORK/files.txt" | tr '\n' ' ')"
fi
if grep -qi 'gtest\|gmock\|_tests' "$WORK/files.txt"; then
    fail "test programs or GoogleTest in the package"
fi

# The pkg-config file inside names /usr, where the package installs.
dpkg-deb -x "$deb" "$WORK/root"
grep -qx 'prefix=/usr' "$WORK/root/usr/$libdir/pkgconfig/orvel.pc" ||
    fail "orvel.pc in the package: $(head -1 "$WORK/root/usr/$libdir/pkgconfig/orvel.pc")"

# The copyright file names the licence by its SPDX identifier.
grep -qx 'License: Apache-2.0' "$WORK/root/usr/share/doc/orvel/copyright" ||
    fail "the package's copyright file does not name Apache-2.0"

echo "package $deb: ok"
