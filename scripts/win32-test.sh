#!/usr/bin/env bash
# The Windows program's tests under Wine, in a fresh Wine prefix of the build
# folder:
#  - the region cases against GDI and the profile cases against KERNEL32,
#    compared line by line with what the same programs print on Linux
#    against the region engine and the INI store;
#  - copies of the game exiting at the same moment (exit_race), on a
#    virtual screen;
#  - the backend's own tests (GoogleTest) on a virtual screen;
#  - the end-to-end scenarios of tests/e2e against seesaw-troupe.exe, each
#    on a virtual screen of its own;
#  - the file itself: stripped, its version information, Windows Vista as
#    the least system it runs on; its command line;
#  - Latin text in a second, stock prefix, whose stand-in for the Japanese
#    faces has no Latin letters, and in the first one.
#   scripts/win32-test.sh <Windows build folder> <Linux build folder>
# Every wine call runs under a time limit; the prefix's wineserver is ended
# whatever happens.
set -euo pipefail

windows=$(realpath "$1")
linux=$(realpath "$2")
root=$(realpath "$(dirname "$0")/..")
results="$windows/test-results"
limit=${SEESAW_WINE_TIMEOUT:-180}

export WINEPREFIX="$windows/wine-prefix"
export WINEDEBUG=-all
# No offer to fetch Mono or Gecko while the prefix is made.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Wine keeps its server's folder in TMPDIR and leaves it behind when the
# server ends: the run's own folder, removed at the end.
wine_tmp=$(mktemp -d /tmp/seesaw-wine.XXXXXX)
export TMPDIR="$wine_tmp"
end_wine() { timeout 30 wineserver -k 2>/dev/null || true; }
finish() {
  end_wine
  rm -rf "$wine_tmp"
}
trap finish EXIT

echo "== the file: $(stat -c %s "$windows/seesaw-troupe.exe") bytes"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")
headers=$(i686-w64-mingw32-objdump -h -p "$windows/seesaw-troupe.exe")
if grep -q '\.debug_' <<<"$headers" ||
  ! i686-w64-mingw32-nm "$windows/seesaw-troupe.exe" 2>&1 | grep -q 'no symbols'; then
  echo "seesaw-troupe.exe is not stripped" >&2
  exit 1
fi
for field in "MajorSubsystemVersion\s+6" "MinorSubsystemVersion\s+0" "MajorOSystemVersion\s+6"; do
  grep -qE "^$field\$" <<<"$headers" || { echo "seesaw-troupe.exe: no $field in its header" >&2; exit 1; }
done
resources=$(i686-w64-mingw32-windres -J coff -O rc -i "$windows/seesaw-troupe.exe")
for value in "\"ProductName\", \"Seesaw Troupe\"" "\"OriginalFilename\", \"seesaw-troupe.exe\"" \
  "\"FileVersion\", \"$version\"" "\"ProductVersion\", \"$version\"" "\"FileDescription\", \"Seesaw Troupe"; do
  grep -qF "VALUE $value" <<<"$resources" || { echo "seesaw-troupe.exe: no VALUE $value in its version information" >&2; exit 1; }
done
# The icon at the sizes Explorer shows (a group entry's width and height as
# octal bytes, 256 as 0); the manifest: the systems it was written for, and
# version 6 of the common controls.
for size in '\\020\\020' '\\040\\040' '\\060\\060' '\\000\\000'; do
  grep -qE "^ +\"$size\\\\" <<<"$resources" || { echo "seesaw-troupe.exe: no icon of the size $size" >&2; exit 1; }
done
for os_id in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
  4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  grep -qF "supportedOS Id=\"\"{$os_id}\"\"" <<<"$resources" ||
    { echo "seesaw-troupe.exe: its manifest names no supportedOS $os_id" >&2; exit 1; }
done
grep -qF 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' <<<"$resources" ||
  { echo "seesaw-troupe.exe: its manifest asks for no common controls 6" >&2; exit 1; }
echo "   stripped, version $version, for Windows Vista and later (its manifest names Vista to 11);"
echo "   icons of 16, 32, 48 and 256; the common controls 6"

