#!/usr/bin/python3
"""Ctrl+C at the plain front end: at a terminal (the shell in a pseudo-terminal,
the key sent through the terminal) and with standard input a pipe (SIGINT sent
to the process). Both must abandon the work, return to the prompt and go on.

Usage: break_test.py PATH-TO-CRVNOS2
"""

import os
import signal
import subprocess
import sys

import harness
from harness import read_until, start_at_prompt, TIMEOUT


def clean_env(home):
    return harness.clean_env(home, PROMPT="$$ ")


def test_terminal(shell, home):
    pid, fd, out = start_at_prompt(shell, home)
    os.write(fd, b"\x03")  # the terminal turns it into SIGINT
    read_until(fd, b"^C", out)
    # The prompt may have come in the same read as the echo: keep what follows.
    out[0] = out[0][out[0].index(b"^C") + 2:]
    read_until(fd, b"$ ", out)
    os.write(fd, b"echo after break\n")
    read_until(fd, b"after break\r\n", out)
    os.write(fd, b"exit 3\n")
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 3, f"status {status}"


def test_paged_listing(shell, home):
    """SET /P pauses after each screenful at a terminal; Escape ends it."""
    pid, fd, out = start_at_prompt(shell, home, rows=6,
                                   **{f"VAR{i:02d}": "x" for i in range(20)})
    os.write(fd, b"set /p\n")
    read_until(fd, b"Press ESC to quit or another key to continue...", out)
    assert b"VAR03" not in out[0], out[0]
    out[0] = b""
    os.write(fd, b" ")
    read_until(fd, b"Press ESC to quit or another key to continue...", out)
    out[0] = b""
    os.write(fd, b"\x1b")
    read_until(fd, b"$ ", out)
    assert b"VAR19" not in out[0], out[0]
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_paged_type(shell, home):
    """TYPE /P pauses after each screenful at a terminal, numbering with /L;
    a key goes on, Escape ends it."""
    with open(os.path.join(home, "lines.txt"), "w") as f:
        f.write("".join(f"line {i:02d}\n" for i in range(1, 31)))
    pid, fd, out = start_at_prompt(shell, home, directory=home, rows=6)
    os.write(fd, b"type /p /l lines.txt\n")
    read_until(fd, b"Press ESC to quit or another key to continue...", out)
    assert b"   1 : line 01" in out[0] and b"line 07" not in out[0], out[0]
    out[0] = b""
    os.write(fd, b" ")
    read_until(fd, b"Press ESC to quit or another key to continue...", out)
    assert b"line 06" in out[0], out[0]
    out[0] = b""
    os.write(fd, b"\x1b")
    read_until(fd, b"$ ", out)
    assert b"line 30" not in out[0], out[0]
    # Escape ends the listing as a break does: its result is 3.
    os.write(fd, b"echo result %_?\n")
    read_until(fd, b"result 3", out)
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_screen_commands_at_terminal(shell, home):
    """At a terminal the screen commands become cursor, colour and erase
    sequences, screen row 0 being the terminal's top row."""
    pid, fd, out = start_at_prompt(shell, home)
    os.write(fd, b"scrput 2 3 bri white on blue hello\n")
    read_until(fd, b"\x1b[0m", out)
    assert b"\x1b[3;4H\x1b[0;1;37;44mhello\x1b[0m" in out[0], out[0]
    out[0] = b""
    os.write(fd, b"cls\n")
    read_until(fd, b"\x1b[2J\x1b[H", out)
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_pipe(shell, home):
    proc = subprocess.Popen([shell], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=clean_env(home), cwd=home)
    out, err, again = [b""], [b""], [b""]
    read_until(proc.stdout.fileno(), b"$ ", out)
    proc.send_signal(signal.SIGINT)
    # The next line goes once the break has been taken and the prompt is back.
    read_until(proc.stderr.fileno(), b"^C", err)
    read_until(proc.stdout.fileno(), b"$ ", again)
    out[0] += again[0]
    proc.stdin.write(b"echo after break\nexit 5\n")
    proc.stdin.flush()
    rest, rest_err = proc.communicate(timeout=TIMEOUT)
    stdout = out[0] + rest
    err = err[0] + rest_err
    assert proc.returncode == 5, f"exit code {proc.returncode}"
    assert b"^C" in err, f"stderr {err!r}"
    assert stdout.count(b"$ ") == 3 and b"after break\n" in stdout, f"stdout {stdout!r}"


