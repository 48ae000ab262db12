#!/usr/bin/env python3
"""Balance report: plays every level headless with several player models and writes what a
designer needs to tune the levels: a CSV of every run and an HTML page with SVG plots.

    python3 scripts/balance.py build/release/app/crowdrun --data data --runs 100 --out build/balance

Each run starts one level from the main menu (the stored level index picks it), presses start
like a finger and lets one player model steer until the stage is won or lost:

    bot         the autoplay bot (--autoplay)
    best        the planning bot (--autoplay-best), when the binary has it
    into-red    the bot steering into red gates and walls (--autoplay-into-red)
    none        no input after the start tap
    left/right  one swipe to that side at the start, then hands off
    random      a random finger: drags of random length and direction at random times

Runs of one model differ by --seed (and, for the random finger, by its drags). Everything is
read from the trace, so the report works on any data folder the binary can play.
"""
import argparse
import concurrent.futures
import csv
import html
import json
import math
import os
import random
import subprocess
import sys
import tempfile
from collections import defaultdict

START_TAP = 7.5  # the menu shows about 6.8 s after the start with --agree
START_PATH = "UI/UICanvas/MainPanel/Start"
CONTENT_TYPES = ("Gate", "Wall", "CollectableBase")


def model_args(model, seed, seconds):
    """Command-line actions for one run of a player model."""
    if model == "bot":
        return ["--autoplay"]
    if model == "best":
        return ["--autoplay-best"]
    if model == "into-red":
        return ["--autoplay-into-red"]
    if model == "none":
        return []
    if model in ("left", "right"):
        dx = -400 if model == "left" else 400
        return ["--drag", f"{START_TAP + 0.2:.2f}-{START_TAP + 0.5:.2f}={dx}"]
    if model == "random":
        rng = random.Random(seed * 7919 + 13)
        args, t = [], START_TAP + 0.2
        while t < seconds - 1:
            t += rng.uniform(0.2, 1.5)
            length = rng.uniform(0.2, 0.9)
            args += ["--drag", f"{t:.2f}-{t + length:.2f}={rng.randint(-160, 160)}"]
            t += length + 0.05
        return args
    raise ValueError(f"unknown player model '{model}'")


def parse_run(lines):
    """What one run's trace says: outcome, cause of a loss, crowd before each wall, and more."""
    out = {"outcome": "timeout", "cause": "", "time": "", "gems": 0, "crowd_finish": "",
           "walls": [], "touched": set(), "errors": 0}
    crowd, start, finished = 0, None, False
    hp, last_contact, last_encounter = {}, "", "start"
    for line in lines:
        try:
            rec = json.loads(line)
        except ValueError:
            continue
        if "crowd" in rec:
            crowd = rec["crowd"]
        ev = rec.get("event", "")
        if rec.get("log") == "error":
            out["errors"] += 1
        if "wall" in rec and start is None:
            hp[rec["wall"]] = rec["hp"]  # the draws of the level, listed as it loads
        elif ev == "LevelManager.OnLevelStart" and start is None:
            start = rec["t"]
        elif rec.get("contact") == "enter":
            a, b = rec["a"], rec["b"]
            other = b if a.endswith("/Player") else a if b.endswith("/Player") else ""
            out["touched"].update((a, b))
            if other and start is not None:
                last_contact = other
                if "Gem" not in other:
                    last_encounter = other
        elif ev == "EventManager.OnWallEventInitiate":
            out["walls"].append((last_contact, crowd, hp.get(last_contact, "")))
        elif ev == "EventManager.OnGemCollected":
            out["gems"] += 1
        elif ev == "EventManager.OnFinish":
            finished = True
            out["crowd_finish"] = crowd
        elif ev in ("GameManager.OnStageSuccess", "GameManager.OnStageFail"):
            won = ev.endswith("Success")
            out["outcome"] = "win" if won else "lose"
            if start is not None:
                out["time"] = round(rec["t"] - start, 2)
            if not won:
                out["cause"] = "boss" if finished else last_encounter
            break
    return out


