#!/usr/bin/env python3
"""Level generator: reads the difficulty curve (data/levels/curve.json) and writes the level scenes
(data/scenes/LevelN.json, made of template instances a designer can edit by hand) and the level
list (data/assets/LevelData.json).

    python3 scripts/make-levels.py [--data data] [--only 7,8] [--check] [--draw K]

Each level number falls in a band of the curve, which gives ranges for the track length, the row
spacing, the gate kinds and values, the multiplier chance, the wall hit points (a share of the crowd
best play has when it gets there), the obstacles, the gems, the boss (the share of the crowd best
play brings to the finish that the boss can smash before it falls, turned into its health) and the
theme. Every few levels is a bonus level (more gems, no walls) or a harder one.

A level is a list of rows across the track. Before the portal the crowd may run anywhere across
the track, so each row has a left and a right slot (x -1.65 and 1.65): two gates, a gate and a line
of gems, or a wall across one half with a red gate or an obstacle in the other. A crowd in the
middle touches both slots. After the portal (a trigger across the whole track) the crowd runs in
the right lane, which has rows of its own. Draws are repeated from the level's seed on until a
simulated play of the draw meets the band's targets: best play wins with a margin, no input and
holding either side lose (from level 3 on), and a random finger wins within the band's range. The
seed that was kept is written into the level (`LevelSeed`), so the level is the same on every run
of the generator and every attempt in the game.

Hand-made levels named in the curve's "handMade" are listed as they are and never written.
"""
import argparse
import json
import math
import os
import random
import re
import sys

SLOT_X = 1.95          # the left and right slots of a row before the portal: a crowd root in the
                       # middle touches neither gate (only a wide formation may touch both)
GATE_HALF = 1.2        # a gate's trigger either side of its centre
WALL_HALF = 1.65       # a half wall's trigger (it covers the wall's box)
OBSTACLE_HALF = 0.7
GEM_HALF = 0.5
LANE = (-3.3, 3.3)     # the crowd root's x before the portal
RIGHT_LANE = (0.857, 3.3)
RIGHT_X = 2.08         # the middle of the right lane
START_X = -2.0         # where the crowd starts
PORTAL_GAP = 6         # the right portal stands this far past the left one
MAX_TRIES = 4000
REACH_SLACK = (-0.3, 0.0, 0.2)
LAZY_MARGIN = 0.6      # a hands-off crowd this share of the boss's need may still win: the fight is noisy
RANDOM_RUNS = 300


class CurveError(Exception):
    pass


def load_curve(path):
    try:
        with open(path, encoding="utf-8") as f:
            curve = json.load(f)
    except OSError as e:
        raise CurveError(f"{path}: cannot read the file: {e.strerror}")
    except ValueError as e:
        raise CurveError(f"{path}: not valid JSON: {e}")
    for key in ("levels", "bands", "themes", "crowd"):
        if key not in curve:
            raise CurveError(f"{path}: no '{key}'; the curve needs levels, bands, themes and crowd")
    covered = set()
    for i, band in enumerate(curve["bands"]):
        for key in ("levels", "theme", "length", "rowSpacing", "kinds", "blue", "red", "wallHp", "bossShare", "bossHealth", "random"):
            if key not in band:
                raise CurveError(f"{path}: bands[{i}]: no '{key}'")
        if band["theme"] not in curve["themes"]:
            raise CurveError(f"{path}: bands[{i}].theme: no theme '{band['theme']}' in themes")
        lo, hi = band["levels"]
        covered.update(range(lo, hi + 1))
    missing = [n for n in range(1, curve["levels"] + 1) if n not in covered]
    if missing:
        raise CurveError(f"{path}: levels {missing} are in no band")
    return curve


def band_of(curve, number):
    for band in curve["bands"]:
        if band["levels"][0] <= number <= band["levels"][1]:
            return band
    raise CurveError(f"level {number} is in no band")


