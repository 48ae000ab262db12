#!/usr/bin/env python3
"""The first visit's transfer: report-size.py SITE [LIMIT_MB]. Prints each file the page loads, as
stored and compressed (gzip -9, as static hosts serve it, and brotli when the brotli tool is
there), and fails when the gzip total is over LIMIT_MB (default 4)."""
import gzip
import pathlib
import shutil
import subprocess
import sys

FILES = ["index.html", "crowdrun-data.js", "crowdrun.js", "crowdrun.wasm", "crowdrun.data",
         "manifest.webmanifest", "service-worker.js", "icon-192.png"]


def main() -> int:
    site = pathlib.Path(sys.argv[1])
    limit = float(sys.argv[2]) if len(sys.argv) > 2 else 4.0
    brotli = shutil.which("brotli")
    total = {"raw": 0, "gzip": 0, "brotli": 0}
    for name in FILES:
        data = (site / name).read_bytes()
        sizes = {"raw": len(data), "gzip": len(gzip.compress(data, 9))}
        if brotli:
            sizes["brotli"] = len(subprocess.run([brotli, "-c", "-q", "11"], input=data, capture_output=True, check=True).stdout)
        for k, v in sizes.items():
            total[k] += v
        print(f"  {name}: " + ", ".join(f"{k} {v / 1024:.0f} KB" for k, v in sizes.items()))
    print("first visit: " + ", ".join(f"{k} {v / 1048576:.2f} MB" for k, v in total.items() if v))
    if total["gzip"] > limit * 1048576:
        print(f"the first visit transfers {total['gzip'] / 1048576:.2f} MB gzip-compressed, over {limit} MB", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
