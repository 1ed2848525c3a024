#!/bin/sh
# Stands in for the program in the end-to-end harness of tests/e2e, which
# copies "the program" into a fresh folder and starts it there: it puts the
# Windows program ($SEESAW_WIN32_PROGRAM) beside itself and runs it under
# Wine, so that the record file lies in that folder as the harness expects.
set -e
here=$(dirname "$(readlink -f "$0")")
cp "$SEESAW_WIN32_PROGRAM" "$here/seesaw-troupe.exe"
exec wine "$here/seesaw-troupe.exe"
