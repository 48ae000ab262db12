#!/usr/bin/env python3
"""Finishes the browser build's site folder: finish-site.py PAGE_FOLDER ICON_FOLDER SITE.

Copies the page's own files (index.html, the manifest, the service worker) and two icons into SITE,
and writes into the service worker the list of every file a visit needs and a cache name made of
their contents, so that a new build replaces the kept copies and an unchanged one keeps them."""
import hashlib
import pathlib
import shutil
import sys


def main() -> int:
    page, icons, site = (pathlib.Path(a) for a in sys.argv[1:4])
    site.mkdir(parents=True, exist_ok=True)
    for size in (192, 512):
        source = icons / f"{size}x{size}" / "crowdrun.png"
        if not source.is_file():  # 192 is not one of the icon theme's sizes: the nearest larger one
            source = icons / "256x256" / "crowdrun.png"
        shutil.copyfile(source, site / f"icon-{size}.png")
    for name in ("index.html", "manifest.webmanifest"):
        shutil.copyfile(page / name, site / name)
    files = ["index.html", "manifest.webmanifest", "icon-192.png", "icon-512.png",
             "crowdrun.js", "crowdrun.wasm", "crowdrun.data", "crowdrun-data.js"]
    digest = hashlib.sha256()
    for name in files:
        path = site / name
        if not path.is_file():
            print(f"finish-site: {path} is missing", file=sys.stderr)
            return 1
        digest.update(name.encode() + b"\0" + path.read_bytes())
    worker = (page / "service-worker.js").read_text(encoding="utf-8")
    worker = worker.replace("@CACHE@", "crowdrun-" + digest.hexdigest()[:16])
    worker = worker.replace("@FILES@", ", ".join(['"./"'] + [f'"./{name}"' for name in files]))
    (site / "service-worker.js").write_text(worker, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
