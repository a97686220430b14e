#!/usr/bin/python3
"""Golden script tests for crvnos2: runs the cases of .cases files, compares outputs.

    === title                  starts a case; lines before the first case are comments
    --- args                   the shell's arguments, split like a POSIX shell would
    --- stdin                  standard input (default: none, immediate end of file)
    --- file some/path         fixture file in the case directory ("dir/" makes a directory)
    --- env                    NAME=VALUE lines added to the environment
    --- skip-unless PROGRAM    skip the case when PROGRAM is not on PATH
    --- stdout / --- stderr    expected output (missing: expected empty)
    --- exit                   expected exit code (default 0)
    --- expect-file some/path  expected content of a file in the case directory after
                               the run (normalised, compared and updated like stdout)

A section holds the lines up to the next header, without trailing empty lines,
each ending with a newline. Header flags: "noeol" drops the final newline,
"escapes" enables \\e \\t \\r \\n \\\\ \\xHH, "exec" makes a fixture file
executable. In env values, <dir> stands for the case directory and <shell>
for the program under test.
"""

import argparse
import contextlib
import difflib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

TIMEOUT = 10
SKIPPED_EXIT = 77
SECTIONS = ("args", "stdin", "file", "env", "skip-unless", "stdout", "stderr", "exit",
            "expect-file")
REPEATABLE = ("file", "env", "skip-unless", "expect-file")
FLAGS = ("noeol", "escapes", "exec")
BASE_PATH = "/usr/local/bin:/usr/bin:/bin"


class CaseError(Exception):
    pass


ESCAPE_RE = re.compile(r"\\(x[0-9a-fA-F]{2}|[etrn\\])")
NAMED = {"e": "\x1b", "t": "\t", "r": "\r", "n": "\n", "\\": "\\"}


def unescape(line):
    def one(m):
        code = m.group(1)
        if code[0] != "x":
            return NAMED[code]
        byte = int(code[1:], 16)  # bytes above 0x7f stand for themselves, not code points
        return chr(byte if byte < 0x80 else 0xDC00 + byte)
    return ESCAPE_RE.sub(one, line)


def is_control(ch):
    return (ch < " " and ch != "\t") or ch == "\x7f" or "\udc80" <= ch <= "\udcff"


SPELLING = {"\x1b": "\\e", "\r": "\\r", "\n": "\\n", "\\": "\\\\"}
ON_SCREEN = dict(SPELLING, **{"\\": "\\", "\t": "\\t"})


def escape(text, for_display=False):
    """Spells text for an escapes section; on screen, tabs show and backslashes stay."""
    spelling = ON_SCREEN if for_display else SPELLING
    return "".join(spelling.get(ch, "\\x%02x" % (ord(ch) & 0xFF) if is_control(ch) else ch)
                   for ch in text)


class Section:
    def __init__(self, name, arg, flags, start):
        self.name, self.arg, self.flags, self.start = name, arg, flags, start
        self.lines = []

    @property
    def end(self):
        return self.start + 1 + len(self.lines)

    def text(self):
        lines = [unescape(l) for l in self.lines] if "escapes" in self.flags else self.lines
        return "\n".join(lines) + ("" if "noeol" in self.flags or not lines else "\n")


class Case:
    def __init__(self, title, start):
        self.title, self.start = title, start
        self.sections = []

    @property
    def end(self):
        return max([self.start + 1] + [s.end for s in self.sections])

    def get(self, name):
        return next((s for s in self.sections if s.name == name), None)

    def all(self, name):
        return [s for s in self.sections if s.name == name]

    def text(self, name, default=""):
        sec = self.get(name)
        return sec.text() if sec else default


