#!/usr/bin/env bash
# A test that is stopped from outside leaves nothing behind: no process, no
# mount, no temporary folder. One situation of the exit's save, its game
# held at the exit with everything laid out (as root: its folders on file
# systems of their own, the game run as another user), is stopped twice:
# by the timeout of a CTest of its own, and by a SIGKILL to the test
# process alone, which leaves its children to themselves. Its temporary
# folder must be empty soon after, and no process of it left.
#   timeout_leaves_nothing.sh <save_faults_test>
set -euo pipefail

program=$(realpath "$1")
run=$(mktemp -d "${TMPDIR:-/tmp}/seesaw-stopped.XXXXXX")
chmod 755 "$run"
mkdir "$run/ctest" "$run/temp"
chmod 1777 "$run/temp"
trap 'rm -rf "$run"' EXIT

situation=record_beaten
[ "$(id -u)" -ne 0 ] || situation=full_disks  # a mount too
environment=(TMPDIR="$run/temp" SEESAW_TEST_HOLD_AT_EXIT=1 SEESAW_STOPPED_RUN="$run" XDG_CONFIG_HOME="$run/config")

# The processes of the stopped run: each has the marker in its environment.
processes() {
  { grep -lsF "SEESAW_STOPPED_RUN=$run" /proc/[0-9]*/environ 2>/dev/null || true; } | cut -d/ -f3 | tr '\n' ' '
}
mounts() { { grep -F "$run/" /proc/mounts || true; } | cut -d' ' -f2 | tr '\n' ' '; }

status=0
# What the stopped run left, once its watcher and the kernel had a moment;
# taken away afterwards, so that the next check starts clean.
check_left() {
  local how="$1, ${2#--gtest_filter=}" left_processes left_mounts left_folders
  for _ in $(seq 50); do
    left_processes=$(processes) left_mounts=$(mounts) left_folders=$(ls -A "$run/temp" | tr '\n' ' ')
    [ -z "$left_processes$left_mounts$left_folders" ] && break
    sleep 0.2
  done
  if [ -z "$left_processes$left_mounts$left_folders" ]; then
    echo "stopped by $how: no process, mount or folder left"
    return
  fi
  status=1
  [ -z "$left_processes" ] || echo "stopped by $how: $(wc -w <<<"$left_processes") processes left: $left_processes"
  [ -z "$left_mounts" ] || echo "stopped by $how: $(wc -w <<<"$left_mounts") mounts left: $left_mounts"
  [ -z "$left_folders" ] || echo "stopped by $how: $(wc -w <<<"$left_folders") temporary folders left: $left_folders"
  for pid in $left_processes; do kill -KILL "$pid" 2>/dev/null || true; done
  for mount in $left_mounts; do umount -l "$mount" 2>/dev/null || true; done
  rm -rf "${run:?}/temp/"*
}

# Stops the run of `filter` by the timeout of a CTest of its own.
stop_by_timeout() {
  local filter=$1
  cat >"$run/ctest/CTestTestfile.cmake" <<END
add_test(stopped "$program" "$filter")
set_tests_properties(stopped PROPERTIES TIMEOUT 6 ENVIRONMENT "$(IFS=';'; echo "${environment[*]}")")
END
  if ctest --test-dir "$run/ctest" --output-on-failure >"$run/ctest.log" 2>&1 ||
    ! grep -q "Timeout" "$run/ctest.log"; then
    cat "$run/ctest.log"
    echo "$filter was not stopped by its timeout" >&2
    exit 1
  fi
}

# Stops the run of `filter` by a SIGKILL to the test process alone, once its
# game is running.
stop_by_kill() {
  local filter=$1 test_process
  env "${environment[@]}" "$program" "$filter" >"$run/killed.log" 2>&1 <&- &  # standard input closed, as some runners start tests
  test_process=$!
  for _ in $(seq 100); do
    for pid in $(processes); do
      grep -qsF seesaw-exit-helper "/proc/$pid/cmdline" && break 2
    done
    sleep 0.1
  done
  sleep 2
  kill -KILL "$test_process" 2>/dev/null || true  # unless it ended by itself
  wait "$test_process" 2>/dev/null || true
}

# The save held at the game's exit; copies of the game stopped (SIGSTOP)
# while they hold a turn, which nothing but a SIGKILL ends.
for filter in "--gtest_filter=Exit/ProfileSituation.ShowsAndStoresTheBestRecord/$situation" \
  "--gtest_filter=AFrozenCopy.*"; do
  stop_by_timeout "$filter"
  check_left "its timeout" "$filter"
  stop_by_kill "$filter"
  check_left "a SIGKILL to the test process alone" "$filter"
done
exit $status
