#!/usr/bin/python3
"""DIR where it meets the machine and the terminal: the volume and free-space
lines (which depend on the file system), the totals of a tree, the page
prompt with Escape, colours at a terminal and never in a pipe, TREE's
drawing at a terminal under another code page, and Ctrl+C in the middle of
a long listing.

Usage: listing_test.py PATH-TO-CRVNOS2
"""

import fcntl
import os
import re
import struct
import subprocess
import sys
import termios

import harness
from harness import read_until, start_at_prompt

PAGE_PROMPT = b"Press ESC to quit or another key to continue..."


def run(shell, home, command, **extra):
    return subprocess.run([shell, "/C", command], capture_output=True, cwd=home, timeout=60,
                          env=harness.clean_env(home, **extra))


def make_tree(home):
    """top/a.txt (5 bytes), top/one/b.txt (9), top/one/deep/c.txt (2)."""
    for path, size in (("top/a.txt", 5), ("top/one/b.txt", 9), ("top/one/deep/c.txt", 2)):
        full = os.path.join(home, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write("x" * size)


def test_header_totals_and_free_space(shell, home):
    make_tree(home)
    top = os.path.join(home, "top")
    unit = os.statvfs(top).f_frsize
    done = run(shell, home, "dir /s /h top")
    assert done.returncode == 0, done
    lines = done.stdout.decode().split("\n")
    assert lines[0] == "", lines
    assert re.fullmatch(r" Volume in /\S* is .{12}(   Serial number is [0-9A-F]{4}:[0-9A-F]{4})?",
                        lines[1]), lines[1]
    assert lines[2] == f" Directory of  {top}/*", lines[2]

    def counts(size, files, dirs, allocated):
        text = (f"{size:>15,} bytes in {files} {'file' if files == 1 else 'files'} and "
                f"{dirs} {'dir' if dirs == 1 else 'dirs'}")
        return text + f"    {allocated:,} bytes allocated"

    # Each file and each directory entry takes one allocation unit.
    footers = [l for l in lines if "bytes in" in l]
    assert footers == [counts(5, 1, 1, 2 * unit), counts(9, 1, 1, 2 * unit),
                       counts(2, 1, 0, unit), counts(11, 2, 1, 3 * unit),
                       counts(16, 3, 2, 5 * unit)], footers
    totals = [l for l in lines if "Total for" in l]
    assert totals == [f"    Total for:  {top}/one/*", f"    Total for:  {top}/*"], totals
    # /U: the same headers and totals without the entries.
    summary = run(shell, home, "dir /s /u /h top").stdout.decode().split("\n")
    assert [l for l in summary if "bytes in" in l] == footers, summary
    assert not [l for l in summary if "txt" in l or "<DIR>" in l], summary
    assert re.fullmatch(r" *[\d,]+ bytes free", lines[-2]) and len(lines[-2]) >= 25, lines[-2]
    free = int(lines[-2].split()[0].replace(",", ""))
    available = os.statvfs(top).f_bavail * unit
    assert abs(free - available) < 64 * 1024 * 1024, (free, available)


def test_colours_on_the_console_only(shell, home):
    for name in ("prog.exe", "notes.txt"):
        open(os.path.join(home, name), "w").close()
    piped = run(shell, home, "dir /b", COLORDIR="exe: bri red")
    assert b"\x1b" not in piped.stdout and b"prog.exe" in piped.stdout, piped
    pid, fd, out = start_at_prompt(shell, home, directory=home, COLORDIR="exe: bri red")
    os.write(fd, b"dir /b *.exe *.txt\n")
    read_until(fd, b"notes.txt", out)
    assert re.search(rb"\x1b\[[0-9;]*31m[^\n]*prog\.exe", out[0]), out[0]
    assert not re.search(rb"\x1b\[[0-9;]*31m[^\n]*notes\.txt", out[0]), out[0]
    read_until(fd, b"$ ", out)
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_page_prompt_and_escape(shell, home):
    """DIR /P stops after each screenful; a key goes on, Escape ends the
    listing as a break does (result 3)."""
    os.makedirs(os.path.join(home, "many"))
    for i in range(40):
        open(os.path.join(home, "many", f"file{i:02d}.txt"), "w").close()
    pid, fd, out = start_at_prompt(shell, home, directory=home, rows=8)
    os.write(fd, b"dir /p /b many\n")
    read_until(fd, PAGE_PROMPT, out)
    assert b"file00.txt" in out[0] and b"file10.txt" not in out[0], out[0]
    out[0] = b""
    os.write(fd, b" ")
    read_until(fd, PAGE_PROMPT, out)
    assert b"file07.txt" in out[0] and b"file39.txt" not in out[0], out[0]
    out[0] = b""
    os.write(fd, b"\x1b")
    read_until(fd, b"$ ", out)
    assert b"file39.txt" not in out[0], out[0]
    os.write(fd, b"echo result %_?\n")
    read_until(fd, b"result 3", out)
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_page_length_leaves_room_for_the_question(shell, home):
    """On a window of 40 columns the question takes two rows: a page of 12
    rows holds 10 lines, so that the first one stays on the screen."""
    os.makedirs(os.path.join(home, "many"))
    for i in range(30):
        open(os.path.join(home, "many", f"file{i:02d}.txt"), "w").close()
    with open(os.path.join(home, "long.txt"), "w") as f:
        f.write("".join(f"line {i}\n" for i in range(1, 31)))
    pid, fd, out = start_at_prompt(shell, home, directory=home, rows=12)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 12, 40, 0, 0))
    for command, last, next_one in ((b"dir /p /b many", b"file09.txt", b"file10.txt"),
                                    (b"type /l /p long.txt", b"line 10", b"line 11")):
        os.write(fd, command + b"\n")
        read_until(fd, PAGE_PROMPT, out)
        assert last in out[0] and next_one not in out[0], out[0]
        os.write(fd, b"\x1b")
        read_until(fd, b"$ ", out)
        out[0] = b""
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_paging_clears_the_window_first(shell, home):
    """TREE /P, as DIR /P, clears the window before the first page."""
    os.makedirs(os.path.join(home, "top", "sub"))
    pid, fd, out = start_at_prompt(shell, home, directory=home)
    for command in (b"dir /p /b top", b"tree /p top"):
        os.write(fd, command + b"\n")
        read_until(fd, b"sub", out)
        read_until(fd, b"$ ", out)
        echoed = out[0].index(command) + len(command)
        assert re.search(rb"\x1b\[[0-9;]*2J", out[0][echoed:out[0].index(b"sub")]), out[0]
        out[0] = b""
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_drawing_at_a_terminal_after_chcp(shell, home):
    """A terminal is given the bytes as they are and shows UTF-8 whatever the
    code page: after CHCP 437 TREE's box characters and DIR's cut mark still
    reach it as UTF-8, not as bytes of the page that it cannot show."""
    os.makedirs(os.path.join(home, "top", "sub"))
    os.makedirs(os.path.join(home, "top", "z"))
    open(os.path.join(home, "top", "sub", "a_name_longer_than_twelve.txt"), "w").close()
    pid, fd, out = start_at_prompt(shell, home, directory=home)
    os.write(fd, b"chcp 437\n")
    read_until(fd, b"$ ", out)
    out[0] = b""
    os.write(fd, b"tree top & dir /z /k /m /h top/sub\n")
    read_until(fd, b"a_name_long", out)
    read_until(fd, b"$ ", out)
    assert "├──sub".encode() in out[0] and "└──z".encode() in out[0], out[0]
    assert "a_name_long►".encode() in out[0], out[0]
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def test_break_in_a_long_listing(shell, home):
    """Ctrl+C during DIR /S of a large tree ends it at once with result 3."""
    for d in range(60):
        path = os.path.join(home, "big", f"d{d:02d}")
        os.makedirs(path)
        for f in range(300):
            open(os.path.join(path, f"f{f}"), "w").close()
    pid, fd, out = start_at_prompt(shell, home, directory=home)
    os.write(fd, b"for /l %i in (1,1,20) do dir /s big\n")
    read_until(fd, b"Directory of", out)
    os.write(fd, b"\x03")
    read_until(fd, b"^C", out)
    out[0] = out[0][out[0].index(b"^C") + 2:]
    read_until(fd, b"$ ", out)
    os.write(fd, b"echo result %_?\n")
    read_until(fd, b"result 3", out)
    os.write(fd, b"exit\n")
    os.waitpid(pid, 0)
    os.close(fd)


def main():
    return harness.run_tests((test_header_totals_and_free_space, test_colours_on_the_console_only,
                              test_page_prompt_and_escape, test_page_length_leaves_room_for_the_question,
                              test_paging_clears_the_window_first,
                              test_drawing_at_a_terminal_after_chcp,
                              test_break_in_a_long_listing))


if __name__ == "__main__":
    sys.exit(main())
