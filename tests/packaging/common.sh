# Shared by the packaging tests: a temporary work directory, installing the
# build into a prefix, and checks that say what went wrong.
# shellcheck shell=bash

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A work directory removed when the test ends (kept with ORVEL_KEEP_TMP=1).
make_workdir() {
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/orvel-packaging.XXXXXX")
    if [ "${ORVEL_KEEP_TMP:-0}" != 1 ]; then
        trap 'rm -rf "$WORK"' EXIT
    else
        echo "work directory: $WORK"
    fi
}

# install_into BUILD_DIR PREFIX
install_into() {
    cmake --install "$1" --prefix "$2" >"$WORK/install.log" 2>&1 || {
        cat "$WORK/install.log" >&2
        fail "cmake --install $1 --prefix $2"
    }
}

expect_file() {
    [ -f "$1" ] || fail "missing file $1"
}

# expect_link LINK TARGET: LINK is a symbolic link whose target is TARGET.
expect_link() {
    [ -L "$1" ] || fail "$1 is not a symbolic link"
    [ "$(readlink "$1")" = "$2" ] || fail "$1 points to $(readlink "$1"), not $2"
}

# expect_same_lines EXPECTED_FILE ACTUAL_FILE WHAT
expect_same_lines() {
    if ! diff -u "$1" "$2" >&2; then
        fail "$3 differ from $1 (diff above: - expected, + actual)"
    fi
}