def test_break_ends_a_program(shell, home):
    """A break while a program runs interrupts it; one that ignores the
    interrupt is killed a moment later and that is said; one that ends on it
    is not reported as killed."""
    import time
    # A duration of this test's own, so that a run beside it is not seen.
    sleeper = f"sleep 30.{os.getpid():07d}"
    for script, killed in ((f"trap '' INT; exec {sleeper}", True),
                           ("trap 'exit 5' INT; while :; do sleep 0.05; done", False)):
        proc = subprocess.Popen([shell, "/C", f'sh -c "{script}" & echo after'],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=clean_env(home), cwd=home)
        started = time.monotonic()
        while not harness.processes_named(f"sh -c {script}") and \
                not harness.processes_named(sleeper):
            assert time.monotonic() - started < TIMEOUT, "the program never started"
            time.sleep(0.02)
        time.sleep(0.1)
        broken = time.monotonic()
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=TIMEOUT)
        assert time.monotonic() - broken < 1.5, "the break took too long"
        assert b"after" not in out, out
        assert (b"External process cancelled" in err) == killed, (script, err)
        assert not harness.processes_named(sleeper), "the program was left running"


def test_cancel_batch_job(shell, home):
    """Ctrl+C in a batch file asks "Cancel batch job": N goes on with the next
    line, A ends every batch file."""
    with open(os.path.join(home, "outer.btm"), "w") as f:
        f.write("@echo off\ncall inner.btm\necho outer goes on\n")
    with open(os.path.join(home, "inner.btm"), "w") as f:
        f.write("@echo off\necho waiting\necho x | sleep 30.25\necho inner goes on\n"
                "echo x | sleep 30.5\necho inner never\n")
    pid, fd, out = start_at_prompt(shell, home, home)
    os.write(fd, b"outer.btm\n")
    read_until(fd, b"waiting", out)
    harness.wait_started("sleep 30.25")
    os.write(fd, b"\x03")
    read_until(fd, b"(Y/N/A) : ", out)
    assert b"inner.btm ? (Y/N/A) : " in out[0], out[0]
    os.write(fd, b"n")
    read_until(fd, b"inner goes on", out)
    harness.wait_started("sleep 30.5")
    os.write(fd, b"\x03")
    out[0] = b""
    read_until(fd, b"(Y/N/A) : ", out)
    os.write(fd, b"a")
    read_until(fd, b"$ ", out)
    assert b"never" not in out[0] and b"outer goes on" not in out[0], out[0]
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_break_ends_loops(shell, home):
    """Ctrl+C ends a FOR at the prompt (its variable goes) and a DO loop in a
    batch file (the cancel question, then the prompt)."""
    with open(os.path.join(home, "forever.btm"), "w") as f:
        f.write("@echo off\ndo forever\n  set /a n=%n+1\n  if %n == 1 echo looping\nenddo\n"
                "echo never\n")
    pid, fd, out = start_at_prompt(shell, home, home)
    # The first pass says so (the typed line's echo holds "%i", not "1").
    os.write(fd, b"for /l %i in (1,1,2000000000) do (set last=%i & if %i == 1 echo looping at %i)\n")
    read_until(fd, b"looping at 1", out)
    os.write(fd, b"\x03")
    read_until(fd, b"^C", out)
    read_until(fd, b"$ ", out)
    out[0] = b""
    os.write(fd, b"set\n")
    read_until(fd, b"$ ", out)
    assert b"LAST=" in out[0] and b"\x01" not in out[0], out[0]
    out[0] = b""
    os.write(fd, b"forever.btm\n")
    read_until(fd, b"looping", out)
    os.write(fd, b"\x03")
    read_until(fd, b"(Y/N/A) : ", out)
    out[0] = b""
    os.write(fd, b"y")
    read_until(fd, b"$ ", out)
    assert b"never" not in out[0], out[0]
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_break_ends_a_skipped_iff_at_the_prompt(shell, home):
    """An IFF typed at the prompt whose branch is being skipped ends with
    Ctrl+C: the next command runs again."""
    pid, fd, out = start_at_prompt(shell, home)
    os.write(fd, b"iff 1==2 then\n")
    read_until(fd, b"then\r\n", out)  # the typed line's echo
    read_until(fd, b"$ ", out)
    out[0] = b""
    os.write(fd, b"echo skipped\n")
    read_until(fd, b"skipped\r\n", out)  # the typed line's echo
    read_until(fd, b"$ ", out)
    assert out[0].count(b"skipped") == 1, out[0]
    os.write(fd, b"\x03")
    read_until(fd, b"^C", out)
    out[0] = out[0][out[0].index(b"^C") + 2:]
    read_until(fd, b"$ ", out)
    out[0] = b""
    os.write(fd, b"echo after\n")
    read_until(fd, b"after\r\n", out)
    out[0] = out[0].replace(b"echo after", b"")  # the typed line's echo
    read_until(fd, b"after\r\n", out)
    os.write(fd, b"exit\n")
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    assert os.WIFEXITED(status), f"status {status}"


def main():
    return harness.run_tests((test_terminal, test_paged_listing, test_paged_type,
                              test_break_ends_a_program,
                              test_screen_commands_at_terminal,
                              test_pipe, test_cancel_batch_job, test_break_ends_loops,
                              test_break_ends_a_skipped_iff_at_the_prompt))


if __name__ == "__main__":
    sys.exit(main())
