"""What the interactive tests share: the clean environment of a case and the
loop that runs test functions, each in a fresh home directory."""

import fcntl
import os
import pty
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

TIMEOUT = 30


def clean_env(home, **extra):
    """A fixed environment with everything of the shell's inside `home`; the
    runtime directory of its own keeps the case's shared stores apart."""
    env = {
        "PATH": "/usr/bin:/bin",
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": os.path.join(home, "run"),
        "TERM": "dumb",
        # The machine's time, but DATE and TIME never set the real clock.
        "CRVN_TEST_CLOCK": "the machine's time, never set",
    }
    env.update(extra)
    return env


def read_until(fd, wanted, collected):
    """Reads fd into collected[0] until `wanted` appears in it."""
    deadline = time.monotonic() + TIMEOUT
    while wanted not in collected[0]:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError(f"timed out waiting for {wanted!r}; got {collected[0]!r}")
        if select.select([fd], [], [], left)[0]:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError(f"end of output waiting for {wanted!r}; got {collected[0]!r}")
            collected[0] += chunk


def start_at_prompt(shell, home, directory=None, rows=None, **extra_env):
    """Starts the shell on a pseudo-terminal (in `directory` when given, with
    the prompt "$ ", `rows` lines high when given, the environment added)
    and reads its first prompt; returns the process, the terminal and an
    empty output collector."""
    pid, fd = pty.fork()
    if pid == 0:
        if directory:
            os.chdir(directory)
        os.execve(shell, [shell], clean_env(home, PROMPT="$$ ", **extra_env))
    if rows:
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
    out = [b""]
    read_until(fd, b"$ ", out)
    out[0] = b""
    return pid, fd, out


def run_tests(tests):
    """Runs each test(shell, home) and prints the closing count line."""
    shell = os.path.abspath(sys.argv[1])
    failed = 0
    for test in tests:
        with tempfile.TemporaryDirectory() as home:
            os.makedirs(os.path.join(home, "run"), mode=0o700)
            try:
                test(shell, home)
                print(f"ok   {test.__name__}")
            except (AssertionError, subprocess.TimeoutExpired) as e:
                failed += 1
                print(f"FAIL {test.__name__}: {e}")
    print(f"{len(tests) - failed} passed, {failed} failed")
    return 1 if failed else 0


def processes_named(text):
    """Process ids whose command line is exactly `text` (words joined by blanks)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                words = f.read().rstrip(b"\0").split(b"\0")
        except OSError:
            continue
        if b" ".join(words).decode(errors="replace") == text:
            found.append(int(entry))
    return found


def wait_started(text, timeout=30):
    """Waits until a process with that command line runs."""
    deadline = time.monotonic() + timeout
    while not processes_named(text):
        assert time.monotonic() < deadline, f"{text} never started"
        time.sleep(0.05)


def process_state(pid):
    """The state letter of /proc/<pid>/stat (R running, S sleeping in a
    wait that a signal interrupts, ...); None once the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def wait_blocked(pid, what, timeout=TIMEOUT):
    """Waits until the process sleeps in the kernel (state S). Called once the
    shell has printed what comes just before a wait, it tells that the wait
    has begun."""
    deadline = time.monotonic() + timeout
    while (state := process_state(pid)) != "S":
        assert state is not None, f"the shell ended before {what}"
        assert time.monotonic() < deadline, f"the shell never blocked in {what} (state {state})"
        time.sleep(0.01)
