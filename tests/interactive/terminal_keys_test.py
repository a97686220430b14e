#!/usr/bin/python3
"""Keys from a text terminal: while the shell reads keys the terminal is in
key mode (no echo, no line editing, Ctrl+C a byte), and it gets its modes
back however the shell ends: a termination signal, a hang-up, a crash. A
resize reaches the shell's screen while it waits for a key; pasted text in
the terminal's paste marks and Ctrl+C read as a key behave as typed keys.

Usage: terminal_keys_test.py PATH-TO-CRVNOS2
"""

import fcntl
import os
import resource
import signal
import struct
import sys
import termios

import harness
from harness import read_until

LFLAG, IFLAG = 3, 0  # indices into tcgetattr's list


def start(shell, home, rows=24, columns=80):
    """The shell at its prompt on a pseudo-terminal of the given size (no
    core files when it crashes); returns its pid, the master, the output
    collector, the slave (kept open by the test to look at its modes) and the
    modes the terminal had before the shell started."""
    master, slave = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    original = termios.tcgetattr(slave)
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for handle in (0, 1, 2):
            os.dup2(slave, handle)
        os.close(slave)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        os.execve(shell, [shell], harness.clean_env(home, PROMPT="$$ "))
    out = [b""]
    read_until(master, b"$ ", out)
    out[0] = b""
    return pid, master, out, slave, original


def waiting_for_a_key(pid, fd, out, slave):
    """Starts INKEY and returns once it waits for the key."""
    os.write(fd, b"inkey Key: %%k & echo [%k]\n")
    read_until(fd, b"\r\nKey: ", out)
    harness.wait_blocked(pid, "INKEY")
    modes = termios.tcgetattr(slave)
    assert not modes[LFLAG] & termios.ICANON, "no key mode while a key is read"
    assert not modes[LFLAG] & termios.ECHO, "the terminal still echoes"
    assert not modes[LFLAG] & termios.ISIG, "Ctrl+C would be a signal, not a key"
    assert not modes[IFLAG] & termios.ICRNL, "Enter would arrive as LF"


def finish(pid, fd, slave):
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)
    os.close(slave)


def ended_by(number):
    """A test that the modes come back when the shell gets signal `number`
    while it reads a key."""

    def test(shell, home):
        pid, fd, out, slave, original = start(shell, home)
        waiting_for_a_key(pid, fd, out, slave)
        os.kill(pid, number)
        _, status = os.waitpid(pid, 0)
        after = termios.tcgetattr(slave)
        assert after[LFLAG] == original[LFLAG], "local modes not given back"
        assert after[IFLAG] == original[IFLAG], "input modes not given back"
        assert os.WIFEXITED(status) or os.WTERMSIG(status) == number, status
        os.close(fd)
        os.close(slave)

    test.__name__ = f"test_modes_given_back_after_{signal.Signals(number).name}"
    return test


def test_resize_while_a_key_is_awaited(shell, home):
    """The screen takes the terminal's new size while INKEY waits (a line
    drawn across the screen then has 100 cells, not 80), and INKEY still
    gets the key typed after it, not a key of the resize."""
    pid, fd, out, slave, _ = start(shell, home)
    waiting_for_a_key(pid, fd, out, slave)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
    os.write(fd, b"z")
    read_until(fd, b"$ ", out)
    assert b"Key: z\r\n[z]" in out[0], out[0]
    out[0] = b""
    os.write(fd, b"drawhline 2 0 200 1 white on blue\n")
    read_until(fd, b"$ ", out)
    assert out[0].count("\u2500".encode()) == 100, out[0]
    finish(pid, fd, slave)


def test_paste_marks_are_never_typed(shell, home):
    """A paste that the terminal marks reaches a reader that does not ask
    for pastes as its characters: the marks are not typed."""
    pid, fd, out, slave, _ = start(shell, home)
    waiting_for_a_key(pid, fd, out, slave)
    os.write(fd, b"\x1b[200~x\x1b[201~")
    read_until(fd, b"$ ", out)
    assert b"Key: x\r\n[x]" in out[0], out[0]
    out[0] = b""
    os.write(fd, b"inkey Key: %%k & echo [%k]\n")
    read_until(fd, b"\r\nKey: ", out)
    os.write(fd, b"\x1b[201~y")  # a stray mark, then a key
    read_until(fd, b"$ ", out)
    assert b"Key: y\r\n[y]" in out[0], out[0]
    finish(pid, fd, slave)


def test_ctrl_c_read_as_a_key_is_the_break(shell, home):
    """In key mode Ctrl+C is the byte 3: it breaks the command as SIGINT
    does, and the shell goes on."""
    pid, fd, out, slave, _ = start(shell, home)
    os.write(fd, b"inkey Key: %%k & echo not reached\n")
    read_until(fd, b"\r\nKey: ", out)
    harness.wait_blocked(pid, "INKEY")
    os.write(fd, b"\x03")
    read_until(fd, b"$ ", out)
    assert b"Key: ^C\r\n" in out[0], out[0]
    assert b"\r\nnot reached" not in out[0], out[0]
    out[0] = b""
    os.write(fd, b"echo after\n")
    read_until(fd, b"after\r\n", out)
    finish(pid, fd, slave)


def main():
    tests = [ended_by(s) for s in (signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV,
                                   signal.SIGABRT, signal.SIGBUS)]
    tests += [
        test_resize_while_a_key_is_awaited,
        test_paste_marks_are_never_typed,
        test_ctrl_c_read_as_a_key_is_the_break,
    ]
    return harness.run_tests(tests)


if __name__ == "__main__":
    sys.exit(main())
