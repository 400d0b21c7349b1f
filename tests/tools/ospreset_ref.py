#!/usr/bin/env python3
"""A second, independent implementation of the .ospreset check hash.

Used to make and check the preset fixtures and to verify saved presets from
outside the program:

    ospreset_ref.py verify FILE...     exit 0 when every file's end line holds
                                       the hash of the bytes before it
    ospreset_ref.py seal BODY OUT      write BODY followed by its end line
"""
import sys

BASIS = 0x4F5354524C505231
PRIME = 0x100000001B3
MASK = (1 << 64) - 1


def check_hash(data: bytes) -> int:
    h = BASIS
    for b in data:
        h = ((h ^ b) * PRIME) & MASK
    return h


def end_line(body: bytes) -> bytes:
    return b"end %016x\n" % check_hash(body)


def verify(path: str) -> bool:
    data = open(path, "rb").read()
    if not data.endswith(b"\n"):
        return False
    start = data.rfind(b"\n", 0, len(data) - 1) + 1
    return data[start:] == end_line(data[:start]) and len(data) - start == 21


def main(argv):
    if len(argv) >= 3 and argv[1] == "verify":
        bad = [p for p in argv[2:] if not verify(p)]
        for p in bad:
            print("bad hash:", p)
        return 1 if bad else 0
    if len(argv) == 4 and argv[1] == "seal":
        body = open(argv[2], "rb").read()
        open(argv[3], "wb").write(body + end_line(body))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
