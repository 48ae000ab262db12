#!/usr/bin/env python3
"""End-to-end checks of the designer's tools: the data check on data/ and on broken copies of it,
a level added through the level list alone, replays recorded and played back (headless, and a
window session under Xvfb driven by xdotool), and live reload of a level edited during a window
session.
Usage: designer-checks.py PATH/TO/crowdrun PATH/TO/data"""
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

binary, data = sys.argv[1], Path(sys.argv[2])
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def check_data(data_dir):
    proc = subprocess.run([binary, "--check-data", "--data", str(data_dir)], capture_output=True, text=True, timeout=120)
    errors = [l[len("error: "):] for l in proc.stdout.splitlines() if l.startswith("error: ")]
    warnings = [l[len("warning: "):] for l in proc.stdout.splitlines() if l.startswith("warning: ")]
    return proc, errors, warnings


def broken_copy(tmp, edits):
    """A copy of data/ with each (relative file, function of its JSON) applied."""
    copy = Path(tmp) / "data"
    shutil.copytree(data, copy)
    for relative, edit in edits:
        path = copy / relative
        doc = json.loads(path.read_text()) if path.exists() else None
        path.write_text(json.dumps(edit(doc), ensure_ascii=False, indent=1))
    return copy


def root(doc, name):
    return next(e for e in doc["entities"] if e["name"] == name)


# ---- the data check on data/: no error and no warning (every gate, wall and gem of the shipped
# levels is within the crowd's reach); content moved out of reach is named.
proc, errors, warnings = check_data(data)
print(proc.stdout.splitlines()[-1] if proc.stdout else proc.stderr)
check(proc.returncode == 0 and not errors, f"--check-data on data/ exits 0 without errors (rc {proc.returncode}, {errors[:2]})")
check(not warnings, f"--check-data on data/ warns about nothing ({warnings[:2]})")


def gate_out_of_reach(doc):
    # After the portal the crowd runs in the right lane: a red gate at x -2.5 there is out of reach.
    portal_z = root(doc, "Portals")["overrides"]["LeftPortalHolder"]["position"][2]
    root(doc, "Rows")["children"].append({"name": "Stray", "template": "RedGate", "position": [-2.5, 0, portal_z + 20]})
    return doc


with tempfile.TemporaryDirectory() as tmp:
    moved = broken_copy(tmp, [("scenes/Level2.json", gate_out_of_reach)])
    proc, errors, warnings = check_data(moved)
    check(proc.returncode == 0 and any("Level2.json: /Rows/Stray" in w and "out of the crowd's reach" in w and
                                       "after the portal" in w for w in warnings),
          f"a red gate moved out of the right lane after the portal is named ({warnings[:1]})")


# ---- broken copies: every error is reported, each naming the file, the entity path and the field.
def unknown_field(doc):
    root(doc, "Boss")["fields"]["BossCharacter"]["healht"] = 3
    return doc


def missing_child(doc):
    root(doc, "Portals")["overrides"]["MiddlePortalHolder"] = {"position": [0, 0, 1]}
    return doc


def unknown_template(doc):
    gem = root(doc, "Gems")["children"][3]
    gem["name"] = "Gem3"
    gem["template"] = "Gme"
    return doc


def bad_template_value(doc):
    doc["entity"]["components"][0]["radius"] = "wide"
    return doc


def cycle(doc):
    doc["entity"]["children"] = [{"name": "Again", "template": "Gem"}]
    return doc


with tempfile.TemporaryDirectory() as tmp:
    broken = broken_copy(tmp, [("scenes/Level1.json", unknown_field), ("scenes/Level2.json", missing_child),
                               ("scenes/Level3.json", unknown_template), ("templates/Finishline.json", bad_template_value)])
    proc, errors, warnings = check_data(broken)
    check(proc.returncode == 1, f"--check-data on a broken copy exits 1 (got {proc.returncode})")
    expected = [
        ("scenes/Level1.json: /Boss: template 'Boss': fields: BossCharacter.healht: ", "the unknown field"),
        ("scenes/Level2.json: /Portals: template 'Portals': overrides: 'MiddlePortalHolder': the template has no child", "the missing child"),
        ("scenes/Level3.json: /Gems/Gem3: template 'Gme': cannot be placed: ", "the unknown template"),
        ("templates/Finishline.json: /Finishline: CapsuleCollider.radius: expected a number", "the bad value in a template"),
    ]
    for fragment, what in expected:
        check(any(fragment in e and "; " in e for e in errors), f"the check names file, path and field of {what}")
    check(len(errors) >= 4, f"every error is reported, not only the first ({len(errors)})")

