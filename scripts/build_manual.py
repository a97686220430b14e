#!/usr/bin/env python3
"""Builds the shell's HTML manual.

    build_manual.py SOURCE_ROOT OUTPUT_DIR

Reads the command table (shell/interp/commands.cpp) and the brief help texts
(shell/interp/help_texts.h) of the sources, and the manual's own text files:

    docs/manual/commands/<name>.txt   one per command (aliases share the main page;
                                      ? is question-mark.txt)
    docs/manual/topics/<name>.txt     the pages about the command language
    docs/manual/manual.css            the stylesheet every page links

and writes OUTPUT_DIR/<command>.html for every command of the table (the
command's name in lower case), OUTPUT_DIR/<topic>.html, index.html and
manual.css. Each command's purpose, usage line and switch list come from its
brief help text, so the manual shows what `command /?` shows.

A manual text file begins with "# TITLE", then "key: value" lines up to the
first blank line (commands: "also: NAME..." for the other names of the same
command; topics: "summary: ..." for the index), then sections opened by
"## Heading". A command page begins with Description; See also, if it has one,
comes last and lists commands and topics; Examples and any other sections stand
between. The page of a command that the table marks as not built yet shows its
usage and says that it is not available, whatever its text file holds. The
topics appear in the contents in the order of docs/manual/topics/ORDER. In the
text:

    a blank line         ends a paragraph
    4 blanks in front    preformatted lines (commands, examples)
    "- " in front        a list item (its further lines indented by 2 blanks)
    | a | b |            a table row; a row of dashes under the first makes it a heading
    `text`               literal text (a command, a switch, a file name)
    [label](target)      a link: a command or a topic, optionally with #anchor

Every problem (a command without a page, a link that leads nowhere, a help
text of an unexpected shape) stops the build with a message naming it; nothing
is written then.
"""

import html
import os
import re
import sys
import urllib.parse

GENERATED_SECTIONS = ("Usage", "Switches and arguments")
# The source file of a command whose name is no good file name.
SOURCE_NAMES = {"?": "question-mark"}
NOT_AVAILABLE = "Not available in this version of the shell."
TITLE = "Corvane manual"


class ManualError(Exception):
    pass


# ---------------------------------------------------------------------------
# Reading the C++ sources: string literals, identifiers and punctuation only.

TOKEN_RE = re.compile(r"""
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<preproc>^[ \t]*\#[^\n]*)
  | (?P<string>"(?:[^"\\\n]|\\.)*")
  | (?P<char>'(?:[^'\\\n]|\\.)*')
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<number>[0-9][0-9A-Za-z_.']*)
  | (?P<punct>::|->|[{}()\[\];,=<>|&+\-*/.:!?~%^])
""", re.VERBOSE | re.DOTALL | re.MULTILINE)

ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "?": "?", "0": "\0"}


def tokenize(text, path):
    tokens = []
    pos = 0
    while pos < len(text):
        match = TOKEN_RE.match(text, pos)
        if not match:
            line = text.count("\n", 0, pos) + 1
            raise ManualError("%s:%d: cannot read %r" % (path, line, text[pos:pos + 20]))
        kind = match.lastgroup
        if kind == "string":
            tokens.append(("string", unescape_literal(match.group()[1:-1], path)))
        elif kind not in ("space", "comment", "preproc"):
            tokens.append((kind, match.group()))
        pos = match.end()
    return tokens


def unescape_literal(body, path):
    out = []
    i = 0
    while i < len(body):
        ch = body[i]
        if ch != "\\":
            out.append(ch)
            i += 1
            continue
        code = body[i + 1]
        if code not in ESCAPES:
            raise ManualError("%s: unexpected escape \\%s in a string" % (path, code))
        out.append(ESCAPES[code])
        i += 2
    return "".join(out)


class Tokens:
    def __init__(self, tokens, path):
        self.tokens, self.pos, self.path = tokens, 0, path

    def peek(self, offset=0):
        at = self.pos + offset
        return self.tokens[at] if at < len(self.tokens) else ("end", "")

    def take(self, value=None, kind=None):
        token = self.peek()
        if (value is not None and token[1] != value) or (kind is not None and token[0] != kind):
            raise ManualError("%s: expected %s, found %r" % (self.path, value or kind, token[1]))
        self.pos += 1
        return token[1]

    def seek_array(self, name):
        """Places the reader after `name [] = {`."""
        for i, token in enumerate(self.tokens):
            if token == ("ident", name) and [t[1] for t in self.tokens[i + 1:i + 5]] == [
                    "[", "]", "=", "{"]:
                self.pos = i + 5
                return
        raise ManualError("%s: no array %s" % (self.path, name))

    def strings(self):
        """Adjacent string literals, joined."""
        parts = []
        while self.peek()[0] == "string":
            parts.append(self.take())
        return "".join(parts)


