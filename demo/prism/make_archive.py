#!/usr/bin/env python3
"""Writes a ZIP archive whose bytes depend only on the files' contents.

    make_archive.py <out.zip> <folder> <name>...

Each <name> (relative to <folder>, "/"-separated) becomes one entry with a
fixed time and fixed attributes, in the order given.
"""
import sys
import zipfile


def main() -> int:
    out, folder, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    with zipfile.ZipFile(out, "w") as archive:
        for name in names:
            with open(f"{folder}/{name}", "rb") as source:
                data = source.read()
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            archive.writestr(info, data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
