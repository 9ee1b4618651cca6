#!/usr/bin/env python3
"""Regenerates the generated part of the bundled sample data: the scenario files made of
another scenario's (tools/sample_data/copies.py), the map pictures and area bitmaps of
data/maps/, and the pictures and sounds under data/gfx, data/sfx and data/music for
everything the data files name.

    tools/make_sample_data.py [DATA_DIR]        (default: the repository's data/)
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from sample_data import copies, generate  # noqa: E402


def main(argv):
    data_dir = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent / "data"
    # the copies first, so that the pictures follow what the copies name
    copies.write(data_dir)
    files = generate.generate(data_dir)
    generate.write(data_dir, files)
    print("%d generated files in %s" % (len(files), data_dir))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
