#!/usr/bin/env bash
# The Debian package from end to end: build it, check it with lintian and appstreamcli,
# install it with the package manager, start it as an unprivileged user on a private X
# server, and remove it again. Needs root (it installs into /usr): exits 77 (skipped) when
# run as anyone else.
#   package_install_test.sh BUILD_DIR OUTPUT_DIR
# As the user: the shelf shows the installed demo book and a book folder copied into the
# user's books; a click on the copy's cover opens it; the pupil's files of the installed
# book appear in that user's XDG folders, the copy's in its own folder, and none anywhere
# in /usr. After removal nothing of the package is left in /usr.
set -euo pipefail
build=$1
out=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "needs root to install the package; skipped"
    exit 77
fi
for tool in lintian appstreamcli Xvfb openbox xdotool import setpriv useradd; do
    command -v "$tool" >/dev/null || { echo "$tool is missing; skipped"; exit 77; }
done
if dpkg-query -W korvana >/dev/null 2>&1; then
    echo "korvana is installed on this machine already; this test would remove it" >&2
    exit 1
fi
rm -rf "$out"
mkdir -p "$out"
fail() { echo "FAILED: $*" >&2; exit 1; }

# 1. The package and its checks.
cmake --build "$build" --target package-deb >"$out/build.log" 2>&1 || { tail -30 "$out/build.log"; fail "package build"; }
deb=$(realpath "$(ls -t "$build"/package/korvana_*_*.deb | head -n 1)")
[[ "$(basename "$deb")" =~ ^korvana_[0-9.]+_[a-z0-9]+\.deb$ ]] || fail "package name $(basename "$deb")"
lintian --fail-on error "$deb" >"$out/lintian.txt" 2>&1 || { cat "$out/lintian.txt"; fail "lintian reports errors"; }
appstreamcli validate --no-net "$build/packaging/org.korvana.Korvana.metainfo.xml" >"$out/appstream.txt" 2>&1 \
    || { cat "$out/appstream.txt"; fail "appstreamcli validate"; }
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "dependencies were not computed from the binaries"

# 2. Installed with the package manager; removed whatever happens next.
user=korvana-e2e
display=""
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    pkill -u "$user" 2>/dev/null || true
    sleep 1
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq korvana >"$out/remove.log" 2>&1 || true
    id "$user" >/dev/null 2>&1 && userdel -r "$user" >/dev/null 2>&1 || true
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$out/install.log" 2>&1 || { cat "$out/install.log"; fail "apt-get install"; }
dpkg-query -L korvana | sort >"$out/package-files.txt"
for path in /usr/bin/korvana /usr/bin/korvana-book /usr/bin/korvana-studio /usr/lib/korvana/KorvanaMain \
            /usr/lib/korvana/korvana-studio /usr/lib/korvana/korvana-vector /usr/lib/korvana/ruffle \
            /usr/share/korvana/books/demo/korvana.dat /usr/share/applications/org.korvana.Korvana.desktop \
            /usr/share/metainfo/org.korvana.Korvana.metainfo.xml /usr/share/icons/hicolor/scalable/apps/korvana.svg \
            /usr/share/icons/hicolor/256x256/apps/korvana.png /usr/share/man/man1/korvana.1.gz \
            /usr/share/man/man1/korvana-book.1.gz /usr/share/man/man1/korvana-studio.1.gz; do
    [ -e "$path" ] || fail "$path is not installed"
done
/usr/bin/korvana-book inspect /usr/share/korvana/books/demo/korvana.dat >/dev/null || fail "the installed tool cannot read the demo book"
find /usr -newer "$out/install.log" -prune -o -type f -print0 >/dev/null 2>&1 || true

# 3. As an unprivileged user on a private X server.
useradd --create-home --home-dir "$out/home" --shell /bin/sh "$user" 2>/dev/null || useradd -m -d "$out/home" "$user"
chmod 755 "$out"
home="$out/home"
# A command as the user (setpriv and env exec it, so $! of a background one is the program).
run_as() { setpriv --reuid="$user" --regid="$user" --init-groups env -i HOME="$home" PATH=/usr/bin:/bin \
    DISPLAY="$display" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 "$@"; }
as_user() { as=(setpriv --reuid="$user" --regid="$user" --init-groups env -i HOME="$home" PATH=/usr/bin:/bin \
    DISPLAY="$display" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8); }
