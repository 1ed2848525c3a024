#!/usr/bin/env bash
# The Debian package as a user gets it:
#  - what it holds passes Debian's checkers (lintian --pedantic,
#    desktop-file-validate, appstreamcli validate --pedantic: nothing above
#    info), and its manual page and description tell the truth about every
#    option, variable, exit status, record place and backend
#    (manual_check.py);
#  - apt-get installs it; the installed program answers --version, plays a
#    game on X11 as a user who cannot write /usr/games (the record then lands
#    in $XDG_CONFIG_HOME) and runs on sway headless through Qt's Wayland
#    platform, each time using only shared objects of its package and of
#    those it depends on (the package declares everything it loads); its
#    menu entry starts it where PATH lacks /usr/games, and its icon is there
#    at every size; apt-get remove leaves none of its files behind.
#   tests/package/package-test.sh build/seesaw-troupe_<version>_<arch>.deb <wl_input>
# (<wl_input>: the Wayland tests' input client, tests/wayland.)
# The machine may be shared: one run at a time installs the package (a lock),
# and the package is removed again whatever happens. A copy that someone
# installed by hand is left alone: the test then stops and says so.
set -euo pipefail

deb=$(realpath "$1")
wl_input=$(realpath "$2")
root=$(realpath "$(dirname "$0")/../..")
name=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
work=$(mktemp -d "${TMPDIR:-/tmp}/seesaw-package.XXXXXX")
chmod 755 "$work"
# Left while this test's copy is installed, so that a run that was killed
# before it could remove the package is told from an installation by hand.
marker=/var/lib/seesaw-troupe-package-test
player=seesaw-player

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300)

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

installed() { dpkg-query -W -f '${db:Status-Status}' "$name" 2>/dev/null | grep -qx installed; }

remove() {
  if installed; then "${apt[@]}" remove "$name" >>"$work/apt.log" 2>&1; fi
  "${sudo[@]}" rm -f "$marker"
}

cleanup() {
  if [ -n "${owner:-}" ]; then remove; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes"

echo "== what the package holds, checked"
dpkg-deb -x "$deb" "$work/tree"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$work/files"
# Nothing above info: errors and warnings fail, the pedantic notes are shown.
lintian --pedantic --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian found errors or warnings"
grep -v 'running with root privileges' "$work/lintian.txt" || true
desktop-file-validate "$work"/tree/usr/share/applications/*.desktop >"$work/desktop.txt" 2>&1 || true
cat "$work/desktop.txt"
! grep -qE '(error|warning):' "$work/desktop.txt" || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net "$work"/tree/usr/share/metainfo/*.metainfo.xml >"$work/appstream.txt" 2>&1 || true
cat "$work/appstream.txt"
! grep -qE '^[EW]:' "$work/appstream.txt" || fail "appstreamcli validate"
manual="$work/tree/usr/share/man/man6/$name.6.gz"
warnings=$(zcat "$manual" | LC_ALL=C.UTF-8 groff -k -man -ww -z -Tutf8 2>&1) || true
[ -z "$warnings" ] || fail "the manual page: $warnings"
# The manual page and the description against --help, the README and the
# program's source.
zcat "$manual" | LC_ALL=C.UTF-8 groff -k -man -Tutf8 -P-cbou 2>/dev/null >"$work/manual.txt"
"$work/tree/usr/games/$name" --help >"$work/help.txt"
/usr/bin/python3 "$root/tests/package/manual_check.py" "$work/manual.txt" "$work/help.txt" "$root" \
  "$(dpkg-deb -f "$deb" Description)" || fail "the manual page or the description is wrong"
echo "   Depends: $(dpkg-deb -f "$deb" Depends)"

echo "== installed with apt-get"
# Locked through a descriptor for reading, so that a lock file that a run
# as root left serves a run as another user too.
lock=/run/lock/seesaw-troupe-package-test.lock
[ -e "$lock" ] || (umask 0 && : >>"$lock")
exec 9<"$lock"
flock 9
if installed && [ ! -e "$marker" ]; then
  echo "$name is installed on this machine, not by this test: remove it first (apt-get remove $name)" >&2
  exit 1
fi
owner=1
remove  # what a killed run of this test left
"${sudo[@]}" touch "$marker"
"${apt[@]}" install "$deb" >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed || { fail "dpkg does not list $name as installed"; exit 1; }
while read -r file; do
  [ -e "$file" ] || fail "$file is not installed"
done <"$work/files"

program=/usr/games/$name
answer=$("$program" --version)
[ "$answer" = "$name $version" ] || fail "--version says '$answer', not '$name $version'"
status=0
"$program" --no-such-option 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ends with status $status, not 2"
man -w "$name" >/dev/null 2>&1 || fail "man does not find the manual page"

echo "== a game on a virtual screen, as a user who cannot write /usr/games"
id "$player" >/dev/null 2>&1 ||
  "${sudo[@]}" useradd --system --no-create-home --shell /usr/sbin/nologin "$player"
if "$root/tests/e2e/run.sh" "$program" "$root/tests/package/installed.py" --user "$player" --package "$name" \
    --artifacts "$work/artifacts" >"$work/game.log" 2>&1; then
  echo "   played: the record went to \$XDG_CONFIG_HOME; every shared object from the package's dependencies"
  sed -n 's/^shared objects on/   shared objects on/p' "$work/game.log"
else
  cat "$work/game.log"
  fail "the installed program's game"
fi

echo "== on sway headless, through Qt's Wayland platform"
if "$root/tests/e2e/run.sh" "$program" "$root/tests/package/installed_wayland.py" --input "$wl_input" \
    --package "$name" --artifacts "$work/artifacts-wayland" >"$work/wayland.log" 2>&1; then
  echo "   played, in English; every shared object from the package's dependencies"
  sed -n 's/^shared objects on/   shared objects on/p' "$work/wayland.log"
else
  cat "$work/wayland.log"
  fail "the installed program on Wayland"
fi

echo "== the menu entry, where PATH lacks /usr/games; the icons"
if "$root/tests/e2e/run.sh" "$program" "$root/tests/package/menu_entry.py" --entry "$name" \
    --artifacts "$work/artifacts-entry" >"$work/entry.log" 2>&1; then
  echo "   gtk-launch $name started $program; the icon at every size and as SVG"
else
  cat "$work/entry.log"
  fail "the menu entry"
fi

echo "== removed with apt-get"
"${apt[@]}" remove "$name" >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get remove"; }
"${sudo[@]}" rm -f "$marker"
owner=
! installed || fail "dpkg still lists $name"
dpkg-query -W -f '${db:Status-Abbrev}\n' "$name" 2>/dev/null | grep -q '^rc' && fail "$name left configuration files"
while read -r file; do
  [ ! -e "$file" ] || fail "$file is left after the removal"
done <"$work/files"
[ ! -e "$program.ini" ] || fail "a record was left beside the installed program"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "package test: passed"
