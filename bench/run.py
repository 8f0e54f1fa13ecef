#!/usr/bin/env python3
"""Runs spr2bmp and the floor side by side on the workloads of workloads.py.

For each workload it first checks that both write the same files, byte for
byte, then runs them alternately, each into an emptied folder: spr2bmp, and
the floor with 1 and with each of FLOOR_THREADS threads. It prints the median
wall time of each, the ratio of spr2bmp's to the best floor's, and the peak
resident size of each. spr2bmp is timed as a whole process; the floor times
only its writing. The rerun rows run both again over the pictures of the run
before, so that every name exists already. Every run starts
with nothing left to write out to the disk (untimed): else a run waits for
the disk to take the files of the run before, and which program ran before
decides its time. With --smoke it makes small
workloads and only checks that the files agree, and that the sound floor
below reads the pictures.

The packing rows time bmp2spr on the pictures that spr2bmp wrote of PACKED
against two floors: the old one only reads every picture whole (with 1 and
each of FLOOR_THREADS threads) and writes one file of the sprite file's size;
the sound one (with 1 and each of SOUND_FLOOR_THREADS threads) also lists
the folder, looks at each picture's name before opening it, and writes the
file under a new name that it renames over the sprite file, as a packer that
never opens a pipe and never leaves a half-written sprite file must; it is
timed as a whole process, as bmp2spr is. They
first check that spr2bmp gives the same pictures of the sprite file that
bmp2spr made.

The PNG rows time bmp2spr on the pictures of PACKED_AS_PNG saved again as
PNG (RGB of 8 bits, each row filtered by Sub, deflated at zlib's level 6,
as editors save them) against bmp2spr on the same pictures as BMP, the two
run in turn, and check that both give the same sprite file.


With --python (and the module's folder, --python-path), the Python
package's rows: reading all the frames of each workload into one array,
against spr2bmp writing them, and packing the frames of PACKED from
arrays, against bmp2spr packing them from its pictures, each run in turn
with the program (python_timing.py, which times only the call, within its
process); a packing is first checked to give bmp2spr's sprite file."""

import argparse
import filecmp
import os
import shutil
import statistics
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import workloads  # noqa: E402

FLOOR_THREADS = [2, 4, 8]
SOUND_FLOOR_THREADS = [2, 4, 8, 16]
RERUN = ["many", "large"]
PACKED = ["many", "large", "repeated"]
PACKED_AS_PNG = ["many", "large"]


def run(launcher, command, folder):
    """Runs command in folder through the launcher that measures its memory;
    returns (wall seconds, peak resident KiB, stdout). Each run starts with
    nothing left to write out to the disk: else it would wait for the disk to
    take the files of the run before, and the program run before would decide
    its time."""
    os.sync()
    start = time.perf_counter()
    done = subprocess.run([launcher] + command, cwd=folder, capture_output=True)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed in {folder} with exit code {done.returncode}: {done.stdout!r}")
    return wall, int(done.stderr), done.stdout


def fresh(folder, sprite):
    """An empty folder holding only a link to the sprite file, so that the
    pictures land in it."""
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    (folder / sprite.name).symlink_to(sprite)
    return [sprite.name, str(sprite.parent / "low.pal"), str(sprite.parent / "high.pal")]


def same_pictures(a, b):
    names = sorted(p.name for p in Path(a).glob("*.bmp"))
    if names != sorted(p.name for p in Path(b).glob("*.bmp")):
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
    return not mismatch and not errors


def pictures(folder):
    files = list(Path(folder).glob("*.bmp"))
    return len(files), sum(p.stat().st_size for p in files)


