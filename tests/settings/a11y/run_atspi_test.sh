#!/usr/bin/env bash
# Runs the accessibility test of the installed program: a private D-Bus session with the
# accessibility bus, a private X server with a window manager, and the AT-SPI client.
# Usage: run_atspi_test.sh <program folder>. Exits 77 (skipped) when a piece is missing.
set -u
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

if [ -z "${KORVANA_IN_DBUS_SESSION:-}" ]; then
    if ! command -v dbus-run-session >/dev/null 2>&1 || [ ! -x "$launcher" ] \
        || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
        echo "SKIP: dbus-run-session, the accessibility bus or python3-pyatspi is missing"
        exit 77
    fi
    export KORVANA_IN_DBUS_SESSION=1
    exec dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

# Runtime and temporary folders of this run's own: the accessibility bus keeps its socket in
# the runtime folder (or ~/.cache without one) and the program its one-instance lock in the
# temporary folder, so neither a desktop session nor another run on the machine shares them.
runtime=$(mktemp -d)
chmod 0700 "$runtime"
mkdir "$runtime/tmp"
export XDG_RUNTIME_DIR=$runtime TMPDIR=$runtime/tmp
"$launcher" --launch-immediately >/dev/null 2>&1 &
bus_pid=$!
trap 'kill $bus_pid 2>/dev/null; rm -rf "$runtime"' EXIT
# The program looks for the accessibility bus once, as it starts: on a busy machine the
# launcher may not answer yet, and the program would then never appear on the bus. Wait
# until the launcher hands out the bus's address.
for _ in $(seq 1 300); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done
"$here/../../ui/xvfb/run_under_xvfb.sh" /usr/bin/python3 "$here/settings_atspi_test.py" "$1"
