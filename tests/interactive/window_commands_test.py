#!/usr/bin/python3
"""MSGBOX, QUERYBOX, TITLE and WINDOW in the plain front end at a terminal:
a message box is a question whose buttons are letters to press, a query box
a line read by the line editor (stars for /P), TITLE and WINDOW "title" set
the terminal's title, and WINDOW's frame commands say there is no window.

Usage: window_commands_test.py PATH-TO-CRVNOS2
"""

import os
import sys

import harness
from harness import read_until


def start(shell, home, **env):
    pid, fd, _ = harness.start_at_prompt(shell, home, home, **env)
    return pid, fd


def finish(pid, fd):
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def ask(fd, command, question, keys):
    """Types `command`, waits for `question` on a line of its own (not the
    terminal's echo of the command), types `keys`; returns the output up to
    the next prompt."""
    out = [b""]
    os.write(fd, command)
    read_until(fd, b"\r\n" + question, out)
    os.write(fd, keys)
    read_until(fd, b"$ ", out)
    return out[0]


def test_message_box_buttons_are_letters(shell, home):
    """Each row: the buttons, the key pressed, and MSGBOX's result."""
    rows = [
        (b"yesno", b"y", b"10"),
        (b"yesno", b"N", b"11"),
        (b"yesnocancel", b"c", b"12"),
        (b"okcancel", b"\r", b"10"),     # Enter presses the first button
        (b"okcancel", b"\x1b", b"12"),   # Esc is Cancel where it is offered
        (b"ok", b"\x1b", b"0"),          # else it closes the box: no button
    ]
    pid, fd = start(shell, home)
    buttons = {b"ok": b"[O]K", b"okcancel": b"[O]K [C]ancel", b"yesno": b"[Y]es [N]o",
               b"yesnocancel": b"[Y]es [N]o [C]ancel"}
    for kind, keys, result in rows:
        got = ask(fd, b"msgbox " + kind + b" \"Continue\" Delete all files? & echo [%_?]\n",
                  b"Continue\r\nDelete all files? " + buttons[kind] + b"? ", keys)
        assert b"[" + result + b"]" in got, f"{kind!r} {keys!r}: {got!r}"
    # A key that is no button is taken back with the beep.
    out = [b""]
    os.write(fd, b"msgbox yesno Go? & echo [%_?]\n")
    read_until(fd, b"Go? [Y]es [N]o? ", out)
    os.write(fd, b"x")
    read_until(fd, b"x\b \b\x07", out)
    os.write(fd, b"n")
    read_until(fd, b"$ ", out)
    assert b"[11]" in out[0], out[0]
    finish(pid, fd)


def test_query_box_reads_a_line(shell, home):
    """The line typed goes into the variable; /E starts from its value and /L
    takes no more than its characters; /P shows stars; Ctrl+D on an empty line
    cancels (result 2) and leaves the variable."""
    pid, fd = start(shell, home)
    got = ask(fd, b"querybox \"Name\" Your name: %%n & echo [%_?][%n]\n",
              b"Name\r\nYour name: ", b"Ann\r")
    assert b"[0][Ann]" in got, got
    got = ask(fd, b"querybox /e /l5 \"Name\" Your name: %%n & echo [%_?][%n]\n",
              b"Name\r\nYour name: ", b"ette-marie\r")
    assert b"[0][Annet]" in got, got
    got = ask(fd, b"querybox /p Password: %%pw & echo [%pw]\n", b"Password: ", b"secret\r")
    assert b"******" in got and got.count(b"secret") == 1, got  # shown only by ECHO
    assert b"[secret]" in got, got
    got = ask(fd, b"querybox \"Name\" Your name: %%n & echo [%_?][%n]\n",
              b"Your name: ", b"\x04")
    assert b"[2][Annet]" in got, got
    finish(pid, fd)


def test_title_goes_to_the_terminal(shell, home):
    """TITLE and WINDOW "title" set the terminal's title with its OSC
    sequence; MIN, MAX and POS have no window to act on."""
    pid, fd = start(shell, home, TERM="xterm")
    got = ask(fd, b"title Nightly build\n", b"", b"")
    assert b"\x1b]0;Nightly build\x07" in got, got
    got = ask(fd, b"window \"Short\"\n", b"", b"")
    assert b"\x1b]0;Short\x07" in got, got
    got = ask(fd, b"window max & echo [%_?]\n", b"", b"")
    assert b"Not a windowed session" in got and b"[2]" in got, got
    finish(pid, fd)


if __name__ == "__main__":
    sys.exit(harness.run_tests([
        test_message_box_buttons_are_letters,
        test_query_box_reads_a_line,
        test_title_goes_to_the_terminal,
    ]))
