"""Scenario files that are another scenario's. Each scenario folder is whole on disk (the game
loads each on its own), so a file two scenarios share is written here from the one scenario it
comes from: as it is, or amended by an overlay of the copy's own lines kept in
overlays/<campaign>/<scenario>/ under the same name.

An ini overlay holds sections as the file it amends does: a key the section has takes the
overlay's value in its place, a new key follows the section's last one, and a new section
follows the end of the file. A language-file overlay holds "key;text" lines: a key the file has
takes the overlay's text in its place, a new key follows the last text of its kind (its key
with the name in the brackets left out: "[Groups.quarry.:main].Name" is of the kind
"[Groups.*.:main]") or the end of the file, "-" and a key leaves that text out, "-" and a
kind ("-[Tutorial.*]") every text of the kind. In both, a line starting with ";" is a note for the reader of the overlay.
"""

import codecs
from pathlib import Path

from .iniformat import IniFile, decode_text, split_csv_line

OVERLAYS = Path(__file__).resolve().parent / "overlays"
EVERY_FILE = None  # a copy that takes every file of its source but those it leaves out


class Copy:
    def __init__(self, source, taken=EVERY_FILE, left_out=()):
        self.source = source  # campaign/scenario the files come from
        self.taken = taken  # file names (paths in the scenario folder), or EVERY_FILE
        self.left_out = tuple(left_out)


def _names(folder, names):
    return tuple("%s/%s.ini" % (folder, n) for n in names.split())


# {campaign/scenario: the files it takes from another scenario}
COPIES = {
    # the Basin with the Salt Brotherhood made playable and the Quarry Clans added
    "jorv/vurnmoot": Copy("jorv/vurnbasin", left_out=("achievements.ini", "tutorial.ini")),
    # the Basin's rules, goods and three of its fractions on the small map
    "jorv/ferrocove": Copy("jorv/vurnbasin", taken=(
        ("difficulty.ini", "rules.ini")
        + _names("buildings", "barracks scrappress watchtower workshop")
        + _names("goods", "carbine claws comands food hide hightarts hightparts lowarts lowparts master medic"
                          " mediumarts mediumparts money novice paddedcoat pipegun scalevest scrap skilled"
                          " supplies veteran")
        + _names("groups", "ashen drifters mutants")
        + _names("ideologies", "freedom greed instinct order")
        + _names("leaders", "gorran hive marshal_vey talla")
        + _names("randomevents", "supply_cache volunteers")
        + _names("receipts", "r05 r07")
        + _names("specialevents", "brainmixer brainmixerstatus brainpsystatus ideologyunitsleave"
                                  " maxautosearcharts moneysend nofood partautosearcharts")
        + _names("upgrades", "bounties scouting signalnet"))),
}


def _scenario_dir(data_dir, scenario):
    return Path(data_dir) / "campanings" / scenario


def _taken(data_dir, scenario, copy):
    source = _scenario_dir(data_dir, copy.source)
    if copy.taken is not EVERY_FILE:
        return sorted(copy.taken)
    names = {p.relative_to(source).as_posix() for p in source.rglob("*") if p.is_file()}
    for name in copy.left_out:
        if name not in names:
            raise ValueError("%s leaves out %s, which %s does not have" % (scenario, name, copy.source))
    return sorted(names - set(copy.left_out))


def _overlays(scenario):
    folder = OVERLAYS / scenario
    return {p.relative_to(folder).as_posix(): p for p in sorted(folder.rglob("*")) if p.is_file()}


def sources(path):
    """What the file at a data-folder path is made of, as paths from the repository's top, or
    None when no scenario's file is made of another's."""
    for scenario, copy in COPIES.items():
        prefix = "campanings/%s/" % scenario
        if path.startswith(prefix):
            name = path[len(prefix):]
            made_of = ["data/campanings/%s/%s" % (copy.source, name)]
            if name in _overlays(scenario):
                made_of.append("tools/sample_data/overlays/%s/%s" % (scenario, name))
            return made_of
    return None


def files(data_dir):
    """{data-folder path: bytes} of every scenario file made of another scenario's."""
    made = {}
    for scenario, copy in COPIES.items():
        taken = _taken(data_dir, scenario, copy)
        overlays = _overlays(scenario)
        for name in sorted(set(overlays) - set(taken)):
            raise ValueError("overlays/%s/%s amends no file %s takes from %s"
                             % (scenario, name, scenario, copy.source))
        for name in taken:
            source = _scenario_dir(data_dir, copy.source) / name
            if not source.is_file():
                raise ValueError("%s takes %s from %s, which has no such file" % (scenario, name, copy.source))
            data = source.read_bytes()
            if name in overlays:
                amend = amend_language_file if name.endswith(".csv") else amend_ini
                data = amend(data, overlays[name].read_bytes(), "overlays/%s/%s" % (scenario, name))
            made["campanings/%s/%s" % (scenario, name)] = data
    return made


