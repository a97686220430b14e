#!/usr/bin/env python3
"""Checks that every include of the shell's sources keeps to the layer table.

Each folder may include its own headers and those of the folders it uses,
directly or through them; nothing above it. Besides: only platform/ includes
the system's POSIX headers, and only frontend/qt/ includes the toolkit's.
The build enforces the same table through each library's include directory
(cmake/Layers.cmake); this check names the include that breaks it, and fails
on a source folder that the table does not place.

Usage: check_layers.py [source-root]   (exit 0: kept, 1: broken)
"""

import os
import re
import sys

# Folder: the folders it uses. The order of the rows is the order of the
# layers, lowest first.
LAYERS = {
    "platform": [],
    "batchpack": [],
    "hvos2dll": [],
    "shell/base": ["platform"],
    "shell/config": ["shell/base"],
    "shell/console": ["shell/config"],
    "shell/stores": ["shell/config", "hvos2dll"],
    "shell/exec": ["shell/stores"],
    "shell/vars": ["shell/exec", "shell/console"],
    "shell/files": ["shell/vars"],
    "shell/editor": ["shell/files"],
    "shell/batch": ["shell/editor", "batchpack"],
    "shell/interp": ["shell/batch"],
    "frontend/plain": ["shell/interp"],
    "frontend/qt": ["shell/interp"],
    "frontend": ["frontend/plain", "frontend/qt"],
    "btmpack": ["batchpack"],
}

# Folders whose sources may include anything: they test or measure the rest.
UNCHECKED = ("tests", "bench")

# System headers that only the platform layer includes (the POSIX calls).
POSIX_HEADER = re.compile(
    r"(unistd|fcntl|dlfcn|pthread|termios|signal|poll|pty|dirent|spawn|pwd|grp|"
    r"langinfo|sched|utmp|sys/[a-z_]+|linux/[a-z_]+)\.h$")
# The toolkit's headers: only the window module includes them.
TOOLKIT_HEADER = re.compile(r"^Q[A-Za-z]+$|^Qt[A-Za-z]*/")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
SOURCE_SUFFIXES = (".cpp", ".h")


def reachable(folder):
    """The folders `folder` may include: itself and everything below it."""
    seen, stack = set(), [folder]
    while stack:
        current = stack.pop()
        if current not in seen:
            seen.add(current)
            stack.extend(LAYERS[current])
    return seen


def owner(path):
    """The table's folder that holds `path` (the longest that prefixes it)."""
    best = None
    for folder in LAYERS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check(root):
    faults = []
    for directory, subdirectories, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        if relative == ".":
            subdirectories[:] = [d for d in subdirectories
                                 if not d.startswith((".", "build")) and d not in UNCHECKED]
            continue
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(relative, name)
            folder = owner(os.path.dirname(path))
            if folder is None:
                faults.append(f"{path}: its folder is not in the layer table")
                continue
            allowed = reachable(folder)
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for kind, included in INCLUDE.findall(text):
                line = text[:text.find(included)].count("\n") + 1
                if kind == "<":
                    if POSIX_HEADER.search(included) and folder != "platform":
                        faults.append(f"{path}:{line}: <{included}> outside platform/")
                    if TOOLKIT_HEADER.search(included) and folder != "frontend/qt":
                        faults.append(f"{path}:{line}: <{included}> outside frontend/qt/")
                    continue
                target = owner(os.path.dirname(included))
                if target is None:
                    # A header beside the source, named without its folder.
                    if os.path.exists(os.path.join(root, os.path.dirname(path), included)):
                        continue
                    faults.append(f'{path}:{line}: "{included}" is in no layer')
                elif target not in allowed:
                    faults.append(f'{path}:{line}: "{included}": {folder} may not use {target}')
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    faults = check(root)
    for fault in faults:
        print(fault)
    print(f"layers: {len(faults)} includes break the table" if faults else "layers: kept")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
