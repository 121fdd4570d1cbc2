#!/usr/bin/env python3
"""Checks pixels of the launcher's --shot picture.

    check_shot.py <file.png> <check>...

Checks:
    size=<w>x<h>             the picture's size
    px=<x>,<y>,#RRGGBB       that pixel has exactly this colour
    notpx=<x>,<y>,#RRGGBB    that pixel has another colour
    sky=<x>,<y>              the sky shows there: a night blue, not the flat
                             background #0D1A2B
    redface=<x>,<y>          an enabled play button face (coral accent) there
    anynear=<l>,<t>,<r>,<b>,#RRGGBB
                             some pixel of the rectangle is within 40 of the colour
Prints every failed check and exits 1 when any failed.
"""
import struct
import sys
import zlib


def decode(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    w, h, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unsupported PNG: depth {depth} colour {colour} interlace {interlace}")
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(h):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    return w, h, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])


def colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def main():
    w, h, pixel = decode(sys.argv[1])
    failures = []
    for check in sys.argv[2:]:
        name, _, arg = check.partition("=")
        parts = arg.split(",")
        if name == "size":
            if f"{w}x{h}" != arg:
                failures.append(f"{check}: the picture is {w}x{h}")
            continue
        if name == "anynear":
            l, t, r, b = map(int, parts[:4])
            want = colour(parts[4])
            if not any(max(abs(p - q) for p, q in zip(pixel(x, y), want)) <= 40
                       for y in range(t, b) for x in range(l, r)):
                failures.append(f"{check}: no such pixel")
            continue
        x, y = int(parts[0]), int(parts[1])
        got = pixel(x, y)
        shown = "#%02X%02X%02X" % got
        if name == "px" and got != colour(parts[2]):
            failures.append(f"{check}: got {shown}")
        elif name == "notpx" and got == colour(parts[2]):
            failures.append(f"{check}: got {shown}")
        elif name == "sky" and not (got != (0x0D, 0x1A, 0x2B) and got[2] > got[0] and got[2] >= got[1]):
            failures.append(f"{check}: got {shown}")
        elif name == "redface" and not (got[0] > 0xB0 and got[0] > got[1] + 40 and got[0] > got[2] + 40):
            failures.append(f"{check}: got {shown}")
    for failure in failures:
        print("check_shot:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