def read_command_table(path):
    """The rows of kCommands: (name, available)."""
    with open(path, encoding="utf-8") as f:
        reader = Tokens(tokenize(f.read(), path), path)
    reader.seek_array("kCommands")
    rows = []
    while reader.peek()[1] == "{":
        reader.take("{")
        name = reader.take(kind="string")
        reader.take(",")
        handler = reader.take(kind="ident")
        while reader.peek()[1] != "}":
            reader.pos += 1
        reader.take("}")
        rows.append((name, handler != "Later"))
        if reader.peek()[1] == ",":
            reader.take(",")
    if not rows:
        raise ManualError("%s: the command table kCommands is empty" % path)
    return rows


def read_help_texts(path):
    """The brief help of every row of kBriefHelp: {name: text}, in table order."""
    with open(path, encoding="utf-8") as f:
        reader = Tokens(tokenize(f.read(), path), path)
    named = {}
    tokens = reader.tokens
    # inline constexpr char NAME[] = "..." ...;   inline constexpr auto NAME = Join(...);
    for i, token in enumerate(tokens):
        if token != ("ident", "constexpr"):
            continue
        if tokens[i + 1][1] == "char" and tokens[i + 3][1] == "[":
            reader.pos = i + 6
            named[tokens[i + 2][1]] = reader.strings()
        elif tokens[i + 1][1] == "auto" and tokens[i + 4][1] == "Join":
            reader.pos = i + 5
            reader.take("(")
            parts = []
            while reader.peek()[1] != ")":
                if reader.peek()[0] == "string":
                    parts.append(reader.strings())
                else:
                    ident = reader.take(kind="ident")
                    if ident not in named:
                        raise ManualError("%s: Join of unknown text %s" % (path, ident))
                    parts.append(named[ident])
                if reader.peek()[1] == ",":
                    reader.take(",")
            named[tokens[i + 2][1]] = "".join(parts)
    reader.seek_array("kBriefHelp")
    texts = {}
    while reader.peek()[1] == "{":
        reader.take("{")
        name = reader.take(kind="string")
        reader.take(",")
        if reader.peek()[0] == "string":
            text = reader.strings()
        else:
            # help_texts::View(help_texts::kSomething)
            while reader.peek()[1] != "(":
                reader.pos += 1
            reader.take("(")
            ident = None
            while reader.peek()[1] != ")":
                ident = reader.take()
            reader.take(")")
            if ident not in named:
                raise ManualError("%s: the help of %s names an unknown text %s" %
                                  (path, name, ident))
            text = named[ident]
        reader.take("}")
        texts[name] = text
        if reader.peek()[1] == ",":
            reader.take(",")
    return texts


class BriefHelp:
    """A brief help text taken apart: purpose, usage, switch rows and notes."""

    def __init__(self, name, text):
        lines = text.split("\n")
        if len(lines) < 4 or lines[1] != "" or lines[-1] != "" or not lines[2].startswith(
                "Usage : "):
            raise ManualError("the brief help of %s is not a purpose line, a blank line "
                              "and a usage line" % name)
        self.name = name
        self.purpose = lines[0]
        self.usage = lines[2][len("Usage : "):]
        self.rows = []   # [term, description]
        self.notes = []  # sentences that are no switch
        last = None
        for line in lines[3:-1]:
            if not line.startswith("  "):
                raise ManualError("the brief help of %s has a line that is not indented: %r" %
                                  (name, line))
            body = line[2:]
            if body.startswith(" "):
                if last is None:
                    raise ManualError("the brief help of %s continues a line it has not "
                                      "begun: %r" % (name, line))
                last[-1] += " " + body.strip()
                continue
            split = re.search(r"  +", body)
            if split:
                last = [body[:split.start()], body[split.end():]]
                self.rows.append(last)
            elif self.notes and last is self.notes[-1]:
                last[-1] += " " + body  # a sentence that runs on
            else:
                last = [body]
                self.notes.append(last)


