#!/usr/bin/python3
"""COPY and MOVE between two file systems. MOVE: the data is copied, the
source removed only once the copy is complete; mode bits, user extended
attributes and stamps go along, a link moves as a link, a tree with /S, and
the bytes freed on the source's file system are reported. A target file
system that is full leaves the source whole and the old target as it was,
for COPY as for MOVE, and so does Ctrl+C in the middle of a large copy.

The second file system is a tmpfs mounted in a private mount namespace
(unshare -m, or unshare -rm as an ordinary user); where neither is allowed,
/dev/shm serves when it is another file system than /tmp (without the full
disk). Exit 77 (skipped) where none of them can be had.

    across_filesystems.py path/to/crvnos2
"""

import errno
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
INSIDE = "--inside"
OLD_STAMP = 1_600_000_000
PAGE_SLACK = 1 << 20


class Checks:
    def __init__(self, shell, home):
        self.shell, self.home = shell, home
        self.failures = 0

    def run(self, command, cwd):
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "HOME": self.home, "XDG_CONFIG_HOME": self.home, "XDG_STATE_HOME": self.home,
               "XDG_RUNTIME_DIR": self.home}
        return subprocess.run([self.shell, "/C", command], cwd=cwd, env=env,
                              capture_output=True, text=True, timeout=120)

    def expect(self, what, condition, detail=""):
        if condition:
            print(f"ok   {what}")
        else:
            self.failures += 1
            print(f"FAIL {what} {detail}")


def write(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def user_xattrs(directory):
    probe = os.path.join(directory, ".probe")
    open(probe, "w").close()
    try:
        os.setxattr(probe, "user.probe", b"1")
        return True
    except OSError as e:
        if e.errno in (errno.ENOTSUP, errno.EOPNOTSUPP):
            return False
        raise
    finally:
        os.unlink(probe)


def writing_into(pid, directory):
    """The process holds a file open in `directory`."""
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}").startswith(directory + "/"):
                    return True
            except OSError:
                pass
    except OSError:
        pass
    return False


def freed_bytes(stdout):
    match = re.search(r"moved\s+([\d.,']+) bytes freed", stdout)
    return int(re.sub(r"\D", "", match.group(1))) if match else None


def check_files(c, source, target):
    """Files with their mode bits, a user attribute and an old stamp."""
    data = os.urandom(3 << 20)
    write(os.path.join(source, "data.bin"), data, 0o640)
    write(os.path.join(source, "ro.txt"), b"read only\n", 0o444)
    attributes = user_xattrs(source) and user_xattrs(target)
    if attributes:
        os.setxattr(os.path.join(source, "data.bin"), "user.note", b"kept")
    os.utime(os.path.join(source, "data.bin"), (OLD_STAMP, OLD_STAMP))
    run = c.run(f'move data.bin ro.txt "{target}"', source)
    c.expect("two files move across", run.returncode == 0 and
             f"{source}/data.bin -> {target}/data.bin" in run.stdout and
             re.search(r"^\s+2 files moved", run.stdout, re.M), repr(run.stdout + run.stderr))
    moved = os.path.join(target, "data.bin")
    c.expect("the data arrives whole", os.path.exists(moved) and read(moved) == data)
    c.expect("the sources are gone", not os.path.exists(os.path.join(source, "data.bin")) and
             not os.path.exists(os.path.join(source, "ro.txt")))
    if os.path.exists(moved):
        c.expect("the mode bits go along", os.stat(moved).st_mode & 0o7777 == 0o640,
                 oct(os.stat(moved).st_mode))
        c.expect("a read-only file stays read-only",
                 os.stat(os.path.join(target, "ro.txt")).st_mode & 0o7777 == 0o444)
        c.expect("the last-write stamp goes along", int(os.stat(moved).st_mtime) == OLD_STAMP)
        if attributes:
            c.expect("user extended attributes go along",
                     os.getxattr(moved, "user.note") == b"kept")
        else:
            print("note: no user extended attributes on one of the file systems: not checked")
    freed = freed_bytes(run.stdout)
    c.expect("the bytes freed on the source's file system are reported",
             freed is not None and len(data) <= freed <= len(data) + PAGE_SLACK, repr(run.stdout))


def check_links(c, source, target):
    """A link moves as the link; what it points to stays."""
    write(os.path.join(source, "pointed.txt"), b"stays\n")
    os.symlink(os.path.join(source, "pointed.txt"), os.path.join(source, "lnk"))
    os.symlink("nowhere/at/all", os.path.join(source, "dangling"))
    run = c.run(f'move /q lnk dangling "{target}"', source)
    c.expect("links move across", run.returncode == 0, repr(run.stdout + run.stderr))
    for name, text in (("lnk", os.path.join(source, "pointed.txt")),
                       ("dangling", "nowhere/at/all")):
        moved = os.path.join(target, name)
        c.expect(f"{name} arrives as a link with its text",
                 os.path.islink(moved) and os.readlink(moved) == text)
        c.expect(f"{name} is gone from the source", not os.path.lexists(os.path.join(source, name)))
    c.expect("what the link points to stays",
             read(os.path.join(source, "pointed.txt")) == b"stays\n")


