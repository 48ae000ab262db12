#!/usr/bin/env python3
"""Balance report: plays every level headless with several player models and writes what a
designer needs to tune the levels: a CSV of every run and an HTML page with SVG plots.

    python3 scripts/balance.py build/release/app/crowdrun --data data --runs 100 --out build/balance
    python3 scripts/balance.py build/release/app/crowdrun --runs 10 --rules      # exit 1 on a broken rule
    python3 scripts/balance.py build/release/app/crowdrun --gen-seeds 5 --runs 10  # the curve, other draws

Each run starts one level from the main menu (the stored level index picks it), presses start
like a finger and lets one player model steer until the stage is won or lost:

    bot         the autoplay bot (--autoplay)
    best        the planning bot (--autoplay-best), when the binary has it
    mistake     best play with one mistake: run k (of the level's rows) takes row k - 1 on the
                other side (--autoplay-mistake); it shows whether one slip is fatal and touches
                what best play leaves alone
    into-red    the bot steering into red gates and walls (--autoplay-into-red)
    none        no input after the start tap
    left/right  one swipe to that side at the start, then hands off
    random      a random finger: drags of random length and direction at random times

Runs of one model differ by --seed (and, for the random finger, by its drags). Everything is
read from the trace, so the report works on any data folder the binary can play.

With the level generator's curve (data/levels/curve.json) the report also draws each level's
target band for the random finger, and --gen-seeds K plays K more draws of every generated level
from the curve (scripts/make-levels.py --draw), so it judges the curve and not only the shipped
draw. The gems best play collects are added up level by level against the shop's prices.

--rules checks what the shipped levels must show and exits 1 naming each level that breaks a rule:
best play wins every run (luck loss 0); from level 3 on no input wins at most 10 %, holding left or
right at most 20 % each and the random finger at most 40 %; from level 5 on the skill gap is at
least 50 points; the random finger wins at least 70 % of level 1; with the mistake model, no gate,
wall or gem is left untouched by every run. Win rates are compared as measured (no interval);
--rules-margin widens every limit but best play's for short runs.
"""
import argparse
import collections
import concurrent.futures
import csv
import html
import re
import shutil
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
MISTAKE_ROWS = 24  # the mistake model's runs go through rows 0..23 in turn
RULES = {"none": 0.10, "left": 0.20, "right": 0.20, "random": 0.40}  # most wins from level 3 on
GAP_FROM, GAP_MIN, FIRST_RANDOM_MIN = 5, 0.50, 0.70


def model_args(model, seed, seconds):
    """Command-line actions for one run of a player model."""
    if model == "bot":
        return ["--autoplay"]
    if model == "best":
        return ["--autoplay-best"]
    if model == "into-red":
        return ["--autoplay-into-red"]
    if model == "mistake":
        return ["--autoplay-best", "--autoplay-mistake", str((seed - 1) % MISTAKE_ROWS)]
    if model == "none":
        return []
    if model in ("left", "right"):
        dx = -400 if model == "left" else 400
        return ["--drag", f"{START_TAP + 0.2:.2f}-{START_TAP + 0.5:.2f}={dx}"]
    if model == "random":
        rng = random.Random(seed * 7919 + 13)
        args, t = [], START_TAP + 0.2
        while True:
            t += rng.uniform(0.2, 1.5)
            length = rng.uniform(0.2, 0.9)
            dx = rng.randint(-160, 160)
            if t + length > seconds - 0.5:  # the game refuses an action after the end of the run
                break
            args += ["--drag", f"{t:.2f}-{t + length:.2f}={dx}"]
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


def run_one(binary, data, level_index, model, seed, seconds, until_end=False):
    with tempfile.TemporaryDirectory(prefix="balance-") as save:
        cmd = [binary, "--headless", "--agree", "--data", data, "--save-dir", save,
               "--seed", str(seed), "--seconds", str(seconds), "--trace", "--trace-contacts",
               "--pref", f"LastLevel={level_index}", "--tap", f"{START_TAP}={START_PATH}"]
        cmd += model_args(model, seed, seconds)
        if until_end:  # the trace is read up to the stage's end
            cmd.append("--until-stage-end")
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
COLOURS = {"best": "#1b9e77", "mistake": "#66a61e", "gems": "#1f78b4", "gap": "#333333", "bot": "#377eb8", "into-red": "#e41a1c", "none": "#999999",
           "left": "#984ea3", "right": "#ff7f00", "random": "#a6761d"}