with tempfile.TemporaryDirectory() as tmp:
    broken = broken_copy(tmp, [("templates/Gem.json", cycle)])
    proc, errors, _ = check_data(broken)
    check(proc.returncode == 1 and any("templates/Gem.json: /Gem/Again: template 'Gem'" in e and "refers to itself" in e
                                       for e in errors), f"a template placing itself is an error ({errors[:1]})")

with tempfile.TemporaryDirectory() as tmp:
    def without_finish(doc):
        doc["entities"] = [e for e in doc["entities"] if e["name"] not in ("Finishline", "Boss")]
        return doc
    broken = broken_copy(tmp, [("scenes/Level2.json", without_finish)])
    proc, errors, warnings = check_data(broken)
    check(any("Level2.json: /: Finishline: the level has no finish line" in w for w in warnings) and
          any("Level2.json: /: BossCharacter: the level has no boss" in w for w in warnings),
          "a level without a finish line or boss is warned about")


# ---- a level added by its file and its entry in the level list alone.
shipped = len(json.loads((data / "assets" / "LevelData.json").read_text())["Levels"])
added = f"Level{shipped + 1}"


def add_level(doc):
    doc["Levels"].append({"LoadLevelID": added, "LevelTypes": ["Default"]})
    return doc


with tempfile.TemporaryDirectory() as tmp:
    grown = broken_copy(tmp, [("assets/LevelData.json", add_level)])
    shutil.copy(grown / "scenes" / "Level2.json", grown / "scenes" / f"{added}.json")
    proc, errors, _ = check_data(grown)
    check(proc.returncode == 0, f"an added level passes the check (rc {proc.returncode}, {errors[:1]})")
    with tempfile.TemporaryDirectory() as save:
        run = subprocess.run([binary, "--headless", "--agree", "--data", str(grown), "--save-dir", save, "--seconds", "8",
                              "--trace", "--pref", f"LastLevel={shipped}"], capture_output=True, text=True, timeout=120)
    lines = [json.loads(l) for l in run.stdout.splitlines() if l.startswith("{")]
    check(any(l.get("scene") == added and l.get("op") == "loaded" for l in lines) and
          not any(l.get("log") == "error" for l in lines), "the added level loads without an error")

# ---- replays: a headless session recorded and played back gives the same trace; a damaged replay
# is one error and exit 2; one recorded on other data says so and plays on.
def game_lines(text):
    out = []
    for line in text.splitlines():
        if not line.startswith("{"):
            continue
        j = json.loads(line)
        # The window's own lines (sound output, vibration, the renderer, where its replay went, how long it ran) and the
        # headless result line are not the game's.
        if "result" in j or (j.get("log") and j.get("text", "").startswith(("audio:", "vibration:", "drawing through", "replay of this session", "window closed"))):
            continue
        out.append(line)
    return out


with tempfile.TemporaryDirectory() as tmp:
    tmp = Path(tmp)
    (tmp / "a").mkdir(), (tmp / "b").mkdir()
    recorded = subprocess.run([binary, "--headless", "--agree", "--data", str(data), "--save-dir", str(tmp / "a"), "--seconds", "30",
                               "--trace", "--seed", "5", "--autoplay", "--pref", "LastLevel=1", "--record", str(tmp / "r.json")],
                              capture_output=True, text=True, timeout=120)
    played = subprocess.run([binary, "--headless", "--data", str(data), "--save-dir", str(tmp / "b"), "--trace",
                             "--replay", str(tmp / "r.json")], capture_output=True, text=True, timeout=120)
    a, b = game_lines(recorded.stdout), game_lines(played.stdout)
    check(recorded.returncode == 0 and played.returncode == 0 and len(a) > 50 and a == b,
          f"a headless replay gives the recorded trace ({len(a)} and {len(b)} lines)")
    check(not any((tmp / "b").iterdir()), "playing a replay back saves nothing")
    (tmp / "cut.json").write_text((tmp / "r.json").read_text()[:200])
    damaged = subprocess.run([binary, "--headless", "--data", str(data), "--replay", str(tmp / "cut.json")],
                             capture_output=True, text=True, timeout=60)
    check(damaged.returncode == 2 and damaged.stderr.count("\n") == 1 and "cut.json" in damaged.stderr,
          f"a damaged replay is one error and exit 2 ({damaged.returncode}, {damaged.stderr.strip()[:120]})")
    other = Path(tmp) / "data"
    shutil.copytree(data, other)
    (other / "assets" / "extra.txt").write_text("changed")
    moved = subprocess.run([binary, "--headless", "--data", str(other), "--trace", "--replay", str(tmp / "r.json")],
                           capture_output=True, text=True, timeout=120)
    check(moved.returncode == 0 and "recorded on other data" in moved.stderr and game_lines(moved.stdout) == a,
          "a replay recorded on other data says so and plays on")

