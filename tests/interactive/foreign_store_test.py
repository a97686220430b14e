#!/usr/bin/python3
"""A store name taken by someone else: another user (nobody, by setpriv or
runuser) creates the object of a store's name first, with mode 0666, as any
local user could in /dev/shm. The shell never maps it, says which store it
cannot use and why, and runs with a store of its own under a tagged name
that all of the user's shells share (the tag lives in the runtime directory,
which only the user may write). Nothing of the shell's is left afterwards,
and the other user's object is untouched.

Run as root (as the tests and CI are); exit 77 (skipped) as another user or
without setpriv and runuser.

Usage: foreign_store_test.py PATH-TO-CRVNOS2
"""

import os
import pwd
import shutil
import subprocess
import sys
import time

import harness

SKIPPED = 77
TIMEOUT = 30
MARK = b"not the shell's bytes"


def segment_prefix(env):
    value = 2166136261
    for byte in env["XDG_RUNTIME_DIR"].encode():
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return f"crvn.{os.getuid()}.{value:08x}."


def segments(env):
    prefix = segment_prefix(env)
    return sorted(name for name in os.listdir("/dev/shm") if name.startswith(prefix))


def as_nobody():
    if os.geteuid() != 0:
        return None
    nobody = pwd.getpwnam("nobody")
    if shutil.which("setpriv"):
        return ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                "--clear-groups"]
    if shutil.which("runuser"):
        return ["runuser", "-u", "nobody", "--"]
    return None


def plant(runner, name):
    """nobody creates /dev/shm/<name> with mode 0666 and a few bytes."""
    path = "/dev/shm/" + name
    code = ("import os, sys\n"
            "fd = os.open(sys.argv[1], os.O_CREAT | os.O_EXCL | os.O_RDWR, 0o666)\n"
            "os.fchmod(fd, 0o666)\n"
            f"os.write(fd, {MARK!r})\n")
    subprocess.run(runner + [sys.executable, "-c", code, path], check=True, timeout=TIMEOUT)
    assert os.stat(path).st_uid != os.getuid()
    return path


def untouched(path):
    with open(path, "rb") as f:
        return f.read() == MARK and os.stat(path).st_size == len(MARK)


def run(shell, env, line):
    return subprocess.run([shell, "/C", line], env=env, capture_output=True, text=True,
                          timeout=TIMEOUT)


def test_a_taken_alias_store(shell, home, runner):
    env = harness.clean_env(home, PROMPT="")
    taken = plant(runner, segment_prefix(env) + "HVCVOS2_A")
    try:
        # An interactive shell takes its stores at once: it starts, says
        # which store it cannot use, and keeps aliases in one of its own.
        holder = subprocess.Popen([shell], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=env)
        holder.stdin.write(b"alias shared=from the holder\necho ready\n")
        holder.stdin.flush()
        deadline = time.monotonic() + TIMEOUT
        while b"ready" not in holder.stdout.readline():
            assert time.monotonic() < deadline, "the shell never got ready"
        # A second shell finds the holder's aliases under the same tag.
        second = run(shell, env, "alias shared")
        assert second.returncode == 0 and second.stdout == "from the holder\n", second
        expected = ('Not used, another user owns the shared store (this shell keeps one of '
                    f'its own) "{taken}"')
        assert expected in second.stderr, second.stderr
        tag_file = os.path.join(env["XDG_RUNTIME_DIR"], "crvnos2-stores.tag")
        assert os.stat(tag_file).st_mode & 0o777 == 0o600
        out, err = holder.communicate(b"exit\n", timeout=TIMEOUT)
        assert holder.returncode == 0 and expected in err.decode(), err
        assert untouched(taken), "the other user's object was changed"
        assert segments(env) == [os.path.basename(taken)], segments(env)
    finally:
        os.unlink(taken)


