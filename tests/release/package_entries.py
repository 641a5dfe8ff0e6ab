"""Prints every entry of a release package, one line each, in archive order:
name, mode, owner, group and time, so that a listing can be compared whole.
A zip entry's owner is its Info-ZIP Unix extra field (absent: "-").

Usage: package_entries.py PACKAGE
"""
import calendar
import struct
import sys
import tarfile
import zipfile


def zip_owner(extra):
    # Extra fields: id and size, then the data; 0x7875 holds uid and gid.
    while len(extra) >= 4:
        kind, size = struct.unpack("<HH", extra[:4])
        data = extra[4:4 + size]
        if kind == 0x7875 and len(data) >= 3:
            uid_size = data[1]
            uid = int.from_bytes(data[2:2 + uid_size], "little")
            gid_size = data[2 + uid_size]
            gid = int.from_bytes(data[3 + uid_size:3 + uid_size + gid_size], "little")
            return f"{uid}/{gid}"
        extra = extra[4 + size:]
    return "-"


def main(path):
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as archive:
            for entry in archive.infolist():
                # A DOS time has two-second steps and no zone.
                stamp = calendar.timegm(entry.date_time + (0, 0, 0))
                mode = entry.external_attr >> 16
                print(f"{entry.filename} {mode:o} {zip_owner(entry.extra)} {stamp}")
    else:
        with tarfile.open(path, "r:gz") as archive:
            for entry in archive.getmembers():
                print(f"{entry.name} {entry.mode | (0o100000 if entry.isfile() else 0):o} "
                      f"{entry.uid}/{entry.gid} {int(entry.mtime)}")


if __name__ == "__main__":
    main(sys.argv[1])
