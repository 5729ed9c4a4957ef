#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_settings: a few small settings files of each kind."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_settings")
PATHS = ["Tamrk.Cpt", "Tamrk.Abt", "Bbs.Prm", "$SLastus$N.Dat", "", "", "Tamrk.Blk", "Tamrk.Hlp"]
# Offset words of capture, abort, prm, lastus, status, opus, block, help.
CURRENT_FIELDS = [326, 328, 322, 324, 320, 318, 316, 314]
COLORS = [0x03, 0x30, 0x30, 0x30, 0x3F, 0, 0x0F, 0x07, 0x1F, 0x1B, 0x6E, 0x6F, 0x6A]


def word(image, offset, value):
    image[offset:offset + 2] = struct.pack("<H", value & 0xFFFF)


def packed(image, fields, strings_at, paths):
    n = 0
    for field, text in zip(fields, paths):
        word(image, field, n)
        data = text.encode() + b"\0"
        image[strings_at + n:strings_at + n + len(data)] = data
        n += len(data)
    return n


def current(version=3032):
    image = bytearray(843)
    word(image, 0, version)
    for i, color in enumerate(COLORS):
        word(image, 2 + 2 * i, color)
    for day in range(7):
        base = 132 + 16 * day
        image[base:base + 12] = b"\xff" * 12
        word(image, base + 12, 6)
    word(image, 244, 5)
    n = packed(image, CURRENT_FIELDS, 330, PATHS)
    return image[:331 + n]


def old(version):
    image = bytearray(745)
    word(image, 0, version)
    for i, color in enumerate(COLORS):
        word(image, 2 + 2 * i, color + 0x40)
    word(image, 130, 0x11)
    word(image, 196, 7)
    word(image, 198, 2)
    word(image, 200, 1)
    fields = [f - 98 for f in CURRENT_FIELDS]
    packed(image, fields, 232, ["CAP", "ABT", "C:\\OPUS\\BBS.PRM", "LU$N", "C:\\S", "C:\\O", "B", "H"])
    return image


def malformed():
    image = bytearray(current())
    image += b"\x41" * (843 - len(image))
    word(image, 314, 513)     # help offset outside the area
    word(image, 316, 0xFFFF)  # block far outside
    word(image, 318, 500)     # opus: unterminated to the record's end
    word(image, 322, 100)     # prm: more than 63 characters
    return image


def main():
    os.makedirs(HERE, exist_ok=True)
    seeds = {
        "default.inf": current(),
        "version_3021.inf": current(3021),
        "old_2600.inf": old(2600),
        "old_3020.inf": old(3020),
        "refused_2599.inf": current(2599),
        "short.inf": current()[:200],
        "malformed.inf": malformed(),
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(bytes(data))


if __name__ == "__main__":
    main()
