#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk, the Shell Link format) and prints its
target, working folder and icon, one "name=value" a line:
    lnk.py FILE.lnk
Only what the installer's check needs: the local path of the link's
target, and the string data that follow it."""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80


def c_string(data, at, wide):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    return data[at:data.index(b"\0", at)].decode("cp1252")


def main(path):
    data = open(path, "rb").read()
    if struct.unpack_from("<I", data, 0)[0] != 0x4C:
        sys.exit(f"{path}: not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 0x4C
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & HAS_LINK_INFO:
        size, header = struct.unpack_from("<II", data, at)
        local = struct.unpack_from("<I", data, at + 16)[0]
        if header >= 0x24:
            local_wide = struct.unpack_from("<I", data, at + 28)[0]
            target = c_string(data, at + local_wide, True) if local_wide else ""
        else:
            target = c_string(data, at + local, False) if local else ""
        print(f"target={target}")
        at += size
    wide = bool(flags & IS_UNICODE)
    for flag, name in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative"),
                       (HAS_WORKING_DIR, "workdir"), (HAS_ARGUMENTS, "arguments"),
                       (HAS_ICON_LOCATION, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            size = count * 2 if wide else count
            raw = data[at:at + size]
            print(f"{name}={raw.decode('utf-16-le') if wide else raw.decode('cp1252')}")
            at += size


if __name__ == "__main__":
    main(sys.argv[1])
