#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the headers of a built Windows executable: machine type, PE32 or PE32+, the GUI
subsystem, and that it imports only DLLs that every Windows has (everything else is linked in
statically), including the ones the program needs for its window, HID and setup calls.

usage: check_pe.py EXE i386|x86-64 [console]
With "console", the console subsystem is expected instead, and no window DLL is required.
exit status: 0 when every check holds, 1 when one fails, 77 when the file was not built.
"""
import os
import struct
import sys

MACHINES = {"i386": (0x014C, 0x010B), "x86-64": (0x8664, 0x020B)}
SUBSYSTEM_WINDOWS_GUI = 2
SUBSYSTEM_WINDOWS_CUI = 3
# DLLs of Windows itself; a DLL of the toolchain (C++ runtime, threads) here would be missing on
# a user's machine.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "setupapi.dll",
               "hid.dll", "advapi32.dll", "msvcrt.dll", "version.dll", "ole32.dll",
               "shell32.dll", "api-ms-win-crt-runtime-l1-1-0.dll"}
REQUIRED_DLLS = {"kernel32.dll", "user32.dll", "comctl32.dll", "setupapi.dll", "hid.dll"}
REQUIRED_CONSOLE_DLLS = {"kernel32.dll", "setupapi.dll", "hid.dll"}


def c_string(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode("ascii")


def read_pe(data):
    if data[:2] != b"MZ":
        raise ValueError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    machine, sections, _, _, _, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    subsystem = struct.unpack_from("<H", data, opt + 68)[0]
    # The data directories follow the fixed part, which is 16 bytes longer in PE32+.
    directories = opt + (112 if magic == 0x020B else 96)
    import_rva = struct.unpack_from("<I", data, directories + 8)[0]
    table = opt + opt_size
    section_list = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(sections)]

    def file_offset(rva):
        for _, vsize, vaddr, rawsize, rawptr in section_list:
            if vaddr <= rva < vaddr + max(vsize, rawsize):
                return rva - vaddr + rawptr
        raise ValueError(f"RVA {rva:#x} in no section")

    dlls = []
    if import_rva:
        entry = file_offset(import_rva)
        while True:
            fields = struct.unpack_from("<IIIII", data, entry)
            if not any(fields):
                break
            dlls.append(c_string(data, file_offset(fields[3])))
            entry += 20
    return machine, magic, subsystem, dlls


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[2] not in MACHINES or sys.argv[3:] not in ([], ["console"]):
        sys.exit(__doc__)
    path, arch = sys.argv[1], sys.argv[2]
    console = sys.argv[3:] == ["console"]
    want_subsystem = SUBSYSTEM_WINDOWS_CUI if console else SUBSYSTEM_WINDOWS_GUI
    required = REQUIRED_CONSOLE_DLLS if console else REQUIRED_DLLS
    if not os.path.exists(path):
        print(f"{path} is not built (tools/build-windows.sh builds it); skipped")
        return 77
    with open(path, "rb") as f:
        machine, magic, subsystem, dlls = read_pe(f.read())
    want_machine, want_magic = MACHINES[arch]
    imported = {d.lower() for d in dlls}
    failures = []
    if machine != want_machine:
        failures.append(f"machine {machine:#06x}, expected {want_machine:#06x} ({arch})")
    if magic != want_magic:
        failures.append(f"optional header magic {magic:#06x}, expected {want_magic:#06x}")
    if subsystem != want_subsystem:
        failures.append(f"subsystem {subsystem}, expected {want_subsystem}"
                        f" ({'console' if console else 'Windows GUI'})")
    for dll in sorted(imported - SYSTEM_DLLS):
        failures.append(f"imports {dll}, which is not part of Windows")
    for dll in sorted(required - imported):
        failures.append(f"does not import {dll}")
    print(f"{path}: machine {machine:#06x}, magic {magic:#06x}, subsystem {subsystem}, "
          f"imports {', '.join(dlls)}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