# ---- a window session under Xvfb driven by the mouse, replayed headless: the same trace.
if shutil.which("xvfb-run") and shutil.which("xdotool"):
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        (tmp / "save").mkdir()
        script = Path(__file__).with_name("window-session.sh")
        session = subprocess.run(["xvfb-run", "-a", "bash", str(script), binary, str(tmp / "save"), str(tmp / "window.jsonl"), str(data)],
                                 capture_output=True, text=True, timeout=120)
        replay_file = tmp / "save" / "last-session.replay.json"
        played = subprocess.run([binary, "--headless", "--data", str(data), "--trace", "--replay", str(replay_file)],
                                capture_output=True, text=True, timeout=120)
        a = game_lines((tmp / "window.jsonl").read_text()) if (tmp / "window.jsonl").exists() else []
        b = game_lines(played.stdout)
        presses = [l for l in a if '"press"' in l]
        check(session.returncode == 0 and replay_file.exists() and len(presses) >= 2,
              f"the window session wrote its replay and saw the mouse presses ({len(presses)})")
        check(played.returncode == 0 and a == b and len(a) > 20,
              f"the window session replayed headless gives its trace ({len(a)} and {len(b)} lines)")

    # ---- --watch: moving a gate in the level file reloads the level with the gate moved; a broken
    # file keeps the level and reports the error.
    def axe_position(snapshot):
        for scene in json.loads(snapshot.read_text())["scenes"]:
            for e in scene["entities"]:
                if scene["name"] == "Level1" and e["path"] == "/WeaponGates/Axe":
                    return e["position"]
        return None

    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        (tmp / "save").mkdir()
        shutil.copytree(data, tmp / "data")
        script = Path(__file__).with_name("watch-session.sh")
        subprocess.run(["xvfb-run", "-a", "bash", str(script), binary, str(tmp / "data"), str(tmp / "save"), str(tmp)],
                       capture_output=True, text=True, timeout=120)
        shots = [tmp / "before.png", tmp / "after.png"]
        check(all(p.exists() for p in shots) and shots[0].read_bytes() != shots[1].read_bytes(),
              "--watch: a picture before and after the edit, and they differ")
        before = axe_position(tmp / "before.json") if (tmp / "before.json").exists() else None
        after = axe_position(tmp / "after.json") if (tmp / "after.json").exists() else None
        # The axe stands at z 108 in its template, and the edit puts it at 14 there: 94 nearer the start.
        check(before is not None and after is not None and before[2] - after[2] == 108 - 14,
              f"--watch: the edited gate moved from its template's z 108 to 14 after the reload ({before}, {after})")
        trace = [json.loads(l) for l in (tmp / "watch.jsonl").read_text().splitlines() if l.startswith("{")]
        reloads = [l for l in trace if l.get("scene") == "Level1" and l.get("op") == "loaded"]
        broken = [l for l in trace if l.get("log") == "error" and "NoSuchComponent" in l.get("text", "")]
        check(len(reloads) == 2 and len(broken) == 1 and "Level1.json: /WeaponGates: " in broken[0]["text"] and
              not any(l.get("op") == "unloaded" and l["t"] > broken[0]["t"] for l in trace),
              f"--watch: a broken edit keeps the level and names the file and entity ({len(reloads)} loads, {broken[:1]})")
else:
    check(False, "xvfb-run and xdotool are installed (scripts/install-deps.sh)")

if failures:
    sys.exit(f"{len(failures)} designer check(s) failed")
print("all designer checks passed")
