#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, then configures and builds.
# Sourced by ./run and ./test. Safe to call again: it installs only what is missing and
# rebuilds incrementally.
set -euo pipefail

KORVANA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KORVANA_BUILD="$KORVANA_ROOT/build"

# The compiler cache keys objects by paths relative to the checkout, so a second clone of
# the same commit (CI's, a worktree) reuses the objects the first one compiled. Debug info
# then names paths relative to the build folder, which gdb resolves from there.
export CCACHE_BASEDIR="$KORVANA_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

# One package a line in scripts/packages/*.txt; '#' starts a comment. The lists under
# scripts/packages/optional/ are installed only by the scripts that name them.
korvana_wanted_packages() {
    local lists=("$@")
    [ ${#lists[@]} -eq 0 ] && lists=("$KORVANA_ROOT"/scripts/packages/*.txt)
    sed -e 's/#.*//' -e 's/[[:space:]]//g' "${lists[@]}" | grep -v '^$' | sort -u
}

# korvana_install_packages [LIST...]: installs what the lists (default: every list in
# scripts/packages/) name and this machine lacks.
korvana_install_packages() {
    local missing=()
    local pkg
    while read -r pkg; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done < <(korvana_wanted_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "Packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# korvana_configure [DIR [CMAKE_ARGS...]]: configures DIR (default build/) once, with the
# given arguments after the defaults.
korvana_configure() {
    local dir="${1:-$KORVANA_BUILD}"
    [ $# -gt 0 ] && shift
    local generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$KORVANA_ROOT" -B "$dir" "${generator[@]}" "${launcher[@]}" \
            -DCMAKE_BUILD_TYPE="${KORVANA_BUILD_TYPE:-Release}" "$@"
    fi
    # Qt's moc step can miss headers that a merge added to a target; a fresh scan is cheap.
    find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
}

# korvana_build [DIR [CMAKE_ARGS...]]: configures DIR as above and builds all of it.
korvana_build() {
    local dir="${1:-$KORVANA_BUILD}"
    korvana_configure "$@"
    cmake --build "$dir" --parallel "$(nproc)"
}