def parse_header(line, index):
    try:
        words = shlex.split(line[3:])
    except ValueError as e:
        raise CaseError(f"line {index + 1}: {e}")
    if not words or words[0] not in SECTIONS:
        raise CaseError(f"line {index + 1}: unknown section {line!r}")
    name, rest, flags = words[0], words[1:], set()
    while rest and rest[-1] in FLAGS:
        flags.add(rest.pop())
    wanted = {"file": 1, "expect-file": 1, "skip-unless": len(rest)}.get(name, 0)
    if len(rest) != wanted:
        raise CaseError(f"line {index + 1}: '--- {name}' takes {wanted} word(s) before its flags")
    return Section(name, rest, flags, index)


def parse(lines):
    cases, case, section = [], None, None

    def close():
        while section and section.lines and section.lines[-1] == "":
            section.lines.pop()

    for i, line in enumerate(lines):
        if line == "===" or line.startswith("=== "):
            close()
            case, section = Case(line[4:].strip(), i), None
            cases.append(case)
        elif case and (line == "---" or line.startswith("--- ")):
            close()
            section = parse_header(line, i)
            if section.name not in REPEATABLE and case.get(section.name):
                raise CaseError(f"line {i + 1}: second '--- {section.name}' in one case")
            case.sections.append(section)
        elif section:
            section.lines.append(line)
    close()
    for case in cases:
        exit_text = case.text("exit", "0").strip()
        if not re.fullmatch(r"-?\d+", exit_text):
            raise CaseError(f"line {case.start + 1}: exit code {exit_text!r} is not a number")
        case.exit = int(exit_text)
    return cases


def os_version():
    """Kernel major and two-digit minor: release "6.1.0-18-amd64" gives "6.01"."""
    m = re.match(r"(\d+)\.(\d+)", os.uname().release)
    return f"{int(m[1])}.{int(m[2]):02d}" if m else None


OSVER = os_version()


def normalise(text, dirs):
    for d in sorted(set(dirs), key=len, reverse=True):
        text = text.replace(d, "<dir>")
    if OSVER:
        text = re.sub(r"(?<![\d.])" + re.escape(OSVER) + r"(?!\d)", "<osver>", text)
    return text


