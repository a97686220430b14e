#!/usr/bin/python3
"""The line editor and the popup lists at a terminal: the shell runs on a
pseudo-terminal, keys are typed as an xterm sends them, and what the
terminal would show is read back from a terminal model (pyte).

Usage: editor_test.py PATH-TO-CRVNOS2
"""

import fcntl
import os
import pty
import re
import select
import signal
import struct
import sys
import termios
import time

try:
    import pyte
except ImportError:  # scripts/setup.sh installs python3-pyte
    print("skipped: python3-pyte is not installed")
    sys.exit(77)

import harness
from harness import TIMEOUT

# What an xterm sends for the keys.
KEYS = {
    "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D",
    "Home": b"\x1b[H", "End": b"\x1b[F", "Ins": b"\x1b[2~", "Del": b"\x1b[3~",
    "PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~",
    "C-Up": b"\x1b[1;5A", "C-Down": b"\x1b[1;5B", "C-Right": b"\x1b[1;5C", "C-Left": b"\x1b[1;5D",
    "C-Home": b"\x1b[1;5H", "C-End": b"\x1b[1;5F", "C-PgUp": b"\x1b[5;5~",
    "S-Left": b"\x1b[1;2D", "S-Right": b"\x1b[1;2C", "S-Home": b"\x1b[1;2H",
    "F1": b"\x1bOP", "F3": b"\x1bOR", "F5": b"\x1b[15~", "F6": b"\x1b[17~", "F7": b"\x1b[18~",
    "F8": b"\x1b[19~", "F9": b"\x1b[20~", "F10": b"\x1b[21~", "F2": b"\x1bOQ",
    "F12": b"\x1b[24~",
    "Esc": b"\x1b", "Enter": b"\r", "Bksp": b"\x7f", "Tab": b"\t",
    "C-c": b"\x03", "C-d": b"\x04", "C-e": b"\x05", "C-k": b"\x0b", "C-l": b"\x0c",
    "C-r": b"\x12",
}


# A control sequence in the terminal's output.
SEQUENCE = re.compile(r"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b\][^\x07]*\x07")


class AnsweringScreen(pyte.Screen):
    """A terminal model that answers the cursor position query, as a
    terminal does."""

    def __init__(self, columns, rows, fd):
        super().__init__(columns, rows)
        self.fd = fd

    def write_process_input(self, data):
        os.write(self.fd, data.encode())


