#!/usr/bin/python3
"""ATTRIB as an ordinary user, who may write a file's extended attributes only
while the file has a write bit and may mark only a directory it can write;
TYPE of a file the user may not read and DATE, which may not set the clock,
reported with the system's reason.

Run as root (as the tests and CI are), the shell is started as nobody with
setpriv (or runuser); run as another user, it runs as that user. Exit 77 (the
test is skipped) without either program, or where /tmp has no user extended
attributes.

    attrib_as_user.py path/to/crvnos2
"""

import collections
import errno
import grp
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# A command, run in `where` (under the test directory), and what it must
# print (paths relative to the test directory), its exit code and its error.
Step = collections.namedtuple("Step", "command expected where exit error",
                              defaults=(".", 0, ""))
SCRIPT = [
    Step("attrib +r +h own/f.txt", ["___A_ -> RH_A_  own/f.txt"]),
    Step("attrib f.txt", ["RH_A_  own/f.txt"], where="own"),
    # The file stays read-only: its record needs the write bit all the same.
    Step("attrib +s own/f.txt", ["RH_A_ -> RHSA_  own/f.txt"]),
    Step("attrib -r -h -s own/f.txt", ["RHSA_ -> ___A_  own/f.txt"]),
    Step("attrib own/f.txt", ["___A_  own/f.txt"]),
    # A directory that cannot be marked takes no record, and the file keeps
    # its write bits.
    Step("attrib +r +h locked/g.txt", ["___A_ -> RH_A_  locked/g.txt"], exit=2,
         error='Permission denied "locked/g.txt"'),
    Step("attrib locked/g.txt", ["___A_  locked/g.txt"]),
    Step("attrib +r locked/g.txt", ["___A_ -> R__A_  locked/g.txt"]),
    Step("attrib -r locked/g.txt", ["R__A_ -> ___A_  locked/g.txt"]),
    Step("type own/secret.txt", [], exit=2, error='Permission denied "own/secret.txt"'),
    # A user who may not set the clock is told so, not that the date is wrong.
    Step("date 1-2-2030", [], exit=2, error="Permission denied"),
]


def xattrs_supported(directory):
    probe = os.path.join(directory, "probe")
    open(probe, "w").close()
    try:
        os.setxattr(probe, "user.crvn.probe", b"1")
        return True
    except OSError as e:
        if e.errno in (errno.ENOTSUP, errno.EOPNOTSUPP):
            return False
        raise
    finally:
        os.unlink(probe)


def user_runner():
    """The command prefix that runs a program as nobody, its ids, or None."""
    if os.geteuid() != 0:
        return [], os.getuid(), os.getgid()
    nobody = pwd.getpwnam("nobody")
    group = next((g for g in ("nogroup", "nobody") if _has_group(g)), None)
    gid = grp.getgrnam(group).gr_gid if group else nobody.pw_gid
    if shutil.which("setpriv"):
        return (["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={gid}", "--clear-groups"],
                nobody.pw_uid, gid)
    if shutil.which("runuser"):
        return ["runuser", "-u", "nobody", "--"], nobody.pw_uid, nobody.pw_gid
    return None


def _has_group(name):
    try:
        grp.getgrnam(name)
        return True
    except KeyError:
        return False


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
        if not xattrs_supported(root):
            print("SKIP: no user extended attributes under /tmp")
            return SKIPPED
        # own/ is the user's; locked/ is not (the user may not write it) but
        # holds a file of the user's.
        for name, mode in (("own", 0o755), ("locked", 0o755), ("home", 0o700), ("run", 0o700)):
            os.mkdir(os.path.join(root, name), mode)
        for path in ("own/f.txt", "locked/g.txt", "own/secret.txt"):
            open(os.path.join(root, path), "w").close()
        os.chmod(os.path.join(root, "own/secret.txt"), 0)
        if os.geteuid() == 0:
            for path in ("own", "own/f.txt", "locked/g.txt", "home", "run"):
                os.chown(os.path.join(root, path), uid, gid)
        else:
            os.chmod(os.path.join(root, "locked"), 0o555)
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "HOME": os.path.join(root, "home"),
               "XDG_CONFIG_HOME": os.path.join(root, "home"),
               "XDG_STATE_HOME": os.path.join(root, "home"),
               "XDG_RUNTIME_DIR": os.path.join(root, "run")}
        failures = 0
        for step in SCRIPT:
            run = subprocess.run(prefix + [shell, "/C", step.command],
                                 cwd=os.path.join(root, step.where), env=env,
                                 capture_output=True, text=True, timeout=30)
            out = run.stdout.replace(root + "/", "").splitlines()
            err = run.stderr.replace(root + "/", "").strip()
            if (out, run.returncode, err) != (step.expected, step.exit, step.error):
                failures += 1
                print(f"FAIL {step.command} (in {step.where})")
                print(f"  expected {step.expected} exit {step.exit} {step.error!r}")
                print(f"  actual   {out} exit {run.returncode} {err!r}")
            else:
                print(f"ok   {step.command}")
        return 1 if failures else 0
    finally:
        subprocess.run(["chmod", "-R", "u+rwx", root], stderr=subprocess.DEVNULL)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
