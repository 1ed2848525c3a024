#!/usr/bin/python3
"""Compares what a case program printed on Linux (against the region engine
or the INI store) with what its Windows build printed under Wine (against
GDI or KERNEL32). Each line is "case: result". Every case must give the same
result on both, except those listed in a differences file, which must give
there exactly the Windows result listed.

    compare_cases.py <linux output> <windows output> [<differences file>]
"""

import sys


def results(path):
    """The lines of a case program's output as (case, result), in order; the
    Windows build writes CRLF line ends."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = [line.rstrip("\r\n") for line in f]
    return [tuple(line.split(": ", 1)) if ": " in line else (line, "") for line in lines]


def differences(path):
    """case -> the Windows result, from a file of "case: result" lines with #
    comments and blank lines between them."""
    listed = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                case, result = line.split(": ", 1)
                listed[case] = result
    return listed


def main():
    linux, windows = results(sys.argv[1]), results(sys.argv[2])
    listed = differences(sys.argv[3]) if len(sys.argv) > 3 else {}
    faults = []
    if [case for case, _ in linux] != [case for case, _ in windows]:
        faults.append(f"the two ran different cases: {len(linux)} lines on Linux, {len(windows)} on Windows")
    for (case, on_linux), (_, on_windows) in zip(linux, windows):
        wanted = listed.pop(case, on_linux)
        if on_windows != wanted:
            faults.append(f"{case}:\n  Linux:   {on_linux}\n  Windows: {on_windows}"
                          + (f"\n  listed:  {wanted}" if wanted != on_linux else ""))
    faults += [f"{case}: listed as a difference, but the programs never ran it" for case in listed]
    for fault in faults:
        print(fault)
    print(f"{len(linux)} cases, {len(faults)} faults")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
