#!/usr/bin/env python3
"""Checks that no library folder includes a header of a folder above it in the layers.

The order is the table of docs/ARCHITECTURE.md, lowest first; a file of a subfolder belongs to
the library of its top folder. Exit 1 lists every offending include.
"""
import pathlib
import re
import sys

LAYERS = ["core", "platform", "services", "FileManagerUtils", "audio", "SharedGame",
          "UnitsGameLogic", "network", "CustomGraphicVCL", "OpenGLTools", "UnitsWindow",
          "UnitsForm", "program"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    """The index of the layer whose folder holds PATH (relative, with "/"), or None."""
    best = None
    for index, folder in enumerate(LAYERS):
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(LAYERS[best]):
                best = index
    return best


def main(root):
    root = pathlib.Path(root)
    faults = []
    for source in sorted(root.rglob("*")):
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        relative = source.relative_to(root).as_posix()
        own = layer_of(relative)
        if own is None:
            continue
        for included in INCLUDE.findall(source.read_text(encoding="utf-8", errors="replace")):
            other = layer_of(included)
            if other is not None and other > own:
                faults.append(f"{relative}: includes {included} ({LAYERS[other]} lies above "
                              f"{LAYERS[own]})")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent))
