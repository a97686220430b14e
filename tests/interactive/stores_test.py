#!/usr/bin/python3
"""The shared stores between shell processes: aliases seen at once by every
shell, many shells changing the list at the same time, the keeper that keeps
the stores after the last shell, local alias lists, and a child shell that
takes its parent's options.

Usage: stores_test.py PATH-TO-CRVNOS2
"""

import os
import re
import subprocess
import sys
import time

import harness

TIMEOUT = 60
WORKERS = 8
ALIASES_PER_WORKER = 300


def environment(home, **extra):
    return harness.clean_env(home, PROMPT="", **extra)


def start(shell, env, args=(), new_session=False):
    return subprocess.Popen([shell, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env, start_new_session=new_session)


def wait_ready(proc):
    """Waits until the shell runs its command loop (it has its stores then)."""
    proc.stdin.write(b"echo ready\n")
    proc.stdin.flush()
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            raise AssertionError("the shell ended before it was ready")
        if b"ready" in line:
            return
    raise AssertionError("the shell never got ready")


def keepers(env):
    """The keepers of the stores of env's runtime directory: the processes
    running crvnkeep with that directory in their environment."""
    runtime = f"XDG_RUNTIME_DIR={env['XDG_RUNTIME_DIR']}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                program = f.read().split(b"\0")[0]
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(program) == b"crvnkeep" and runtime in environment:
            found.append(int(entry))
    return found


def run(shell, env, script, args=(), new_session=False):
    proc = start(shell, env, args, new_session)
    out, err = proc.communicate(script.encode(), timeout=TIMEOUT)
    return proc.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def aliases_in(output):
    return dict(line.split("=", 1) for line in output.splitlines()
                if re.match(r"^[a-z]\w*=", line))


def worker_script(worker):
    lines, expected = [], {}
    for j in range(ALIASES_PER_WORKER):
        lines.append(f"alias w{worker}_{j}=value {worker} {j}")
        expected[f"w{worker}_{j}"] = f"value {worker} {j}"
    for j in range(0, ALIASES_PER_WORKER, 3):
        lines.append(f"alias w{worker}_{j}=changed {worker} {j} and longer")
        expected[f"w{worker}_{j}"] = f"changed {worker} {j} and longer"
    for j in range(1, ALIASES_PER_WORKER, 2):
        lines.append(f"unalias w{worker}_{j}")
        expected.pop(f"w{worker}_{j}")
    return "\n".join(lines) + "\n", expected


def test_concurrent_changes(shell, home):
    env = environment(home)
    holder = start(shell, env)  # keeps the store while the workers come and go
    holder.stdin.write(b"alias held=by the holder\n")
    wait_ready(holder)
    expected = {"held": "by the holder"}
    workers = []
    for worker in range(WORKERS):
        script, wanted = worker_script(worker)
        expected.update(wanted)
        proc = start(shell, env)
        proc.stdin.write(script.encode())
        proc.stdin.close()
        workers.append(proc)
    for proc in workers:
        proc.wait(timeout=TIMEOUT)
        assert proc.returncode == 0, f"worker exit {proc.returncode}: {proc.stderr.read()!r}"
    out, err = holder.communicate(b"alias\nexit\n", timeout=TIMEOUT)
    found = aliases_in(out.decode())
    missing = {k: v for k, v in expected.items() if found.get(k) != v}
    extra = {k: v for k, v in found.items() if k not in expected}
    assert not missing and not extra, f"missing or wrong {list(missing)[:5]}, extra {list(extra)[:5]}"


def test_two_shells_share_at_once(shell, home):
    env = environment(home)
    first = start(shell, env)
    # The first shell looks for the name before it exists: a name found
    # missing must not stay missing once another shell defines it.
    first.stdin.write(b"iff isalias seen then & echo early & endiff & seen\n")
    wait_ready(first)
    code, out, err = run(shell, env, "alias seen=echo from the second\n")
    assert code == 0, err
    out, err = first.communicate(b"seen\nalias seen\n", timeout=TIMEOUT)
    out = out.decode()
    assert "early" not in out and out.count("from the second") == 2, out


def test_store_goes_with_the_last_shell_unless_kept(shell, home):
    env = environment(home)
    code, out, err = run(shell, env, "alias gone=soon\n")
    code, out, err = run(shell, env, "alias\n")
    assert "No aliases defined" in err, (out, err)

    code, out, err = run(shell, env, "alias kept=by the keeper\nshralias\nshralias\n")
    assert "SHRALIAS loaded" in out and "SHRALIAS already loaded" in err, (out, err)
    assert keepers(env), "no keeper runs"
    code, out, err = run(shell, env, "alias kept\nshralias /u\n")
    assert "by the keeper" in out and "SHRALIAS unloaded" in out, (out, err)
    # Told, the keeper lets go of the stores and ends.
    deadline = time.monotonic() + TIMEOUT
    while keepers(env):
        assert time.monotonic() < deadline, "the keeper still runs after SHRALIAS /U"
        time.sleep(0.01)
    code, out, err = run(shell, env, "alias\nshralias /u\n")
    assert "No aliases defined" in err and "SHRALIAS not loaded" in err, (out, err)


def test_a_transient_shell_starts_the_keeper(shell, home):
    """A shell run with /C attaches its stores only when it needs them;
    SHRALIAS needs them all, even in a shell that has used none yet."""
    env = environment(home)
    code, out, err = run(shell, env, "", args=["/C", "shralias"])
    assert code == 0 and "SHRALIAS loaded" in out, (out, err)
    try:
        run(shell, env, "", args=["/C", "alias kept=by the keeper"])
        code, out, err = run(shell, env, "", args=["/C", "alias kept"])
        assert out == "by the keeper\n", (out, err)
    finally:
        code, out, err = run(shell, env, "", args=["/C", "shralias /u"])
    assert "SHRALIAS unloaded" in out, (out, err)
    deadline = time.monotonic() + TIMEOUT
    while keepers(env):
        assert time.monotonic() < deadline, "the keeper still runs after SHRALIAS /U"
        time.sleep(0.01)


def test_local_alias_list(shell, home):
    env = environment(home)
    holder = start(shell, env)
    holder.stdin.write(b"alias shared=everywhere\n")
    wait_ready(holder)
    code, out, err = run(shell, env, "alias\n", args=["/LA"], new_session=True)
    assert "No aliases defined" in err, (out, err)
    code, out, err = run(shell, env, "alias\n")
    assert "shared=everywhere" in out, (out, err)
    holder.communicate(b"exit\n", timeout=TIMEOUT)


def test_child_takes_parents_options(shell, home):
    env = environment(home)
    parent = start(shell, env, ["//EscapeChar=~"])
    wait_ready(parent)
    child_env = dict(env, CV2_SHELL="0", PROMPT="[$z]")
    code, out, err = run(shell, child_env, "setdos\n")
    assert "ESCAPE=~" in out and "[1]" in out, (out, err)
    # Without a running shell of that number, a shell is a first shell.
    orphan_env = dict(env, CV2_SHELL="7", PROMPT="[$z]")
    code, out, err = run(shell, orphan_env, "setdos\n")
    assert "ESCAPE=^" in out and "[0]" in out, (out, err)
    parent.communicate(b"exit\n", timeout=TIMEOUT)


def saved_history(env):
    return os.path.join(env["XDG_STATE_HOME"], "crvnos2", "history")


def history_lines(out):
    return [line for line in out.splitlines() if line.startswith("echo ")]


def test_history_survives_the_last_shell(shell, home):
    env = environment(home)
    holder = start(shell, env)
    holder.stdin.write(b"echo first\n")
    wait_ready(holder)
    code, out, err = run(shell, env, "echo second\n")
    # Another shell still holds the store: nothing is saved yet.
    assert code == 0 and not os.path.exists(saved_history(env)), (out, err)
    holder.communicate(b"echo third\n", timeout=TIMEOUT)
    assert os.stat(saved_history(env)).st_mode & 0o777 == 0o600
    code, out, err = run(shell, env, "history\n")
    assert history_lines(out) == ["echo first", "echo ready", "echo second", "echo third"], out
    # SaveHistory=No: the file is neither read nor written.
    code, out, err = run(shell, env, "echo private\nhistory\n", args=["//SaveHistory=No"])
    assert history_lines(out) == ["echo private"], out
    code, out, err = run(shell, env, "history\n")
    assert "echo private" not in out and "echo third" in out, out


def test_shells_ending_at_once_save_a_whole_history(shell, home):
    env = environment(home)
    shells = [start(shell, env) for _ in range(WORKERS)]
    for number, proc in enumerate(shells):
        proc.stdin.write(f"echo line {number}\n".encode())
        wait_ready(proc)
    # Every shell ends at the same moment.
    for proc in shells:
        proc.stdin.close()
    for proc in shells:
        proc.wait(timeout=TIMEOUT)
    with open(saved_history(env), "rb") as f:
        content = f.read()
    assert content.endswith(b"\0"), content
    state = os.path.dirname(saved_history(env))
    assert sorted(os.listdir(state)) == ["dirhistory", "history"], os.listdir(state)
    code, out, err = run(shell, env, "history\n")
    kept = history_lines(out)
    assert sorted(l for l in kept if l.startswith("echo line")) == \
        [f"echo line {n}" for n in range(WORKERS)], out


def test_private_history_is_its_own(shell, home):
    """A session's private history neither starts from the saved history
    nor replaces it, and keeps the size the shell started with."""
    env = environment(home)
    run(shell, env, "echo shared one\n")
    holder = start(shell, env)
    holder.stdin.write(b"echo shared two\n")
    wait_ready(holder)
    long_lines = "".join(f"echo {n:02d}{'x' * 93}\n" for n in range(15))
    code, out, err = run(shell, env, "echo private\n" + long_lines + "history\n",
                         args=["/LH", "//History=2048"], new_session=True)
    kept = history_lines(out)
    assert "echo shared one" not in kept, out
    # 2048 bytes hold every line; 1024 bytes would keep only the newest nine.
    assert len(kept) == 16 and kept[0] == "echo private", out
    holder.communicate(b"", timeout=TIMEOUT)
    code, out, err = run(shell, env, "history\n")
    assert history_lines(out)[:3] == ["echo shared one", "echo shared two", "echo ready"], out
    assert "echo private" not in out, out


def main():
    return harness.run_tests([test_concurrent_changes, test_two_shells_share_at_once,
                              test_store_goes_with_the_last_shell_unless_kept,
                              test_a_transient_shell_starts_the_keeper,
                              test_local_alias_list, test_child_takes_parents_options,
                              test_history_survives_the_last_shell,
                              test_shells_ending_at_once_save_a_whole_history,
                              test_private_history_is_its_own])


if __name__ == "__main__":
    sys.exit(main())