def svg_lines(title, xs, series, y_max=1.0, y_label="win rate", bands=None, hlines=()):
    """series: {name: [(y, lo, hi) or None per x]}; bands: [(lo, hi) or None per x]; hlines: [(label, y)]."""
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
    for label, v in hlines:
        if 0 <= v <= y_max:
            out.append(f'<line x1="{l}" x2="{w-10}" y1="{py(v):.1f}" y2="{py(v):.1f}" stroke="#c00" stroke-dasharray="4 3"/>'
                       f'<text x="{w-12}" y="{py(v)-3:.1f}" text-anchor="end" fill="#c00">{html.escape(f"{label} {v}")}</text>')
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


def load_curve(data):
    """The generator's curve, or None: {level number: band} and the hand-made levels."""
    try:
        curve = json.load(open(os.path.join(data, "levels", "curve.json"), encoding="utf-8"))
        bands = {}
        for band in curve["bands"]:
            for n in range(band["levels"][0], band["levels"][1] + 1):
                bands[n] = band
        return {"bands": bands, "hand": set(curve.get("handMade", {}).values())}
    except (OSError, ValueError, KeyError, TypeError, IndexError):
        return None


def shop_prices(data):
    """(item, price) of the shop's starting list, in its order."""
    path = os.path.join(data, "Base", "Scripts", "Systems", "ShopSystem", "StreamingFiles", "XML", "item_data.xml")
    try:
        text = open(path, encoding="utf-8-sig").read()
    except OSError:
        return []
    return [(n, int(p)) for n, p in re.findall(r"<itemName>([^<]*)</itemName>\s*<price>\s*(-?\d+)\s*</price>", text)]


def check_rules(summary, models, margin=0.0):
    """The rules the shipped levels must keep; one line per broken rule. `margin` widens every
    win-rate limit but best play's (for short runs); content nobody touched counts only with the mistake model,
    as best play alone leaves the worse side of every row."""
    broken = []
    for row in summary:
        n = row["level"]
        def rate(m):
            return row[m][0] if m in models else None
        if rate("best") is not None and rate("best") < 1.0:  # no margin: every run
            broken.append(f"level {n} ({row['scene']}): best play wins {rate('best')*100:.0f} %, not every run")
        if n >= 3:
            for m, most in RULES.items():
                if rate(m) is not None and rate(m) > most + margin:
                    broken.append(f"level {n} ({row['scene']}): {m} wins {rate(m)*100:.0f} %, more than {most*100:.0f} %")
        if n >= GAP_FROM and row["skill_gap"] is not None and row["skill_gap"] < GAP_MIN - margin:
            broken.append(f"level {n} ({row['scene']}): skill gap {row['skill_gap']*100:.0f} points, under {GAP_MIN*100:.0f}")
        if n == 1 and rate("random") is not None and rate("random") < FIRST_RANDOM_MIN - margin:
            broken.append(f"level 1 ({row['scene']}): random finger wins {rate('random')*100:.0f} %, under {FIRST_RANDOM_MIN*100:.0f} %")
        if row["unreached"] and "mistake" in models:
            broken.append(f"level {n} ({row['scene']}): {len(row['unreached'])} never touched: "
                          + ", ".join(short(p) for p in row["unreached"][:5]))
    return broken


# The models whose actions do not depend on the run's seed: a level that carries its own seed then
# plays them the same way for every seed. The key names a run's actions (the mistake model's row).
SEEDLESS = {"best", "bot", "into-red", "none", "left", "right", "mistake"}


def action_key(model, seed):
    return (seed - 1) % MISTAKE_ROWS if model == "mistake" else 0


