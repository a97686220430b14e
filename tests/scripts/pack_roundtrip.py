#!/usr/bin/python3
"""Compressed batch files run as their plain form does.

For every case of the given .cases files that has .btm fixtures (the only
batch files the shell loads whole, and so the only ones it expands), the case
runs with each .btm fixture packed by btmpack, and once more with each .btm
fixture as the lines btmpack keeps, uncompressed. Both runs must give the same
standard output, standard error, exit code and files left behind: whatever
differs comes from compressing, expanding or running the expanded image.

The lines btmpack keeps (a line ends at a line feed; blanks and tabs at its
end go; empty lines, "::" lines and "rem " lines other than "rem >" go; each
kept line ends with a carriage return; a Ctrl+Z ends the text) are worked out
here independently, so a packer that keeps the wrong lines fails the test as
well. A case whose output differs from the original only because lines were
dropped is noted, not failed.

Files that btmpack refuses (too large, already compressed) are skipped with a
note. Where a compressed file is meant to behave differently, KNOWN names the
case and the text that may differ; everything else must still agree. A case that gives different output when run twice alike is skipped as
not repeatable.

Usage: pack_roundtrip.py --shell CRVNOS2 --btmpack BTMPACK FILE.cases...
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402

# btmpack's refusals that are no fault: the file cannot or need not be packed.
REFUSALS = ("File too large to compress", "Input file is already compressed")


# Designed differences: case title -> (why, pattern of the output that may differ).
KNOWN = {
    "LOADBTM: .btm files are in memory, others are read from disk until LOADBTM ON":
        ("a compressed file cannot be read from disk, so LOADBTM OFF leaves it in memory",
         r"LOADBTM is (ON|OFF)"),
}


class Fixture(run_cases.Section):
    """A file section whose content is given as bytes."""

    def __init__(self, section, data):
        super().__init__(section.name, section.arg, section.flags, section.start)
        self.data = data

    def text(self):
        return self.data.decode("utf-8", "surrogateescape")


def kept_lines(source):
    """The text btmpack keeps of `source` (bytes), as the shell expands it."""
    source = source.split(b"\x1a", 1)[0]
    kept = []
    for line in source.split(b"\n"):
        line = line.rstrip(b" \t")
        lower = line[:5].lower()
        if not line or line.startswith(b"::") or (lower[:4] == b"rem " and lower != b"rem >"):
            continue
        kept.append(line if line.endswith(b"\r") else line + b"\r")
    return b"".join(kept)


def pack(btmpack, source):
    """(packed bytes, None), or (None, btmpack's refusal)."""
    with tempfile.TemporaryDirectory(prefix="crvn-pack-") as work:
        plain, packed = os.path.join(work, "plain.bat"), os.path.join(work, "packed.btm")
        with open(plain, "wb") as f:
            f.write(source)
        proc = subprocess.run([btmpack, plain, packed], capture_output=True, timeout=60)
        message = proc.stderr.decode("utf-8", "replace")
        if proc.returncode == 0:
            with open(packed, "rb") as f:
                return f.read(), None
        for refusal in REFUSALS:
            if refusal in message:
                return None, refusal
        raise AssertionError(f"btmpack failed (exit {proc.returncode}): {message.strip()}")


def with_fixtures(case, replace):
    """A copy of `case` whose .btm fixtures hold replace(plain bytes)."""
    copy = run_cases.Case(case.title, case.start)
    copy.exit = case.exit
    for sec in case.sections:
        if sec.name == "file" and is_btm(sec):
            sec = Fixture(sec, replace(sec.text().encode("utf-8", "surrogateescape")))
        copy.sections.append(sec)
    return copy


def is_btm(section):
    return section.arg[0].lower().endswith(".btm")


def outcome(shell, case):
    out, err, code, timed_out, files = run_cases.run_case(shell, case)
    return {"stdout": out, "stderr": err, "exit": code, "timed out": timed_out, "files": files}


def without(pattern, result):
    """`result` with the text matching `pattern` blanked out of its outputs."""
    return dict(result, **{k: re.sub(pattern, "<may differ>", result[k])
                           for k in ("stdout", "stderr")})


def differences(expected, actual):
    lines = []
    for key in expected:
        if expected[key] != actual[key]:
            lines.append(f"  {key}: expected {expected[key]!r}")
            lines.append(f"  {' ' * len(key)}  actual   {actual[key]!r}")
    return lines


def check_case(opts, path, case, counts):
    name = f"{case.title}  ({path}:{case.start + 1})"
    missing = [p for s in case.all("skip-unless") for p in s.arg + s.text().split()
               if not shutil.which(p, path=run_cases.BASE_PATH)]
    if missing:
        print(f"SKIP {name}: {', '.join(missing)} not on PATH")
        counts["skipped"] += 1
        return
    packed = {}
    for sec in case.all("file"):
        if not is_btm(sec):
            continue
        source = sec.text().encode("utf-8", "surrogateescape")
        data, refusal = pack(opts.btmpack, source)
        if refusal:
            print(f"SKIP {name}: btmpack refuses {sec.arg[0]}: {refusal}")
            counts["skipped"] += 1
            return
        packed[source] = data

    original = outcome(opts.shell, case)
    reference_case = with_fixtures(case, kept_lines)
    reference = outcome(opts.shell, reference_case)
    result = outcome(opts.shell, with_fixtures(case, lambda source: packed[source]))
    note = "" if reference == original else " (differs from the original by the dropped lines)"
    if case.title in KNOWN and result != reference:
        why, pattern = KNOWN[case.title]
        reference, result = without(pattern, reference), without(pattern, result)
        note = f" (differs as designed: {why})"
    if result != reference:
        # A case whose own output changes from run to run proves nothing.
        if outcome(opts.shell, reference_case) != reference:
            print(f"SKIP {name}: the output differs from run to run")
            counts["skipped"] += 1
            return
        print(f"FAIL {name}: the packed files run differently from their plain lines")
        for line in differences(reference, result):
            print(line)
        counts["failed"] += 1
        return
    print(f"ok   {name}{note}")
    counts["passed"] += 1


def main():
    ap = argparse.ArgumentParser(description="Run the cases' .btm files packed and plain.")
    ap.add_argument("--shell", required=True, help="path of the built crvnos2")
    ap.add_argument("--btmpack", required=True, help="path of the built btmpack")
    ap.add_argument("files", nargs="+", metavar="FILE.cases")
    opts = ap.parse_args()
    opts.shell, opts.btmpack = os.path.abspath(opts.shell), os.path.abspath(opts.btmpack)

    counts = {"passed": 0, "failed": 0, "skipped": 0}
    for path in opts.files:
        with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
            cases = run_cases.parse(f.read().split("\n"))
        for case in cases:
            if any(is_btm(sec) for sec in case.all("file")):
                check_case(opts, path, case, counts)
    print(f"{counts['passed']} passed, {counts['failed']} failed, {counts['skipped']} skipped")
    if counts["failed"]:
        return 1
    return 0 if counts["passed"] else run_cases.SKIPPED_EXIT


if __name__ == "__main__":
    sys.exit(main())
