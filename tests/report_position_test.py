#!/usr/bin/env python3
"""Makes the tool fail in a few ways and checks that addr2line, given the
position that the report prints, names the function that raised the failure,
as the README says it does. The function may have been inlined into its
caller, which the symbols of a build without debug information then name."""

import argparse
import re
import resource
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "src" / "sprite"))
import sprite_file  # noqa: E402

REPORT = re.compile(rb"^Exception (\w+) in module .* at ([0-9A-F]{8})\.\n")


def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (50, 50))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tool", required=True, type=lambda name: str(Path(name).resolve()))
    parser.add_argument("--addr2line", required=True)
    parser.add_argument("--emulator", default="", help="runs the tool where it cannot run by itself (wine)")
    parser.add_argument("--work", required=True, type=Path)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    args.work.mkdir(parents=True)
    (args.work / "low.pal").write_bytes(bytes(384))
    # One frame of 1 x 1: a picture of 58 bytes.
    (args.work / "hero.spr").write_bytes(sprite_file.sprite_file(1, 1, [(0, 0, 1, 1, bytes([5]))]))
    (args.work / "folder.spr").write_bytes((args.work / "hero.spr").read_bytes())
    (args.work / "folder_0.bmp").mkdir()

    cases = [
        ("a palette that is missing", ["hero.spr", "nope.pal", "low.pal"], None,
         "EFOpenError", {"Open", "TFileStream::TFileStream"}),
        ("a folder in the way of a picture", ["folder.spr", "low.pal", "low.pal"], None,
         "EFCreateError", {"Open", "TFileStream::TFileStream"}),
    ]
    if not args.emulator:  # a file-size limit, as Linux sets it
        cases.append(("a picture over the file-size limit", ["hero.spr", "low.pal", "low.pal"], limit_file_size,
                      "EWriteError", {"TFileStream::WriteBuffer"}))

    command = [args.emulator] if args.emulator else []
    failed = False
    for what, arguments, limit, kind, functions in cases:
        run = subprocess.run(command + [args.tool] + arguments, cwd=args.work, capture_output=True,
                             preexec_fn=limit)
        found = REPORT.match(run.stdout)
        if not found or found.group(1).decode() != kind:
            print(f"FAILED: {what}: the report {run.stdout!r}, expected one of {kind}")
            failed = True
            continue
        lines = subprocess.run([args.addr2line, "-f", "-C", "-i", "-e", args.tool, "0x" + found.group(2).decode()],
                               capture_output=True, text=True, check=True).stdout.splitlines()
        # A function's name, then its file and line, for each function inlined there.
        named = {re.sub(r"\(.*", "", line).strip() for line in lines[0::2]}
        if not named & functions:
            print(f"FAILED: {what}: addr2line names {sorted(named)} at {found.group(2).decode()},"
                  f" expected one of {sorted(functions)}")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