def reached(run, content):
    """The level's gates, walls and gems a run touched."""
    return {c for c in content if any(t == c or t.startswith(c + "/") for t in run["touched"])}


def same_run(a, b, content):
    """Two runs that tell the same story: everything the report reads but the time to the stage's end,
    which moves by a few frames with the seed (soldiers fly to a wall at speeds of their own, and
    which of them go is shuffled), and which soldiers touched something."""
    keys = ("outcome", "cause", "gems", "crowd_finish", "walls", "errors", "rc")
    return all(a[k] == b[k] for k in keys) and reached(a, content) == reached(b, content)


def play_all(binary, data, scenes, indices, models, runs, seconds, jobs, label="", model_runs=None,
             every_seed=False, until_end=False):
    """Every run of every level and model; and each level's content from a snapshot.

    A model in SEEDLESS plays each of its distinct actions once with the first seed that has them,
    and once more with a second seed as a check; where the check tells the same story, that run
    stands for every seed with the same actions (its row's "played" names it; times are taken from
    the runs played only); where it does not,
    every seed of that level and model is played. every_seed plays every seed of every model."""
    def runs_of(m):  # the mistake model goes through every row at least once
        if model_runs and m in model_runs:
            return model_runs[m]
        return max(runs, MISTAKE_ROWS) if m == "mistake" else runs
    seeds = {(i, m): range(1, runs_of(m) + 1) for i in indices for m in models}
    first, checks = [], {}
    for (i, m), ss in seeds.items():
        if every_seed or m not in SEEDLESS:
            first += [(i, m, s) for s in ss]
            continue
        by_key = defaultdict(list)
        for s in ss:
            by_key[action_key(m, s)].append(s)
        first += [(i, m, group[0]) for group in by_key.values()]
        check = next((group[1] for group in by_key.values() if len(group) > 1), None)
        if check is not None:
            first.append((i, m, check))
            checks[(i, m)] = check
    played = {}
    # The check pairs go first, and the other seeds of a check that fails go ahead of the queue, so
    # that the long runs do not gather at its end.
    pairs = {}
    for (i, m), check in checks.items():
        pairs[(i, m)] = (next(s for s in seeds[(i, m)] if action_key(m, s) == action_key(m, check)), check)
    paired = {(i, m, s) for (i, m), pair in pairs.items() for s in pair}
    queue = collections.deque([j for j in first if j in paired] + [j for j in first if j not in paired])
    queued = set(queue)
    total = len(queue)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        content = dict(zip(indices, pool.map(lambda i: content_of_level(binary, data, i, scenes[i]), indices)))
        pending = {}
        while queue or pending:
            while queue and len(pending) < 2 * jobs:
                i, m, s = queue.popleft()
                pending[pool.submit(run_one, binary, data, i, m, s, seconds, until_end)] = (i, m, s)
            done, _ = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                i, m, s = pending.pop(future)
                played[(i, m, s)] = future.result()
                if len(played) % 500 == 0:
                    print(f"balance{label}: {len(played)}/{total} runs", file=sys.stderr)
                pair = pairs.get((i, m))
                if not pair or s not in pair or not all((i, m, p) in played for p in pair):
                    continue
                ref, check = (played[(i, m, p)] for p in pair)
                if same_run(ref, check, content[i]):
                    continue
                print(f"balance{label}: level {i + 1} {m}: seed {check['seed']} plays differently from seed {ref['seed']}; "
                      "every seed is played", file=sys.stderr)
                more = [(i, m, s2) for s2 in seeds[(i, m)] if (i, m, s2) not in queued]
                queued.update(more)
                total += len(more)
                queue.extendleft(reversed(more))
    results = []
    for (i, m), ss in seeds.items():
        firsts = {}
        for s in ss:
            res = played.get((i, m, s))
            if res is None:  # stands in for this seed: the first seed with the same actions
                key = action_key(m, s)
                res = dict(played[(i, m, firsts[key])], seed=s)
            else:
                firsts.setdefault(action_key(m, s), s)
                res = dict(res)
            res["played"] = s if (i, m, s) in played else firsts[action_key(m, s)]
            results.append(res)
    return results, content, len(played)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary")
    ap.add_argument("--data", default="data")
    ap.add_argument("--runs", type=int, default=20, help="runs per level and model")
    ap.add_argument("--models", default="best,mistake,bot,into-red,none,left,right,random")
    ap.add_argument("--levels", default="", help="level indices, e.g. 0-4,7 (default: all)")
    ap.add_argument("--seconds", type=float, default=70, help="simulated seconds per run")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--out", default="build/balance")
    ap.add_argument("--model-runs", default="", help="runs of some models instead of --runs, e.g. none=1,left=1")
    ap.add_argument("--rules", action="store_true", help="exit 1 when a level breaks a rule (see above)")
    ap.add_argument("--rules-margin", type=float, default=0.0,
                    help="widen every win-rate limit by this much (short runs: 0.1 for about 10 runs)")
    ap.add_argument("--every-seed", action="store_true",
                    help="play every seed of every model (by default a model whose actions do not depend on the seed "
                         "plays once per action and once more as a check)")
    ap.add_argument("--gen-seeds", type=int, default=0, help="also play K other draws of the generated levels (at most 9)")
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
    offered = {"best": "--autoplay-best", "mistake": "--autoplay-mistake"}
    models = [m for m in a.models.split(",") if m not in offered or offered[m] in helptext]
    skipped = [m for m in a.models.split(",") if m not in models]
    a.until_end = "--until-stage-end" in helptext

    try:
        model_runs = {k: int(v) for k, v in (p.split("=") for p in a.model_runs.split(",") if p)}
    except ValueError:
        sys.exit(f"balance: --model-runs '{a.model_runs}': expected MODEL=RUNS,...")
    results, content, played = play_all(binary, data, scenes, indices, models, a.runs, a.seconds, a.jobs,
                                        model_runs=model_runs, every_seed=a.every_seed, until_end=a.until_end)
    curve = load_curve(data)
    prices = shop_prices(data)

    os.makedirs(a.out, exist_ok=True)
    with open(os.path.join(a.out, "runs.csv"), "w", newline="") as f:
        wr = csv.writer(f)
        wr.writerow(["level", "scene", "model", "seed", "played", "outcome", "cause", "time", "gems",
                     "crowd_finish", "walls", "errors"])
        for r in results:
            walls = ";".join(f"{short(n)}:{c}/{hp}" for n, c, hp in r["walls"])
            wr.writerow([r["level"] + 1, scenes[r["level"]], r["model"], r["seed"], r["played"], r["outcome"],
                         short(r["cause"]), r["time"], r["gems"], r["crowd_finish"], walls, r["errors"]])

    summary = summarize(results, content, indices, scenes, models)
    bands = []
    for row in summary:
        band = curve["bands"].get(row["level"]) if curve and row["scene"] not in curve["hand"] else None
        row["target"] = tuple(band["random"]) if band else None
        bands.append(row["target"])
    total = 0
    for row in summary:
        total += row["gems_p50"] or 0
        row["gems_total"] = total
    first_item = None
    if prices:
        cheapest = min(p for _, p in prices)
        first_item = next((row["level"] for row in summary if row["gems_total"] >= cheapest), None)

    gen_rows = []
    if a.gen_seeds:
        gen_rows = play_generator_draws(a, binary, data, scenes, indices, models, curve)

    with open(os.path.join(a.out, "summary.csv"), "w", newline="") as f:
        wr = csv.writer(f)
        wr.writerow(["level", "scene"] + [f"win_{m}" for m in models] +
                    ["random_target", "skill_gap", "luck_loss", "time_p50", "gems_p50", "gems_total", "unreached"])
        for row in summary:
            wr.writerow([row["level"], row["scene"]] + [f"{row[m][0]:.3f}" for m in models] +
                        [f"{row['target'][0]}-{row['target'][1]}" if row["target"] else "",
                         "" if row["skill_gap"] is None else f"{row['skill_gap']:.3f}",
                         "" if row["luck_loss"] is None else f"{row['luck_loss']:.3f}",
                         row["time_p50"], row["gems_p50"], row["gems_total"], len(row["unreached"])])
    if gen_rows:
        with open(os.path.join(a.out, "draws.csv"), "w", newline="") as f:
            wr = csv.writer(f)
            wr.writerow(["level", "draw"] + [f"win_{m}" for m in models] + ["skill_gap", "unreached"])
            for g in gen_rows:
                wr.writerow([g["level"], g["draw"]] + [f"{g[m][0]:.3f}" for m in models] +
                            ["" if g["skill_gap"] is None else f"{g['skill_gap']:.3f}", len(g["unreached"])])

    xs = [row["level"] for row in summary]
    page = ["<!doctype html><meta charset='utf-8'><title>crowdrun balance</title>",
            "<style>body{font-family:sans-serif;margin:20px}table{border-collapse:collapse}"
            "td,th{border:1px solid #ccc;padding:2px 6px;font-size:12px}</style>",
            f"<h1>Balance report</h1><p>{len(results)} runs: {a.runs} per level and model"
            f"{' (' + a.model_runs + ')' if a.model_runs else ''}, {played} of them played"
            f"{'' if a.every_seed else ' (a model whose actions do not depend on the seed plays each action once and once more as a check; that run stands for the other seeds)'}; "
            f"data {html.escape(data)}.{' Skipped models: ' + ', '.join(skipped) if skipped else ''}</p>",
            "<p>The green band is the curve's target for the random finger.</p>",
            svg_lines("Win rate per level (95 % interval)", xs, {m: [row[m] for row in summary] for m in models}, bands=bands)]
    if any(row["skill_gap"] is not None for row in summary):
        page.append(svg_lines("Skill gap (best play minus random finger)", xs,
                              {"gap": [(max(0.0, row["skill_gap"]),) if row["skill_gap"] is not None else None for row in summary]}))
    top = max([row["gems_total"] for row in summary] + [p for _, p in prices] + [1])
    page.append(svg_lines("Gems collected by best play, added up, against the shop's prices", xs,
                          {"gems": [(row["gems_total"],) for row in summary]}, y_max=top, y_label="gems",
                          hlines=prices))
    page.append(f"<p>Shop prices: {html.escape(', '.join(f'{n} {p}' for n, p in prices)) or 'none found'}; "
                f"the first item is affordable after level {first_item if first_item else 'none of these'}.</p>")
    times = [row["time_p50"] for row in summary if row["time_p50"] != ""]
    if times:
        page.append(svg_lines("Time to win with best play (s, from the start tap)", xs,
                              {"best": [(row["time_p50"],) if row["time_p50"] != "" else None for row in summary]},
                              y_max=max(times) * 1.1, y_label="seconds"))
    page.append("<h2>Per level</h2><table><tr><th>level</th><th>scene</th>" +
                "".join(f"<th>{m}</th>" for m in models) +
                "<th>random target</th><th>luck loss</th><th>time to win (s)</th><th>gems</th><th>crowd at the finish p10/p50/p90</th>"
                "<th>losses by encounter</th><th>crowd before walls p10/p50/p90 vs median hit points</th><th>never touched</th></tr>")
    for row in summary:
        causes = ", ".join(f"{k} {v}" for k, v in sorted(row["causes"].items(), key=lambda kv: -kv[1]))
        walls = "; ".join(f"{short(n)}: {a_}/{b_}/{c_} vs {hp}" for n, (a_, b_, c_, hp) in row["walls"].items())
        target = f"{row['target'][0]*100:.0f}-{row['target'][1]*100:.0f} %" if row["target"] else ""
        luck = "" if row["luck_loss"] is None else f"{row['luck_loss']*100:.0f} %"
        page.append(f"<tr><td>{row['level']}</td><td>{html.escape(row['scene'])}</td>" +
                    "".join(f"<td>{row[m][0]*100:.0f} %</td>" for m in models) +
                    f"<td>{target}</td><td>{luck}</td><td>{row['time_p50']}</td><td>{row['gems_p50']}</td>"
                    f"<td>{'/'.join(str(v) for v in row['crowd_finish'])}</td><td>{html.escape(causes)}</td>"
                    f"<td>{html.escape(walls)}</td><td>{len(row['unreached'])}: {html.escape(', '.join(p.split('/', 1)[1] for p in row['unreached'][:8]))}</td></tr>")
    page.append("</table>")
    if gen_rows:
        page.append(f"<h2>Other draws of the curve</h2><p>{a.gen_seeds} more draws per generated level "
                    f"(scripts/make-levels.py --draw K), {a.runs} runs per model each; draws.csv.</p>")
        gx = sorted({g["level"] for g in gen_rows})
        series = {}
        for m in models:
            series[m] = []
            for n in gx:
                rs = [g[m][0] for g in gen_rows if g["level"] == n]
                series[m].append((sum(rs) / len(rs),) if rs else None)
        page.append(svg_lines("Win rate per level over the other draws (mean)", gx, series,
                              bands=[tuple(curve["bands"][n]["random"]) if curve and n in curve["bands"] else None for n in gx]))
        lost = [g for g in gen_rows if "best" in models and g["best"][0] < 1.0]
        named = ", ".join(f"level {g['level']} draw {g['draw']}" for g in lost[:12])
        page.append(f"<p>Draws best play does not always win (luck loss): {len(lost)} of {len(gen_rows)}"
                    f"{': ' + named if lost else ''}.</p>")
    with open(os.path.join(a.out, "index.html"), "w") as f:
        f.write("\n".join(page))

    for row in summary:
        print(f"level {row['level']:>2} {row['scene']:<10} " +
              " ".join(f"{m} {row[m][0]*100:3.0f}%" for m in models) +
              f"  unreached {len(row['unreached'])}")
    if prices:
        print(f"balance: best play's gems add up to {summary[-1]['gems_total'] if summary else 0}; "
              f"the first item ({min(p for _, p in prices)}) after level {first_item}")
    print(f"balance: wrote {a.out}/runs.csv, summary.csv and index.html")
    if a.rules:
        broken = check_rules(summary, models, a.rules_margin)
        for line in broken:
            print(f"balance: rule broken: {line}")
        if broken:
            sys.exit(1)
        print("balance: every level keeps the rules")