def special_of(curve, number):
    sp = curve.get("specials")
    if not sp or number % sp["every"] != 0:
        return None
    cycle = sp["cycle"]
    return cycle[(number // sp["every"] - 1) % len(cycle)]


# --- the crowd model ------------------------------------------------------------------------------

class Crowd:
    def __init__(self, curve):
        self.reach_table = curve["crowd"]["reach"]
        self.need_table = curve["crowd"]["bossNeed"]
        self.slack = 0.0  # added to the reach: how much the simulated touches may be off

    @staticmethod
    def _lerp(table, x):
        if x <= table[0][0]:
            return table[0][1]
        for (x0, y0), (x1, y1) in zip(table, table[1:]):
            if x <= x1:
                return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
        (x0, y0), (x1, y1) = table[-2], table[-1]
        return y1 + (y1 - y0) * (x - x1) / (x1 - x0)

    def reach(self, n):
        return self._lerp(self.reach_table, max(1, n)) + self.slack

    def boss_need(self, health):
        """The smallest crowd that outlasts a boss of `health` (measured in the game)."""
        return self._lerp(self.need_table, health)

    def health_for(self, need):
        """The boss health that a crowd of `need` soldiers just outlasts."""
        lo, hi = self.need_table[0][0], self.need_table[-1][0]
        for _ in range(60):
            mid = (lo + hi) / 2
            if self.boss_need(mid) < need:
                lo = mid
            else:
                hi = mid
        return lo


def apply(item, n):
    """The crowd after meeting one item; None when it fails there."""
    kind, value = item["kind"], item.get("value", 0)
    if kind == "blue":
        return n + value
    if kind == "red":
        return max(0, n - value)
    if kind == "mult":
        return n * value
    if kind == "div":
        return -(-n // value)
    if kind in ("wall", "obstacle"):
        return None if n < value else n - value
    return n  # gems, weapons


def touched(row, x, reach):
    return [it for it in row["items"] if abs(x - it["x"]) < it["half"] + reach]


def pass_row(row, x, n, crowd, worst_order=False):
    """The crowd after running through `row` at `x`: None when it fails there. With `worst_order`
    (best play's view) the worse of the formation's reach and the root's alone, and of the two
    orders of meeting two items: the outer soldiers do not always touch what they overlap."""
    if worst_order:
        results = [pass_items(row, x, n, crowd, reach, True) for reach in (crowd.reach(n), crowd.reach(1))]
        return None if None in results else min(results)
    return pass_items(row, x, n, crowd, crowd.reach(n), False)


def pass_items(row, x, n, crowd, reach, worst_order):
    items = touched(row, x, reach)
    if not items:
        return n
    orders = [items, list(reversed(items))] if worst_order and len(items) > 1 else [items]
    results = []
    for order in orders:
        m = n
        for it in order:
            m = apply(it, m)
            if m is None:
                break
        results.append(m)
    if any(r is None for r in results):
        return None
    return min(results)


def play(rows, policy, crowd, start, rng=None):
    """Plays the rows with a policy: 'best', 'none', 'left', 'right' or 'random'. Returns the crowd at
    the finish (None when it failed on the way) and the crowd before each row."""
    n, x = start, START_X
    before = []
    for row in rows:
        before.append(n)
        lane = RIGHT_LANE if row["after_portal"] else LANE
        if policy == "best":
            best = None
            for cx in row["choices"]:
                m = pass_row(row, cx, n, crowd, worst_order=True)
                if m is not None and (best is None or m > best):
                    best = m
            n = best
        else:
            if policy == "left":
                x = lane[0]
            elif policy == "right":
                x = lane[1]
            elif policy == "random":
                x = min(lane[1], max(lane[0], x + rng.uniform(-4.5, 4.5)))
            x = min(lane[1], max(lane[0], x))
            n = pass_row(row, x, n, crowd)
        if n is None:
            return None, before
    return n, before


# --- drawing a level ------------------------------------------------------------------------------

def draw_int(rng, lo_hi):
    lo, hi = lo_hi
    return rng.randint(int(lo), int(hi))


def gate(kind, x, value, half=GATE_HALF):
    return {"kind": kind, "x": x, "half": half, "value": value}


def draw_row(rng, band, kind, n_best, side, walls_ok):
    """One row before the portal for a crowd that best play brings here `n_best` strong. `side` -1
    puts the better (or the wall's free) side on the left, +1 on the right."""
    good_x, other_x = side * -SLOT_X, side * SLOT_X
    blue = band["blue"]
    if kind == "wall" and not walls_ok:
        kind = "blue_red"
    if kind == "plus_plus":
        a = draw_int(rng, blue)
        b = max(1, a - rng.randint(3, 6))
        items = [gate("blue", good_x, a), gate("blue", other_x, b)]
    elif kind == "blue_red":
        items = [gate("blue", good_x, draw_int(rng, blue)), gate("red", other_x, draw_int(rng, band["red"]))]
    elif kind == "mult_plus":
        f = draw_int(rng, band["factor"]) if n_best <= 35 else 2
        plus = max(2, round(n_best * (f - 1) * rng.uniform(0.5, 0.85)))
        items = [gate("mult", good_x, f), gate("blue", other_x, plus)]
        if rng.random() < 0.5:  # the plus is the better one here
            plus = max(2, round(n_best * (f - 1) * rng.uniform(1.2, 1.6)))
            items = [gate("blue", good_x, plus), gate("mult", other_x, f)]
    elif kind == "mult_div":
        items = [gate("mult", good_x, draw_int(rng, band["factor"]) if n_best <= 35 else 2), gate("div", other_x, 2)]
    elif kind == "gate_gems":
        items = [gate("blue", good_x, draw_int(rng, blue)),
                 {"kind": "gems", "x": other_x, "half": GEM_HALF, "value": draw_int(rng, band.get("gems", [3, 4]))}]
    elif kind == "wall":
        share = rng.uniform(*band["wallHp"])
        hp = max(2, round(n_best * share))
        obstacle = rng.choice(band.get("obstacles", ["Obstacle"]))
        if obstacle == "RedGate":
            price = gate("red", good_x, max(1, min(draw_int(rng, band["red"]), n_best // 3)))
        else:
            price = {"kind": "obstacle", "x": good_x, "half": OBSTACLE_HALF, "value": 1}
        items = [{"kind": "wall", "x": other_x, "half": WALL_HALF, "value": hp}, price]
    else:
        raise CurveError(f"unknown row kind '{kind}'")
    return {"kind": kind, "items": items, "choices": [-3.3, 0.0, 3.3], "after_portal": False}


def weighted(rng, table):
    names = sorted(table)
    total = sum(table[k] for k in names)
    r = rng.uniform(0, total)
    for k in names:
        r -= table[k]
        if r <= 0:
            return k
    return names[-1]


def draw_level(curve, number, seed, crowd):
    rng = random.Random(seed)
    band = dict(band_of(curve, number))
    special = special_of(curve, number)
    sp = curve.get("special", {}).get(special or "", {})
    walls_ok = sp.get("walls", True)
    kinds = sp.get("kinds", band["kinds"])
    wall_add, boss_add = sp.get("wallHpAdd", 0), sp.get("bossShareAdd", 0)
    band["wallHp"] = [band["wallHp"][0] + wall_add, band["wallHp"][1] + wall_add]
    for key in ("length", "rowSpacing", "blue", "red", "factor", "multiplierChance", "random"):
        if key in sp:
            band[key] = sp[key]  # the special level's own range
    gems_scale = sp.get("gemsScale", 1)
    if gems_scale != 1:
        band["gems"] = [round(g * gems_scale) for g in band.get("gems", [3, 4])]

    length = draw_int(rng, band["length"])
    post = band.get("postPortal", 44)
    portal_z = length - post
    z = 24
    rows = []
    n_best = curve["crowd"]["start"]
    weapons_at = None
    # The weapon row (axe against sword) somewhere in the first half.
    weapon_slot = rng.randint(1, 3)
    while z < portal_z - 10:
        if len(rows) == weapon_slot and weapons_at is None:
            weapons_at = z
            rows.append({"kind": "weapons", "z": z, "after_portal": False, "choices": [-3.3, 0.0, 3.3],
                         "items": [{"kind": "weapon", "x": -2, "half": GATE_HALF, "value": 0},
                                   {"kind": "weapon", "x": 2, "half": GATE_HALF, "value": 1}]})
            z += draw_int(rng, band["rowSpacing"]) - 8
            continue
        kind = weighted(rng, kinds)
        if kind in ("mult_plus", "mult_div") and (rng.random() > band.get("multiplierChance", 0) * 2.5 or n_best > 60):
            kind = "blue_red"
        if len(rows) == 0 and kind == "wall":
            kind = "plus_plus" if "plus_plus" in kinds else "blue_red"  # never a wall first: the crowd is 5 strong
        row = draw_row(rng, band, kind, n_best, rng.choice([-1, 1]), walls_ok)
        row["z"] = z
        rows.append(row)
        n_best, _ = play([row], "best", crowd, n_best)
        if n_best is None or n_best > curve["crowd"].get("max", 150):
            return None
        z += draw_int(rng, band["rowSpacing"])
    # The right lane after the portal: a gem line and a last gate.
    post_rows = []
    gz = portal_z + PORTAL_GAP + 14
    post_rows.append({"kind": "post_gems", "z": gz, "after_portal": True, "choices": [RIGHT_X],
                      "items": [{"kind": "gems", "x": RIGHT_X, "half": GEM_HALF, "value": draw_int(rng, band.get("gems", [3, 4])) + 4}]})
    last = gate("blue", RIGHT_X, draw_int(rng, band["blue"]))
    if rng.random() < band.get("multiplierChance", 0) and n_best <= 90:
        last = gate("mult", RIGHT_X, 2)
    post_rows.append({"kind": "post_gate", "z": gz + 14, "after_portal": True, "choices": [RIGHT_X], "items": [last]})
    rows += post_rows

    boss_share = rng.uniform(band["bossShare"][0] + boss_add, band["bossShare"][1] + boss_add)
    return {"number": number, "seed": seed, "band": band, "special": special, "length": length,
            "portal_z": portal_z, "rows": rows, "boss_share": boss_share}


def judge(level, curve, crowd):
    """Simulated play of a drawn level: the verdict and what was found."""
    start = curve["crowd"]["start"]
    band = level["band"]
    best, before = play(level["rows"], "best", crowd, start)
    if best is None:
        return False, "best play fails"
    health = crowd.health_for(best * level["boss_share"])
    lo_h, hi_h = band["bossHealth"]
    health = min(hi_h, max(lo_h, round(health)))
    need = crowd.boss_need(health)
    level["boss_health"] = health
    level["best_finish"] = best
    level["before"] = before
    if best < need * 2:
        return False, "best play too close to the boss"
    # best play keeps a margin at every wall it breaks
    for row, n in zip(level["rows"], before):
        for it in row["items"]:
            if it["kind"] == "wall" and it["value"] > 0.85 * n:
                return False, "a wall too close to best play's crowd"
    results = {}
    for policy in ("none", "left", "right"):
        results[policy] = False
        for slack in REACH_SLACK:  # a hands-off play loses whether the crowd reaches a little less or more
            crowd.slack = slack
            n, _ = play(level["rows"], policy, crowd, start)
            results[policy] |= n is not None and n >= LAZY_MARGIN * need
        crowd.slack = 0.0
    if not band.get("lazyMayWin") and any(results.values()):
        return False, "a hands-off play wins"
    rng = random.Random(level["seed"] * 31 + 7)
    wins = 0
    for _ in range(RANDOM_RUNS):
        n, _ = play(level["rows"], "random", crowd, start, rng)
        wins += n is not None and n >= need
    rate = wins / RANDOM_RUNS
    level["random_rate"] = rate
    level["lazy"] = results
    lo, hi = band["random"]
    if not lo <= rate <= hi:
        return False, f"random finger {rate:.2f} outside {lo}-{hi}"
    return True, "ok"


# --- writing a level ------------------------------------------------------------------------------

def gate_instance(name, it, z):
    kind = it["kind"]
    pos = [round(it["x"], 3), 0, z]
    if kind in ("blue", "red"):
        return {"name": name, "template": "BlueGate" if kind == "blue" else "RedGate", "position": pos,
                "fields": {"BlueGate" if kind == "blue" else "RedGate": {"amountMin": it["value"], "amountMax": it["value"]}}}
    if kind in ("mult", "div"):
        return {"name": name, "template": "MultiplierGate" if kind == "mult" else "DividerGate", "position": pos,
                "fields": {"MultiplierGate": {"factorMin": it["value"], "factorMax": it["value"]}}}
    if kind == "wall":
        return {"name": name, "template": "HalfWall", "position": pos,
                "fields": {"Wall": {"hpMin": it["value"], "hpMax": it["value"]}}}
    if kind == "obstacle":
        return {"name": name, "template": "Obstacle", "position": pos}
    raise CurveError(f"no template for '{kind}'")


def gem_line(prefix, x, z, count):
    return [{"name": f"{prefix}{k}", "template": "Gem", "position": [round(x, 3), 0.6, z + 2 * k - (count - 1)]}
            for k in range(count)]


def level_scene(level, curve):
    theme = curve["themes"][level["band"]["theme"]]
    length, portal_z = level["length"], level["portal_z"]
    track = []
    gems = []
    weapon_z = None
    for i, row in enumerate(level["rows"]):
        z = row["z"]
        if row["kind"] == "weapons":
            weapon_z = z
            continue
        for j, it in enumerate(row["items"]):
            name = f"Row{i:02d}{('L' if it['x'] < 0 else 'R') if not row['after_portal'] else 'P'}"
            if it["kind"] == "gems":
                gems += gem_line(f"{name}Gem", it["x"], z, it["value"])
            else:
                track.append(gate_instance(name, it, z))
    props = []
    prng = random.Random(level["seed"] * 17 + 3)
    kinds = theme["props"]
    z = 4.0
    k = 0
    while z < length + 40:
        for side in (-1, 1):
            if prng.random() < 0.8:
                x = side * prng.uniform(7.0, 13.0)
                props.append({"name": f"Prop{k}", "template": kinds[prng.randrange(len(kinds))],
                              "position": [round(x, 2), 0, round(z + prng.uniform(-3, 3), 2)],
                              "rotation": [0, prng.randrange(0, 360, 15), 0]})
                k += 1
        z += prng.uniform(9, 15)

    floor_len = length + 60
    ground_len = length + 260
    entities = [
        {"name": "LevelSeed", "components": [{"type": "LevelSeed", "seed": level["seed"]}]},
        {"name": "Camera", "template": "LevelCamera", "fields": {"Camera": {"background": theme["sky"]}}},
        {"name": "Ground", "template": "Ground", "position": [0, -0.6, round(ground_len / 2 - 100)],
         "scale": [400, 1, ground_len], "fields": {"MeshRenderer": {"color": theme["ground"]}}},
        {"name": "Level", "template": "Track", "overrides": {
            "Floor": {"position": [0, 0, round(floor_len / 2 - 10)], "scale": [10, 0.2, floor_len],
                      "fields": {"MeshRenderer": {"color": theme["floor"]}}},
            "Floor/RailLeft": {"fields": {"MeshRenderer": {"color": theme["rail"]}}},
            "Floor/RailRight": {"fields": {"MeshRenderer": {"color": theme["rail"]}}},
            "Marker": {"position": [0, 0.5, length]}}},
        {"name": "StartArch", "template": "StartArch", "overrides": {
            "Beam": {"fields": {"MeshRenderer": {"color": theme["arch"]}}},
            "FootLeft": {"fields": {"MeshRenderer": {"color": theme["arch"]}}},
            "FootRight": {"fields": {"MeshRenderer": {"color": theme["arch"]}}}}},
        {"name": "CameraRig", "template": "CameraRig", "overrides": {
            "RunCamera": {"fields": {"VirtualCamera": {"follow": "/Player"}}},
            "FinishCamera": {"fields": {"VirtualCamera": {"follow": "/Player"}}}}},
        {"name": "OrthoCamera", "template": "OrthoCamera"},
        {"name": "Player", "template": "CrowdRoot", "fields": {
            "PlayerMovement": {"clampXLeftMax": LANE[1], "cvcFirst": "/CameraRig/RunCamera", "cvcSecond": "/CameraRig/FinishCamera"},
            "OrthoMovement": {"ortho": "/OrthoCamera"},
            "PortalActivator": {"leftPortal": "/Portals/LeftPortalHolder", "rightPortal": "/Portals/RightPortalHolder"}}},
        {"name": "Gems", "children": gems},
        {"name": "Rows", "children": track},
        {"name": "WeaponGates", "template": "WeaponGates", "position": [0, 0, weapon_z - 108]},
        {"name": "Portals", "template": "Portals", "overrides": {
            "LeftPortalHolder": {"position": [0, 0, portal_z]},
            # the left portal's trigger spans the whole track: every crowd goes through
            "LeftPortalHolder/LeftPortal": {"fields": {"CapsuleCollider": {"height": 8.8}}},
            "RightPortalHolder": {"position": [2, 0, portal_z + PORTAL_GAP]}}},
        {"name": "Finishline", "template": "Finishline", "position": [0, 0, length]},
        {"name": "Arena", "template": "BossArena", "position": [0, 0, length + 16]},
        {"name": "Boss", "template": "Boss", "position": [0, 0, length + 28],
         "fields": {"BossCharacter": {"health": level["boss_health"], "fullHealth": level["boss_health"], "healthBar": "/BossCanvas/HealthBar/Fill"}}},
        {"name": "BossCanvas", "template": "BossCanvas"},
        {"name": "Confetti", "template": "Confetti", "position": [0, 4, length + 22]},
        {"name": "Scenery", "children": props},
    ]
    return {"entities": entities}


def to_text(doc):
    """JSON as a designer reads it: two blanks a level, and short lists of numbers on one line."""
    text = json.dumps(doc, indent=2, ensure_ascii=False)
    return re.sub(r"\[\s+(-?[\d.]+(?:,\s+-?[\d.]+)*)\s+\]",
                  lambda m: "[" + ", ".join(v.strip() for v in m.group(1).split(",")) + "]", text) + "\n"


def summary_line(level):
    lazy = level.get("lazy", {})
    return (f"Level{level['number']:<3} seed {level['seed']:<6} {level['band']['theme']:<7} "
            f"{level['special'] or '':<5} length {level['length']} rows {len(level['rows'])} "
            f"best {level['best_finish']} boss {level['boss_health']} "
            f"random {level['random_rate']:.2f} lazy {''.join('W' if lazy.get(p) else '-' for p in ('none', 'left', 'right'))}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--data", default="data")
    ap.add_argument("--curve", default="", help="the curve file (default DATA/levels/curve.json)")
    ap.add_argument("--only", default="", help="level numbers to write, e.g. 7,8 (default: all)")
    ap.add_argument("--check", action="store_true", help="write nothing; exit 1 when a written level differs")
    ap.add_argument("--draw", type=int, default=0, help="another draw of the curve (1, 2, ...; 0: the shipped one), "
                    "for judging the curve; write it into a copy of the data folder")
    a = ap.parse_args()
    curve_path = a.curve or os.path.join(a.data, "levels", "curve.json")
    try:
        curve = load_curve(curve_path)
    except CurveError as e:
        sys.exit(f"make-levels: {e}")
    crowd = Crowd(curve)
    only = {int(s) for s in a.only.split(",") if s} if a.only else None
    hand = {int(k): v for k, v in curve.get("handMade", {}).items()}
    names, differs = [], []
    for number in range(1, curve["levels"] + 1):
        if number in hand:
            names.append(hand[number])
            print(f"{hand[number]:<8} hand-made")
            continue
        name = f"Level{number}"
        names.append(name)
        if only and number not in only:
            continue
        if not 0 <= a.draw <= 9:
            sys.exit("make-levels: --draw: 0 to 9")
        base = curve.get("baseSeed", 0) + number * 1000000 + a.draw * 100000
        level, why = None, {}
        for t in range(MAX_TRIES):
            drawn = draw_level(curve, number, base + t, crowd)
            if drawn is None:
                why["best play fails"] = why.get("best play fails", 0) + 1
                continue
            ok, reason = judge(drawn, curve, crowd)
            if ok:
                level = drawn
                break
            why[reason.split(" 0")[0]] = why.get(reason.split(" 0")[0], 0) + 1
        if level is None:
            sys.exit(f"make-levels: level {number}: no draw of {MAX_TRIES} met the band's targets "
                     f"({', '.join(f'{k}: {v}' for k, v in sorted(why.items(), key=lambda kv: -kv[1])[:4])}); widen the band in {curve_path}")
        text = to_text(level_scene(level, curve))
        path = os.path.join(a.data, "scenes", name + ".json")
        if a.check:
            try:
                same = open(path, encoding="utf-8").read() == text
            except OSError:
                same = False
            if not same:
                differs.append(path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        print(summary_line(level))
    listing = {"type": "LevelData", "Levels": [{"LoadLevelID": n, "LevelTypes": ["Default"]} for n in names]}
    list_text = json.dumps(listing, indent=2) + "\n"
    list_path = os.path.join(a.data, "assets", "LevelData.json")
    if a.check:
        if open(list_path, encoding="utf-8").read() != list_text:
            differs.append(list_path)
        if differs:
            sys.exit("make-levels: these files differ from what the curve makes: " + ", ".join(differs))
        return
    with open(list_path, "w", encoding="utf-8") as f:
        f.write(list_text)


if __name__ == "__main__":
    main()