def measure(name, args, scale, timed):
    sprite = workloads.make(name, args.work / "inputs" / name, scale)
    tool_dir, floor_dir = args.work / "out" / name / "tool", args.work / "out" / name / "floor"
    _, tool_memory, _ = run(args.peak_rss, [args.tool] + fresh(tool_dir, sprite), tool_dir)
    for threads in [1] + FLOOR_THREADS:
        _, floor_memory, _ = run(args.peak_rss, [args.floor] + fresh(floor_dir, sprite) + [str(threads)], floor_dir)
        if not same_pictures(tool_dir, floor_dir):
            sys.exit(f"{name}: spr2bmp and the floor with {threads} threads wrote different files "
                     f"({tool_dir}, {floor_dir})")
    frames, size = pictures(tool_dir)
    row = {"name": name, "frames": frames, "bytes": size, "tool_memory": tool_memory, "floor_memory": floor_memory}
    if not timed:
        return row
    tool_times, floor_times = [], {threads: [] for threads in [1] + FLOOR_THREADS}
    for _ in range(args.runs):
        wall, memory, _ = run(args.peak_rss, [args.tool] + fresh(tool_dir, sprite), tool_dir)
        tool_times.append(wall)
        row["tool_memory"] = max(row["tool_memory"], memory)
        for threads, times in floor_times.items():
            _, memory, output = run(args.peak_rss, [args.floor] + fresh(floor_dir, sprite) + [str(threads)], floor_dir)
            times.append(float(output))
            if threads == 1:
                row["floor_memory"] = max(row["floor_memory"], memory)
    row["tool"] = statistics.median(tool_times)
    row["floors"] = {threads: statistics.median(times) for threads, times in floor_times.items()}
    if name in RERUN:
        # Over the pictures of the run before, which the loop above left.
        arguments = [sprite.name, str(sprite.parent / "low.pal"), str(sprite.parent / "high.pal")]
        tool_times, floor_times = [], []
        for _ in range(args.runs):
            tool_times.append(run(args.peak_rss, [args.tool] + arguments, tool_dir)[0])
            floor_times.append(float(run(args.peak_rss, [args.floor] + arguments, floor_dir)[2]))
        row["rerun"] = (statistics.median(tool_times), statistics.median(floor_times))
    return row


def against(tool, floors):
    """The cells of a floor's times: with one thread, at its best, and the
    ratio of the program's time to the best."""
    threads, best = min(floors.items(), key=lambda item: item[1])
    return f"{floors[1]:.3f} | {best:.3f} ({threads} threads) | {tool / best:.3f}"


def timings(r):
    """The cells of a row from the program's time on: its time, the floor's
    with one thread and at its best, their ratio, and the peak memory."""
    return f"{r['tool']:.3f} | {against(r['tool'], r['floors'])} | {r['tool_memory']} / {r['floor_memory']}"


def measure_pack(name, args, timed):
    """bmp2spr on the pictures that measure() left of the workload."""
    sprite = args.work / "inputs" / name / f"{name}.spr"
    tool_dir, pack_dir = args.work / "out" / name / "tool", args.work / "out" / name / "pack"
    shutil.rmtree(pack_dir, ignore_errors=True)
    pack_dir.mkdir(parents=True)
    for picture in tool_dir.glob("*.bmp"):
        shutil.copyfile(picture, pack_dir / picture.name)
    palettes = [str(sprite.parent / "low.pal"), str(sprite.parent / "high.pal")]
    shutil.copyfile(sprite, pack_dir / sprite.name)
    _, packer_memory, _ = run(args.peak_rss, [args.packer, sprite.name] + palettes, pack_dir)
    check_dir = args.work / "out" / name / "check"
    fresh(check_dir, pack_dir / sprite.name)
    run(args.peak_rss, [args.tool, sprite.name] + palettes, check_dir)
    if not same_pictures(tool_dir, check_dir):
        sys.exit(f"{name}: the sprite file that bmp2spr made gives other pictures ({tool_dir}, {check_dir})")
    frames, size = pictures(pack_dir)
    packed = (pack_dir / sprite.name).stat().st_size
    row = {"name": name, "frames": frames, "bytes": size, "packed": packed, "tool_memory": packer_memory,
           "floor_memory": 0}

    def sound_floor(threads):
        """Runs the sound floor, which replaces the sprite file as bmp2spr
        does; returns its time, as a whole process as bmp2spr's is, and its
        peak memory."""
        wall, memory, _ = run(args.peak_rss, [args.pack_sound_floor, sprite.name, str(packed), str(threads)],
                              pack_dir)
        return wall, memory

    if not timed:
        for threads in [1] + SOUND_FLOOR_THREADS:
            sound_floor(threads)
        return row
    floor_out = pack_dir / "floor.out"
    tool_times, floor_times = [], {threads: [] for threads in [1] + FLOOR_THREADS}
    sound_times = {threads: [] for threads in [1] + SOUND_FLOOR_THREADS}
    for _ in range(args.runs):
        wall, memory, _ = run(args.peak_rss, [args.packer, sprite.name] + palettes, pack_dir)
        tool_times.append(wall)
        row["tool_memory"] = max(row["tool_memory"], memory)
        for threads, times in floor_times.items():
            floor_out.unlink(missing_ok=True)
            _, memory, output = run(args.peak_rss, [args.pack_floor, sprite.name, str(packed), floor_out.name,
                                                    str(threads)], pack_dir)
            times.append(float(output))
        for threads, times in sound_times.items():
            wall, memory = sound_floor(threads)
            times.append(wall)
            if threads == 1:
                row["floor_memory"] = max(row["floor_memory"], memory)
    floor_out.unlink(missing_ok=True)
    row["tool"] = statistics.median(tool_times)
    row["floors"] = {threads: statistics.median(times) for threads, times in floor_times.items()}
    row["sound_floors"] = {threads: statistics.median(times) for threads, times in sound_times.items()}
    return row