# ---------------------------------------------------------------------------
# The manual's text files.

class Page:
    def __init__(self, path, kind):
        self.path, self.kind = path, kind
        self.stem = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        if not lines or not lines[0].startswith("# "):
            raise ManualError("%s: the first line must be '# TITLE'" % path)
        self.title = lines[0][2:].strip()
        self.fields = {}
        i = 1
        while i < len(lines) and lines[i].strip():
            key, sep, value = lines[i].partition(":")
            if not sep or lines[i].startswith("#"):
                raise ManualError("%s:%d: expected 'key: value' or a blank line" % (path, i + 1))
            self.fields[key.strip().lower()] = value.strip()
            i += 1
        self.sections = []  # [heading, first line number, lines]
        for n in range(i, len(lines)):
            line = lines[n]
            if line.startswith("## "):
                self.sections.append([line[3:].strip(), n + 1, []])
            elif self.sections:
                self.sections[-1][2].append(line)
            elif line.strip():
                raise ManualError("%s:%d: text before the first '## ' heading" % (path, n + 1))

    def where(self, line):
        return "%s:%d" % (self.path, line)


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


def file_name(name):
    return name.lower() + ".html"


def href(name, anchor=None):
    target = urllib.parse.quote(file_name(name))
    return target + ("#" + urllib.parse.quote(anchor) if anchor else "")


