#!/usr/bin/python3
"""The batch input commands at a terminal: INKEY and INPUT take the keys one
at a time without the terminal's echo (arrow keys arrive as escape sequences
and must come out as scan codes), PAUSE waits for one key, and Ctrl+C ends a
DELAY at once.

Usage: batch_io_test.py PATH-TO-CRVNOS2
"""

import os
import sys
import time

import harness
from harness import read_until, TIMEOUT




def start(shell, home):
    pid, fd, _ = harness.start_at_prompt(shell, home, home)
    return pid, fd


def finish(pid, fd):
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def run(fd, command, question, keys):
    """Types `command`, waits until the shell has printed `question` on a line
    of its own (not in the terminal's echo of the command), types `keys` and
    returns the output up to the next prompt."""
    out = [b""]
    os.write(fd, command)
    read_until(fd, b"\r\n" + question, out)
    os.write(fd, keys)
    read_until(fd, b"$ ", out)
    return out[0]


def test_inkey_keys(shell, home):
    """Each row: the bytes a terminal sends for a key, and INKEY's value."""
    rows = [
        (b"\x1b[A", b"@72"),       # Up: a CSI sequence
        (b"\x1bOB", b"@80"),       # Down in the keypad's application mode
        (b"\x1b[5~", b"@73"),      # PgUp: a numbered sequence
        (b"\x1b[1;5D", b"@115"),   # Ctrl+Left: a modifier parameter
        (b"\x1b[15~", b"@63"),     # F5
        (b"\r", b"@28"),           # Enter, which the terminal turns into LF
        (b"\xc3\xa9", "\u00e9".encode()),  # a two-byte character is one key
        (b"q", b"q"),
    ]
    pid, fd = start(shell, home)
    for sent, value in rows:
        got = run(fd, b"inkey Key: %%k & echo [%k]\n", b"Key: ", sent)
        assert b"[" + value + b"]" in got, f"{sent!r}: {got!r}"
    finish(pid, fd)


def test_lone_escape_and_keys_typed_ahead(shell, home):
    """A lone ESC is the Escape key once no sequence follows; keys typed
    together are taken one by one, none shown by the terminal itself."""
    pid, fd = start(shell, home)
    got = run(fd, b"inkey /k\"[Esc]\" Esc: %%k & echo [%k]\n", b"Esc: ", b"\x1b")
    assert b"[\x1b]" in got, got
    got = run(fd, b"inkey /p A: %%a & inkey /p B: %%b & echo [%a][%b]\n", b"A: ", b"xy")
    assert b"A: \r\nB: \r\n[x][y]" in got, got  # neither key shown
    finish(pid, fd)


def test_input_line_editing(shell, home):
    """Backspace removes a whole character; /L refuses the fourth one (with the
    beep, which also throws away the keys typed ahead); /P shows stars; /E
    starts with the value; /D takes digits only."""
    pid, fd = start(shell, home)
    out = [b""]
    os.write(fd, b"input /l3 Name: %%n & echo [%n]\n")
    read_until(fd, b"\r\nName: ", out)
    os.write(fd, b"ab\x7f\xc3\xa9cd")
    read_until(fd, b"\x07", out)
    os.write(fd, b"\r")
    read_until(fd, b"$ ", out)
    assert "\r\n[a\u00e9c]".encode() in out[0], out[0]
    got = run(fd, b"input /p Pw: %%p & echo [%p]\n", b"Pw: ", b"pw1\r")
    assert b"Pw: ***\r\n[pw1]" in got, got
    got = run(fd, b"set v=old & input /e V: %%v & echo [%v]\n", b"V: old", b"\x7fX\r")
    assert b"[olX]" in got, got
    os.write(fd, b"input /d D: %%d & echo [%d]\n")
    out = [b""]
    read_until(fd, b"\r\nD: ", out)
    os.write(fd, b"1a")
    read_until(fd, b"\x07", out)
    os.write(fd, b"2\r")
    read_until(fd, b"$ ", out)
    assert b"\r\n[12]" in out[0], out[0]
    finish(pid, fd)


def test_wait(shell, home):
    """/W: a key typed in time is taken; when the time runs out the prompt's
    line ends and the variable keeps its value."""
    pid, fd = start(shell, home)
    got = run(fd, b"inkey /w60 Key: %%k & echo [%k]\n", b"Key: ", b"z")
    assert b"Key: z\r\n[z]" in got, got
    got = run(fd, b"set k=old & inkey /w1 Key: %%k & echo [%k]\n", b"Key: ", b"")
    assert b"Key: \r\n[old]" in got, got
    finish(pid, fd)


def test_pause_takes_one_key(shell, home):
    pid, fd = start(shell, home)
    got = run(fd, b"pause & echo done\n", b"Press any key when ready...", b" ")
    assert b"ready...\r\ndone\r\n" in got, got
    finish(pid, fd)


def test_ctrl_c_ends_delay(shell, home):
    """A DELAY of an hour ends when Ctrl+C is typed; the shell goes on."""
    pid, fd = start(shell, home)
    os.write(fd, b"set r=reached & echo waiting & delay 3600 & echo not %r\n")
    out = [b""]
    read_until(fd, b"waiting\r\n", out)
    harness.wait_blocked(pid, "DELAY")  # the break must end the wait, not precede it
    started = time.monotonic()
    os.write(fd, b"\x03")
    read_until(fd, b"$ ", out)
    assert time.monotonic() - started < 20, "DELAY did not end at Ctrl+C"
    assert b"not reached" not in out[0], out[0]
    os.write(fd, b"echo after%r\n")
    read_until(fd, b"afterreached\r\n", out)
    finish(pid, fd)


if __name__ == "__main__":
    sys.exit(harness.run_tests([
        test_inkey_keys,
        test_lone_escape_and_keys_typed_ahead,
        test_input_line_editing,
        test_wait,
        test_pause_takes_one_key,
        test_ctrl_c_ends_delay,
    ]))