def make_env(root, case, shell=""):
    home = os.path.join(root, "home")
    env = {
        "PATH": BASE_PATH, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "dumb", "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": os.path.join(root, "run"),
        "TMPDIR": os.path.join(root, "tmp"),
        # DATE and TIME move only this clock (the machine's time, never set):
        # the tests run as root in CI, where they could set the real clock.
        "CRVN_TEST_CLOCK": "the machine's time, never set",
    }
    for d in env.values():
        if d.startswith(root):
            os.makedirs(d, exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    for sec in case.all("env"):
        for line in sec.text().split("\n"):
            if line.strip():
                name, eq, value = line.partition("=")
                if not eq:
                    raise CaseError(f"line {sec.start + 1}: env line {line!r} lacks '='")
                env[name] = value.replace("<dir>", root).replace("<shell>", shell)
    return env


def case_path(root, sec):
    rel = sec.arg[0]
    if os.path.isabs(rel) or ".." in rel.split("/"):
        raise CaseError(f"line {sec.start + 1}: {rel!r} is outside the case directory")
    return rel, os.path.join(root, rel)


def read_expected_files(root, case):
    """The content of each expect-file path after the run, None when it is missing."""
    files = {}
    for sec in case.all("expect-file"):
        _, target = case_path(root, sec)
        try:
            with open(target, "rb") as f:
                files[sec.arg[0]] = normalise(f.read().decode("utf-8", "surrogateescape"),
                                              (root,))
        except OSError:
            files[sec.arg[0]] = None
    return files


def make_fixtures(root, case):
    for sec in case.all("file"):
        rel = sec.arg[0]
        if os.path.isabs(rel) or ".." in rel.split("/"):
            raise CaseError(f"line {sec.start + 1}: fixture {rel!r} is outside the case directory")
        target = os.path.join(root, rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)  # all of "dir/"
        if not rel.endswith("/"):
            with open(target, "wb") as f:
                f.write(sec.text().encode("utf-8", "surrogateescape"))
            if "exec" in sec.flags:
                os.chmod(target, 0o755)


def remove_tree(path):
    # The shell may leave read-only directories behind; chmod -R skips symbolic links.
    subprocess.run(["chmod", "-R", "u+rwx", path], stderr=subprocess.DEVNULL)
    shutil.rmtree(path, ignore_errors=True)


def run_case(shell, case):
    """Returns (stdout, stderr, exit code, timed out, expect-file contents)."""
    given = tempfile.mkdtemp(prefix="crvn-case-")
    root = os.path.realpath(given)
    try:
        env = make_env(root, case, os.path.abspath(shell))
        make_fixtures(root, case)
        args = shlex.split(case.text("args"))
        with tempfile.TemporaryFile() as stdin:
            stdin.write(case.text("stdin").encode("utf-8", "surrogateescape"))
            stdin.seek(0)
            # A session of its own: no terminal, and a timeout kills its children too.
            proc = subprocess.Popen([shell] + args, cwd=root, env=env,
                                    stdin=stdin if case.get("stdin") else subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    start_new_session=True)
            timed_out = False
            try:
                out, err = proc.communicate(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                timed_out = True
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(proc.pid, signal.SIGKILL)
                out, err = proc.communicate()
        out, err = (normalise(b.decode("utf-8", "surrogateescape"), (root, given))
                    for b in (out, err))
        return out, err, proc.returncode, timed_out, read_expected_files(root, case)
    finally:
        remove_tree(given)


def show_lines(text):
    for line in re.findall(r"[^\n]*\n|[^\n]+$", text):
        end = "" if line.endswith("\n") else "  <no newline at end>"
        yield escape(line.rstrip("\n"), for_display=True) + end


def file_mismatches(case, files):
    """(section, actual content) of each expect-file that differs."""
    return [(sec, files[sec.arg[0]]) for sec in case.all("expect-file")
            if files[sec.arg[0]] != sec.text()]


def report_failure(path, case, actual, timed_out, files):
    out, err, code = actual
    print(f"FAIL {case.title}  ({path}:{case.start + 1})")
    if timed_out:
        print(f"  timed out after {TIMEOUT} s")
    print(f"  args: {case.text('args').strip() or '(none)'}")
    if case.get("stdin"):
        print("  stdin:")
        for line in show_lines(case.text("stdin")):
            print("    " + line)
    for name, act in (("stdout", out), ("stderr", err)):
        exp = case.text(name)
        if exp != act:
            diff = difflib.unified_diff(list(show_lines(exp)), list(show_lines(act)),
                                        f"expected {name}", f"actual {name}", lineterm="")
            for line in diff:
                print("  " + line)
    for sec, act in file_mismatches(case, files):
        if act is None:
            print(f"  file {sec.arg[0]}: missing after the run")
            continue
        diff = difflib.unified_diff(list(show_lines(sec.text())), list(show_lines(act)),
                                    f"expected file {sec.arg[0]}", f"actual file {sec.arg[0]}",
                                    lineterm="")
        for line in diff:
            print("  " + line)
    actual = str(code) if code >= 0 else f"killed by signal {-code} ({signal.strsignal(-code)})"
    mark = "" if code == case.exit else "   <-- differs"
    print(f"  exit: expected {case.exit}, actual {actual}{mark}")


def render(name, text):
    """Lines of a section holding exactly `text`."""
    if name == "exit":
        return ["--- exit", str(text)]
    noeol = not text.endswith("\n")
    lines = (text if noeol else text[:-1]).split("\n")
    special = (any(is_control(ch) for ch in text.replace("\n", ""))
               or any(l.startswith(("---", "===")) for l in lines) or lines[-1] == "")
    flags = []
    if special:
        flags.append("escapes")
        # A leading "-" or "=" is spelled \x2d or \x3d so the line is no header.
        lines = [("\\x%02x" % ord(l[0]) + l[1:] if l.startswith(("---", "===")) else l)
                 for l in map(escape, lines)]
        while len(lines) > 1 and lines[-1] == "":
            lines.pop()
            lines[-1] += "\\n"
        if lines == [""]:  # the text is a lone newline
            lines, noeol = ["\\n"], True
    if noeol:
        flags.append("noeol")
    return [" ".join(["---", name] + flags)] + lines


def case_edits(case, actual, files):
    """(start, end, new lines) edits turning the case's expectations into `actual`."""
    edits = [(sec.start, sec.end, render("expect-file " + sec.arg[0], act))
             for sec, act in file_mismatches(case, files) if act is not None]
    for name, value, empty in zip(("stdout", "stderr", "exit"), actual, ("", "", 0)):
        sec = case.get(name)
        expected = case.exit if name == "exit" else case.text(name)
        if expected == value:
            continue
        new = render(name, value) if value != empty or name == "exit" else []
        if sec:
            edits.append((sec.start, sec.end, new))
        else:
            after = SECTIONS[SECTIONS.index(name) + 1:]
            later = [s.start for s in case.sections if s.name in after]
            at = min(later) if later else case.end
            edits.append((at, at, new))
    return edits


def rewrite(path, lines, edits):
    # Apply bottom-up; inserts at one spot keep their stdout, stderr, exit order.
    order = sorted(enumerate(edits), key=lambda e: (e[1][0], e[0]), reverse=True)
    for _, (start, end, new) in order:
        lines[start:end] = new
    with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
        f.write("\n".join(lines))


def run_file(path, opts, counts):
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        lines = f.read().split("\n")
    cases = parse(lines)
    if not cases:
        raise CaseError("no cases in file")
    edits = []
    for case in cases:
        if opts.filter and opts.filter not in case.title:
            continue
        missing = [p for s in case.all("skip-unless") for p in s.arg + s.text().split()
                   if not shutil.which(p, path=BASE_PATH)]
        if missing:
            print(f"SKIP {case.title}: {', '.join(missing)} not on PATH")
            counts["skipped"] += 1
            continue
        out, err, code, timed_out, files = run_case(opts.shell, case)
        expected = (case.text("stdout"), case.text("stderr"), case.exit)
        if (out, err, code) == expected and not timed_out and not file_mismatches(case, files):
            print(f"ok   {case.title}")
            counts["passed"] += 1
            continue
        report_failure(path, case, (out, err, code), timed_out, files)
        counts["failed"] += 1
        if opts.update and not timed_out:
            edits.extend(case_edits(case, (out, err, code), files))
    if edits:
        rewrite(path, lines, edits)
        print(f"updated {path}")


def main():
    ap = argparse.ArgumentParser(description="Run golden .cases files against the shell.")
    ap.add_argument("--shell", required=True, help="path of the built crvnos2")
    ap.add_argument("--filter", help="run only cases whose title contains this text")
    ap.add_argument("--update", action="store_true",
                    help="rewrite the expectations of failing cases with the actual output")
    ap.add_argument("files", nargs="+", metavar="FILE.cases")
    opts = ap.parse_args()
    opts.shell = os.path.abspath(opts.shell)
    if not os.access(opts.shell, os.X_OK):
        sys.exit(f"run_cases: {opts.shell} is not an executable program")

    counts = {"passed": 0, "failed": 0, "skipped": 0}
    for path in opts.files:
        try:
            run_file(path, opts, counts)
        except (CaseError, OSError) as e:
            print(f"{path}: error: {e}")
            counts["failed"] += 1

    skipped = f", {counts['skipped']} skipped" if counts["skipped"] else ""
    print(f"{counts['passed']} passed, {counts['failed']} failed{skipped}")
    if not any(counts.values()):
        print("run_cases: no case matched")
    if counts["failed"] or not any(counts.values()):
        return 1
    return 0 if counts["passed"] else SKIPPED_EXIT


if __name__ == "__main__":
    sys.exit(main())
