#!/usr/bin/env python3
"""Checks the built manual against the shell itself.

    check_manual.py MANUAL_DIR SHELL

- every internal command that `?` lists has its page, manual/<name>.html, with
  an element whose id is the name, and the page shows the purpose and the
  usage line that `name /?` prints, and (unless it says the command is not
  available) every switch and argument of that brief help;
- every page is well-formed: its tags nest and close, its ids are unique;
- every link leads to a page of the manual and to an id that it holds;
- the contents page links every command.
"""

import html.parser
import os
import subprocess
import sys
import tempfile
import urllib.parse

VOID = {"meta", "link", "br", "hr", "img", "input", "wbr"}
NOT_AVAILABLE = "Not available in this version of the shell."


class Page(html.parser.HTMLParser):
    def __init__(self, path):
        super().__init__(convert_charrefs=True)
        self.path = path
        self.stack, self.errors = [], []
        self.ids, self.links = [], []
        self.usages, self.paragraphs, self.cells = [], [], []
        self.capture = None  # [tag, text parts] of the element whose text is kept
        self.doctype = False
        with open(path, encoding="utf-8") as f:
            self.feed(f.read())
        self.close()
        if self.stack:
            self.errors.append("unclosed <%s>" % "> <".join(self.stack))
        if not self.doctype:
            self.errors.append("no <!DOCTYPE html>")
        duplicates = {i for i in self.ids if self.ids.count(i) > 1}
        if duplicates:
            self.errors.append("ids used twice: %s" % ", ".join(sorted(duplicates)))

    def handle_decl(self, decl):
        self.doctype = self.doctype or decl.lower() == "doctype html"

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.append(attrs["id"])
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if tag == "link" and attrs.get("rel") == "stylesheet":
            self.links.append(attrs["href"])
        if tag not in VOID:
            self.stack.append(tag)
        if (tag == "pre" and attrs.get("class") == "usage") or tag in ("p", "td"):
            if self.capture is None:
                self.capture = [tag, [], attrs.get("class")]

    def handle_startendtag(self, tag, attrs):
        if tag not in VOID:
            self.errors.append("<%s/> is no void element" % tag)
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.stack.pop()

    def handle_endtag(self, tag):
        if tag in VOID:
            self.errors.append("</%s> closes a void element" % tag)
            return
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("</%s> where <%s> is open" % (tag, self.stack[-1] if self.stack
                                                             else "nothing"))
            return
        self.stack.pop()
        if self.capture and self.capture[0] == tag:
            text = "".join(self.capture[1])
            if tag == "pre":
                self.usages.append(text)
            elif tag == "p":
                self.paragraphs.append(text)
            else:
                self.cells.append(text)
            self.capture = None

    def handle_data(self, data):
        if self.capture:
            self.capture[1].append(data)


def run_shell(shell, line, home):
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "dumb",
           "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
           "XDG_STATE_HOME": os.path.join(home, "state"),
           "XDG_RUNTIME_DIR": os.path.join(home, "run")}
    result = subprocess.run([shell, "/C", line], cwd=home, env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=30)
    return result.stdout.decode("utf-8")


def brief_help(text):
    """(purpose, usage, terms) of a `command /?` text."""
    lines = text.split("\n")
    usage = lines[2][len("Usage : "):] if len(lines) > 2 else ""
    terms = []
    for line in lines[3:]:
        body = line[2:]
        if line.startswith("  ") and not body.startswith(" ") and "  " in body:
            terms.append(body.split("  ", 1)[0])
    return lines[0], usage, terms


def main(argv):
    manual, shell = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    problems = []
    pages = {}
    for name in sorted(os.listdir(manual)):
        if name.endswith(".html"):
            page = pages[name] = Page(os.path.join(manual, name))
            problems += ["%s: %s" % (name, e) for e in page.errors]

    for name, page in pages.items():
        for link in page.links:
            target = urllib.parse.urlsplit(link)
            if target.scheme or target.netloc:
                problems.append("%s: link out of the manual: %s" % (name, link))
                continue
            file = urllib.parse.unquote(target.path) or name
            if file.endswith(".css"):
                if not os.path.isfile(os.path.join(manual, file)):
                    problems.append("%s: no stylesheet %s" % (name, file))
            elif file not in pages:
                problems.append("%s: link to a missing page: %s" % (name, link))
            elif target.fragment and urllib.parse.unquote(target.fragment) not in pages[file].ids:
                problems.append("%s: link to a missing anchor: %s" % (name, link))

    with tempfile.TemporaryDirectory() as home:
        os.mkdir(os.path.join(home, "run"), 0o700)
        commands = run_shell(shell, "?", home).split()
        if len(commands) < 50:
            problems.append("? listed only %d commands" % len(commands))
        index = pages.get("index.html")
        for command in commands:
            lower = command.lower()
            file = lower + ".html"
            page = pages.get(file)
            if page is None:
                problems.append("%s: no page %s" % (command, file))
                continue
            if lower not in page.ids:
                problems.append("%s: %s has no id %s" % (command, file, lower))
            text = run_shell(shell, command + " /?", home)
            if not text:
                # REM takes "/?" as the text of its remark.
                print("note: %s /? shows nothing; its page is not compared" % command)
                continue
            purpose, usage, terms = brief_help(text)
            if usage not in page.usages:
                problems.append("%s: %s does not show the usage %r" % (command, file, usage))
            if purpose not in page.paragraphs:
                problems.append("%s: %s does not show the purpose %r" % (command, file,
                                                                         purpose))
            if NOT_AVAILABLE not in page.paragraphs:
                missing = [t for t in terms if t not in page.cells]
                if missing:
                    problems.append("%s: %s lacks the switches %s" % (command, file,
                                                                      ", ".join(missing)))
            if index and not any(urllib.parse.unquote(urllib.parse.urlsplit(link).path) == file
                                 or urllib.parse.unquote(urllib.parse.urlsplit(link).fragment)
                                 == lower for link in index.links):
                problems.append("%s: the contents do not link it" % command)

    for problem in problems:
        print(problem)
    print("%d pages, %d problems" % (len(pages), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
