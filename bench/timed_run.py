#!/usr/bin/env python3
"""timed_run.py OUT COMMAND [ARG ...]

Runs COMMAND and writes one line to OUT: wall seconds, user seconds, system
seconds, peak resident set in KiB and the exit code. The times come from the
operating system's accounting of the finished child (microsecond resolution,
where /usr/bin/time prints hundredths); the peak comes from /usr/bin/time,
which runs the command, since a child forked from this interpreter would
count the interpreter's own memory as its peak. Standard output of the
command is passed through; the exit code of this script is the command's.
"""
import os
import subprocess
import sys
import time


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out, command = sys.argv[1], sys.argv[2:]
    peak_file = out + ".peak"
    start = time.monotonic()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file] + command)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    child.returncode = code
    with open(peak_file) as f:
        # A failing command puts a line before the figure.
        peak = f.read().split()[-1]
    os.unlink(peak_file)
    with open(out, "w") as f:
        f.write(f"{wall:.6f} {usage.ru_utime:.6f} {usage.ru_stime:.6f} {peak} {code}\n")
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main())