def run_one(binary, data, level_index, model, seed, seconds):
    with tempfile.TemporaryDirectory(prefix="balance-") as save:
        cmd = [binary, "--headless", "--agree", "--data", data, "--save-dir", save,
               "--seed", str(seed), "--seconds", str(seconds), "--trace", "--trace-contacts",
               "--pref", f"LastLevel={level_index}", "--tap", f"{START_TAP}={START_PATH}"]
        cmd += model_args(model, seed, seconds)
        proc = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
    res = parse_run(proc.stdout.splitlines())
    res.update(level=level_index, model=model, seed=seed, rc=proc.returncode)
    return res


def content_of_level(binary, data, level_index, scene):
    """Paths of the gates, walls and gems of a level, from a snapshot taken before the start."""
    with tempfile.TemporaryDirectory(prefix="balance-") as save:
        snap = os.path.join(save, "snap.json")
        subprocess.run([binary, "--headless", "--agree", "--data", data, "--save-dir", save,
                        "--seconds", str(START_TAP), "--pref", f"LastLevel={level_index}",
                        "--snapshot", f"{START_TAP - 0.2}={snap}"],
                       capture_output=True, text=True, timeout=120)
        try:
            world = json.load(open(snap))
        except (OSError, ValueError):
            return []
    found = []
    for sc in world["scenes"]:
        if sc["name"] != scene:
            continue
        for e in sc["entities"]:
            types = [c["type"] for c in e.get("components", [])]
            if any(t.endswith(CONTENT_TYPES) for t in types):
                found.append(scene + e["path"])
    return found


def short(path):
    """An encounter's path without its scene: "Level1/WallSectionLeft/Wall" -> "WallSectionLeft/Wall"."""
    return path.split("/", 1)[1] if "/" in path else path


def wilson(wins, n, z=1.96):
    if n == 0:
        return (0.0, 0.0, 0.0)
    p = wins / n
    d = 1 + z * z / n
    c = (p + z * z / (2 * n)) / d
    h = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / d
    return (p, max(0.0, c - h), min(1.0, c + h))


def pct(values, q):
    if not values:
        return ""
    s = sorted(values)
    return s[min(len(s) - 1, int(q * (len(s) - 1) + 0.5))]


# --- SVG plots -------------------------------------------------------------------------------
COLOURS = {"best": "#1b9e77", "bot": "#377eb8", "into-red": "#e41a1c", "none": "#999999",
           "left": "#984ea3", "right": "#ff7f00", "random": "#a6761d"}


