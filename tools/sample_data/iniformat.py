"""Reading the game's ini and language files the way the engine reads them.

Ini: lines trimmed, ";" starts a comment line, "[name]" starts a section, the first "="
splits key and value; names compare without regard to case and a repeated section name
is kept apart (reads find the first). Language files: one "key;text" a line, ";" the only
separator, the double quote as quote character, "||" a line break in the text.
"""

import codecs


def decode_text(data):
    """Decodes by byte-order mark; without one the file must be UTF-8 (our files are)."""
    if data.startswith(codecs.BOM_UTF8):
        return data[len(codecs.BOM_UTF8):].decode("utf-8"), "utf-8-sig"
    if data.startswith(codecs.BOM_UTF16_LE):
        return data[2:].decode("utf-16-le"), "utf-16-le"
    if data.startswith(codecs.BOM_UTF16_BE):
        return data[2:].decode("utf-16-be"), "utf-16-be"
    return data.decode("utf-8"), "none"


class IniSection:
    def __init__(self, name):
        self.name = name
        self.entries = []  # (key, value or None) in file order; None: a line without "="

    def keys(self):
        return [k for k, v in self.entries if v is not None]

    def lines(self):
        """Every entry as the line it was written as (blocks such as "Music" are lists)."""
        return [k if v is None else k + "=" + v for k, v in self.entries]

    def get(self, key, default=None):
        fold = key.casefold()
        for k, v in self.entries:
            if v is not None and k.casefold() == fold:
                return v
        return default

    def has(self, key):
        return self.get(key) is not None


class IniFile:
    def __init__(self, text, name="<ini>"):
        self.name = name
        self.sections = []
        self.preamble = []  # lines before the first section, ignored by the engine
        current = None
        for raw in text.splitlines():
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = IniSection(line[1:-1].strip())
                self.sections.append(current)
            elif current is None:
                self.preamble.append(line)
            elif "=" in line:
                key, value = line.split("=", 1)
                current.entries.append((key.strip(), value.strip()))
            else:
                current.entries.append((line, None))

    @classmethod
    def load(cls, path):
        with open(path, "rb") as f:
            text, _ = decode_text(f.read())
        return cls(text, str(path))

    def section(self, name):
        fold = name.casefold()
        for s in self.sections:
            if s.name.casefold() == fold:
                return s
        return None

    def get(self, section, key, default=None):
        s = self.section(section)
        return default if s is None else s.get(key, default)

    def names(self):
        return [s.name for s in self.sections]


def read_bool(text):
    """True exactly for "1" or "true" in any case, as the engine reads Booleans."""
    return text is not None and text.strip().casefold() in ("1", "true")


def read_int(text, default=0):
    """Decimal, or hexadecimal after "0x"; anything else gives the default."""
    if text is None:
        return default
    t = text.strip()
    try:
        if len(t) > 2 and t[:2].casefold() == "0x":
            return int(t[2:], 16)
        if t and (t.lstrip("+-").isdigit()):
            return int(t)
    except ValueError:
        pass
    return default


def read_list(text):
    """A comma-separated list with its parts trimmed and empty parts dropped."""
    if not text:
        return []
    return [p.strip() for p in text.split(",") if p.strip()]


def split_csv_line(line):
    """Splits one language-file line at ";" with the double quote as quote character.

    Returns the list of fields, or raises ValueError for an unterminated quote.
    """
    fields = []
    i, n = 0, len(line)
    while True:
        if i < n and line[i] == '"':
            i += 1
            buf = []
            while True:
                if i >= n:
                    raise ValueError("unterminated quote")
                if line[i] == '"':
                    if i + 1 < n and line[i + 1] == '"':
                        buf.append('"')
                        i += 2
                        continue
                    i += 1
                    break
                buf.append(line[i])
                i += 1
            field = "".join(buf)
            if i < n and line[i] != ";":
                raise ValueError("text after a closing quote")
        else:
            j = line.find(";", i)
            if j < 0:
                j = n
            field = line[i:j]
            i = j
        fields.append(field)
        if i >= n:
            return fields
        i += 1  # the separator
        if i == n:
            fields.append("")
            return fields


def load_language_file(path):
    """Returns (entries in file order as (key, text), problems)."""
    with open(path, "rb") as f:
        raw = f.read()
    problems = []
    if not raw.startswith(codecs.BOM_UTF8):
        problems.append("%s: no UTF-8 byte-order mark" % path)
    try:
        text, _ = decode_text(raw)
    except UnicodeDecodeError as e:
        return [], ["%s: not UTF-8: %s" % (path, e)]
    entries, seen = [], {}
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the newline that ends the last line
    for number, line in enumerate(lines, 1):
        if line.endswith("\r"):
            line = line[:-1]
        try:
            fields = split_csv_line(line)
        except ValueError as e:
            problems.append("%s:%d: %s" % (path, number, e))
            continue
        if len(fields) < 2:
            problems.append("%s:%d: fewer than two fields" % (path, number))
            continue
        if len(fields) > 2:
            # the engine reads the second field alone, so the text ends at the ";"
            problems.append("%s:%d: %s: a \";\" outside quotes cuts the text short" % (path, number, fields[0]))
        key, value = fields[0], fields[1].replace("||", "\r\n")
        fold = key.casefold()
        if fold in seen:
            problems.append("%s:%d: key %s repeats line %d" % (path, number, key, seen[fold]))
            continue
        seen[fold] = number
        entries.append((key, value))
    return entries, problems
