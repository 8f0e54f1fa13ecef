#!/usr/bin/env python3
"""Packs the build as `cpack --preset release` does, into a folder of its own,
and checks what the tar.gz and the Debian package hold and the package's
fields. Exits 77, which the test takes as skipped, where it cannot check all."""

import argparse
import shutil
import struct
import subprocess
import sys
import tarfile
from pathlib import Path

SKIPPED = 77
PT_INTERP = 3


def fail(message):
    sys.exit(f"FAILED: {message}")


def expect_equal(what, found, expected):
    if found != expected:
        fail(f"{what}: {found!r}, expected {expected!r}")


def is_static(elf):
    """True if the ELF file names no program interpreter, the loader of
    shared libraries."""
    data = elf.read_bytes()
    order = "<" if data[5] == 1 else ">"
    # By ELF class: the program header table's offset, and where its entry
    # size and count stand.
    word, table_at, sizes_at = {1: ("I", 28, 42), 2: ("Q", 32, 54)}[data[4]]
    table, = struct.unpack_from(order + word, data, table_at)
    size, count = struct.unpack_from(order + "HH", data, sizes_at)
    return all(struct.unpack_from(order + "I", data, table + k * size)[0] != PT_INTERP for k in range(count))


def control_fields(deb):
    """The fields of the package's control file, by name; a long description's
    lines are kept after its first line."""
    text = subprocess.run(["dpkg-deb", "--info", str(deb), "control"], check=True, capture_output=True,
                          text=True).stdout
    fields, name = {}, None
    for line in text.splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line[1:]
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    args.work.mkdir(parents=True)
    subprocess.run([args.cpack, "--config", str(args.build / "CPackConfig.cmake"), "-B", str(args.work)],
                   check=True, cwd=args.build, stdout=subprocess.DEVNULL)

    top = f"spr2bmp-{args.version}-Linux"
    with tarfile.open(args.work / f"{top}.tar.gz") as archive:
        files = {member.name: member for member in archive.getmembers() if member.isfile()}
    expect_equal("files in the tar.gz", sorted(files),
                 [f"{top}/bin/bmp2spr", f"{top}/bin/spr2bmp", f"{top}/share/doc/spr2bmp/README.md",
                  f"{top}/share/man/man1/bmp2spr.1.gz", f"{top}/share/man/man1/spr2bmp.1.gz"])
    for program in ("spr2bmp", "bmp2spr"):
        if not files[f"{top}/bin/{program}"].mode & 0o111:
            fail(f"bin/{program} in the tar.gz is not executable")

    if not shutil.which("dpkg-deb"):
        print("skipped: dpkg-deb, which reads the Debian package, is not installed")
        return SKIPPED
    architecture = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                                  text=True).stdout.strip()
    deb = args.work / f"spr2bmp_{args.version}-1_{architecture}.deb"
    contents = subprocess.run(["dpkg-deb", "--contents", str(deb)], check=True, capture_output=True,
                              text=True).stdout.splitlines()
    files = {line.split()[-1]: line.split()[0] for line in contents if line.startswith("-")}
    expect_equal("files in the .deb", sorted(files),
                 ["./usr/bin/bmp2spr", "./usr/bin/spr2bmp", "./usr/share/doc/spr2bmp/README.md",
                  "./usr/share/man/man1/bmp2spr.1.gz", "./usr/share/man/man1/spr2bmp.1.gz"])
    for program in ("spr2bmp", "bmp2spr"):
        expect_equal(f"mode of /usr/bin/{program}", files[f"./usr/bin/{program}"], "-rwxr-xr-x")

    fields = control_fields(deb)
    for name, value in {"Package": "spr2bmp", "Version": f"{args.version}-1", "Architecture": architecture,
                        "Section": "graphics"}.items():
        expect_equal(name, fields.get(name), value)
    if "<" not in fields.get("Maintainer", "") or not fields["Maintainer"].endswith(">"):
        fail(f"Maintainer {fields.get('Maintainer')!r} is not a name and an address")
    summary, _, long_description = fields.get("Description", "").partition("\n")
    if not summary or len(long_description.splitlines()) < 2:
        fail(f"Description {fields.get('Description')!r} lacks a summary or a long description")
    if any(len(line) > 79 for line in long_description.splitlines()):
        fail("a line of the long description is longer than 79 characters")

    # The package depends on nothing, which holds for a tool linked statically.
    expect_equal("Depends", fields.get("Depends"), None)
    if not is_static(args.build / "src" / "spr2bmp"):
        print("skipped: this build links the tool dynamically, so its package lacks the libraries it needs;"
              " packages are made from the static release build")
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