def summarize(results, content, indices, scenes, models):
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
        row["luck_loss"] = (1 - row["best"][0]) if "best" in models else None
        row["time_p50"] = pct([r["time"] for r in ref_runs if r["outcome"] == "win" and r.get("played", r["seed"]) == r["seed"]], 0.5)
        row["gems_p50"] = pct([r["gems"] for r in ref_runs], 0.5)
        finish = [r["crowd_finish"] for r in ref_runs if r["crowd_finish"] != ""]
        row["crowd_finish"] = (pct(finish, .1), pct(finish, .5), pct(finish, .9)) if finish else ()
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
    return summary


def play_generator_draws(a, binary, data, scenes, indices, models, curve):
    """K other draws of the generated levels, each in a copy of the data folder."""
    if not curve:
        sys.exit(f"balance: --gen-seeds: no curve in {data}/levels/curve.json")
    maker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-levels.py")
    generated = [i for i in indices if scenes[i] not in curve["hand"]]
    rows = []
    for draw in range(1, min(a.gen_seeds, 9) + 1):
        with tempfile.TemporaryDirectory(prefix="balance-draw-") as tmp:
            copy = os.path.join(tmp, "data")
            shutil.copytree(data, copy)
            made = subprocess.run([sys.executable, maker, "--data", copy, "--draw", str(draw)], capture_output=True, text=True)
            if made.returncode != 0:
                print(f"balance: draw {draw}: {made.stderr.strip()}", file=sys.stderr)
                continue
            results, content, _ = play_all(binary, copy, scenes, generated, models, a.runs, a.seconds, a.jobs, f" draw {draw}",
                                           every_seed=a.every_seed, until_end=a.until_end)
            for row in summarize(results, content, generated, scenes, models):
                row["draw"] = draw
                rows.append(row)
    return rows


if __name__ == "__main__":
    main()
