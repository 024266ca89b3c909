#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes a Windows executable what an Authenticode signer gives back once its signature is
removed, so that a signed release, unsigned again (osslsigncode remove-signature), is byte for
byte the build of its commit: the file padded with zeros to a multiple of 8 bytes (a signature
starts on such a boundary, and removing it keeps the padding) and the PE header's checksum
computed over the padded file. An executable already so is left as it is.
  pe-signable.py EXE"""
import struct
import sys


def pe_checksum(data: bytes) -> int:
    """The image checksum: 16-bit words summed with end-around carry, plus the length. The
    checksum field must be zero in DATA."""
    total = 0
    for (word,) in struct.iter_unpack("<H", data + b"\0" * (len(data) % 2)):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(data)


def main() -> int:
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        print(f"{path}: not a PE executable", file=sys.stderr)
        return 1
    checksum_offset = pe + 24 + 64  # the optional header's CheckSum, in PE32 and PE32+ alike
    data += b"\0" * (-len(data) % 8)
    struct.pack_into("<I", data, checksum_offset, 0)
    struct.pack_into("<I", data, checksum_offset, pe_checksum(bytes(data)))
    with open(path, "rb") as f:
        if f.read() == data:
            return 0
    with open(path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
