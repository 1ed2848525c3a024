#!/usr/bin/env bash
# The Windows program's tests under Wine, in a fresh Wine prefix of the build
# folder:
#  - the region cases against GDI and the profile cases against KERNEL32,
#    compared line by line with what the same programs print on Linux
#    against the region engine and the INI store;
#  - the end-to-end scenarios of tests/e2e against seesaw-troupe.exe, each
#    on a virtual screen of its own.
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

end_wine() { timeout 30 wineserver -k 2>/dev/null || true; }
trap end_wine EXIT

echo "== a fresh Wine prefix: $WINEPREFIX"
end_wine
rm -rf "$WINEPREFIX" "$results"
mkdir -p "$results"
timeout "$limit" wineboot -i >"$results/wineboot.log" 2>&1
timeout "$limit" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >>"$results/wineboot.log" 2>&1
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

echo "== end-to-end scenarios against seesaw-troupe.exe"
export SEESAW_WIN32_PROGRAM="$windows/seesaw-troupe.exe"
failed=0
scenario() {
  local name=$1
  shift
  # A wineserver still up from the case programs, which ran without a
  # display, would keep its desktop without one: each scenario starts afresh.
  end_wine
  if SEESAW_E2E_TIMEOUT="$limit" "$root/tests/e2e/run.sh" "$root/tests/win32/wine-program.sh" \
      "$root/tests/e2e/$1" --artifacts "$results/e2e/$name" "${@:2}" >"$results/e2e-$name.log" 2>&1; then
    echo "   $name: passed"
  else
    echo "   $name: FAILED"
    cat "$results/e2e-$name.log"
    failed=1
  fi
}
scenario startup startup.py
scenario startup_panel startup.py --panel
scenario throw throw.py
scenario exit_empty_stack menu.py --case empty_stack
scenario exit_first_record menu.py --case first_record
scenario exit_larger_record_kept menu.py --case larger_kept
exit $failed
