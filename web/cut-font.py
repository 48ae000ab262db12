#!/usr/bin/env python3
"""Cuts the CJK font to the characters the game can show, for the browser build's data package.

cut-font.py FONT[#FACE] OUT FOLDER...: keeps printable ASCII and every other character found in the
text files under the folders (the data's JSON files and the game's sources, where its own texts
live), through the subsetter of Debian's python3-fonttools (run by Debian's own Python, which has
it). FACE is the face of a collection to cut, counted from 0 (default: the first)."""
import pathlib
import subprocess
import sys


def main() -> int:
    font, out, folders = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3:]
    font, _, face = font.partition("#")
    if not face.isdigit() and face != "":
        print(f"cut-font: {sys.argv[1]}: the face after '#' is not a number", file=sys.stderr)
        return 1
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix not in {".json", ".cpp", ".h", ".txt", ".xml"} or not path.is_file():
                continue
            try:
                chars.update(c for c in path.read_text(encoding="utf-8") if ord(c) > 0x7F)
            except UnicodeDecodeError as error:
                print(f"cut-font: {path}: not UTF-8 text ({error})", file=sys.stderr)
                return 1
    out.parent.mkdir(parents=True, exist_ok=True)
    codes = ",".join(f"U+{ord(c):04X}" for c in sorted(chars))
    subprocess.run(["/usr/bin/python3", "-m", "fontTools.subset", font, f"--font-number={face or 0}", f"--unicodes={codes}", f"--output-file={out}",
                    "--layout-features=*"], check=True)
    print(f"cut-font: {len(chars)} characters, {out.stat().st_size} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
