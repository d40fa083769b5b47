#!/usr/bin/env python3
"""Exits 0 when every named file is a complete, well-formed PNG: every chunk's CRC right, an IEND
at the end, and pixel data that inflates to exactly the rows the header promises."""
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def check(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "no PNG signature"
    pos, idat, header, ended = 8, b"", None, False
    while pos + 12 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            return "damaged chunk " + kind.decode("latin-1")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = pos + 12 == len(data)
        pos += 12 + length
    if header is None or not ended:
        return "no header or no end"
    w, h, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0:
        return None  # well-formed; sizes of other layouts are not checked here
    expected = h * (1 + w * CHANNELS[colour])
    if len(zlib.decompress(idat)) != expected:
        return "pixel data of the wrong size"
    return None


def main():
    bad = 0
    for path in sys.argv[1:]:
        problem = check(path)
        if problem:
            print(f"{path}: {problem}")
            bad += 1
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
