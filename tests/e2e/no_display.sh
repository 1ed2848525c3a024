#!/bin/sh
# Started where there is no X server to open, the program says so in one
# line on stderr and ends with status 1 (Qt alone would abort).
# usage: no_display.sh PROGRAM
program=$1
check() {  # DISPLAY's value ("" for unset), the line expected
  if [ -n "$1" ]; then
    err=$(env -u WAYLAND_DISPLAY -u SEESAW_BACKEND -u QT_QPA_PLATFORM DISPLAY="$1" "$program" 2>&1 >/dev/null)
  else
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SEESAW_BACKEND -u QT_QPA_PLATFORM "$program" 2>&1 >/dev/null)
  fi
  status=$?
  if [ "$status" -ne 1 ] || [ "$err" != "$2" ]; then
    echo "DISPLAY='$1': status $status, stderr:"; echo "$err"; echo "expected status 1 and: $2"
    exit 1
  fi
}
check "" "seesaw-troupe: no display to play on (DISPLAY is not set)"
check ":65000" "seesaw-troupe: cannot open the display ':65000'"
echo "no display: one line, status 1"
