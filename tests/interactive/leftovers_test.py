#!/usr/bin/python3
"""Shells killed at each stage of a pipe leave nothing in /dev/shm: the
configuration blocks of the shell and of its child shells and the pipe's
hand-over blocks go with the next shell that finds the trace of a killed one
(no shell sweeps at its start). Every case has a runtime directory of its
own, so its segments carry a prefix of their own and parallel tests do not
disturb it.

Usage: leftovers_test.py PATH-TO-CRVNOS2
"""

import os
import signal
import subprocess
import sys
import time

import harness

TIMEOUT = 30


def segment_prefix(env):
    """The names of the stores of env's runtime directory: "crvn.<uid>." and
    the FNV-1a hash of the directory."""
    value = 2166136261
    for byte in env["XDG_RUNTIME_DIR"].encode():
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return f"crvn.{os.getuid()}.{value:08x}."


def segments(env):
    prefix = segment_prefix(env)
    return sorted(name for name in os.listdir("/dev/shm") if name.startswith(prefix))


def children(pid):
    """The processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def gone(pid):
    """The process has ended (a zombie counts: it runs no more)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in "ZX"
    except OSError:
        return True


def eventually(condition, what):
    deadline = time.monotonic() + TIMEOUT
    while not condition():
        assert time.monotonic() < deadline, f"timed out: {what}"
        time.sleep(0.01)


def wait_for_grandchild(proc):
    """Waits until the shell's child shell has started a process of its own;
    returns the child's pid in a list."""
    eventually(lambda: len(children(proc.pid)) == 1 and children(children(proc.pid)[0]),
               "the grandchild")
    return children(proc.pid)


def read_line(proc):
    """The next line of the shell's output (a shell that never writes one
    is ended by the test's time-out)."""
    line = proc.stdout.readline()
    assert line, "the shell ended without the line"
    return line


def start(shell, env, line):
    return subprocess.Popen([shell, "/C", line], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)


def kill(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def the_next_shell_clears(shell, env):
    """A shell that starts a child shell of its own (and so meets the
    configuration block of number 0) clears what the killed ones left."""
    run = subprocess.run([shell, "/C", "echo a | echo b"], env=env, capture_output=True,
                         text=True, timeout=TIMEOUT)
    assert run.returncode == 0 and run.stdout == "b\n", (run.stdout, run.stderr)
    left = segments(env)
    assert not left, f"left behind: {left}"


def test_shell_killed_while_the_left_side_runs(shell, home):
    env = harness.clean_env(home)
    proc = start(shell, env, "delay 5 | echo x")
    assert read_line(proc) == b"x\n"
    # Once the child shell has ended, the shell itself is killed in DELAY.
    for pid in children(proc.pid):
        eventually(lambda: gone(pid), "the child shell's end")
    os.kill(proc.pid, signal.SIGKILL)
    proc.wait(timeout=TIMEOUT)
    # What the fault left: the shell's configuration block and the pipe's
    # hand-over block, which no later shell would ever take again.
    left = segments(env)
    assert any(".CV2" in name for name in left) and any("SHELL.000" in name for name in left), left
    the_next_shell_clears(shell, env)


def test_child_shell_killed_on_the_right_side(shell, home):
    env = harness.clean_env(home)
    proc = start(shell, env, "echo x | (echo y | delay 5)")
    # The child runs a pipe of its own: a configuration block of number 1
    # and its own hand-over block, both made before the grandchild that runs
    # DELAY starts.
    child = wait_for_grandchild(proc)
    # The grandchild first, and gone before its parent is killed: a block
    # that a live process still holds is not abandoned yet.
    for pid in children(child[0]):
        kill(pid)
        eventually(lambda: gone(pid), "the grandchild's end")
    kill(child[0])
    proc.communicate(timeout=TIMEOUT)
    # The shell saw its child's death when it left the hand-over block, and
    # cleared up as it ended.
    left = segments(env)
    assert not left, f"left behind: {left}"


def test_every_shell_of_a_pipe_killed_at_once(shell, home):
    env = harness.clean_env(home)
    proc = start(shell, env, "echo x | (echo y | delay 5)")
    wait_for_grandchild(proc)
    tree = [proc.pid]
    for pid in children(proc.pid):
        tree += [pid] + children(pid)
    assert len(tree) == 3, tree
    for pid in tree:
        kill(pid)
    proc.wait(timeout=TIMEOUT)
    for pid in tree:
        eventually(lambda: gone(pid), f"the end of {pid}")
    assert segments(env), "the killed shells left nothing to clear"
    # A shell that only runs a command clears nothing: that costs no start.
    run = subprocess.run([shell, "/C", "echo quick"], env=env, capture_output=True,
                         timeout=TIMEOUT)
    assert run.returncode == 0 and segments(env)
    the_next_shell_clears(shell, env)


def test_a_store_in_use_stays(shell, home):
    """The sweep removes only what no live shell holds: a shell that keeps
    its stores (an interactive one) and its aliases survive it."""
    env = harness.clean_env(home, PROMPT="")
    holder = subprocess.Popen([shell], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env)
    holder.stdin.write(b"alias kept=still here\necho ready\n")
    holder.stdin.flush()
    while b"ready" not in read_line(holder):
        pass
    proc = start(shell, env, "delay 5 | echo x")
    assert read_line(proc) == b"x\n"
    os.kill(proc.pid, signal.SIGKILL)
    proc.wait(timeout=TIMEOUT)
    run = subprocess.run([shell, "/C", "echo a | echo b"], env=env, capture_output=True,
                         timeout=TIMEOUT)
    assert run.returncode == 0
    left = segments(env)
    assert not any(".CV2" in name for name in left), left
    out, err = holder.communicate(b"alias kept\nexit\n", timeout=TIMEOUT)
    assert b"still here" in out, (out, err)
    assert not segments(env), segments(env)


def main():
    return harness.run_tests([test_shell_killed_while_the_left_side_runs,
                              test_child_shell_killed_on_the_right_side,
                              test_every_shell_of_a_pipe_killed_at_once,
                              test_a_store_in_use_stays])


if __name__ == "__main__":
    sys.exit(main())