def check_console_names(c, source, target):
    """Files named con and CON are files: their data goes along, the
    console is never read or written in their place."""
    for name in ("con", "CON"):
        write(os.path.join(source, name), f"the file {name}\n".encode())
    run = c.run(f'move /q con CON "{target}"', source)
    c.expect("files named con and CON move across", run.returncode == 0 and run.stdout == "",
             repr(run.stdout + run.stderr))
    for name in ("con", "CON"):
        moved = os.path.join(target, name)
        c.expect(f"{name} arrives with its data",
                 os.path.exists(moved) and read(moved) == f"the file {name}\n".encode())
        c.expect(f"{name} is gone from the source", not os.path.exists(os.path.join(source, name)))
        if os.path.exists(moved):
            os.unlink(moved)
    os.makedirs(os.path.join(source, "tree", "sub"))
    write(os.path.join(source, "tree", "sub", "con"), b"deep\n")
    run = c.run(f'move /s /q tree "{target}/tree3"', source)
    moved = os.path.join(target, "tree3", "sub", "con")
    c.expect("MOVE /S carries a file named con across",
             run.returncode == 0 and os.path.exists(moved) and read(moved) == b"deep\n",
             repr(run.stdout + run.stderr))


def check_tree(c, source, target):
    """/S carries a tree across and removes the source directories."""
    files = {"tree/a.txt": b"a\n", "tree/sub/b.txt": b"b\n", "tree/sub/deeper/c.txt": b"c\n"}
    for name, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(source, name)), exist_ok=True)
        write(os.path.join(source, name), data)
    run = c.run(f'move /s /q tree "{target}/tree2"', source)
    c.expect("/S moves a tree across", run.returncode == 0, repr(run.stdout + run.stderr))
    c.expect("every file of the tree arrives", all(
        read(os.path.join(target, "tree2", name[5:])) == data for name, data in files.items()
        if os.path.exists(os.path.join(target, "tree2", name[5:]))) and all(
        os.path.exists(os.path.join(target, "tree2", name[5:])) for name in files))
    c.expect("the source tree is removed", not os.path.exists(os.path.join(source, "tree")))


def check_full_disk(c, source, tiny):
    """A target file system too small: the source stays whole, the old
    target stays as it was, and nothing is left beside it."""
    data = os.urandom(2 << 20)
    write(os.path.join(source, "big.bin"), data)
    write(os.path.join(tiny, "big.bin"), b"old contents\n")
    run = c.run(f'move big.bin "{tiny}"', source)
    c.expect("a full disk is reported", run.returncode == 2 and
             "Insufficient disk space" in run.stderr, repr(run.stdout + run.stderr))
    c.expect("the source stays whole", read(os.path.join(source, "big.bin")) == data)
    c.expect("the old target stays as it was",
             read(os.path.join(tiny, "big.bin")) == b"old contents\n")
    c.expect("no partial file is left", os.listdir(tiny) == ["big.bin"], repr(os.listdir(tiny)))