class Manual:
    def __init__(self, source_root):
        self.root = source_root
        interp = os.path.join(source_root, "shell", "interp")
        self.table = read_command_table(os.path.join(interp, "commands.cpp"))
        texts = read_help_texts(os.path.join(interp, "help_texts.h"))
        table_names = [name for name, _ in self.table]
        if list(texts) != table_names:
            raise ManualError("the brief help table does not name the commands of the "
                              "command table in its order")
        self.help = {name: BriefHelp(name, texts[name]) for name in table_names}
        self.available = dict(self.table)
        self.load_pages()

    def load_pages(self):
        manual = os.path.join(self.root, "docs", "manual")
        by_name = {name.upper(): name for name, _ in self.table}
        self.command_pages = {}   # main name -> Page
        self.page_of = {}         # any command name -> main name
        for entry in sorted(os.listdir(os.path.join(manual, "commands"))):
            if not entry.endswith(".txt"):
                continue
            page = Page(os.path.join(manual, "commands", entry), "command")
            names = [page.title] + page.fields.pop("also", "").split()
            for name in names:
                if name.upper() not in by_name:
                    raise ManualError("%s: %s is not a command of the command table" %
                                      (page.path, name))
            main = by_name[page.title.upper()]
            expected = SOURCE_NAMES.get(main, main.lower())
            if page.stem != expected:
                raise ManualError("%s: the page of %s must be named %s.txt" %
                                  (page.path, main, expected))
            if page.fields:
                raise ManualError("%s: unknown field %s" % (page.path, ", ".join(page.fields)))
            headings = [heading for heading, _, _ in page.sections]
            for heading, line, _ in page.sections:
                if heading in GENERATED_SECTIONS or headings.count(heading) > 1:
                    raise ManualError("%s: section '%s' %s" % (
                        page.where(line), heading, "comes from the brief help" if heading
                        in GENERATED_SECTIONS else "stands twice"))
            if headings and headings[0] != "Description":
                raise ManualError("%s: a command page begins with '## Description'" % page.path)
            if "See also" in headings and headings[-1] != "See also":
                raise ManualError("%s: '## See also' is the last section" % page.path)
            page.names = [by_name[name.upper()] for name in names]
            for name in page.names:
                if name in self.page_of:
                    raise ManualError("%s: %s has a page already (%s)" %
                                      (page.path, name, self.page_of[name]))
                self.page_of[name] = main
            self.command_pages[main] = page
        missing = [name for name, _ in self.table if name not in self.page_of]
        if missing:
            raise ManualError("no manual page for the command%s %s: add docs/manual/commands/"
                              "<name>.txt (or name it in the 'also:' line of its main page)" %
                              ("s" if len(missing) > 1 else "", ", ".join(missing)))
        self.topics = {}
        topic_dir = os.path.join(manual, "topics")
        for entry in sorted(os.listdir(topic_dir)):
            if not entry.endswith(".txt"):
                continue
            page = Page(os.path.join(topic_dir, entry), "topic")
            if page.stem.upper() in by_name:
                raise ManualError("%s: a topic may not have the name of a command" % page.path)
            if "summary" not in page.fields:
                raise ManualError("%s: a topic needs a 'summary:' line" % page.path)
            self.topics[page.stem] = page
        order = self.read_order(os.path.join(topic_dir, "ORDER"))
        if sorted(order) != sorted(self.topics):
            raise ManualError("docs/manual/topics/ORDER must list every topic once: %s" %
                              ", ".join(sorted(self.topics)))
        self.topic_order = order

    @staticmethod
    def read_order(path):
        with open(path, encoding="utf-8") as f:
            return [line.strip() for line in f if line.strip() and not line.startswith("#")]

    # -- links -------------------------------------------------------------

    def anchors(self, target):
        """The anchors of a page, by its command or topic name."""
        if target in self.topics:
            return {slug(s[0]) for s in self.topics[target].sections}
        page = self.command_pages[self.page_of[target]]
        return {name.lower() for name in page.names}

    def resolve(self, target, page, line):
        """A link target (a command or topic, with an optional #anchor) as an href."""
        name, _, anchor = target.partition("#")
        if name == "index" and not anchor:
            return "index.html", TITLE
        upper = {n.upper(): n for n in self.page_of}
        if name.upper() in upper:
            command = upper[name.upper()]
            main = self.page_of[command]
            if anchor and anchor not in self.anchors(command):
                raise ManualError("%s: %s has no anchor #%s" % (page.where(line), main, anchor))
            if not anchor and command != main:
                anchor = command.lower()
            return href(main, anchor or None), command
        if name in self.topics:
            if anchor and anchor not in self.anchors(name):
                raise ManualError("%s: topic %s has no section #%s" %
                                  (page.where(line), name, anchor))
            return href(name, anchor or None), self.topics[name].title
        raise ManualError("%s: link to '%s', which is neither a command nor a topic" %
                          (page.where(line), target))

    # -- text --------------------------------------------------------------

    INLINE_RE = re.compile(r"`([^`]+)`|\[([^\]]+)\]\(([^)\s]+)\)")

    def inline(self, text, page, line):
        out = []
        pos = 0
        for match in self.INLINE_RE.finditer(text):
            out.append(html.escape(text[pos:match.start()], quote=False))
            if match.group(1) is not None:
                out.append("<code>%s</code>" % html.escape(match.group(1), quote=False))
            else:
                target, _ = self.resolve(match.group(3), page, line)
                out.append('<a href="%s">%s</a>' %
                           (html.escape(target), self.inline(match.group(2), page, line)))
            pos = match.end()
        rest = text[pos:]
        if "`" in rest:
            raise ManualError("%s: a ` without its closing `" % page.where(line))
        out.append(html.escape(rest, quote=False))
        return "".join(out)

    def blocks(self, lines, first_line, page, code_class="code"):
        """HTML for the lines of one section."""
        out = []
        i = 0
        while i < len(lines):
            line = lines[i]
            number = first_line + 1 + i
            if not line.strip():
                i += 1
            elif line.startswith("    "):
                block = []
                while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                    block.append(lines[i][4:])
                    i += 1
                while block and not block[-1].strip():
                    block.pop()
                out.append('<pre class="%s">%s</pre>' %
                           (code_class, html.escape("\n".join(block), quote=False)))
            elif line.startswith("- "):
                items = []
                while i < len(lines) and lines[i].startswith("- "):
                    item = [lines[i][2:]]
                    i += 1
                    while i < len(lines) and lines[i].startswith("  ") and not lines[
                            i].startswith("    "):
                        item.append(lines[i].strip())
                        i += 1
                    items.append("<li>%s</li>" % self.inline(" ".join(item), page, number))
                out.append("<ul>\n%s\n</ul>" % "\n".join(items))
            elif line.startswith("|"):
                rows = []
                while i < len(lines) and lines[i].startswith("|"):
                    rows.append((first_line + 1 + i, lines[i]))
                    i += 1
                out.append(self.table_html(rows, page))
            elif line.startswith(" "):
                raise ManualError("%s: a line indented by fewer than 4 blanks" %
                                  page.where(number))
            else:
                para = []
                while i < len(lines) and lines[i].strip() and not lines[i].startswith(
                        (" ", "- ", "|")):
                    para.append(lines[i])
                    i += 1
                out.append("<p>%s</p>" % self.inline(" ".join(para), page, number))
        return "\n".join(out)

    def table_html(self, rows, page):
        def cells(line):
            text = line.strip()
            if not text.endswith("|"):
                raise ManualError("%s: a table row must end with |" % page.where(number))
            # A | inside `...` belongs to the cell.
            return [c.strip() for c in re.findall(r"((?:`[^`]*`|[^|`])+|(?<=\|)(?=\|))",
                                                   text[1:-1])]
        out = ["<table>"]
        width = None
        for k, (number, line) in enumerate(rows):
            row = cells(line)
            if all(re.fullmatch(r"-+", c) for c in row):
                if k != 1:
                    raise ManualError("%s: a row of dashes belongs under the first row" %
                                      page.where(number))
                out[1] = out[1].replace("<td>", "<th>").replace("</td>", "</th>")
                continue
            if width is None:
                width = len(row)
            elif len(row) != width:
                raise ManualError("%s: this row has %d cells, the table %d" %
                                  (page.where(number), len(row), width))
            out.append("<tr>%s</tr>" % "".join("<td>%s</td>" % self.inline(c, page, number)
                                              for c in row))
        out.append("</table>")
        return "\n".join(out)

    # -- pages -------------------------------------------------------------

    def document(self, title, body, canonical=None):
        head = ['<!DOCTYPE html>', '<html lang="en">', '<head>', '<meta charset="utf-8">',
                '<meta name="viewport" content="width=device-width, initial-scale=1">',
                '<title>%s</title>' % html.escape(title),
                '<link rel="stylesheet" href="manual.css">']
        if canonical:
            head.append('<link rel="canonical" href="%s">' % html.escape(canonical))
        return "\n".join(head + [
            '</head>', '<body>',
            '<nav><a href="index.html">%s</a></nav>' % TITLE,
            '<main>', body, '</main>', '</body>', '</html>', ''])

    def usage_html(self, name):
        brief = self.help[name]
        out = ['<pre class="usage">%s</pre>' % html.escape(brief.usage, quote=False)]
        if not self.available[name]:
            out.append('<p class="unavailable">%s</p>' % NOT_AVAILABLE)
        return out

    def switches_html(self, brief):
        if not brief.rows and not brief.notes:
            return []
        out = []
        if brief.rows:
            out.append('<table class="switches">')
            for term, text in brief.rows:
                shown = html.escape(term, quote=False)
                if not (term.startswith("(") and term.endswith(")")):
                    shown = "<code>%s</code>" % shown
                out.append("<tr><td>%s</td><td>%s</td></tr>" %
                           (shown, html.escape(text, quote=False)))
            out.append("</table>")
        for note in brief.notes:
            out.append("<p>%s</p>" % html.escape(note[0], quote=False))
        return out

    def command_page(self, main):
        page = self.command_pages[main]
        names = page.names
        out = ['<h1 id="%s">%s</h1>' % (html.escape(main.lower()), html.escape(
            ", ".join(names)))]
        out.append('<p class="purpose">%s</p>' % html.escape(self.help[main].purpose,
                                                             quote=False))
        # The other names get an anchor of their own; their help differs from the main
        # command's at most in the name, or is shown apart.
        def same_help(other):
            a, b = self.help[main], self.help[other]
            return (a.purpose, a.rows, a.notes) == (b.purpose, b.rows, b.notes) and \
                a.usage.replace(main, other, 1) == b.usage
        apart = [n for n in names[1:] if not same_help(n)]
        together = [main] + [n for n in names[1:] if n not in apart]
        out.append("<h2>Usage</h2>")
        for name in together:
            if name != main:
                out.append('<p class="alias" id="%s">%s is another name of %s:</p>' %
                           (html.escape(name.lower()), html.escape(name), html.escape(main)))
            out.extend(self.usage_html(name))
        available = self.available[main]
        if available:
            switches = self.switches_html(self.help[main])
            if switches:
                out.append("<h2>Switches and arguments</h2>")
                out.extend(switches)
        for name in apart:
            out.append('<h2 id="%s">%s</h2>' % (html.escape(name.lower()), html.escape(name)))
            out.append('<p class="purpose">%s</p>' % html.escape(self.help[name].purpose,
                                                                 quote=False))
            out.extend(self.usage_html(name))
            if self.available[name]:
                out.extend(self.switches_html(self.help[name]))
        if available:
            for heading, line, lines in page.sections:
                if heading == "See also":
                    continue
                out.append('<h2 id="%s">%s</h2>' % (slug(heading), heading))
                out.append(self.blocks(lines, line, page,
                                       "example" if heading == "Examples" else "code"))
            see = [s for s in page.sections if s[0] == "See also"]
            if see:
                heading, line, lines = see[0]
                links = []
                for target in re.split(r"[,\s]+", " ".join(lines).strip()):
                    if target:
                        url, label = self.resolve(target, page, line)
                        links.append('<a href="%s">%s</a>' % (html.escape(url),
                                                             html.escape(label)))
                out.append('<h2 id="see-also">See also</h2>')
                out.append('<p class="see-also">%s</p>' % ", ".join(links))
        return self.document("%s - %s" % (", ".join(names), TITLE), "\n".join(out))

    def topic_page(self, stem):
        page = self.topics[stem]
        out = ['<h1 id="%s">%s</h1>' % (stem, html.escape(page.title))]
        for heading, line, lines in page.sections:
            out.append('<h2 id="%s">%s</h2>' % (slug(heading), self.inline(heading, page,
                                                                              line)))
            out.append(self.blocks(lines, line, page))
        ids = [stem] + [slug(heading) for heading, _, _ in page.sections]
        if len(set(ids)) != len(ids):
            raise ManualError("%s: two headings of the page have the same anchor (%s)" % (
                page.path, ", ".join(sorted({i for i in ids if ids.count(i) > 1}))))
        return self.document("%s - %s" % (page.title, TITLE), "\n".join(out))

    def index_page(self):
        out = ['<h1 id="index">%s</h1>' % TITLE,
               "<p>The manual of Corvane, the command shell: the command language, then "
               "every internal command. <code>command /?</code> shows a command's usage "
               "in the shell itself.</p>",
               '<h2 id="the-command-language">The command language</h2>',
               '<table class="contents">']
        for stem in self.topic_order:
            page = self.topics[stem]
            out.append('<tr><td><a href="%s">%s</a></td><td>%s</td></tr>' % (
                href(stem), html.escape(page.title),
                self.inline(page.fields["summary"], page, 1)))
        out.append("</table>")
        out.append('<h2 id="internal-commands">Internal commands</h2>')
        out.append('<table class="contents">')
        for name, available in self.table:
            main = self.page_of[name]
            link = href(main, None if name == main else name.lower())
            purpose = html.escape(self.help[name].purpose, quote=False)
            if not available:
                purpose += ' <span class="unavailable">(not available in this version)</span>'
            out.append('<tr><td><a href="%s">%s</a></td><td>%s</td></tr>' % (
                html.escape(link), html.escape(name), purpose))
        out.append("</table>")
        return self.document(TITLE, "\n".join(out))

    def build(self):
        """{file name: text} of every page."""
        files = {"index.html": self.index_page()}
        for main in self.command_pages:
            text = self.command_page(main)
            files[file_name(main)] = text
            for name in self.command_pages[main].names[1:]:
                # The page of another name is the main page with a note where it lives.
                files[file_name(name)] = text.replace(
                    '<link rel="stylesheet" href="manual.css">',
                    '<link rel="stylesheet" href="manual.css">\n<link rel="canonical" '
                    'href="%s">' % href(main), 1)
        for stem in self.topics:
            files[file_name(stem)] = self.topic_page(stem)
        with open(os.path.join(self.root, "docs", "manual", "manual.css"),
                  encoding="utf-8") as f:
            files["manual.css"] = f.read()
        for name, page in self.command_pages.items():
            if self.available[name] and not page.sections:
                print("build_manual: warning: %s has no description yet (%s)" %
                      (name, page.path), file=sys.stderr)
        return files


def write(files, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name in os.listdir(out_dir):
        if name.endswith((".html", ".css")) and name not in files:
            os.remove(os.path.join(out_dir, name))
    for name, text in files.items():
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as f:
            f.write(text)


def main(argv):
    if len(argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        files = Manual(argv[1]).build()
    except (ManualError, OSError) as error:
        print("build_manual: error: %s" % error, file=sys.stderr)
        return 1
    write(files, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