def write(data_dir):
    """Writes the files made of another scenario's that differ on disk; returns their number."""
    changed = 0
    for path, data in sorted(files(data_dir).items()):
        target = Path(data_dir) / path
        if not target.exists() or target.read_bytes() != data:
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(data)
            changed += 1
    return changed


def on_disk(data_dir):
    """The data-folder paths of the files made of another scenario's that are on disk."""
    return {path for path in files(data_dir) if (Path(data_dir) / path).is_file()}


# ---------------------------------------------------------------- amending a file


_BOMS = {"utf-8-sig": codecs.BOM_UTF8, "utf-16-le": codecs.BOM_UTF16_LE, "utf-16-be": codecs.BOM_UTF16_BE}


def _lines(data):
    """The lines of a file with their ends, the file's line end, and a function that encodes
    lines as the file was encoded (byte-order mark and all)."""
    text, encoding = decode_text(data)
    lines = text.splitlines(keepends=True)
    newline = "\r\n" if lines and lines[0].endswith("\r\n") else "\n"
    if lines and not lines[-1].endswith(("\n", "\r")):
        lines[-1] += newline
    bom = _BOMS.get(encoding, b"")
    codec = "utf-8" if encoding in ("utf-8-sig", "none") else encoding
    return lines, newline, lambda out: bom + "".join(out).encode(codec)


def _overlay_lines(data):
    text, _ = decode_text(data)
    return [line.strip() for line in text.splitlines() if line.strip() and not line.strip().startswith(";")]


def amend_ini(base, overlay, overlay_name):
    lines, newline, encode = _lines(base)
    sections = {}  # folded name: (last entry line, {folded key: line}) of the first such section
    current = None
    for i, raw in enumerate(lines):
        line = raw.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            fold = line[1:-1].strip().casefold()
            current = None if fold in sections else fold
            if current is not None:
                sections[current] = [i, {}]
        elif current is not None:
            sections[current][0] = i
            if "=" in line:
                sections[current][1].setdefault(line.split("=", 1)[0].strip().casefold(), i)
    after = {}  # line: lines added after it
    appended = []
    amending = IniFile(decode_text(overlay)[0], overlay_name)
    if amending.preamble:
        raise ValueError("%s: %s stands in no section" % (overlay_name, amending.preamble[0]))
    for section in amending.sections:
        added = [k if v is None else "%s=%s" % (k, v) for k, v in section.entries]
        found = sections.get(section.name.casefold())
        if found is None:
            appended += [newline, "[%s]%s" % (section.name, newline)] + [a + newline for a in added]
            continue
        last, keys = found
        for (key, value), text in zip(section.entries, added):
            at = None if value is None else keys.get(key.casefold())
            if at is None:
                after.setdefault(last, []).append(text + newline)
            else:
                lines[at] = text + newline
    out = []
    for i, line in enumerate(lines):
        out.append(line)
        out += after.get(i, [])
    return encode(out + appended)


def text_kind(key):
    """The kind of a language-file key: the key's brackets with the name in them left out."""
    if not key.startswith("[") or "]" not in key:
        return None
    parts = key[1:key.index("]")].split(".")
    if len(parts) < 2:
        return None
    parts[1] = "*"
    return "[%s]" % ".".join(parts).casefold()


def _text_key(line, where):
    try:
        return split_csv_line(line.rstrip("\r\n"))[0]
    except ValueError as e:
        raise ValueError("%s: %s" % (where, e))


def amend_language_file(base, overlay, overlay_name):
    lines, newline, encode = _lines(base)
    keys = [_text_key(line, "base line %d" % (i + 1)).casefold() for i, line in enumerate(lines)]
    kept = [True] * len(lines)
    added = []  # (key, line) of the overlay's new and replacing texts
    for line in _overlay_lines(overlay):
        if line.startswith("-"):
            gone = line[1:].strip().casefold()
            matched = [i for i, k in enumerate(keys)
                       if k == gone or text_kind(k) == gone]
            if not matched:
                raise ValueError("%s: %s leaves out no text" % (overlay_name, line))
            for i in matched:
                kept[i] = False
        else:
            added.append((_text_key(line, overlay_name).casefold(), line + newline))
    index = {k: i for i, k in enumerate(keys) if kept[i]}
    after = {}
    for key, line in added:
        if key in index:
            lines[index[key]] = line
            continue
        kind = text_kind(key)
        same = [i for i, k in enumerate(keys) if kept[i] and kind is not None and text_kind(k) == kind]
        after.setdefault(same[-1] if same else len(lines) - 1, []).append(line)
    out = after.get(-1, [])  # an empty file
    for i, line in enumerate(lines):
        if kept[i]:
            out.append(line)
        out += after.get(i, [])
    return encode(out)
