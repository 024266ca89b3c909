#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every text a document quotes from the program is one of the program's own texts.

The documents (README.md, the Windows and Debian READMEs, the manual pages) quote what the user
sees: step texts, hints, the window's fixed texts, the command line's messages. A text changed
in the code fails this check until its documents follow.

What counts as a quote: text in double quotes that is not code. In README.md, code is a fenced
block or a `span`; in a manual page, a macro's quoted arguments are not text (the page is read
as groff renders it); in the plain READMEs, every double-quoted text is a quote, so they quote
no commands.

What counts as a program text: the string literals of the programs' sources (core/, ports/,
res/, sim/, ui/), adjacent literals joined, and the desktop entry's name. A message the
program puts together at run time matches when it is a run of whole literals with values
between them: numbers (19, 0x08003000, and a literal's printf field such as %02X) and the
system's own reasons (ALLOWED_SYSTEM_REASONS). A word is never split across two pieces.

    check-quotes.py SOURCE_DIR [DOCUMENT...]   (no DOCUMENT: the ones above)
"""
import os
import re
import subprocess
import sys

# Texts quoted that are not the program's, each with why. Kept short on purpose.
ALLOWED_QUOTES = {
    "Human Interface Devices": "the Windows Device Manager's category, not ours",
}
# The systems' own reasons, which the program passes on in its messages (strerror, Windows'
# FormatMessage): values, as a number is.
ALLOWED_SYSTEM_REASONS = ["No such device", "Access is denied.", "Permission denied"]

PROGRAM_FOLDERS = ["core", "ports", "res", "sim", "ui"]
DOCUMENTS = [
    "README.md",
    "dist/readme/README-windows.txt",
    "dist/readme/README-debian.txt",
    "dist/man/tarvex-updater.1.in",
    "dist/man/tarvex-updater-cli.1.in",
]

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?",
           "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def normalize(text):
    return " ".join(text.split())


def decode(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif n in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(ESCAPES.get(n, n))
            i += 2
    return "".join(out)


def literals_of(source):
    """Every string literal of a C++ source, and every run of adjacent ones joined."""
    pieces, runs = [], []
    run, last_end = None, -1
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
        elif source.startswith("/*", i):
            i = source.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == "'":
            m = re.compile(r"'(\\.|[^'\\])*'").match(source, i)
            i = m.end() if m else i + 1
        elif source.startswith('R"', i) and (i == 0 or not source[i - 1].isalnum()):
            m = re.compile(r'R"([^(]*)\((.*?)\)\1"', re.S).match(source, i)
            text, i = m.group(2), m.end()
            run = _extend(run, text, runs, source, last_end, m.start())
            last_end = i
        elif c == '"':
            m = re.compile(r'"((?:\\.|[^"\\\n])*)"').match(source, i)
            if not m:
                i += 1
                continue
            text = decode(m.group(1))
            pieces.append(text)
            run = _extend(run, text, runs, source, last_end, i)
            last_end, i = m.end(), m.end()
        else:
            i += 1
    if run is not None:
        runs.append(run)
    return pieces, runs


def _extend(run, text, runs, source, last_end, start):
    if run is not None and last_end >= 0 and source[last_end:start].strip() == "":
        return run + text
    if run is not None:
        runs.append(run)
    return text


def program_texts(root):
    texts = set()
    for folder in PROGRAM_FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h", ".in")) or name.endswith(".rc.in"):
                    continue
                with open(os.path.join(base, name), encoding="utf-8") as f:
                    pieces, runs = literals_of(f.read())
                texts.update(pieces)
                texts.update(runs)
    for name in os.listdir(os.path.join(root, "dist")):
        if name.endswith(".desktop"):
            with open(os.path.join(root, "dist", name), encoding="utf-8") as f:
                for line in f:
                    if line.startswith(("Name=", "Comment=", "GenericName=")):
                        texts.add(line.split("=", 1)[1].strip())
    return texts


class Matcher:
    FIELD = re.compile(r"%[-+ #0]*[0-9]*(?:l|ll|z)?[sduxXc]")
    VALUE = re.compile(r"0x[0-9A-Fa-f]+|[0-9]+(?:\.[0-9]+)?")

    def __init__(self, texts):
        self.whole = {normalize(t) for t in texts if t.strip()}
        self.pieces = set()
        for t in texts:
            # Whitespace runs are one space; a piece keeps a space at either end, so that
            # it joins its neighbours as it does in the message.
            squeezed = re.sub(r"\s+", " ", t)
            if squeezed.strip():
                self.pieces.update({squeezed, squeezed.strip(), squeezed.lstrip(), squeezed.rstrip()})
        # A format with no words of its own ("%s\n", "%s: %s") would stand for any text at all.
        self.patterns = [re.compile(self._pattern(p)) for p in self.pieces
                         if self.FIELD.search(p) and re.search(r"[A-Za-z]", self.FIELD.sub("", p))]
        self.plain = sorted((p for p in self.pieces if not self.FIELD.search(p)), key=len, reverse=True)

    def _pattern(self, piece):
        parts = self.FIELD.split(piece)
        return r"[^\s]+".join(re.escape(part) for part in parts)

    def matches(self, quote):
        if quote in self.whole:
            return True
        n = len(quote)
        reach = [False] * (n + 1)
        reach[0] = True
        used_literal = [False] * (n + 1)

        def mid_word(i):
            return 0 < i < n and quote[i - 1].isalpha() and quote[i].isalpha()

        for i in range(n):
            if not reach[i] or mid_word(i):
                continue
            ends = []
            for p in self.plain:
                if quote.startswith(p, i):
                    ends.append((i + len(p), True))
            for pattern in self.patterns:
                m = pattern.match(quote, i)
                if m and m.end() > i:
                    ends.append((m.end(), True))
            m = self.VALUE.match(quote, i)
            if m:
                ends.append((m.end(), False))
            for reason in ALLOWED_SYSTEM_REASONS:
                if quote.startswith(reason, i):
                    ends.append((i + len(reason), False))
            for end, literal in ends:
                if not mid_word(end):
                    reach[end] = True
                    used_literal[end] = used_literal[end] or literal or used_literal[i]
        return reach[n] and used_literal[n]


def markdown_quotes(text):
    text = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    text = re.sub(r"`[^`]*`", "", text)
    return re.findall(r'"([^"]+)"', text)


def plain_quotes(text):
    text = "\n".join(line for line in text.splitlines() if not line.startswith(".man "))
    return re.findall(r'"([^"]+)"', text)


def man_quotes(path):
    with open(path, encoding="utf-8") as f:
        page = f.read()
    # As text, unjustified, unhyphenated and wide, so that no quote is broken by the layout.
    page = re.sub(r"^(\.TH .*)$", r"\1\n.ad l\n.nh", page, count=1, flags=re.M)
    rendered = subprocess.run(["groff", "-man", "-Tascii", "-rLL=400n", "-P-cbou"], input=page,
                              capture_output=True, text=True, check=True,
                              env=dict(os.environ, LC_ALL="C")).stdout
    return re.findall(r'"([^"]+)"', rendered)


def main():
    root = sys.argv[1]
    documents = sys.argv[2:] or [os.path.join(root, d) for d in DOCUMENTS]
    matcher = Matcher(program_texts(root))
    unknown = 0
    checked = 0
    for path in documents:
        if path.endswith(".md"):
            quotes = markdown_quotes(open(path, encoding="utf-8").read())
        elif re.search(r"\.[1-9](\.in)?$", path):
            quotes = man_quotes(path)
        else:
            quotes = plain_quotes(open(path, encoding="utf-8").read())
        for quote in quotes:
            quote = normalize(quote)
            checked += 1
            if quote in ALLOWED_QUOTES or matcher.matches(quote):
                continue
            unknown += 1
            print(f'{os.path.relpath(path, root)}: "{quote}" is not a text of the program')
    if unknown:
        print(f"{unknown} of {checked} quotes are not the program's texts: change the document,"
              " or the text, so that they agree")
        return 1
    print(f"all {checked} quotes in {len(documents)} documents are the program's texts")
    return 0


if __name__ == "__main__":
    sys.exit(main())