def test_taken_configuration_and_history(shell, home, runner):
    env = harness.clean_env(home)
    prefix = segment_prefix(env)
    taken = [plant(runner, prefix + name) for name in ("CRVN.119.SHELL.000", "HVCVOS2_H")]
    try:
        # The child shell of a pipe finds its parent's options under the
        # tagged name of the configuration block.
        result = run(shell, env, "setdos /e~ & echo x | (echo %_shell & setdos)")
        assert result.returncode == 0 and result.stdout.startswith("1\n"), result
        assert "ESCAPE=~" in result.stdout, result
        result = run(shell, env, "history /a echo kept & history")
        assert result.returncode == 0 and "echo kept\n" in result.stdout, result
        assert "HVCVOS2_H" in result.stderr, result.stderr
        for path in taken:
            assert untouched(path), path
        assert segments(env) == sorted(os.path.basename(p) for p in taken), segments(env)
    finally:
        for path in taken:
            os.unlink(path)


def test_a_taken_tagged_name_gets_a_new_tag(shell, home, runner):
    env = harness.clean_env(home)
    prefix = segment_prefix(env)
    taken = [plant(runner, prefix + "HVCVOS2_A")]
    try:
        result = run(shell, env, "alias one=1 & alias")
        assert result.returncode == 0 and "one=1" in result.stdout, result
        tag_file = os.path.join(env["XDG_RUNTIME_DIR"], "crvnos2-stores.tag")
        with open(tag_file) as f:
            tag = f.read().strip()
        # Someone saw the tagged name in use and took it once it was gone.
        taken.append(plant(runner, f"{prefix}{tag}.HVCVOS2_A"))
        result = run(shell, env, "alias two=2 & alias")
        assert result.returncode == 0 and "two=2" in result.stdout, result
        with open(tag_file) as f:
            assert f.read().strip() != tag, "the tag was not renewed"
        for path in taken:
            assert untouched(path), path
    finally:
        for path in taken:
            os.unlink(path)


def test_taken_pipe_block_names(shell, home, runner):
    """Every hand-over block name a shell could take for its pipes
    ("CV2<pid><letter>") is taken first: the pipe still runs."""
    env = harness.clean_env(home)
    prefix = segment_prefix(env)
    go_read, go_write = os.pipe()
    out_read, out_write = os.pipe()
    pid = os.fork()
    if pid == 0:  # the shell, once its names are taken
        os.close(go_write)
        os.close(out_read)
        os.read(go_read, 1)
        os.dup2(out_write, 1)
        os.dup2(out_write, 2)
        os.execve(shell, [shell, "/C", "echo x | echo %_shell"], env)
    os.close(go_read)
    os.close(out_write)
    taken = []
    try:
        code = ("import os, sys\n"
                "for name in sys.argv[1:]:\n"
                "    fd = os.open(name, os.O_CREAT | os.O_EXCL | os.O_RDWR, 0o666)\n"
                "    os.fchmod(fd, 0o666)\n")
        taken = [f"/dev/shm/{prefix}CV2{pid:X}{letter}" for letter in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"]
        subprocess.run(runner + [sys.executable, "-c", code] + taken, check=True, timeout=TIMEOUT)
        os.write(go_write, b"x")
        os.close(go_write)
        output = b""
        while chunk := os.read(out_read, 4096):
            output += chunk
        _, status = os.waitpid(pid, 0)
        assert os.WEXITSTATUS(status) == 0 and output.endswith(b"1\n"), output
        assert f"CV2{pid:X}A".encode() in output, output
        assert segments(env) == sorted(os.path.basename(p) for p in taken), segments(env)
    finally:
        for path in taken:
            if os.path.exists(path):
                os.unlink(path)


def main():
    runner = as_nobody()
    if runner is None:
        print("SKIP: needs root and setpriv or runuser to act as another user")
        return SKIPPED
    tests = [test_a_taken_alias_store, test_taken_configuration_and_history,
             test_a_taken_tagged_name_gets_a_new_tag, test_taken_pipe_block_names]
    def with_runner(test):
        def run_test(shell, home):
            test(shell, home, runner)
        run_test.__name__ = test.__name__
        return run_test
    return harness.run_tests([with_runner(test) for test in tests])


if __name__ == "__main__":
    sys.exit(main())
