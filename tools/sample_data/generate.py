"""Everything generated in the sample data: the scenario files made of another scenario's, the
two maps (picture and area bitmap) and a picture or sound for everything the data files name."""

from pathlib import Path, PureWindowsPath

from . import artwork, copies, fractionart, mapgen, pictures, screens
from .iniformat import IniFile

# The maps and the shape their generator gives them; the zone files live in data/maps/<name>.
MAPS = {
    "vurn": dict(width=1280, height=960, seed=11, lake=(800, 576, 96, 64)),
    "ferro": dict(width=640, height=480, seed=5),
}

# Folders of ":active:" whose every file is a generated placeholder.
MEDIA_ROOTS = ("gfx", "sfx", "music")

# Pictures the engine names itself, without a data file naming them.
BUILT_IN_PICTURES = (
    artwork.NO_LOGO,
    "gfx\\icons\\map\\MCIcon-Move.png",
    "gfx\\icons\\map\\MCIcon-Attack.png",
    "gfx\\Elements\\GlobalMap\\Ally.png",
    "gfx\\Elements\\GlobalMap\\Current.png",
    "gfx\\Elements\\GlobalMap\\War.png",
    "gfx\\Hint_Fon.png",
    "gfx\\ActionHint_Fon.png",
)


def media_path(value):
    """The data-folder path of a picture or sound named in a data file, or None when the
    value names none. Virtual paths are case-insensitive, so files are stored lower-case."""
    text = value.strip()
    if not text.lower().endswith((".png", ".wav")):
        return None
    parts = PureWindowsPath(text.replace("/", "\\").lower()).parts
    if not parts or parts[0] not in MEDIA_ROOTS or ".." in parts:
        raise ValueError("media outside gfx, sfx and music: %s" % value)
    return "/".join(parts)


def referenced_media(data_dir):
    """{data-folder path: (first file naming it, value)} for every picture and sound named."""
    found = {}
    for path in sorted(Path(data_dir).rglob("*.ini")):
        ini = IniFile.load(path)
        for section in ini.sections:
            for key, value in section.entries:
                text = key if value is None else value
                target = media_path(text)
                if target and target not in found:
                    found[target] = (str(path.relative_to(data_dir)), text)
    # the pictures of the folders the fraction files name for their troops
    for path in sorted(Path(data_dir).glob("campanings/*/*/groups/*.ini")):
        main = IniFile.load(path).section(":Main")
        for text, _, _ in fractionart.unit_faces((main.get("UnitWayFace") or "") if main else ""):
            found.setdefault(media_path(text), (str(path.relative_to(data_dir)), text))
    for text in BUILT_IN_PICTURES:
        found.setdefault(media_path(text), ("engine", text))
    for path in screens.BUILT_IN:
        found.setdefault(path, ("engine", path))
    return found


def placeholder(path):
    drawn = screens.picture(path)
    if drawn is not None:
        return drawn
    if path.endswith(".wav"):
        return pictures.placeholder_wav(path, 25 if path.startswith("music/") else 5)
    if "/backgrounds/" in path or path.startswith(("gfx/tutorial/", "gfx/scenarios/", "gfx/end/")):
        return pictures.placeholder_png(path, 160, 100)
    return pictures.placeholder_png(path, 32, 32)


def generate(data_dir):
    """{data-folder path: bytes} of every generated file."""
    data_dir = Path(data_dir)
    files, map_pictures, map_areas = copies.files(data_dir), {}, {}
    for name, shape in MAPS.items():
        _, raster, made = mapgen.make_map(data_dir / "maps" / name, **shape)
        for file_name, data in made.items():
            files["maps/%s/%s" % (name, file_name)] = data
        map_pictures[name], map_areas[name] = made["map.png"], raster
    drawn = artwork.catalogue(data_dir, map_pictures, media_path, map_areas)
    for path in referenced_media(data_dir):
        files[path] = drawn[path]() if path in drawn else placeholder(path)
    return files


def generated_on_disk(data_dir):
    """The files now in the generated places: the media folders, the maps' pictures and the
    scenario files made of another scenario's."""
    data_dir = Path(data_dir)
    found = set()
    for root in MEDIA_ROOTS:
        for p in (data_dir / root).rglob("*"):
            if p.is_file():
                found.add(p.relative_to(data_dir).as_posix())
    for name in MAPS:
        for file_name in ("map.bt", "map.png"):
            if (data_dir / "maps" / name / file_name).exists():
                found.add("maps/%s/%s" % (name, file_name))
    return found | copies.on_disk(data_dir)


def write(data_dir, files):
    """Writes the generated files and removes generated files that nothing names any more."""
    data_dir = Path(data_dir)
    for stale in sorted(generated_on_disk(data_dir) - set(files)):
        (data_dir / stale).unlink()
    for path, data in sorted(files.items()):
        target = data_dir / path
        target.parent.mkdir(parents=True, exist_ok=True)
        if not target.exists() or target.read_bytes() != data:
            target.write_bytes(data)
    for root in MEDIA_ROOTS:
        for d in sorted((data_dir / root).rglob("*"), reverse=True):
            if d.is_dir() and not any(d.iterdir()):
                d.rmdir()