def svg_lines(title, xs, series, y_max=1.0, y_label="win rate", bands=None):
    """series: {name: [(y, lo, hi) or None per x]}; bands: [(lo, hi) or None per x]."""
    w, h, l, b = 760, 300, 50, 40
    def px(i): return l + (i + 0.5) * (w - l - 10) / max(1, len(xs))
    def py(v): return h - b - v / y_max * (h - b - 20)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" font-size="11">',
           f'<text x="{w/2}" y="14" text-anchor="middle" font-weight="bold">{html.escape(title)}</text>']
    for k in range(5):
        v = y_max * k / 4
        out.append(f'<line x1="{l}" x2="{w-10}" y1="{py(v):.1f}" y2="{py(v):.1f}" stroke="#ddd"/>'
                   f'<text x="{l-4}" y="{py(v)+4:.1f}" text-anchor="end">{v:g}</text>')
    if bands:
        for i, band in enumerate(bands):
            if band:
                x0 = px(i) - (w - l) / max(1, len(xs)) / 2
                out.append(f'<rect x="{x0:.1f}" width="{(w-l)/max(1,len(xs)):.1f}" y="{py(band[1]):.1f}" '
                           f'height="{py(band[0])-py(band[1]):.1f}" fill="#cfe8cf" opacity="0.6"/>')
    for i, x in enumerate(xs):
        out.append(f'<text x="{px(i):.1f}" y="{h-b+14}" text-anchor="middle">{html.escape(str(x))}</text>')
    out.append(f'<text x="12" y="{h/2}" transform="rotate(-90 12 {h/2})" text-anchor="middle">{y_label}</text>')
    for n, (name, pts) in enumerate(series.items()):
        col = COLOURS.get(name, "#333")
        path = " ".join(f"{px(i):.1f},{py(p[0]):.1f}" for i, p in enumerate(pts) if p)
        out.append(f'<polyline points="{path}" fill="none" stroke="{col}" stroke-width="2"/>')
        for i, p in enumerate(pts):
            if p and len(p) == 3:
                out.append(f'<line x1="{px(i):.1f}" x2="{px(i):.1f}" y1="{py(p[1]):.1f}" y2="{py(p[2]):.1f}" stroke="{col}"/>')
        out.append(f'<rect x="{l+10+n*95}" y="{h-14}" width="10" height="10" fill="{col}"/>'
                   f'<text x="{l+24+n*95}" y="{h-5}">{html.escape(name)}</text>')
    out.append("</svg>")
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary")
    ap.add_argument("--data", default="data")
    ap.add_argument("--runs", type=int, default=20, help="runs per level and model")
    ap.add_argument("--models", default="best,bot,into-red,none,left,right,random")
    ap.add_argument("--levels", default="", help="level indices, e.g. 0-4,7 (default: all)")
    ap.add_argument("--seconds", type=float, default=70, help="simulated seconds per run")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--out", default="build/balance")
    a = ap.parse_args()

    binary, data = os.path.abspath(a.binary), os.path.abspath(a.data)
    try:
        level_list = json.load(open(os.path.join(data, "assets", "LevelData.json")))["Levels"]
    except (OSError, ValueError, KeyError) as e:
        sys.exit(f"balance: cannot read the level list in {data}/assets/LevelData.json: {e}")
    scenes = [lv["LoadLevelID"] for lv in level_list]
    indices = list(range(len(scenes)))
    if a.levels:
        indices = []
        for part in a.levels.split(","):
            lo, _, hi = part.partition("-")
            indices += list(range(int(lo), int(hi or lo) + 1))
    helptext = subprocess.run([binary, "--help"], capture_output=True, text=True).stdout
    models = [m for m in a.models.split(",") if m != "best" or "--autoplay-best" in helptext]
    skipped = [m for m in a.models.split(",") if m not in models]

    jobs = [(binary, data, i, m, seed, a.seconds) for i in indices for m in models
            for seed in range(1, a.runs + 1)]
    results = []
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        content = dict(zip(indices, pool.map(lambda i: content_of_level(binary, data, i, scenes[i]), indices)))
        for n, res in enumerate(pool.map(lambda j: run_one(*j), jobs), 1):
            results.append(res)
            if n % 200 == 0:
                print(f"balance: {n}/{len(jobs)} runs", file=sys.stderr)

    os.makedirs(a.out, exist_ok=True)
    with open(os.path.join(a.out, "runs.csv"), "w", newline="") as f:
        wr = csv.writer(f)
        wr.writerow(["level", "scene", "model", "seed", "outcome", "cause", "time", "gems",
                     "crowd_finish", "walls", "errors"])
        for r in results:
            walls = ";".join(f"{short(n)}:{c}/{hp}" for n, c, hp in r["walls"])
            wr.writerow([r["level"] + 1, scenes[r["level"]], r["model"], r["seed"], r["outcome"],
                         short(r["cause"]), r["time"], r["gems"], r["crowd_finish"], walls, r["errors"]])

    by = defaultdict(list)
    for r in results:
        by[(r["level"], r["model"])].append(r)
    summary = []
    for i in indices:
        row = {"level": i + 1, "scene": scenes[i]}
        for m in models:
            rs = by[(i, m)]
            p, lo, hi = wilson(sum(r["outcome"] == "win" for r in rs), len(rs))
            row[m] = (p, lo, hi)
        touched = set().union(*(r["touched"] for r in results if r["level"] == i))
        row["unreached"] = [c for c in content[i] if not any(t == c or t.startswith(c + "/") for t in touched)]
        ref = "best" if "best" in models else "bot"
        row["skill_gap"] = (row[ref][0] - row["random"][0]) if "random" in models and ref in models else None
        ref_runs = by[(i, ref)] if ref in models else []
        row["time_p50"] = pct([r["time"] for r in ref_runs if r["outcome"] == "win"], 0.5)
        row["gems_p50"] = pct([r["gems"] for r in ref_runs], 0.5)
        row["causes"] = defaultdict(int)
        for m in models:
            for r in by[(i, m)]:
                if r["outcome"] == "lose":
                    row["causes"][short(r["cause"])] += 1
        walls = defaultdict(list)
        for r in ref_runs:
            for name, c, hp in r["walls"]:
                walls[name].append((c, hp))
        row["walls"] = {n: (pct([c for c, _ in v], .1), pct([c for c, _ in v], .5), pct([c for c, _ in v], .9),
                            pct([h_ for _, h_ in v if h_ != ""], .5))
                        for n, v in walls.items()}
        summary.append(row)

    with open(os.path.join(a.out, "summary.csv"), "w", newline="") as f:
        wr = csv.writer(f)
        wr.writerow(["level", "scene"] + [f"win_{m}" for m in models] + ["skill_gap", "time_p50", "gems_p50", "unreached"])
        for row in summary:
            wr.writerow([row["level"], row["scene"]] + [f"{row[m][0]:.3f}" for m in models] +
                        ["" if row["skill_gap"] is None else f"{row['skill_gap']:.3f}", row["time_p50"],
                         row["gems_p50"], len(row["unreached"])])

    xs = [row["level"] for row in summary]
    page = ["<!doctype html><meta charset='utf-8'><title>crowdrun balance</title>",
            "<style>body{font-family:sans-serif;margin:20px}table{border-collapse:collapse}"
            "td,th{border:1px solid #ccc;padding:2px 6px;font-size:12px}</style>",
            f"<h1>Balance report</h1><p>{len(results)} runs: {a.runs} per level and model; "
            f"data {html.escape(data)}.{' Skipped models: ' + ', '.join(skipped) if skipped else ''}</p>",
            svg_lines("Win rate per level (95 % interval)", xs, {m: [row[m] for row in summary] for m in models})]
    if any(row["skill_gap"] is not None for row in summary):
        page.append(svg_lines("Skill gap (best play minus random finger)", xs,
                              {"gap": [(max(0.0, row["skill_gap"]),) if row["skill_gap"] is not None else None for row in summary]}))
    page.append("<h2>Per level</h2><table><tr><th>level</th><th>scene</th>" +
                "".join(f"<th>{m}</th>" for m in models) +
                "<th>time to win (s)</th><th>gems</th><th>losses by encounter</th><th>crowd before walls p10/p50/p90 vs median hit points</th><th>never touched</th></tr>")
    for row in summary:
        causes = ", ".join(f"{k} {v}" for k, v in sorted(row["causes"].items(), key=lambda kv: -kv[1]))
        walls = "; ".join(f"{short(n)}: {a_}/{b_}/{c_} vs {hp}" for n, (a_, b_, c_, hp) in row["walls"].items())
        page.append(f"<tr><td>{row['level']}</td><td>{html.escape(row['scene'])}</td>" +
                    "".join(f"<td>{row[m][0]*100:.0f} %</td>" for m in models) +
                    f"<td>{row['time_p50']}</td><td>{row['gems_p50']}</td><td>{html.escape(causes)}</td>"
                    f"<td>{html.escape(walls)}</td><td>{len(row['unreached'])}: {html.escape(', '.join(p.split('/', 1)[1] for p in row['unreached'][:8]))}</td></tr>")
    page.append("</table>")
    with open(os.path.join(a.out, "index.html"), "w") as f:
        f.write("\n".join(page))

    for row in summary:
        print(f"level {row['level']:>2} {row['scene']:<10} " +
              " ".join(f"{m} {row[m][0]*100:3.0f}%" for m in models) +
              f"  unreached {len(row['unreached'])}")
    print(f"balance: wrote {a.out}/runs.csv, summary.csv and index.html")


if __name__ == "__main__":
    main()