def png_of_bmp(bmp):
    """spr2bmp's 32-bit picture as an RGB PNG file, each row filtered by Sub."""
    width, height = struct.unpack_from("<ii", bmp, 18)
    pixels_at = struct.unpack_from("<I", bmp, 10)[0]
    rows = bytearray()
    for y in range(height):
        at = pixels_at + 4 * width * (height - 1 - y)
        row = bytearray()
        for x in range(width):
            blue, green, red = bmp[at + 4 * x:at + 4 * x + 3]
            row += bytes((red, green, blue))
        rows.append(1)
        rows += bytes((row[k] - (row[k - 3] if k >= 3 else 0)) & 0xFF for k in range(len(row)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def measure_png(name, args):
    """bmp2spr on the pictures that measure_pack() packed, as PNG, against
    the same as BMP, run in turn."""
    sprite = args.work / "inputs" / name / f"{name}.spr"
    bmp_dir, png_dir = args.work / "out" / name / "pack", args.work / "out" / name / "png"
    shutil.rmtree(png_dir, ignore_errors=True)
    png_dir.mkdir(parents=True)
    for picture in bmp_dir.glob("*.bmp"):
        (png_dir / picture.with_suffix(".png").name).write_bytes(png_of_bmp(picture.read_bytes()))
    palettes = [str(sprite.parent / "low.pal"), str(sprite.parent / "high.pal")]
    times = {"bmp": [], "png": []}
    memory = 0
    for _ in range(args.runs):
        for form, folder in (("bmp", bmp_dir), ("png", png_dir)):
            wall, peak, _ = run(args.peak_rss, [args.packer, sprite.name] + palettes, folder)
            times[form].append(wall)
            if form == "png":
                memory = max(memory, peak)
    if (png_dir / sprite.name).read_bytes() != (bmp_dir / sprite.name).read_bytes():
        sys.exit(f"{name}: bmp2spr packed the PNG pictures into another sprite file ({png_dir}, {bmp_dir})")
    files = list(png_dir.glob("*.png"))
    return {"name": name, "frames": len(files), "bytes": sum(p.stat().st_size for p in files),
            "png": statistics.median(times["png"]), "bmp": statistics.median(times["bmp"]), "memory": memory}


def measure_python(name, args):
    """The package against the programs on the workload that measure() and
    measure_pack() made: (spr2bmp, reading into arrays), and for PACKED
    (bmp2spr, packing from arrays), medians of runs in turn."""
    sprite = args.work / "inputs" / name / f"{name}.spr"
    palettes = [str(sprite.parent / "low.pal"), str(sprite.parent / "high.pal")]
    tool_dir, pack_dir = args.work / "out" / name / "tool", args.work / "out" / name / "pack"
    timing = [str(args.python), str(Path(__file__).resolve().parent / "python_timing.py")]
    environment = {**os.environ, "PYTHONPATH": str(args.python_path)}

    def python(*arguments):
        os.sync()
        done = subprocess.run(timing + list(arguments), capture_output=True, env=environment, check=True)
        return float(done.stdout)

    times = {"tool": [], "read": [], "packer": [], "pack": []}
    out = pack_dir / "python.spr"
    if name in PACKED:
        # bmp2spr's sprite file again, in place of the floors' filler.
        run(args.peak_rss, [args.packer, sprite.name] + palettes, pack_dir)
        python("pack", str(pack_dir / sprite.name), *palettes, str(out))
        if out.read_bytes() != (pack_dir / sprite.name).read_bytes():
            sys.exit(f"{name}: the package packed another sprite file than bmp2spr ({out})")
    for _ in range(args.runs):
        times["tool"].append(run(args.peak_rss, [args.tool] + fresh(tool_dir, sprite), tool_dir)[0])
        times["read"].append(python("read", str(sprite), *palettes))
        if name in PACKED:
            times["packer"].append(run(args.peak_rss, [args.packer, sprite.name] + palettes, pack_dir)[0])
            times["pack"].append(python("pack", str(pack_dir / sprite.name), *palettes, str(out)))
    out.unlink(missing_ok=True)
    return {key: statistics.median(values) if values else None for key, values in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True, type=Path)
    parser.add_argument("--floor", required=True, type=Path)
    parser.add_argument("--peak-rss", required=True, type=Path, help="the launcher that measures memory")
    parser.add_argument("--packer", required=True, type=Path, help="bmp2spr")
    parser.add_argument("--pack-floor", required=True, type=Path)
    parser.add_argument("--pack-sound-floor", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path, help="folder for inputs and pictures")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--python", type=Path, help="a Python with NumPy, for the package's rows")
    parser.add_argument("--python-path", type=Path, help="the folder of the package spr2bmp with its module")
    args = parser.parse_args()
    for name in ("tool", "floor", "peak_rss", "packer", "pack_floor", "pack_sound_floor", "work", "python_path"):
        if getattr(args, name):
            setattr(args, name, getattr(args, name).resolve())

    scale = 0.01 if args.smoke else 1
    rows = {name: measure(name, args, scale, not args.smoke) for name in workloads.TIMED}
    packs = {name: measure_pack(name, args, not args.smoke) for name in PACKED}
    if args.smoke:
        print("smoke: spr2bmp and the floor wrote the same files for " + ", ".join(rows) +
              "; bmp2spr packed the pictures of " + ", ".join(packs) + " into sprite files that give them again, "
              "and the sound floor read them")
        return
    print("| workload | frames | output bytes | spr2bmp (s) | floor, 1 thread (s) | best floor (s) | ratio to best "
          "| peak memory spr2bmp / floor (KiB) |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows.values():
        print(f"| {r['name']} | {r['frames']} | {r['bytes']} | {timings(r)} |")
    print()
    print("| rerun over the pictures of the run before | spr2bmp (s) | floor, 1 thread (s) | ratio |")
    print("|---|---:|---:|---:|")
    for name in RERUN:
        tool, floor = rows[name]["rerun"]
        print(f"| {name} | {tool:.3f} | {floor:.3f} | {tool / floor:.3f} |")
    print()
    print("| memory: spr2bmp on | peak (KiB) | on | peak (KiB) | difference (KiB) |")
    print("|---|---:|---|---:|---:|")
    measured = {}
    for pair in workloads.MEMORY_PAIRS:
        for name in pair:
            if name not in measured:
                measured[name] = rows.get(name) or measure(name, args, 1, timed=False)
        a, b = (measured[name]["tool_memory"] for name in pair)
        print(f"| {pair[0]} | {a} | {pair[1]} | {b} | {b - a} |")
    print()
    print("| packing the pictures of | frames | picture bytes | sprite file bytes | bmp2spr (s) "
          "| sound floor, 1 thread (s) | best sound floor (s) | ratio to sound "
          "| old floor, 1 thread (s) | best old floor (s) | ratio to old "
          "| peak memory bmp2spr / sound floor (KiB) |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in packs.values():
        print(f"| {r['name']} | {r['frames']} | {r['bytes']} | {r['packed']} | {r['tool']:.3f} "
              f"| {against(r['tool'], r['sound_floors'])} | {against(r['tool'], r['floors'])} "
              f"| {r['tool_memory']} / {r['floor_memory']} |")
    print()
    print("| packing as PNG the pictures of | frames | PNG bytes | bmp2spr on PNG (s) | on BMP (s) | ratio "
          "| peak memory on PNG (KiB) |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name in PACKED_AS_PNG:
        r = measure_png(name, args)
        print(f"| {name} | {r['frames']} | {r['bytes']} | {r['png']:.3f} | {r['bmp']:.3f} | {r['png'] / r['bmp']:.3f} "
              f"| {r['memory']} |")
    if args.python:
        print()
        print("| the Python package on | spr2bmp (s) | all frames into arrays (s) | ratio | bmp2spr (s) "
              "| packing from arrays (s) | ratio |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for name in rows:
            p = measure_python(name, args)
            packing = f"{p['packer']:.3f} | {p['pack']:.3f} | {p['pack'] / p['packer']:.3f}" if p["pack"] else " | |"
            print(f"| {name} | {p['tool']:.3f} | {p['read']:.3f} | {p['read'] / p['tool']:.3f} | {packing} |")


if __name__ == "__main__":
    main()