def check_interrupt(c, source, target):
    """Ctrl+C while the data is on its way: the source stays whole, and
    neither the target nor a partial file is left. A break that comes only
    after the move was complete is tried again with a new file."""
    size = 192 << 20
    for attempt in range(3):
        with open(os.path.join(source, "large.bin"), "wb") as f:
            for _ in range(size >> 20):
                f.write(b"\x5a" * (1 << 20))
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": c.home,
               "XDG_CONFIG_HOME": c.home, "XDG_STATE_HOME": c.home, "XDG_RUNTIME_DIR": c.home}
        shell = subprocess.Popen([c.shell, "/C", f'move /q large.bin "{target}"'], cwd=source,
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # The copy is under way once the shell holds a file open in the
        # target directory (a new file there has no name until it is whole).
        while shell.poll() is None and not writing_into(shell.pid, target):
            time.sleep(0.001)
        shell.send_signal(signal.SIGINT)
        out, err = shell.communicate(timeout=60)
        if os.path.exists(os.path.join(target, "large.bin")) and \
                not os.path.exists(os.path.join(source, "large.bin")):
            os.unlink(os.path.join(target, "large.bin"))
            continue  # moved before the break came
        left = os.path.join(source, "large.bin")
        c.expect("a break leaves the source whole", os.path.exists(left) and
                 os.path.getsize(left) == size and read(left) == b"\x5a" * size)
        c.expect("a break leaves no target and no partial file",
                 not any(name.startswith((".large.bin", "large.bin"))
                         for name in os.listdir(target)), repr(os.listdir(target)))
        c.expect("a break ends MOVE without its summary",
                 b"^C" in err and b"moved" not in out, repr((out, err)))
        os.unlink(left)
        return
    print("note: the move ended before every break: the break is not checked")


def check_copy_full_disk(c, source, tiny):
    """COPY onto a full file system: reported with result 2, the old target
    as it was and no partial file beside it."""
    data = os.urandom(2 << 20)
    write(os.path.join(source, "copied.bin"), data)
    write(os.path.join(tiny, "copied.bin"), b"old copy\n")
    run = c.run(f'copy copied.bin "{tiny}"', source)
    c.expect("COPY: a full disk is reported", run.returncode == 2 and
             "Insufficient disk space" in run.stderr, repr(run.stdout + run.stderr))
    c.expect("COPY: the old target stays as it was",
             read(os.path.join(tiny, "copied.bin")) == b"old copy\n")
    c.expect("COPY: no partial file is left",
             not any(name.startswith(".copied.bin") for name in os.listdir(tiny)),
             repr(os.listdir(tiny)))
    os.unlink(os.path.join(tiny, "copied.bin"))
    # A small new file is written under its own name: on a full disk that
    # name goes again.
    write(os.path.join(tiny, "filler.bin"), os.urandom(600 << 10))
    write(os.path.join(source, "fresh.bin"), os.urandom(900 << 10))
    run = c.run(f'copy fresh.bin "{tiny}"', source)
    c.expect("COPY: a small new file that does not fit is reported",
             run.returncode == 2 and "Insufficient disk space" in run.stderr,
             repr(run.stdout + run.stderr))
    c.expect("COPY: a small new file that does not fit leaves nothing",
             not any("fresh.bin" in name for name in os.listdir(tiny)), repr(os.listdir(tiny)))
    os.unlink(os.path.join(tiny, "filler.bin"))


def check_copy_interrupt(c, source, target):
    """Ctrl+C while COPY's data is on its way: the old target as it was, no
    partial file, the source untouched."""
    size = 192 << 20
    old = os.path.join(target, "large.bin")
    for attempt in range(3):
        with open(os.path.join(source, "large.bin"), "wb") as f:
            for _ in range(size >> 20):
                f.write(b"\x5a" * (1 << 20))
        write(old, b"the old target\n")
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": c.home,
               "XDG_CONFIG_HOME": c.home, "XDG_STATE_HOME": c.home, "XDG_RUNTIME_DIR": c.home}
        shell = subprocess.Popen([c.shell, "/C", f'copy /q large.bin "{target}"'], cwd=source,
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        while shell.poll() is None and not writing_into(shell.pid, target):
            time.sleep(0.001)
        shell.send_signal(signal.SIGINT)
        out, err = shell.communicate(timeout=60)
        if read(old) != b"the old target\n":
            continue  # copied before the break came
        c.expect("COPY: a break leaves the old target and no partial file",
                 not any(name.startswith(".large.bin") for name in os.listdir(target)),
                 repr(os.listdir(target)))
        c.expect("COPY: a break leaves the source whole",
                 os.path.getsize(os.path.join(source, "large.bin")) == size)
        os.unlink(old)
        os.unlink(os.path.join(source, "large.bin"))
        return
    print("note: the copy ended before every break: the break is not checked")


def run_checks(shell, source, target, home, tiny=None):
    c = Checks(shell, home)
    check_files(c, source, target)
    check_links(c, source, target)
    check_console_names(c, source, target)
    check_tree(c, source, target)
    check_interrupt(c, source, target)
    check_copy_interrupt(c, source, target)
    if tiny:
        check_full_disk(c, source, tiny)
        check_copy_full_disk(c, source, tiny)
    else:
        print("note: no small file system to fill: the full disk is not checked")
    return 1 if c.failures else 0


def inside(shell, root):
    """In the private mount namespace: two tmpfs, one to move from and one
    too small for the data."""
    source, tiny = os.path.join(root, "srcfs"), os.path.join(root, "tiny")
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=400m", "tmpfs", source], check=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", tiny], check=True)
    return run_checks(shell, source, os.path.join(root, "dst"), os.path.join(root, "home"), tiny)


def main():
    shell = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 3 and sys.argv[2] == INSIDE:
        return inside(shell, sys.argv[3])
    root = tempfile.mkdtemp(prefix="crvn-move-", dir="/tmp")
    try:
        for name in ("srcfs", "tiny", "dst", "home"):
            os.mkdir(os.path.join(root, name))
        probe = os.path.join(root, "srcfs")
        if shutil.which("unshare") and shutil.which("mount"):
            for prefix in (["unshare", "-m", "--propagation", "private"],
                           ["unshare", "-rm", "--propagation", "private"]):
                allowed = subprocess.run(prefix + ["mount", "-t", "tmpfs", "tmpfs", probe],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if allowed.returncode == 0:
                    return subprocess.run(prefix + [sys.executable, os.path.abspath(__file__),
                                                    shell, INSIDE, root]).returncode
        shm = "/dev/shm"
        if os.path.isdir(shm) and os.access(shm, os.W_OK) and \
                os.stat(shm).st_dev != os.stat(root).st_dev:
            source = tempfile.mkdtemp(prefix="crvn-move-", dir=shm)
            try:
                return run_checks(shell, source, os.path.join(root, "dst"),
                                  os.path.join(root, "home"))
            finally:
                shutil.rmtree(source, ignore_errors=True)
        print("SKIP: no second file system: no private mount namespace, and /dev/shm is "
              "missing or on the file system of /tmp")
        return SKIPPED
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