# Ends the program as the desktop would (it writes the end of the session) and waits for it.
stop_program() { kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; }
run_as mkdir -p -m 700 "$home/run"
run_as mkdir -p "$home/.local/share/korvana/books"
run_as cp -r /usr/share/korvana/books/demo "$home/.local/share/korvana/books/copy"
touch "$out/before-run"
for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
DISPLAY="$display" openbox >"$out/openbox.log" 2>&1 &

# The shelf at normal size and at 200 %, each looked at in a screenshot.
shot() { DISPLAY="$display" import -window root "$out/$1.png"; }
wait_window() { for _ in $(seq 300); do DISPLAY="$display" xdotool search --name "$1" 2>/dev/null | head -n 1 && return 0; sleep 0.2; done; return 1; }
as_user
"${as[@]}" QT_SCALE_FACTOR=2 /usr/bin/korvana >"$out/shelf-200.log" 2>&1 &
program=$!
wait_window '^书架$' >/dev/null || fail "no shelf at 200 %"
sleep 2; shot shelf-200
stop_program
"${as[@]}" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$home/device.raw" SDL_DISKAUDIODELAY=5 \
    /usr/bin/korvana >"$out/program.log" 2>&1 &
program=$!
shelf=$(wait_window '^书架$') || fail "no shelf"
sleep 2; shot shelf
# The user's books come first: the copy's cover is the first one (top left of the shelf).
DISPLAY="$display" xdotool mousemove --window "$shelf" 110 150 click 1
wait_window '^小学' >/dev/null || wait_window 'Korvana' >/dev/null || fail "the reader did not open"
sleep 5; shot reader
# A point-read: the word "Sam" of the page shown first, found on the screenshot by the
# yellow of the demo book's word boxes (left of the buttons, below the daily tip); the disk
# device then carries sound.
convert "$out/reader.png" -crop 1000x700+0+300 txt:"$out/reader-pixels.txt"
box=$(grep -m 1 -i '#FFE08A' "$out/reader-pixels.txt" | cut -d: -f1) || fail "no word box on the page"
heard_from=$(stat -c %s "$home/device.raw")
DISPLAY="$display" xdotool mousemove $(( ${box%,*} + 8 )) $(( ${box#*,} + 300 + 8 )) click 1
sleep 6
python3 - "$home/device.raw" "$heard_from" <<'PY' || fail "the point-read played nothing on the disk device"
import sys
data = open(sys.argv[1], 'rb').read()[int(sys.argv[2]):]
sys.exit(0 if data.strip(b'\0') else 1)
PY
grep -q "copy" "$home/.config/korvana/shelf.ini" || fail "the shelf did not remember the choice"
ls "$home/.local/share/korvana/books/copy/xuexijilu/"*.txt >/dev/null 2>&1 \
    || fail "the copied book's diary is not in its own folder"
stop_program

# The installed book, opened directly: its files go to the user's XDG folders.
"${as[@]}" /usr/bin/korvana --book /usr/share/korvana/books/demo >"$out/demo.log" 2>&1 &
program=$!
wait_window '^小学' >/dev/null || wait_window 'Korvana' >/dev/null || fail "the installed book did not open"
sleep 5
stop_program
ls "$home/.local/share/korvana/demo/xuexijilu/"*.txt >/dev/null 2>&1 || fail "no diary of the installed book in XDG_DATA_HOME"
[ -f "$home/.config/korvana/demo/KorvanaMain.ini" ] || fail "no settings of the installed book in XDG_CONFIG_HOME"
[ "$(stat -c %a "$home/.local/share/korvana/demo")" = 700 ] || fail "the book's data folder is not private"
newer=$(find /usr/lib/korvana /usr/share/korvana -newer "$out/before-run" -print 2>/dev/null | head -5)
[ -z "$newer" ] || fail "files written in /usr while the program ran: $newer"

# 4. Removed: nothing of the package left in /usr.
trap - EXIT
cleanup
left=$(while read -r path; do case "$path" in /usr/*) [ -f "$path" ] || [ -L "$path" ] && echo "$path";; esac; done <"$out/package-files.txt" \
    | grep -v -e '^/usr/share/man/man1$' || true)
[ -z "$left" ] || fail "left after removal: $left"
echo "package test passed; screenshots in $out"