echo "== a fresh Wine prefix: $WINEPREFIX"
end_wine
rm -rf "$WINEPREFIX" "$results"
mkdir -p "$results"
timeout "$limit" wineboot -i >"$results/wineboot.log" 2>&1
timeout "$limit" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >>"$results/wineboot.log" 2>&1
# Japanese text as on a Windows with its Japanese fonts: Wine's own stand-in
# for them (Droid Sans Fallback) has no Latin letters, so the program's
# fonts go to the IPA fonts instead, and the menus' and dialogs' fonts link
# to them for the characters they lack.
for pair in "ＭＳ Ｐゴシック=IPAPGothic" "ＭＳ ゴシック=IPAGothic" "ＭＳ Ｐ明朝=IPAPMincho" \
  "ＭＳ 明朝=IPAMincho" "MS PGothic=IPAPGothic" "MS Gothic=IPAGothic" "MS UI Gothic=IPAPGothic"; do
  timeout "$limit" wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /t REG_SZ \
    /d "${pair#*=}" /f >>"$results/wineboot.log" 2>&1
done
for face in Tahoma "MS Shell Dlg"; do
  timeout "$limit" wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v "$face" /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >>"$results/wineboot.log" 2>&1
done
# The prefix was made without a display; the programs start a wineserver of
# their own on theirs.
end_wine

# A 32-bit program under a Wine without its 32-bit half exits 0 without a
# word: each case program must have printed its first line.
ran() {
  if ! head -n 1 "$1" | grep -q "$2"; then
    echo "$1: the program did not run under Wine (is wine32:i386 installed?)" >&2
    return 1
  fi
}

echo "== region cases: GDI against the region engine"
"$linux/tests/win32/region_cases" >"$results/regions-engine.txt"
timeout "$limit" wine "$windows/tests/win32/region_cases.exe" >"$results/regions-gdi.txt"
ran "$results/regions-gdi.txt" "region cases"
/usr/bin/python3 "$root/tests/win32/compare_cases.py" "$results/regions-engine.txt" "$results/regions-gdi.txt"

echo "== profile cases: KERNEL32 against the INI store"
mkdir -p "$results/profiles-store" "$results/profiles-kernel32"
"$linux/tests/win32/profile_cases" "$results/profiles-store" >"$results/profile-store.txt"
timeout "$limit" wine "$windows/tests/win32/profile_cases.exe" \
  "$(winepath -w "$results/profiles-kernel32")" >"$results/profile-kernel32.txt"
ran "$results/profile-kernel32.txt" "profile cases"
/usr/bin/python3 "$root/tests/win32/compare_cases.py" "$results/profile-store.txt" \
  "$results/profile-kernel32.txt" "$root/tests/win32/profile_differences.txt"

echo "== the command line"
answer=$(timeout "$limit" wine "$windows/seesaw-troupe.exe" --version | tr -d '\r')
if [ "$answer" != "seesaw-troupe $version" ]; then
  echo "seesaw-troupe.exe --version says '$answer', not 'seesaw-troupe $version'" >&2
  exit 1
fi
status=0
timeout "$limit" wine "$windows/seesaw-troupe.exe" --bogus 2>/dev/null || status=$?
if [ "$status" -ne 2 ]; then
  echo "seesaw-troupe.exe --bogus ends with status $status, not 2" >&2
  exit 1
fi
echo "   $answer; an unknown option: status 2"

# Runs a command on a virtual screen of its own: Xvfb picks a free display
# and tells its number.
on_screen() {
  local number="$results/display.$$" xvfb status=0
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$number" ] && break; sleep 0.1; done
  DISPLAY=":$(head -n 1 "$number")" "$@" || status=$?
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$number"
  return $status
}

echo "== copies exiting together: no record lowered"
mkdir -p "$results/race"
race_copy=$(winepath -w "$windows/tests/win32/exit_copy.exe")
race_folder=$(winepath -w "$results/race")
# The race folder by a drive letter of its own too, as a user maps one: half
# the copies name the record file through it.
ln -sfn "$results/race" "$WINEPREFIX/dosdevices/r:"
end_wine
# 129 trials of up to ten copies, each copy a Wine process of its own: on a
# busy machine this takes several times the other steps' limit.
if ! on_screen timeout "$((limit * 6))" wine "$windows/tests/win32/exit_race.exe" "$race_copy" "$race_folder" 'R:\' \
    >"$results/exit_race.txt" 2>&1; then
  cat "$results/exit_race.txt"
  echo "exit_race failed (or did not run under Wine)" >&2
  exit 1
