#!/usr/bin/python3
"""DEL's summary line: the count of deleted files and, when the free space of
the file system grew, the bytes freed. The bytes depend on the disk and on what
else runs, so they are checked against a range: deleting 32 MiB of data frees
at least most of it, and a delete of nothing reports no bytes at all.

    del_summary.py path/to/crvnos2
"""

import os
import re
import subprocess
import sys
import tempfile

SIZE = 32 * 1024 * 1024
SUMMARY = re.compile(r"^ {0,5}(\d+) (files?) deleted(?: +([\d,]+) bytes freed)?$")


def run(shell, where, command):
    done = subprocess.run([shell, "/C", command], cwd=where, capture_output=True, text=True,
                          timeout=60, env={"PATH": "/usr/bin:/bin", "HOME": where, "LANG": "C"})
    return done.returncode, done.stdout.splitlines(), done.stderr


def summary(lines):
    found = [SUMMARY.match(line) for line in lines]
    found = [m for m in found if m]
    if len(found) != 1:
        sys.exit(f"FAIL: expected one summary line, got {lines!r}")
    return int(found[0].group(1)), found[0].group(2), found[0].group(3)


def main():
    shell = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="crvn-del-", dir=os.environ.get("TMPDIR")) as where:
        for name in ("big1.bin", "big2.bin"):
            with open(os.path.join(where, name), "wb") as f:
                # Data that no file system stores as a hole or compresses away.
                f.write(os.urandom(SIZE // 2))
                f.flush()
                os.fsync(f.fileno())
        code, lines, _ = run(shell, where, "del /t big*.bin")
        count, noun, freed = summary(lines)
        if (code, count, noun) != (0, 2, "files"):
            failures.append(f"two files: {code} {count} {noun}")
        if freed is None or int(freed.replace(",", "")) < SIZE // 2:
            failures.append(f"bytes freed after deleting {SIZE} bytes: {freed!r} in {lines!r}")
        if os.path.exists(os.path.join(where, "big1.bin")):
            failures.append("big1.bin is still there")

        open(os.path.join(where, "empty.txt"), "w").close()
        code, lines, _ = run(shell, where, "del /n empty.txt")
        count, noun, freed = summary(lines)
        if (code, count, noun, freed) != (2, 0, "files", None):
            failures.append(f"nothing deleted: {code} {count} {noun} {freed!r}")
        code, lines, _ = run(shell, where, "del /q empty.txt")
        if lines or code != 0:
            failures.append(f"/Q: {code} {lines!r}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