class Terminal:
    """The shell on a pseudo-terminal of `columns` by `rows`, with the
    terminal model fed everything it writes."""

    def __init__(self, shell, home, columns=60, rows=16, term="xterm", directory=None, **env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            os.chdir(directory or home)
            os.execve(shell, [shell], harness.clean_env(home, PROMPT="$$ ", TERM=term, **env))
        self.screen = AnsweringScreen(columns, rows, self.fd)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = b""
        self.wait_prompt()

    def pump(self, seconds):
        """Feeds the model what arrives within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                return
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.raw += chunk
            self.stream.feed(chunk)

    def wait(self, predicate, what):
        deadline = time.monotonic() + TIMEOUT
        while not predicate():
            assert time.monotonic() < deadline, f"timed out waiting for {what}:\n{self.text()}"
            self.pump(0.05)
        self.pump(0.05)  # what belongs with it

    def wait_for(self, text):
        self.wait(lambda: text in self.text(), repr(text))

    def wait_prompt(self):
        """Until the cursor rests right after a fresh "$ "."""
        def at_prompt():
            row = self.screen.display[self.screen.cursor.y]
            return row[:self.screen.cursor.x].endswith("$ ") and not row[self.screen.cursor.x:].strip()
        self.wait(at_prompt, "the prompt")

    def keys(self, *names, pause=0.0):
        for name in names:
            os.write(self.fd, KEYS[name] if name in KEYS else name.encode())
            if name == "Esc" or pause:
                time.sleep(max(pause, 0.12))  # Esc alone is told from a sequence by a pause
            self.pump(0.01)

    def settle(self):
        self.pump(0.3)

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def cursor_row(self):
        return self.screen.display[self.screen.cursor.y].rstrip()

    def input_line(self):
        """The line being edited: the cursor's row from the last prompt on,
        with the rows it wraps onto."""
        rows = self.screen.display
        y = self.screen.cursor.y
        while y > 0 and "$ " not in rows[y]:
            y -= 1
        if "$ " not in rows[y]:
            return ""
        start = rows[y].rindex("$ ") + 2
        text = rows[y][start:]
        for row in rows[y + 1:]:
            if row.startswith("$ "):
                break
            text += row
        return text.rstrip()

    def resize(self, columns, rows):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.screen.resize(rows, columns)

    def close(self):
        try:
            os.write(self.fd, b"\x03exit\r")
        except OSError:
            pass
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            done, _ = os.waitpid(self.pid, os.WNOHANG)
            if done:
                break
            self.pump(0.05)
        else:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)

    def run(self, line):
        """Types a command line and waits for the next prompt."""
        self.keys(line, "Enter")
        self.wait_prompt()


def last_output(t):
    """The last row written before the prompt."""
    rows = [row for row in t.text().split("\n") if row.strip()]
    return rows[-2].strip()


def with_terminal(test):
    def run(shell, home):
        terminal = None
        try:
            terminal = Terminal(shell, home, **getattr(test, "terminal", {}))
            test(terminal, home)
        finally:
            if terminal:
                terminal.close()
    run.__name__ = test.__name__
    return run


def terminal(**options):
    def mark(test):
        test.terminal = options
        return test
    return mark


# ---------------------------------------------------------------------------

@with_terminal
def test_movement_insert_overstrike_and_deletion(t, home):
    t.keys("echo abc", "Left", "Left", "X")
    t.settle()
    assert t.input_line() == "echo aXbc", t.text()
    t.keys("Home", "C-Right", "Del", "End", "Bksp", "Ins", "Home", "E", "C")
    t.settle()
    assert t.input_line() == "ECho Xb", t.text()
    t.keys("Ins", "End", " two words", "C-l", "!")
    t.settle()
    assert t.input_line() == "ECho Xb two !", t.text()
    t.keys("Home", "C-Right", "C-r")
    t.settle()
    assert t.input_line() == "ECho two !", t.text()
    t.keys("C-End")
    t.settle()
    assert t.input_line() == "ECho", t.text()
    t.keys("fin", "Home", "C-Right", "C-Home")
    t.settle()
    assert t.input_line() == "fin", t.text()
    t.keys("Esc")
    t.settle()
    assert t.input_line() == "", t.text()
    t.run("echo done")
    assert "\ndone\n" in t.text() + "\n", t.text()


@with_terminal
def test_selection_is_replaced_by_a_typed_character(t, home):
    t.keys("echo abcdef", "Left", "S-Left", "S-Left", "S-Left", "Z")
    t.settle()
    assert t.input_line() == "echo abZf", t.text()
    t.keys("S-Home", "Bksp")
    t.settle()
    assert t.input_line() == "f", t.text()


@with_terminal
@terminal(columns=30, rows=12)
def test_a_long_line_wraps_and_edits_in_place(t, home):
    body = "".join(chr(ord("a") + i % 26) for i in range(70))
    t.keys("echo " + body)
    t.settle()
    assert t.input_line() == "echo " + body, t.text()
    t.keys("Home", "C-Right", "<", "End", ">")
    t.settle()
    assert t.input_line() == "echo <" + body + ">", t.text()
    # Deleting from the start pulls every row back.
    t.keys("Home", "C-r")
    t.settle()
    assert t.input_line() == "<" + body + ">", t.text()
    t.keys("C-End", "echo " + body, "Enter")
    t.wait_prompt()
    assert body[:25] in t.text(), t.text()


@with_terminal
def test_characters_beyond_ascii_are_one_character_each(t, home):
    t.keys("echo ünï 漢字x", "Left", "Left", "Bksp", "Left", "Left", "Del")
    t.settle()
    assert t.input_line() == "echo ün 字x", t.text()
    t.keys("Esc")
    t.run("echo ünï 漢字 ✓")
    assert "\nünï 漢字 ✓" in t.text(), t.text()


@with_terminal
def test_wide_characters_take_two_cells(t, home):
    def cursor():
        return t.screen.cursor.y, t.screen.cursor.x
    t.keys("echo 漢字テスト")
    t.settle()
    row, start = t.screen.cursor.y, t.screen.cursor.x - len("echo ") - 10
    t.keys("Left", "Left", "X")
    t.settle()
    assert t.input_line() == "echo 漢字テXスト", t.text()
    assert cursor() == (row, start + 5 + 7), (cursor(), t.text())
    t.keys("Home")
    t.settle()
    assert cursor() == (row, start), (cursor(), t.text())
    t.keys(*["Right"] * 6, "Y")
    t.settle()
    assert t.input_line() == "echo 漢Y字テXスト", t.text()
    assert cursor() == (row, start + 5 + 3), (cursor(), t.text())
    t.keys("End", "Bksp", "Bksp")
    t.settle()
    assert t.input_line() == "echo 漢Y字テX", t.text()
    assert cursor() == (row, start + 5 + 8), (cursor(), t.text())
    t.keys("Esc")
    # A line whose wide character does not fit in the row's last column:
    # it goes on at the start of the next row, the last column left blank.
    first = 60 - start - len("echo ab")  # the cells left in the first row, odd
    assert first % 2 == 1
    body = "漢字" * 15
    on_first = first // 2
    t.keys("echo ab" + body)
    t.settle()
    assert t.input_line() == "echo ab" + body[:on_first] + " " + body[on_first:], t.text()
    assert cursor() == (row + 1, 2 * (len(body) - on_first)), (cursor(), t.text())
    t.keys(*["Left"] * (len(body) - on_first))
    t.settle()
    assert cursor() == (row + 1, 0), (cursor(), t.text())
    t.keys("Left")
    t.settle()
    assert cursor() == (row, 60 - 3), (cursor(), t.text())
    t.keys("Z")  # the row's last wide character now fits
    t.settle()
    assert t.input_line() == "echo ab" + body[:on_first - 1] + "Z" + body[on_first - 1:], t.text()
    assert cursor() == (row, 60 - 2), (cursor(), t.text())
    t.keys("Enter")
    t.wait_prompt()
    assert "\nab" + body[:on_first - 1] + "Z" in t.text(), t.text()
    # The screen reads back what the terminal shows, cell for cell.
    t.run("echo 漢字ab")
    shown = [r.rstrip() for r in t.screen.display].index("漢字ab")
    t.run(f"echo [%@readscr[{shown},0,6]] [%@readscr[{shown},4,2]] [%@readscr[{shown},1,2]]")
    assert last_output(t) == "[漢字ab] [ab] [ 字]", t.text()


@with_terminal
def test_history_recall(t, home):
    for line in ("echo one", "dir /b", "echo two", "DIR /w"):
        t.run(line)
    t.keys("C-Up")
    t.settle()
    assert t.input_line() == "DIR /w", "an empty line recalls the newest"
    t.keys("Esc", "di", "C-Up")
    t.settle()
    assert t.input_line() == "DIR /w", "a prefix matches in any case"
    t.keys("C-Up")
    t.settle()
    assert t.input_line() == "dir /b", "and goes on back with the same prefix"
    t.keys("C-Down")
    t.settle()
    assert t.input_line() == "DIR /w"
    t.keys("C-e")
    t.settle()
    assert t.input_line() == "DIR /w", "Ctrl+E shows the newest"
    t.keys("Esc", "Up")
    t.settle()
    assert t.input_line() == "echo two", "the arrows recall at a terminal, on from the last"
    t.keys("Enter")
    t.wait_prompt()
    # The recalled line ran unchanged: it was not added again, and recall
    # goes on from it.
    t.keys("C-Up")
    t.settle()
    assert t.input_line() == "echo two", t.text()
    t.keys("Esc", "C-e")
    t.settle()
    assert t.input_line() == "DIR /w", t.text()
    t.keys("Esc", "echo", "C-Up", "C-d")
    t.settle()
    assert t.input_line() == "echo one", "Ctrl+D while cycling deletes the line shown"
    t.keys("Esc", "echo t", "C-Up")
    t.settle()
    assert t.input_line() == "echo t", "the deleted line is gone from the history"


@with_terminal
def test_ctrl_c_abandons_the_input_and_keeps_the_history(t, home):
    t.run("echo first")
    t.keys("echo never run")
    t.keys("C-c")
    t.wait_for("^C")
    t.wait_prompt()
    assert "never run\n" not in t.text().replace("echo never run", ""), t.text()
    t.keys("C-Up")
    t.settle()
    assert t.input_line() == "echo first", "the abandoned line was not kept"


@with_terminal
def test_completion(t, home):
    os.mkdir(os.path.join(home, "docs"))
    for name in ("file1.txt", "file2.txt", "my file.txt", "tool.btm"):
        open(os.path.join(home, name), "w").close()
    t.keys("type fi", "F9")
    t.settle()
    first = t.input_line()
    assert first in ("type file1.txt", "type file2.txt"), t.text()
    t.keys("F9")
    t.settle()
    second = t.input_line()
    assert second != first and second.startswith("type file"), t.text()
    t.keys("F8")
    t.settle()
    assert t.input_line() == first, "F8 goes back"
    t.keys("F10")
    t.settle()
    assert t.input_line() == first + " " + second[5:], "F10 adds the next match"
    t.keys("Esc", "type my", "Tab")
    t.settle()
    assert t.input_line() == 'type "my file.txt"', "Tab completes, in quotes where needed"
    t.keys("Esc", "d", "Tab", "Tab")
    t.settle()
    assert t.input_line() == "docs/", "a command: directories (with their slash) and batch files"
    t.keys("Esc", "t", "Tab")
    t.settle()
    assert t.input_line() == "tool.btm", t.text()
    t.keys("Esc", "option //FileCompletion=cd: dirs", "Enter")
    t.wait_prompt()
    t.keys("cd ", "Tab", "Tab")
    t.settle()
    assert t.input_line() == "cd docs", "FileCompletion: cd takes directories only"


@with_terminal
@terminal(columns=60, rows=16)
def test_popups_drawn_in_the_terminal(t, home):
    for line in ("echo one", "echo two", "echo three"):
        t.run(line)
    before = t.text()
    t.keys("C-PgUp")
    t.wait_for(" History ")
    popup = t.text()
    assert "│echo one" in popup and "│echo three" in popup, popup
    t.keys("Esc")
    t.wait(lambda: " History " not in t.text(), "the popup to go")
    assert t.text() == before, "the screen under the popup is back:\n" + t.text()
    t.keys("C-PgUp")
    t.wait_for(" History ")
    t.keys("Up", "Enter")
    t.wait_prompt()
    assert "\ntwo\n" in t.text(), "Enter runs the chosen line:\n" + t.text()
    # Ctrl+Enter (a lone line feed from a terminal) puts it on the line for
    # editing; the popup's search ignores case.
    t.keys("C-PgUp")
    t.wait_for(" History ")
    t.keys("ECHO O", "\n")
    t.settle()
    assert t.input_line() == "echo one", t.text()
    # The file names.
    open(os.path.join(home, "alpha.txt"), "w").close()
    t.keys("Esc", "type al", "F7")
    t.wait_for(" Filenames ")
    t.keys("Enter")
    t.settle()
    assert t.input_line() == "type alpha.txt", t.text()
    # The directories left, and changing back to one.
    os.mkdir(os.path.join(home, "sub"))
    t.keys("Esc")
    t.run("cd sub")
    t.keys("F6")
    t.wait_for(" Directories ")
    assert "│" + home in t.text(), t.text()
    t.keys("Enter")
    t.wait_prompt()
    t.run("cd")
    assert last_output(t) == home, t.text()


@with_terminal
@terminal(columns=70, rows=20)
def test_cdd_asks_among_several_matches(t, home):
    for path in ("tree/one/docs", "tree/two/docs-old", "tree/two/mydocs"):
        os.makedirs(os.path.join(home, path))
    t.run("cdd /s tree")
    t.keys("cdd *doc*", "Enter")
    t.wait_for(" Change Directory ")
    t.keys("Down", "Enter")
    t.wait_prompt()
    t.run("cd")
    assert last_output(t).endswith("tree/two/docs-old"), t.text()


@with_terminal
def test_keystroke_aliases(t, home):
    t.run("alias @F5=echo typed")
    t.run("alias @@F12=echo ran at once")
    t.keys("F5")
    t.settle()
    assert t.input_line() == "echo typed", t.text()
    t.keys("Esc", "F12")
    t.wait_for("\nran at once")
    t.wait_prompt()
    assert "$ echo ran at once" not in t.text(), "an @@ alias runs without being shown"


@with_terminal
def test_commands_that_read_lines(t, home):
    t.run("set colour=blue")
    t.keys("eset colour")
    t.keys("Enter")
    t.wait_for("colour=blue")
    t.keys("Bksp", "Bksp", "Bksp", "Bksp", "green", "Enter")
    t.wait_prompt()
    t.run("echo [%colour]")
    assert "[green]" in t.text(), t.text()
    t.keys("input Name? %%who", "Enter")
    t.wait_for("Name? ")
    t.keys("Ada", "Left", "Left", "n", "Enter")
    t.wait_prompt()
    t.run("echo [%who]")
    assert "[Anda]" in t.text(), t.text()
    # DESCRIBE offers the description for editing.
    open(os.path.join(home, "a.txt"), "w").close()
    t.keys("describe a.txt", "Enter")
    t.wait_for('a.txt" :')
    t.keys("first", "Enter")
    t.wait_prompt()
    t.keys("describe a.txt", "Enter")
    t.wait_for('a.txt" : first')
    t.keys("End", " edit", "Enter")
    t.wait_prompt()
    t.keys("describe a.txt", "Enter")
    t.wait_for('a.txt" : first edit')
    t.keys("Enter")
    t.wait_prompt()
    # COPY con's lines, ended by Ctrl+Z.
    t.keys("copy con b.txt", "Enter")
    t.wait_for("con => ")
    t.keys("line one", "Enter", "\x1a", "Enter")
    t.wait_prompt()
    with open(os.path.join(home, "b.txt")) as f:
        assert f.read() == "line one\n", t.text()


@with_terminal
@terminal(term="dumb")
def test_a_dumb_terminal_edits_without_escape_sequences(t, home):
    t.raw = b""
    t.keys("echo abc", "Left", "X", "Home", "Del")
    t.settle()
    assert b"\x1b" not in t.raw, t.raw
    t.keys("e", "Enter")
    t.wait_prompt()
    assert "\nabXc" in t.text(), t.text()


@with_terminal
@terminal(columns=40, rows=12)
def test_a_resize_while_editing_draws_the_line_at_the_new_width(t, home):
    body = "x" * 50
    t.keys("echo " + body)
    t.settle()
    t.resize(30, 12)
    t.keys("Home", "C-Right", "<")
    t.settle()
    assert t.input_line() == "echo <" + body, t.text()
    t.keys("Enter")
    t.wait_prompt()


@with_terminal
@terminal(columns=100, rows=30)
def test_pasted_lines_run_in_order_and_a_long_line_arrives_whole(t, home):
    # Ten thousand characters as fast as the terminal takes them: lines of
    # 100 characters, each one run.
    lines = [f"echo {i:04d} " + "p" * 89 for i in range(100)]
    os.write(t.fd, "".join(line + "\r" for line in lines).encode())
    t.wait(lambda: "0099 " + "p" * 10 in t.text().replace("echo 0099", ""), "the last line's output")
    t.wait_prompt()
    # ECHO's output rows: each line ran once, in order.
    rows = [SEQUENCE.sub("", row) for row in t.raw.decode(errors="replace").split("\r\n")]
    outputs = [row for row in rows
               if len(row) == 94 and row[:4].isdigit() and row.endswith("p" * 89)]
    assert [int(row[:4]) for row in outputs] == list(range(100)), [row[:4] for row in outputs]
    long = "q" * 1000
    os.write(t.fd, ("echo " + long).encode())
    t.wait(lambda: t.input_line().endswith("q" * 20), "the long line")
    t.settle()
    assert t.input_line() == "echo " + long, "every character arrived"
    t.raw = b""
    t.keys("Enter")
    t.wait_prompt()
    assert long in t.raw.decode().replace("\r\n", "").replace("echo " + long, "", 1), t.raw


@with_terminal
def test_ctrl_d_on_an_empty_line_ends_the_shell(t, home):
    t.keys("C-d")
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        done, status = os.waitpid(t.pid, os.WNOHANG)
        if done:
            t.pid = None
            break
        t.pump(0.05)
    assert t.pid is None, "the shell is still running"
    t.close = lambda: os.close(t.fd)


if __name__ == "__main__":
    sys.exit(harness.run_tests([
        test_movement_insert_overstrike_and_deletion,
        test_selection_is_replaced_by_a_typed_character,
        test_a_long_line_wraps_and_edits_in_place,
        test_characters_beyond_ascii_are_one_character_each,
        test_wide_characters_take_two_cells,
        test_history_recall,
        test_ctrl_c_abandons_the_input_and_keeps_the_history,
        test_completion,
        test_popups_drawn_in_the_terminal,
        test_cdd_asks_among_several_matches,
        test_keystroke_aliases,
        test_commands_that_read_lines,
        test_a_dumb_terminal_edits_without_escape_sequences,
        test_a_resize_while_editing_draws_the_line_at_the_new_width,
        test_pasted_lines_run_in_order_and_a_long_line_arrives_whole,
        test_ctrl_d_on_an_empty_line_ends_the_shell,
    ]))