fi
ran "$results/exit_race.txt" "exit race"
grep '^race' "$results/exit_race.txt"

echo "== the backend on the system itself"
end_wine
timeout "$limit" xvfb-run -a -s "-screen 0 1280x800x24" \
  wine "$windows/tests/win32/backend_test.exe" >"$results/backend_test.txt" 2>&1 || true
if ! grep -q '^\[  PASSED  \]' "$results/backend_test.txt" || grep -q '^\[  FAILED  \]' "$results/backend_test.txt"; then
  cat "$results/backend_test.txt"
  echo "backend_test failed (or did not run under Wine)" >&2
  exit 1
fi
grep '^\[  PASSED  \]' "$results/backend_test.txt"

echo "== end-to-end scenarios against seesaw-troupe.exe"
export SEESAW_WIN32_PROGRAM="$windows/seesaw-troupe.exe"
failed=0
# The screen's resolution as the Windows control panel sets it; programs read
# it when they start.
set_dpi() {
  timeout "$limit" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    >>"$results/wineboot.log" 2>&1
}
scenario() {
  local name=$1
  shift
  # A wineserver still up from the case programs, which ran without a
  # display, would keep its desktop without one: each scenario starts afresh.
  end_wine
  if SEESAW_E2E_TIMEOUT="$limit" "$root/tests/e2e/run.sh" "$root/tests/win32/wine-program.sh" \
      "$@" --artifacts "$results/e2e/$name" >"$results/e2e-$name.log" 2>&1; then
    echo "   $name: passed"
  else
    echo "   $name: FAILED"
    cat "$results/e2e-$name.log"
    failed=1
  fi
}
e2e=$root/tests/e2e
scenario startup "$e2e/startup.py"
scenario startup_panel "$e2e/startup.py" --panel
scenario startup_left_panel "$e2e/startup.py" --panel left
set_dpi 120
scenario startup_120dpi "$e2e/startup.py" --dpi 120
set_dpi 96
scenario throw "$e2e/throw.py"
scenario exit_empty_stack "$e2e/menu.py" --case empty_stack
scenario exit_first_record "$e2e/menu.py" --case first_record
scenario exit_larger_record_kept "$e2e/menu.py" --case larger_kept
scenario version_dialog "$root/tests/win32/version_dialog.py"
scenario language "$e2e/language.py"
scenario common_controls "$root/tests/win32/common_controls.py"
# (A press that only the program heard is an X11 case.)
scenario drag "$e2e/drag.py" --case grip_kept_from_the_first_move --case release_over_other \
  --case release_after_a_jump
# The screen changed as a user changes it on Windows (ChangeDisplaySettings);
# Wine tells its programs of nothing the X server itself changes, neither a
# resolution, nor monitors, nor a panel's room.
SEESAW_WIN32_SET_RESOLUTION="$windows/tests/win32/set_resolution.exe" \
  scenario screen_resolution "$e2e/screens.py" --case resolution
SEESAW_WIN32_SET_RESOLUTION="$windows/tests/win32/set_resolution.exe" \
  scenario held_resolution "$e2e/held.py" --case resolution_grows
scenario latin_text "$root/tests/win32/latin_text.py"

echo "== Latin text in a stock prefix, without stand-ins for the Japanese faces"
end_wine
export WINEPREFIX="$windows/wine-prefix-stock"
rm -rf "$WINEPREFIX"
timeout "$limit" wineboot -i >"$results/wineboot-stock.log" 2>&1
end_wine
timeout "$limit" xvfb-run -a -s "-screen 0 1280x800x24" \
  wine "$windows/tests/win32/backend_test.exe" --gtest_filter='Text.*' >"$results/backend_test-stock.txt" 2>&1 || true
if ! grep -q '^\[  PASSED  \] 1 test' "$results/backend_test-stock.txt"; then
  cat "$results/backend_test-stock.txt"
  echo "backend_test's text cases failed in the stock prefix" >&2
  failed=1
fi
scenario latin_text_stock "$root/tests/win32/latin_text.py"
exit $failed
