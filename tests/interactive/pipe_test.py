#!/usr/bin/python3
"""Pipes under stress: Ctrl+C while the right side runs, descriptors and
children after a thousand pipes and redirections, and a left side whose
reader ends early.

Usage: pipe_test.py PATH-TO-CRVNOS2
"""

import os
import subprocess
import sys
import time

import harness
from harness import processes_named, read_until, TIMEOUT


def wait_gone(text):
    deadline = time.monotonic() + 5
    while processes_named(text) and time.monotonic() < deadline:
        time.sleep(0.05)
    return not processes_named(text)


def test_break_kills_right_side(shell, home):
    """Ctrl+C while a program or a child shell runs on the right: both go,
    the prompt comes back and the shell goes on."""
    pid, fd, out = harness.start_at_prompt(shell, home, home)
    for line, program in ((b"echo x | sleep 31.5\n", "sleep 31.5"),
                          (b"echo x | (sleep 32.5 & echo never)\n", "sleep 32.5")):
        out[0] = b""
        os.write(fd, line)
        deadline = time.monotonic() + TIMEOUT
        while not processes_named(program):
            assert time.monotonic() < deadline, f"{program} never started"
            time.sleep(0.05)
        os.write(fd, b"\x03")
        read_until(fd, b"$ ", out)
        assert out[0].count(b"never") == line.count(b"never"), out[0]  # the typed line only
        assert wait_gone(program), f"{program} still runs after the break"
    os.write(fd, b"echo after %_? \n")
    read_until(fd, b"after", out)
    os.write(fd, b"exit 3\n")
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 3, f"status {status}"


def test_no_leaks(shell, home):
    """A thousand pipes and redirections, some failing, leave the shell with
    the descriptors it had and no children."""
    kinds = ["echo x | cat > nul", "echo y > out", "echo z | echo w > nul",
             "bogus 2> nul", "echo q > missing/x", "echo r |& bogus 2> nul",
             "echo s | (echo t & cat) >> out"]
    lines = ["@echo off", "ls -l /proc/%_pid/fd > before"]
    lines += [kinds[i % len(kinds)] for i in range(1000)]
    lines += ["ls -l /proc/%_pid/fd > after", "cat /proc/%_pid/task/%_pid/children > kids"]
    with open(os.path.join(home, "many.btm"), "w") as f:
        f.write("\n".join(lines) + "\n")
    proc = subprocess.run([shell, "/c", "many.btm"], cwd=home, env=harness.clean_env(home),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    read = lambda name: open(os.path.join(home, name)).read()

    def descriptors(name):
        # The numbers in use; the listing program's own pidfd may or may not
        # be open yet when it lists them.
        found = set()
        for line in read(name).splitlines():
            words = line.split()
            if "->" in words and "anon_inode:[pidfd]" not in line:
                found.add(words[words.index("->") - 1])
        return found
    assert descriptors("before") == descriptors("after"), (read("before"), read("after"))
    assert len(read("kids").split()) == 1, f"children: {read('kids')!r}"
    failures = sum(1 for line in lines if "missing/x" in line)
    assert proc.stderr.count(b"missing/x") == failures, proc.stderr[:300]


def test_reader_ends_early(shell, home):
    """The right side reads two lines and ends: the left side (a long batch
    file) stops quietly, and the line goes on."""
    with open(os.path.join(home, "long.btm"), "w") as f:
        f.write("@echo off\n" + "".join(f"echo line {i}\n" for i in range(50000)))
        f.write("echo end > marker\n")
    start = time.monotonic()
    proc = subprocess.run([shell, "/c", "long.btm | head -n 2 & echo after"], cwd=home,
                          env=harness.clean_env(home), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    assert proc.stdout == b"line 0\nline 1\nafter\n", proc.stdout
    assert proc.stderr == b"", proc.stderr
    assert proc.returncode == 0, proc.returncode
    assert not os.path.exists(os.path.join(home, "marker")), "the left side went on"


def main():
    return harness.run_tests((test_break_kills_right_side, test_no_leaks, test_reader_ends_early))


if __name__ == "__main__":
    sys.exit(main())
