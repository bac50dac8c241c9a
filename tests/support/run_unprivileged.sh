#!/usr/bin/env bash
# Runs a command as an ordinary user when started as root, for the tests of the vector
# player: the program never plays a vector movie as root (the web engine cannot keep its
# sandbox there), and a test must see what a pupil's account sees, with the sandbox on.
# As root the command runs in a user namespace of its own whose one user is "nobody"
# (65534) and which holds no privilege on the machine; it still reaches the files of the
# build tree wherever the checkout lies, since the namespace's user is the caller outside.
# Any other user runs the command as it is.
# Usage: run_unprivileged.sh <command> [arguments...]
set -u

if [ "$(id -u)" != 0 ]; then
    exec "$@"
fi
if ! command -v unshare >/dev/null 2>&1 || ! unshare --user --map-user=65534 --map-group=65534 true 2>/dev/null; then
    echo "SKIP: no user namespace can be made here to run the test without root"
    exit 77
fi
# A home of its own: root's is no place for an ordinary user's files.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" unshare --user --map-user=65534 --map-group=65534 "$@"
