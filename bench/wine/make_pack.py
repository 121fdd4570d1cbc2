#!/usr/bin/env python3
"""Writes the site of the Wine benchmark: a generated pack of 3,000 entries
shaped like a real one (about 162 MB: 2,620 small plain files in some 150
folders, 20 large plain files, 360 mods behind metafiles whose sizes spread
from a few KB to several MB), the site's records, and the digests the pack
documents carry. The bytes are the same for the same seed.

    make_pack.py <site folder> <site origin, e.g. http://127.0.0.1:8080>
"""
import hashlib
import json
import math
import os
import random
import sys

SMALL_FILES = 2620
LARGE_FILES = 20
MODS = 360
MOD_BYTES = 125 * 10**6
LARGE_BYTES = 29 * 10**6


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def spread(rng, count, total, median, sigma, least):
    """count sizes of a log-normal shape, scaled so that they sum to total."""
    raw = [rng.lognormvariate(math.log(median), sigma) for _ in range(count)]
    scale = total / sum(raw)
    return [max(least, int(r * scale)) for r in raw]


def main():
    site, origin = sys.argv[1], sys.argv[2].rstrip("/")
    rng = random.Random(3100)
    pack = os.path.join(site, "pack")
    entries = []

    small_sizes = spread(rng, SMALL_FILES, 8 * 10**6, 1500, 1.0, 40)
    for i, size in enumerate(small_sizes):
        folder = ("config", "kubejs/data", "defaultconfigs", "config/mod")[i % 4]
        key = f"{folder}/part{i % 150:03d}/file{i:04d}.toml"
        data = rng.randbytes(size)
        write(os.path.join(pack, key), data)
        entries.append((key, hashlib.sha256(data).hexdigest(), False))

    for i, size in enumerate(spread(rng, LARGE_FILES, LARGE_BYTES, 1.2e6, 0.6, 100000)):
        key = f"resourcepacks/pack{i:02d}.zip"
        data = rng.randbytes(size)
        write(os.path.join(pack, key), data)
        entries.append((key, hashlib.sha256(data).hexdigest(), False))

    for i, size in enumerate(spread(rng, MODS, MOD_BYTES, 150000, 1.3, 4000)):
        name = f"mod{i:03d}-1.0.jar"
        data = rng.randbytes(size)
        write(os.path.join(site, "files", name), data)
        meta = (
            f'name = "Mod {i}"\nfilename = "{name}"\nside = "both"\n\n[download]\n'
            f'url = "{origin}/files/{name}"\nhash-format = "sha512"\n'
            f'hash = "{hashlib.sha512(data).hexdigest()}"\nmode = "url"\n'
        ).encode()
        key = f"mods/mod{i:03d}.pw.toml"
        write(os.path.join(pack, key), meta)
        entries.append((key, hashlib.sha256(meta).hexdigest(), True))

    entries.sort()
    index = 'hash-format = "sha256"\n'
    for key, digest, metafile in entries:
        index += f'\n[[files]]\nfile = "{key}"\nhash = "{digest}"\n'
        if metafile:
            index += "metafile = true\n"
    index = index.encode()
    write(os.path.join(pack, "index.toml"), index)
    write(
        os.path.join(pack, "pack.toml"),
        (
            'name = "Bench"\nversion = "1.0-bench"\n\n[index]\nfile = "index.toml"\n'
            f'hash-format = "sha256"\nhash = "{hashlib.sha256(index).hexdigest()}"\n\n'
            '[versions]\nminecraft = "1.21.1"\nneoforge = "21.1.77"\n'
        ).encode(),
    )

    api = os.path.join(site, "api")
    write(os.path.join(api, "info"),
          json.dumps({"address": "bench.torvelund.local:25565"}).encode())
    write(os.path.join(api, "status"), json.dumps({"online": True, "players": 0}).encode())
    write(os.path.join(api, "news"), b"[]")
    total = sum(small_sizes) + LARGE_BYTES + MOD_BYTES
    print(f"pack: {len(entries)} entries, about {total / 1e6:.0f} MB")


if __name__ == "__main__":
    main()
