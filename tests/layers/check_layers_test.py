#!/usr/bin/env python3
"""The layer check itself: it must name each kind of broken include in a
small tree, and pass a tree that keeps the table."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import check_layers  # noqa: E402


def tree(files):
    root = tempfile.mkdtemp()
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)
    return root


CASES = [
    ("DownwardIncludesKept",
     {"shell/batch/a.cpp": '#include "shell/base/b.h"\n#include "platform/io.h"\n#include <string>\n'},
     []),
    ("UpwardIncludeNamed",
     {"shell/base/a.cpp": '#include "shell/batch/batch.h"\n'},
     ['shell/base/a.cpp:1: "shell/batch/batch.h": shell/base may not use shell/batch']),
    ("SidewaysIncludeNamed",
     {"shell/stores/a.cpp": '\n#include "shell/console/screen.h"\n'},
     ['shell/stores/a.cpp:2: "shell/console/screen.h": shell/stores may not use shell/console']),
    ("PosixHeaderOutsidePlatformNamed",
     {"shell/vars/a.cpp": "#include <sys/stat.h>\n", "platform/b.cpp": "#include <unistd.h>\n"},
     ["shell/vars/a.cpp:1: <sys/stat.h> outside platform/"]),
    ("ToolkitHeaderOutsideTheWindowNamed",
     {"frontend/plain/a.cpp": "#include <QWidget>\n", "frontend/qt/b.cpp": "#include <QWidget>\n"},
     ["frontend/plain/a.cpp:1: <QWidget> outside frontend/qt/"]),
    ("UnknownFolderNamed",
     {"shell/newfolder/a.cpp": "int x;\n"},
     ["shell/newfolder/a.cpp: its folder is not in the layer table"]),
    ("TestsMayIncludeAnything",
     {"tests/unit/a.cpp": '#include "frontend/qt/window_console.h"\n#include <unistd.h>\n'},
     []),
]


def main():
    failed = 0
    for name, files, expected in CASES:
        found = check_layers.check(tree(files))
        if found != expected:
            failed += 1
            print(f"FAIL {name}: {found} != {expected}")
        else:
            print(f"ok   {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
