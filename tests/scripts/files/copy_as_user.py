#!/usr/bin/python3
"""COPY as an ordinary user into a directory the user may not write, which
holds files the user may write: no replacement can be made beside such a
file, so it is written in place (replaced, appended to, made shorter), and
keeps its inode, owner and mode; a new file cannot be made there at all.

Run as root (as the tests and CI are), the shell is started as nobody with
setpriv (or runuser); run as another user, it runs as that user. Exit 77 (the
test is skipped) without either program.

    copy_as_user.py path/to/crvnos2
"""

import collections
import os
import shutil
import subprocess
import sys
import tempfile

from attrib_as_user import user_runner

SKIPPED = 77

# A command run in own/, the lines it must print, its exit code, its error
# (paths relative to the test directory), and what the files of locked/ hold
# afterwards (None: the file is not there).
Step = collections.namedtuple("Step", "command expected exit error files",
                              defaults=(0, "", {}))
SCRIPT = [
    Step("copy long.txt ..\\locked\\mine.txt",
         ["own/long.txt => locked/mine.txt", "     1 file copied"],
         files={"mine.txt": b"a longer text than before\n"}),
    Step("copy /q short.txt ..\\locked\\mine.txt", [], files={"mine.txt": b"short\n"}),
    Step("copy /q ..\\locked\\log.txt+short.txt ..\\locked\\log.txt", [],
         files={"log.txt": b"old log\nshort\n\x1a"}),
    Step("copy /q /b ..\\locked\\bin.dat short.txt ..\\locked\\bin.dat", [],
         files={"bin.dat": b"\x00\x1abinary\nshort\n"}),
    Step("copy /q short.txt ..\\locked\\new.txt", [], exit=2,
         error='Permission denied "locked/new.txt"', files={"new.txt": None}),
]


def main():
    shell = os.path.abspath(sys.argv[1])
    runner = user_runner()
    if runner is None:
        print("SKIP: neither setpriv nor runuser is installed")
        return SKIPPED
    prefix, uid, gid = runner
    root = tempfile.mkdtemp(prefix="crvn-user-", dir="/tmp")
    try:
        os.chmod(root, 0o755)
        for name, mode in (("own", 0o755), ("locked", 0o755), ("home", 0o700), ("run", 0o700)):
            os.mkdir(os.path.join(root, name), mode)
        contents = {"own/long.txt": b"a longer text than before\n", "own/short.txt": b"short\n",
                    "locked/mine.txt": b"the old text of mine\n", "locked/log.txt": b"old log\n",
                    "locked/bin.dat": b"\x00\x1abinary\n"}
        for path, data in contents.items():
            with open(os.path.join(root, path), "wb") as f:
                f.write(data)
            os.chmod(os.path.join(root, path), 0o640)
        if os.geteuid() == 0:
            for path in ["own", "home", "run"] + list(contents):
                os.chown(os.path.join(root, path), uid, gid)
        else:
            os.chmod(os.path.join(root, "locked"), 0o555)
        inodes = {name: os.stat(os.path.join(root, "locked", name)).st_ino
                  for name in ("mine.txt", "log.txt", "bin.dat")}
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "HOME": os.path.join(root, "home"),
               "XDG_CONFIG_HOME": os.path.join(root, "home"),
               "XDG_STATE_HOME": os.path.join(root, "home"),
               "XDG_RUNTIME_DIR": os.path.join(root, "run")}
        failures = 0
        for step in SCRIPT:
            run = subprocess.run(prefix + [shell, "/C", step.command],
                                 cwd=os.path.join(root, "own"), env=env,
                                 capture_output=True, text=True, timeout=30)
            out = run.stdout.replace(root + "/", "").splitlines()
            err = run.stderr.replace(root + "/", "").strip()
            files = {}
            for name in step.files:
                path = os.path.join(root, "locked", name)
                files[name] = open(path, "rb").read() if os.path.exists(path) else None
            if (out, run.returncode, err, files) != (step.expected, step.exit, step.error,
                                                     step.files):
                failures += 1
                print(f"FAIL {step.command}")
                print(f"  expected {step.expected} exit {step.exit} {step.error!r} {step.files}")
                print(f"  actual   {out} exit {run.returncode} {err!r} {files}")
            else:
                print(f"ok   {step.command}")
        for name, inode in inodes.items():
            status = os.stat(os.path.join(root, "locked", name))
            kept = (status.st_ino, status.st_mode & 0o7777, status.st_uid) == (inode, 0o640, uid)
            print(f"{'ok  ' if kept else 'FAIL'} locked/{name} keeps its inode, mode and owner")
            failures += not kept
        leftovers = sorted(set(os.listdir(os.path.join(root, "locked"))) - set(inodes))
        if leftovers:
            failures += 1
            print(f"FAIL files left in locked/: {leftovers}")
        return 1 if failures else 0
    finally:
        subprocess.run(["chmod", "-R", "u+rwx", root], stderr=subprocess.DEVNULL)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
