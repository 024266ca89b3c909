#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the headers of a built Windows executable: machine type, PE32 or PE32+, the GUI
subsystem, and that it imports only DLLs that every Windows has (everything else is linked in
statically), including the ones the program needs for its window, HID and setup calls.

usage: check_pe.py EXE i386|x86-64 [console]
                   [--version X.Y.Z.W --file-version A.B.C.D --release VM.NN]
                   [--dialogs DIALOGS.json]
With "console", the console subsystem is expected instead, and no window DLL is required.
With --version, --file-version and --release, the executable's version block and manifest are
read from its resources: the fixed part's product version, the ProductVersion string and the
manifest's assembly version must be the program's version; the fixed part's file version and
the FileVersion string the file version, which carries the release too (cmake/VersionScheme.cmake);
and the InternalName must end in the release's.
With --dialogs (the template data as the build wrote it for the resource script), the dialog
resources must be there, each extended template with the data's header and every item of it.
exit status: 0 when every check holds, 1 when one fails, 77 when the file was not built.
"""
import argparse
import json
import os
import re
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


RT_VERSION = 16
RT_MANIFEST = 24
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD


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

    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 16)
    resources = read_resources(data, file_offset, resource_rva) if resource_size else {}

    dlls = []
    if import_rva:
        entry = file_offset(import_rva)
        while True:
            fields = struct.unpack_from("<IIIII", data, entry)
            if not any(fields):
                break
            dlls.append(c_string(data, file_offset(fields[3])))
            entry += 20
    return machine, magic, subsystem, dlls, resources


def read_resources(data, file_offset, directory_rva):
    """{(type id, name id): bytes} of the resource tree, the first language of each."""
    base = file_offset(directory_rva)

    def entries(table):
        named, numbered = struct.unpack_from("<HH", data, table + 12)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", data, table + 16 + 8 * i)

    found = {}
    for type_id, names in entries(base):
        if not names & 0x80000000:
            continue
        for name_id, languages in entries(base + (names & 0x7FFFFFFF)):
            if not languages & 0x80000000:
                continue
            for _, leaf in entries(base + (languages & 0x7FFFFFFF)):
                if leaf & 0x80000000:
                    continue
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = file_offset(rva)
                found.setdefault((type_id, name_id), data[start:start + size])
    return found


def read_version_block(block):
    """The fixed part's (file MS, file LS, product MS, product LS) and the strings of a
    VS_VERSIONINFO block. Each node: length, value length, type (1: text, counted in UTF-16
    units), a UTF-16 key, its value and its children, each aligned on 4 bytes."""
    def align(offset):
        return (offset + 3) & ~3

    strings = {}

    def node(offset, depth):
        length, value_length, text = struct.unpack_from("<HHH", block, offset)
        key_end = offset + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[offset + 6:key_end].decode("utf-16-le")
        value = align(key_end + 2)
        value_bytes = value_length * 2 if text else value_length
        if depth == 3 and text:
            strings[key] = block[value:value + value_bytes].decode("utf-16-le").rstrip("\0")
        child = align(value + value_bytes)
        while child < offset + length:
            child = align(node(child, depth + 1))
        return offset + length

    node(0, 0)
    key_end = 6 + len("VS_VERSION_INFO\0") * 2
    fixed = struct.unpack_from("<6I", block, (key_end + 3) & ~3)
    if fixed[0] != VS_FIXEDFILEINFO_SIGNATURE:
        raise ValueError("no fixed part in the version block")
    return fixed[2:6], strings


def fixed_numbers(version):
    major, minor, patch, tweak = ([int(n) for n in version.split(".")] + [0, 0, 0])[:4]
    return ((major << 16) | minor, (patch << 16) | tweak)


def version_failures(resources, version, file_version, release):
    """What of the version block and the manifest does not carry these versions."""
    failures = []
    want_file, want_product = fixed_numbers(file_version), fixed_numbers(version)
    block = resources.get((RT_VERSION, 1))
    if block is None:
        return ["no version block"]
    fixed, strings = read_version_block(block)
    if fixed[0:2] != want_file or fixed[2:4] != want_product:
        failures.append("fixed part: file %08x %08x, product %08x %08x; expected %08x %08x, "
                        "%08x %08x" % (*fixed, *want_file, *want_product))
    for name, want in (("FileVersion", file_version), ("ProductVersion", version)):
        if strings.get(name) != want:
            failures.append(f"{name} {strings.get(name)!r}, expected {want!r}")
    internal = strings.get("InternalName", "")
    if not internal.endswith(" " + release):
        failures.append(f"InternalName {internal!r} does not end in {release!r}")
    manifest = resources.get((RT_MANIFEST, 1), b"").decode("utf-8", "replace")
    identity = re.search(r'<assemblyIdentity type="win32" name="[^"]+" version="([^"]*)"', manifest)
    if not identity or identity.group(1) != version:
        failures.append(f"manifest assembly version {identity.group(1) if identity else None!r}, "
                        f"expected {version!r}")
    return failures


RT_DIALOG = 5
CLASS_ORDINALS = {0x80: "BUTTON", 0x81: "EDIT", 0x82: "STATIC", 0x83: "LISTBOX",
                  0x84: "SCROLLBAR", 0x85: "COMBOBOX"}


def read_dialog(block):
    """An extended dialog template (DLGTEMPLATEEX) as a dict like the build's template data:
    the header, then each item DWORD-aligned; a class or text is a UTF-16 string or 0xFFFF and
    an ordinal."""
    offset = 0

    def take(fmt):
        nonlocal offset
        values = struct.unpack_from("<" + fmt, block, offset)
        offset += struct.calcsize("<" + fmt)
        return values

    def name_or_ordinal():
        nonlocal offset
        if struct.unpack_from("<H", block, offset)[0] == 0xFFFF:
            return take("HH")[1]
        end = offset
        while block[end:end + 2] != b"\0\0":
            end += 2
        text = block[offset:end].decode("utf-16-le")
        offset = end + 2
        return text

    version, signature, help_id, ex_style, style, count, x, y, cx, cy = take("HHIIIHhhhh")
    if (version, signature, help_id) != (1, 0xFFFF, 0):
        raise ValueError("not an extended dialog template with help id 0")
    dialog = {"rect": [x, y, cx, cy], "style": style, "exStyle": ex_style,
              "menu": name_or_ordinal(), "windowClass": name_or_ordinal(),
              "caption": name_or_ordinal(), "items": []}
    point_size, weight, italic, charset = take("HHBB")
    dialog.update(pointSize=point_size, weight=weight, italic=italic, charset=charset,
                  typeface=name_or_ordinal())
    for _ in range(count):
        offset = (offset + 3) & ~3
        help_id, ex_style, style, x, y, cx, cy, item_id = take("IIIhhhhi")
        window_class = name_or_ordinal()
        text = name_or_ordinal()
        extra, = take("H")
        dialog["items"].append({
            "helpId": help_id, "exStyle": ex_style, "style": style, "rect": [x, y, cx, cy],
            "id": item_id, "extra": extra,
            "class": CLASS_ORDINALS.get(window_class, window_class)
            if isinstance(window_class, int) else window_class.upper(),
            "text": "" if isinstance(text, int) else text,
            "textOrdinal": text if isinstance(text, int) else 0})
    return dialog


def dialog_failures(resources, dialogs_json):
    """What of each dialog resource differs from the template data."""
    failures = []
    with open(dialogs_json, encoding="utf-8") as f:
        templates = json.load(f)
    for want in templates:
        name = f"dialog {want['id']}"
        block = resources.get((RT_DIALOG, want["id"]))
        if block is None:
            failures.append(f"no {name}")
            continue
        got = read_dialog(block)
        header = {"rect": want["rect"], "style": want["style"], "exStyle": want["exStyle"],
                  "menu": "", "windowClass": "", "caption": want["caption"],
                  "pointSize": want["pointSize"], "weight": 400, "italic": 0,
                  "charset": want["charset"], "typeface": want["typeface"]}
        for key, value in header.items():
            if got[key] != value:
                failures.append(f"{name}: {key} {got[key]!r}, expected {value!r}")
        if len(got["items"]) != len(want["items"]):
            failures.append(f"{name}: {len(got['items'])} items, expected {len(want['items'])}")
        for n, (item, data) in enumerate(zip(got["items"], want["items"]), 1):
            expected = {"helpId": 0, "exStyle": 0, "style": data["style"], "rect": data["rect"],
                        "id": data["id"], "extra": 0, "class": data["class"].upper(),
                        "text": data["text"], "textOrdinal": data["textOrdinal"]}
            for key, value in expected.items():
                if item[key] != value:
                    failures.append(f"{name} item {n}: {key} {item[key]!r}, expected {value!r}")
    return failures


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("exe")
    parser.add_argument("arch", choices=sorted(MACHINES))
    parser.add_argument("console", nargs="?", choices=["console"])
    parser.add_argument("--version")
    parser.add_argument("--file-version")
    parser.add_argument("--release")
    parser.add_argument("--dialogs")
    args = parser.parse_args()
    if len({args.version is None, args.file_version is None, args.release is None}) != 1:
        sys.exit("--version, --file-version and --release go together")
    path, arch = args.exe, args.arch
    console = args.console == "console"
    want_subsystem = SUBSYSTEM_WINDOWS_CUI if console else SUBSYSTEM_WINDOWS_GUI
    required = REQUIRED_CONSOLE_DLLS if console else REQUIRED_DLLS
    if not os.path.exists(path):
        print(f"{path} is not built (tools/build-windows.sh builds it); skipped")
        return 77
    with open(path, "rb") as f:
        machine, magic, subsystem, dlls, resources = read_pe(f.read())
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
    if args.version is not None:
        failures += version_failures(resources, args.version, args.file_version, args.release)
    if args.dialogs is not None:
        failures += dialog_failures(resources, args.dialogs)
    print(f"{path}: machine {machine:#06x}, magic {magic:#06x}, subsystem {subsystem}, "
          f"imports {', '.join(dlls)}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
