#!/usr/bin/env python3
"""End-to-end checks of the headless game: the start-up order, a stored level, a broken data copy,
hostile data files and preference files, scripted taps, calls and snapshots, and bad arguments.
Usage: headless-checks.py PATH/TO/crowdrun PATH/TO/data"""
import json
import os
import re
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


def run(*args, data_dir=data, save_dir=None, timeout=120):
    with tempfile.TemporaryDirectory() as save:
        proc = subprocess.run([binary, "--headless", "--data", str(data_dir), "--save-dir", str(save_dir or save), *args],
                              capture_output=True, text=True, errors="replace", timeout=timeout)
    lines = [json.loads(l) for l in proc.stdout.splitlines() if l.startswith("{")]
    return proc, lines


def usage_error(proc):
    """Exit 2 with the one line that says what was wrong and the pointer to --help, nothing more."""
    lines = proc.stderr.splitlines()
    return (proc.returncode == 2 and len(lines) == 2 and lines[0].startswith("crowdrun: ") and
            lines[1] == "run crowdrun --help for the options" and not proc.stdout)


def error_lines(lines):
    return [l["text"] for l in lines if l.get("log") == "error"]


def first(lines, **match):
    for l in lines:
        if all(l.get(k) == v for k, v in match.items()):
            return l
    return None


# The start-up: agree press, boot scene 3 s later, its compliance requests, the UI scene, the level
# request and the level announced about 2.2 s after it was requested.
proc, lines = run("--agree", "--seconds", "8", "--trace")
check(proc.returncode == 0, f"start-up run exits 0 (got {proc.returncode})")
press = first(lines, press="/Canvas/AgreeForm/AgreeButton")
boot = first(lines, scene="Boot", op="loaded")
panel = first(lines, service="ShowLoadingPanel")
logc = first(lines, service="EnableLogCanvas")
ui = first(lines, scene="UI", op="loaded")
started = first(lines, event="SceneController.OnSceneStartedLoading")
level = first(lines, scene="Level1", op="loaded")
loaded = first(lines, event="SceneController.OnSceneLoaded")
info = first(lines, event="SceneController.OnSceneInfo")
steps = [press, boot, panel, logc, ui, started, level, loaded, info]
check(all(steps), "start-up lines all present: " + ", ".join("yes" if s else "no" for s in steps))
if all(steps):
    frames = [s["frame"] for s in steps]
    check(frames == sorted(frames), f"start-up lines in order (frames {frames})")
    check(abs(boot["t"] - press["t"] - 3.0) < 0.1, f"boot scene 3 s after the press ({boot['t'] - press['t']:.3f} s)")
    check(panel["args"] == {"value": False} and logc["args"] == {"value": False}, "both compliance requests say false")
    check(abs(loaded["t"] - ui["t"] - 2.2) < 0.15, f"level announced ~2.2 s after it was requested ({loaded['t'] - ui['t']:.3f} s)")
    check(info.get("args") == {"scene": "Level1", "loaded": True}, f"OnSceneInfo args {info.get('args')}")
errors = [l for l in lines if l.get("log") == "error"]
check(not errors, f"no error lines on the good data ({errors[:1]})")

# A stored level picks the first level scene; one out of range starts from the first level.
for stored, scene in (("2", "Level3"), ("7", "Level8"), ("1000", "Level1")):
    proc, lines = run("--agree", "--seconds", "8", "--pref", f"LastLevel={stored}")
    result = lines[-1].get("result", {}) if lines else {}
    check(proc.returncode == 0 and result.get("activeScene") == scene,
          f"LastLevel={stored} loads {scene} (got {result})")

# A data copy whose Level1 names an unknown component: one error line naming file, entity and
# component; the run goes on to its end.
with tempfile.TemporaryDirectory() as tmp:
    broken = Path(tmp) / "data"
    shutil.copytree(data, broken)
    level1 = broken / "scenes" / "Level1.json"
    scene = json.loads(level1.read_text())
    scene["entities"][0].setdefault("components", []).append({"type": "NoSuchComponent"})
    level1.write_text(json.dumps(scene, ensure_ascii=False, indent=2))
    proc, lines = run("--agree", "--seconds", "8", "--trace", data_dir=broken)
    errors = [l["text"] for l in lines if l.get("log") == "error"]
    entity = "/" + scene["entities"][0]["name"]
    check(len(errors) == 1, f"broken Level1 gives one error line (got {len(errors)})")
    check(bool(errors) and "Level1.json" in errors[0] and entity in errors[0] and "NoSuchComponent" in errors[0],
          f"the error names file, entity and component: {errors[:1]}")
    check(proc.returncode == 0 and bool(first(lines, t=8.0)), f"broken run reaches its end and exits 0 (rc {proc.returncode})")

# Hostile data: each broken copy gives its clear error line in the trace, exits 0 and reaches the
# end of the run; a valid stored preference file is left byte for byte as it was.
STORED = '{\n  "Coin": 7\n}\n'


def nested(depth):
    return '{"entities": [' + '{"name": "E", "children": [' * depth + ']}' * depth + ']}'


def make_fifo(path):
    path.unlink()
    os.mkfifo(path)


def make_link(target):
    def arrange(path):
        path.unlink()
        path.symlink_to(target)
    return arrange


def make_outside_link(path):
    # A good scene file, but one beside the data folder, reached through a link inside it.
    outside = path.parents[2] / "outside.json"
    path.rename(outside)
    path.symlink_to(outside)


def make_folder(path):
    path.unlink()
    path.mkdir()


HOSTILE = [
    # (what, file under data/, new text or a function of the path, part of the first error, lines)
    ("number past a double in a scene", "scenes/Level1.json",
     '{"entities": [{"name": "Level", "position": [0, 1e400, 0]}]}', "number overflow", 1),
    ("entities nested 3000 deep", "scenes/Level1.json", nested(3000), "nest deeper than 128 levels", 1),
    ("a key named twice", "scenes/Level1.json", '{"entities": [], "entities": []}', "the key 'entities' appears twice", 1),
    ("a scene that is a FIFO", "scenes/Level1.json", make_fifo, "is not a regular file", 1),
    ("a scene linked to /dev/zero", "scenes/Level1.json", make_link("/dev/zero"), "leads outside the folder", 1),
    ("a scene linked to a file outside the data folder", "scenes/Level1.json", make_outside_link, "leads outside the folder", 1),
    ("a scene that is a folder", "scenes/Level1.json", make_folder, "is a folder, not a file", 1),
    ("a huge unknown component name", "scenes/Level1.json",
     '{"entities": [{"name": "L", "components": [{"type": "' + "Q" * 10_000_000 + '"}]}]}', "(10000000 bytes)", 1),
    ("number past a double in an asset", "assets/LevelData.json",
     '{"type": "LevelData", "Levels": [{"LoadLevelID": "Level1", "LevelTypes": [-1e400]}]}', "number overflow", 1),
    ("a level list naming the boot scene", "assets/LevelData.json",
     '{"type": "LevelData", "Levels": [{"LoadLevelID": "Boot"}]}', "'Boot' is not a level scene", 1),
    # A refused build list leaves nothing to load, so the start-up's load of scene 0 and the agree
    # press that follows it fail too.
    ("number past a double in the build list", "build_list.json", '{"scenes": [1e400]}', "number overflow", 3),
    ("an unknown key in the build list", "build_list.json",
     '{"scenes": [{"name": "Consent", "path": "scenes/Consent.json"}], "extra": 1}', "unknown key 'extra'", 3),
    ("the boot scene before the consent scene", "build_list.json",
     '{"scenes": [{"name": "Boot", "path": "scenes/Boot.json"}, {"name": "Consent", "path": "scenes/Consent.json"}]}',
     "scene 'Consent' must be at scenes[0]", 3),
]
for what, relative, change, expected, count in HOSTILE:
    with tempfile.TemporaryDirectory() as tmp:
        broken = Path(tmp) / "data"
        shutil.copytree(data, broken)
        target = broken / relative
        if callable(change):
            change(target)
        else:
            target.write_text(change)
        save = Path(tmp) / "save"
        save.mkdir()
        (save / "prefs.json").write_text(STORED)
        proc, lines = run("--agree", "--seconds", "8", "--trace", data_dir=broken, save_dir=save)
        errors = error_lines(lines)
        check(proc.returncode == 0 and bool(first(lines, t=8.0)), f"{what}: exits 0 at the end of the run (rc {proc.returncode})")
        check(len(errors) == count and expected in errors[0] and len(errors[0]) < 1000,
              f"{what}: {count} error line(s), the first naming it: {[e[:200] for e in errors]}")
        check("Sanitizer" not in proc.stderr and "runtime error" not in proc.stderr, f"{what}: no sanitizer report")
        check((save / "prefs.json").read_text() == STORED, f"{what}: the stored preferences are untouched")

# Hostile preference files: one error line in the trace, the run goes on, the next run is clean.
for what, text, expected, kept in (
        ("a number past a double", '{"Coin": 3, "LastLevel": 1e400}', "number overflow", None),
        ("a value nested 5000 deep", '{"Coin": ' + "[" * 5000 + "]" * 5000 + "}", "nest deeper than", None),
        ("one bad value among good ones", '{"Coin": 3, "LastLevel": 2, "FakeLevel": "x"}', "key 'FakeLevel'", "Level3")):
    with tempfile.TemporaryDirectory() as save:
        Path(save, "prefs.json").write_text(text)
        proc, lines = run("--agree", "--seconds", "8", "--trace", save_dir=save)
        errors = error_lines(lines)
        check(proc.returncode == 0 and len(errors) == 1 and expected in errors[0],
              f"prefs with {what}: one error line (rc {proc.returncode}, {[e[:200] for e in errors]})")
        check(Path(save, "prefs.json.corrupt").read_text() == text, f"prefs with {what}: the original is kept aside")
        if kept:
            result = lines[-1].get("result", {}) if lines else {}
            check(result.get("activeScene") == kept, f"prefs with {what}: the good values are kept ({result})")
        proc, lines = run("--agree", "--seconds", "8", "--trace", save_dir=save)
        check(proc.returncode == 0 and not error_lines(lines), f"prefs with {what}: the next run is clean")

# A stale temporary file that links elsewhere is never written through.
with tempfile.TemporaryDirectory() as save:
    victim = Path(save, "victim")
    victim.write_text("keep")
    Path(save, "prefs.json.tmp").symlink_to(victim)
    proc, lines = run("--agree", "--seconds", "1", "--pref", "Coin=5", save_dir=save)
    check(proc.returncode == 0 and victim.read_text() == "keep" and json.loads(Path(save, "prefs.json").read_text()) == {"Coin": 5},
          "a linked prefs.json.tmp is left alone and the save still happens")

# Concurrent runs on one save folder: none fails to save, and the file stays whole.
with tempfile.TemporaryDirectory() as save:
    procs = [subprocess.Popen([binary, "--headless", "--data", str(data), "--save-dir", save, "--seconds", "0.5", "--trace",
                               *sum((["--pref", f"Run{i}x{k}={k}"] for k in range(30)), [])],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) for i in range(6)]
    outs = [p.communicate(timeout=120) for p in procs]
    save_errors = [l for out, _ in outs for l in out.splitlines() if '"log":"error"' in l]
    check(all(p.returncode == 0 for p in procs) and not save_errors, f"6 concurrent runs save without an error ({save_errors[:1]})")
    check(isinstance(json.loads(Path(save, "prefs.json").read_text()), dict), "after concurrent runs prefs.json is whole")

# The interface screens. After the first level load: one interstitial in the frame of OnSceneLoaded,
# the loading cover hidden, the main menu shown, the level label written, and a screenshot.
def component_fields(snapshot, scene, path, ctype):
    for s in snapshot["scenes"]:
        if s["name"] != scene:
            continue
        for e in s["entities"]:
            if e["path"] == path:
                for c in e["components"]:
                    if c["type"] == ctype:
                        return c["fields"]
    return {}


with tempfile.TemporaryDirectory() as tmp:
    snap, shot = Path(tmp) / "S.json", Path(tmp) / "M.png"
    proc, lines = run("--agree", "--seconds", "10", "--trace", "--snapshot", f"9={snap}", "--screenshot", f"9={shot}")
    loaded = first(lines, event="SceneController.OnSceneLoaded")
    ads = [l for l in lines if l.get("service") == "ShowInterstitial"]
    check(proc.returncode == 0 and loaded is not None and len(ads) == 1 and ads[0]["frame"] == loaded["frame"],
          f"one interstitial, in the frame of OnSceneLoaded ({ads})")
    if snap.is_file():
        s = json.loads(snap.read_text())
        cover = component_fields(s, "UI", "/UICanvas/InitializePanel", "CanvasGroup").get("alpha")
        menu = component_fields(s, "UI", "/UICanvas/MainPanel", "CanvasGroup").get("alpha")
        label = component_fields(s, "UI", "/UICanvas/LevelPanel/InGamePanel/Level/Text", "Label").get("text")
        check((cover, menu, label) == (0, 1, "关卡 1"), f"loading cover 0, main menu 1, level label ({cover}, {menu}, {label})")
    check(shot.is_file() and shot.stat().st_size > 10000, "the main menu screenshot is written")
    check(not error_lines(lines), f"no error lines with the interface ({error_lines(lines)[:1]})")

# The level bar reads 5..9 for a stored level number 7.
with tempfile.TemporaryDirectory() as tmp:
    snap = Path(tmp) / "S.json"
    proc, lines = run("--agree", "--seconds", "8", "--pref", "FakeLevel=7", "--snapshot", f"7={snap}")
    texts = []
    if snap.is_file():
        s = json.loads(snap.read_text())
        texts = [component_fields(s, "UI", f"/UICanvas/MainPanel/LevelBar/Unit{i}/Number", "Label").get("text") for i in range(1, 6)]
    check(texts == ["5", "6", "7", "8", "9"], f"FakeLevel=7: the bar reads 5..9 ({texts})")

# Start, a won stage and the next control: the block cover, the win screen 1.2 s later, the
# finish 1 s after the press, the next level and FakeLevel 2; then a lost stage and retry.
with tempfile.TemporaryDirectory() as save:
    snap = Path(save) / "W.json"
    proc, lines = run("--agree", "--seconds", "15", "--trace", "--tap", "8=UI/UICanvas/MainPanel/Start",
                      "--call", "9=Boot/Managers/GameManager:CompleteStage=true", "--snapshot", f"10.25={snap}",
                      "--tap", "11.2=UI/UICanvas/LevelPanel/WinPanel/Card/Button", save_dir=save)
    started = [l for l in lines if l.get("event") == "LevelManager.OnLevelStart"]
    clicked = first(lines, log="info", text="点击开始")
    check(len(started) == 1 and clicked is not None, f"the start control logs 点击开始 and starts the level once ({len(started)})")
    press = first(lines, press="/UICanvas/LevelPanel/WinPanel/Card/Button")
    finish = first(lines, event="LevelManager.OnLevelFinish")
    check(press is not None and finish is not None and abs(finish["t"] - press["t"] - 1.0) < 0.05,
          f"OnLevelFinish 1 s after the next control ({press}, {finish})")
    check(first(lines, scene="Level2", op="loaded") is not None, "the next level loads")
    if snap.is_file():
        s = json.loads(snap.read_text())
        block = component_fields(s, "UI", "/UICanvas/BlockInputPanel", "CanvasGroup").get("alpha")
        win = [e for sc in s["scenes"] for e in sc["entities"] if e["path"] == "/UICanvas/LevelPanel/WinPanel"]
        check(block == 1 and win and win[0]["activeInHierarchy"], f"block cover shown and win screen open at 10.25 s ({block})")
    prefs = json.loads((Path(save) / "prefs.json").read_text()) if (Path(save) / "prefs.json").is_file() else {}
    check(prefs.get("FakeLevel") == 2, f"FakeLevel is 2 in the preference file ({prefs})")

proc, lines = run("--agree", "--seconds", "15", "--trace", "--tap", "8=UI/UICanvas/MainPanel/Start",
                  "--call", "9=Boot/Managers/GameManager:CompleteStage=false",
                  "--tap", "10.5=UI/UICanvas/LevelPanel/LosePanel/Card/Button")
reloaded = [l for l in lines if l.get("scene") == "Level1" and l.get("op") == "loaded"]
check(first(lines, press="/UICanvas/LevelPanel/LosePanel/Card/Button") is not None and len(reloaded) == 2,
      f"the lose screen's retry reloads Level1 ({len(reloaded)} loads)")

# Privacy and customer service: one service line each; the reward screens' log lines.
proc, lines = run("--agree", "--seconds", "16", "--trace", "--tap", "7=UI/UICanvas/MainPanel/Privacy",
                  "--tap", "7.2=UI/UICanvas/MainPanel/Service", "--tap", "7.5=UI/UICanvas/MainPanel/Boxes",
                  *[a for i, box in enumerate((1, 4, 2, 3)) for a in ("--tap", f"{8 + i * 0.2:.1f}=UI/UICanvas/ChooseBoxForm/Card/Grid/Box{box}")],
                  "--tap", "9=UI/UICanvas/ChooseBoxForm/Card/GetKey", "--tap", "13=UI/UICanvas/ChooseBoxForm/Card/Close",
                  "--tap", "13.5=UI/UICanvas/MainPanel/OpenBox",
                  *[a for i in range(9) for a in ("--tap", f"{14 + i * 0.1:.1f}=UI/UICanvas/OpenBoxForm/Card/Open")])
services = [l["service"] for l in lines if l.get("service") in ("OpenPrivacyPolicy", "OpenCustomerService")]
check(services == ["OpenPrivacyPolicy", "OpenCustomerService"], f"one service line per control ({services})")
infos = [l["text"] for l in lines if l.get("log") == "info" and l["t"] > 7]
expected = ["箱子点击：1", "直接加体力", "箱子点击：4", "看激励并直接加体力", "箱子点击：2", "直接加体力",
            "箱子点击：3", "钥匙不足", "获取钥匙", "弹出激励"]
check(infos == expected, f"the reward screens' log lines ({infos})")
check(first(lines, press="/UICanvas/ChooseBoxForm/Card/Close") is not None, "the box screen's close control shows and closes it")

# The shop screen: a buy press pays the price from the stored gems and marks the item bought in the
# item file; a second run shows it bought. Too few gems buy nothing.
with tempfile.TemporaryDirectory() as save:
    proc, lines = run("--agree", "--seconds", "9", "--trace", "--pref", "Coin=250", "--tap", "7=UI/UICanvas/MainPanel/Shop",
                      "--tap", "8=UI/UICanvas/ShopForm/Card/List/ShopItemAxe/Buy",
                      "--tap", "8.3=UI/UICanvas/ShopForm/Card/List/ShopItemSword/Buy", save_dir=save)
    item_file = Path(save) / "Base/Scripts/Systems/ShopSystem/StreamingFiles/XML/item_data.xml"
    text = item_file.read_text(encoding="utf-8-sig") if item_file.is_file() else ""
    check("<itemName>Axe</itemName>\n      <price>200</price>\n      <hasBought>true</hasBought>" in text,
          "buying the axe stores hasBought true in the item file")
    prefs = json.loads((Path(save) / "prefs.json").read_text())
    check(prefs.get("Coin") == 50, f"the axe takes its 200 gems and the sword is out of reach ({prefs})")
    check("<itemName>Sword</itemName>\n      <price>80</price>\n      <hasBought>false</hasBought>" in text,
          "the sword stays unbought with 50 gems")
    snap = Path(save) / "shop.json"
    proc, lines = run("--agree", "--seconds", "8", "--tap", "7=UI/UICanvas/MainPanel/Shop", "--snapshot", f"7.5={snap}", save_dir=save)
    shown = {}
    if snap.is_file():
        for sc in json.loads(snap.read_text())["scenes"]:
            for e in sc["entities"]:
                if e["path"].startswith("/UICanvas/ShopForm/Card/List/") and e["path"].endswith(("/Buy", "/Bought")):
                    shown[e["path"].split("/")[-2] + "/" + e["path"].split("/")[-1]] = e["activeInHierarchy"]
    check(shown.get("ShopItemAxe/Bought") is True and shown.get("ShopItemAxe/Buy") is False and shown.get("ShopItemSword/Buy") is True,
          f"a second run shows the axe bought ({shown})")

# The running crowd: nothing moves before the start; after it the crowd root gains moveSpeed (13)
# units of z per second until its first wall and a drag keeps its x inside the lane; the crowd
# line follows InstantiateSoldiers and RemoveSoldier (with three more "OrangeExplosion" copies out
# of the pool), every soldier stands in its slot a second after new ones came, and each gem run
# through counts one "Coin". The track's gates and walls change the crowd too, so each check
# measures around its own action.
with tempfile.TemporaryDirectory() as shots:
    names = ("before.json", "start.json", "run.json", "late.json", "slots.json", "removing.json", "removed.json")
    snaps = {n: Path(shots) / n for n in names}
    crowd_args = ("--agree", "--seconds", "14", "--trace", "--trace-contacts",
                  "--snapshot", f"7.9={snaps['before.json']}", "--call", "8=Boot/Managers/InputManager:StartGame",
                  "--snapshot", f"8={snaps['start.json']}", "--drag", "8.5-9.5=-20",
                  "--snapshot", f"9.4={snaps['run.json']}", "--snapshot", f"11={snaps['late.json']}",
                  "--call", "10.5=Level1/Player/Soldiers:InstantiateSoldiers=10", "--snapshot", f"11.55={snaps['slots.json']}",
                  "--snapshot", f"12.45={snaps['removing.json']}",
                  "--call", "12.5=Level1/Player/Soldiers:RemoveSoldier=3", "--snapshot", f"12.55={snaps['removed.json']}")
    with tempfile.TemporaryDirectory() as save:
        proc, lines = run(*crowd_args, save_dir=save)
        prefs = json.loads((Path(save) / "prefs.json").read_text()) if (Path(save) / "prefs.json").is_file() else {}
    check(proc.returncode == 0, f"crowd run exits 0 (got {proc.returncode})")

    def entity(snapshot, path):
        for sc in json.loads(snapshot.read_text())["scenes"]:
            for e in sc["entities"]:
                if sc["name"] + e["path"] == path:
                    return e
        return None

    def crowd_after(t):  # the soldier count the trace last gave at or before t
        counts = [l["crowd"] for l in lines if "crowd" in l and l["t"] <= t + 1e-6]
        return counts[-1] if counts else None

    def active_copies(snapshot, name):
        return sum(1 for sc in json.loads(snapshot.read_text())["scenes"] for e in sc["entities"]
                   if e["path"] == f"/Managers/PoolingSystem/{name}" and e["activeInHierarchy"])

    if all(p.is_file() for p in snaps.values()):
        before, start, ran, late = (entity(snaps[n], "Level1/Player") for n in names[:4])
        check(before["position"] == start["position"], f"the crowd root stands still before the start ({before['position']})")
        dz = ran["position"][2] - start["position"][2]
        check(abs(dz - 13 * 1.4) < 0.05, f"the crowd root runs 13 units a second (z +{dz:.3f} in 1.4 s)")
        x = late["position"][0]
        check(-3.3 - 1e-4 <= x <= 3.3 + 1e-4 and x != start["position"][0],
              f"the drag moves x within the lane before the portal, the whole track ({start['position'][0]} -> {x})")
        grown, shrunk = crowd_after(10.52) - crowd_after(10.49), crowd_after(12.52) - crowd_after(12.49)
        check(crowd_after(6.1) == 5 and grown == 10 and shrunk == -3, f"crowd lines 5 at the start, +10, -3 ({grown}, {shrunk})")
        slots = json.loads(snaps["slots.json"].read_text())
        placed = [e for sc in slots["scenes"] for e in sc["entities"]
                  if sc["name"] == "Level1" and e["path"].startswith("/Player/Formation/Slot") and e["path"].count("/") == 4]
        slot_at = {e["path"]: e["position"] for sc in slots["scenes"] for e in sc["entities"] if sc["name"] == "Level1"}
        in_slots = [e for e in placed if all(abs(a - b) < 1e-3 for a, b in zip(e["position"], slot_at[e["path"].rsplit("/", 1)[0]]))]
        check(len(placed) == crowd_after(11.55) and len(in_slots) == len(placed),
              f"every soldier stands in its slot 1 s later ({len(in_slots)} of {len(placed)}, crowd {crowd_after(11.55)})")
        taken = active_copies(snaps["removed.json"], "OrangeExplosion") - active_copies(snaps["removing.json"], "OrangeExplosion")
        check(taken == 3, f"RemoveSoldier=3 takes three more OrangeExplosion copies from the pool ({taken})")
    gems = [l for l in lines if l.get("event") == "EventManager.OnGemCollected"]
    check(len(gems) >= 1 and prefs.get("Coin", 0) == len(gems),
          f"each gem gives one OnGemCollected and a stored Coin ({len(gems)} gems, Coin {prefs.get('Coin')})")
    check(len({tuple(g["args"]["position"]) for g in gems}) == len(gems), "no gem is collected twice")
    contacts = [l for l in lines if "contact" in l]
    check(any(c["contact"] == "enter" and c["kind"] == "trigger" and "Level1/Player" in (c["a"], c["b"]) for c in contacts),
          f"--trace-contacts shows the crowd root's trigger enters ({contacts[:1]})")
    errors = [l for l in lines if l.get("log") == "error"]
    check(not errors, f"no error lines in the crowd run ({errors[:1]})")
    # The same seed and input give the same trace.
    proc2, lines2 = run(*crowd_args)
    check(proc2.returncode == 0 and lines2 == lines, "a second crowd run with the same seed and input gives the same trace")

# The planning bot (seed 5): the first two levels and the last played from the start tap to a
# win, and the win screen's next control loads the next level (the last is followed by Level1);
# the red-gate bot loses Level3 at a wall, and the lose screen's retry control loads Level3 again.
start_tap = ("--tap", "8=UI/UICanvas/MainPanel/Start")
levels = [lv["LoadLevelID"] for lv in json.loads((Path(data) / "assets" / "LevelData.json").read_text())["Levels"]]
for last, name, following in ((0, "Level1", "Level2"), (1, "Level2", "Level3"), (len(levels) - 1, levels[-1], "Level1")):
    proc, lines = run("--agree", "--seconds", "64", "--trace", "--seed", "5", "--pref", f"LastLevel={last}", "--autoplay-best",
                      *start_tap, "--tap", "60=UI/UICanvas/LevelPanel/WinPanel/Card/Button")
    won = first(lines, event="GameManager.OnStageSuccess")
    lost = first(lines, event="GameManager.OnStageFail")
    check(proc.returncode == 0 and won is not None and lost is None and won["t"] < 60,
          f"the planning bot wins {name} ({won and won['t']}, fail {lost and lost['t']})")
    after = first(lines, scene=following, op="loaded")
    check(after is not None and after["t"] > 60, f"the win screen's next control loads {following} after {name}")
proc, lines = run("--agree", "--seconds", "30", "--trace", "--seed", "5", "--pref", "LastLevel=2", "--autoplay-into-red",
                  *start_tap, "--tap", "24=UI/UICanvas/LevelPanel/LosePanel/Card/Button")
lost = [l for l in lines if l.get("event") == "GameManager.OnStageFail"]
at_wall = first(lines, text="玩家数量小于墙血量")
check(len(lost) == 1 and first(lines, event="GameManager.OnStageSuccess") is None and at_wall is not None and
      at_wall["frame"] == lost[0]["frame"], f"the red-gate bot loses Level3 once, at a wall ({[l['t'] for l in lost]})")
reload = [l for l in lines if l.get("scene") == "Level3" and l.get("op") == "loaded" and l["t"] > 24]
check(len(reload) == 1, "the lose screen's retry control loads Level3 again")
proc = subprocess.run([binary, "--headless", "--autoplay", "--autoplay-into-red"], capture_output=True, text=True, timeout=60)
check(proc.returncode == 2, f"--autoplay with --autoplay-into-red -> exit 2 (rc {proc.returncode})")

# Bad numbers and unusable folders: a one-line usage error and exit code 2.
with tempfile.TemporaryDirectory() as tmp:
    loop = Path(tmp) / "loop"
    shutil.copytree(data, loop)
    (loop / "build_list.json").unlink()
    (loop / "build_list.json").symlink_to(loop / "build_list.json")
    for args in (["--seed", "-1"], ["--seed", "18446744073709551616"], ["--seconds", "nan"], ["--seconds", "ten"],
                 ["--data", "/" + "d" * 5000], ["--data", str(loop)]):
        proc = subprocess.run([binary, "--headless", *args], capture_output=True, text=True, timeout=60)
        check(usage_error(proc), f"{' '.join(args)[:60]} -> one usage line and exit 2" + ("" if usage_error(proc) else f" ({proc.stderr[:200]!r})"))

# Scripted driving: a tap through the pointer does what --agree does; snapshots before and after
# a call of LevelManager.LoadNextLevel show the boot, UI and level scenes and then the next level;
# a call or tap that names nothing is one error line at its time and the run goes on.
proc, lines = run("--seconds", "5", "--trace", "--tap", "0.5=Consent/Canvas/AgreeForm/AgreeButton")
press = first(lines, press="/Canvas/AgreeForm/AgreeButton")
boot = first(lines, scene="Boot", op="loaded")
# Down in the first frame after 0.5 s, up (and so the press) in the frame after it.
check(proc.returncode == 0 and press is not None and abs(press["t"] - 0.5333) < 0.001,
      f"--tap presses the agree control two frames after 0.5 s ({press})")
check(boot is not None and press is not None and abs(boot["t"] - press["t"] - 3.0) < 0.1, "the tapped agree loads the boot scene")

with tempfile.TemporaryDirectory() as tmp:
    before, after = Path(tmp) / "before.json", Path(tmp) / "after.json"
    proc, lines = run("--agree", "--seconds", "13", "--trace", "--snapshot", f"9={before}",
                      "--call", "9.5=Boot/Managers/LevelManager:LoadNextLevel", "--snapshot", f"12.5={after}")
    check(proc.returncode == 0, f"snapshot and call run exits 0 (rc {proc.returncode})")
    check(before.is_file() and after.is_file(), "both snapshots written")
    if before.is_file() and after.is_file():
        b, a = json.loads(before.read_text()), json.loads(after.read_text())
        # "Persistent" holds what is kept across loads (the sound manager).
        b_names = [s["name"] for s in b["scenes"] if s["name"] != "Persistent"]
        a_names = [s["name"] for s in a["scenes"] if s["name"] != "Persistent"]
        check(b_names == ["Boot", "UI", "Level1"] and b["t"] == 9.0, f"the snapshot at 9 s lists Boot, UI, Level1 ({b_names}, t {b['t']})")
        check(a_names == ["Boot", "UI", "Level2"], f"after LoadNextLevel: {a_names}")
        managers = {e["path"]: e for s in b["scenes"] for e in s["entities"] if s["name"] == "Boot"}
        level = managers.get("/Managers/LevelManager", {})
        fields = level.get("components", [{}])[0].get("fields", {}) if level else {}
        check(level.get("activeInHierarchy") is True and fields.get("LevelData") == "LevelData",
              f"entities carry flags and registered fields ({level.get('components')})")
    # The scene controller waits 2 s before it unloads the level.
    unloaded = first(lines, scene="Level1", op="unloaded")
    check(unloaded is not None and abs(unloaded["t"] - 11.5) < 0.05, f"the call at 9.5 s unloads Level1 2 s later ({unloaded})")
    errors = [l for l in lines if l.get("log") == "error"]
    check(not errors, f"no error lines in the driven run ({errors[:1]})")

proc, lines = run("--agree", "--seconds", "3", "--trace", "--call", "1=Boot/Managers/Nobody:Go", "--tap", "2=UI/Canvas/None")
errors = [l for l in lines if l.get("log") == "error"]
check(proc.returncode == 0 and len(errors) == 2 and abs(errors[0]["t"] - 1) < 0.02 and "--call" in errors[0]["text"]
      and "--tap" in errors[1]["text"], f"a call and a tap of nothing are error lines at their times ({errors})")

# Bad arguments: a one-line usage error and exit code 2.
for args in (["--bogus"], ["--seconds", "soon"], ["--pref", "LastLevel"], ["--pref", "../x=1"], ["--data", "/nonexistent"],
             ["--tap", "UI/Canvas/Start"], ["--tap", "x=UI/Canvas/Start"], ["--hold", "3-2=UI/Canvas/Start"],
             ["--call", "9=Boot/Managers/LevelManager"], ["--drag", "3-2=50"], ["--drag", "2-3=far"], ["--snapshot", "9="], ["--snapshot", "20=/tmp/late.json"]):
    proc = subprocess.run([binary, "--headless", *args], capture_output=True, text=True, timeout=60)
    check(usage_error(proc), f"{' '.join(args)} -> one usage line and exit 2" + ("" if usage_error(proc) else f" ({proc.stderr[:200]!r})"))

# --version and --help: one version line; the help names no folder of the build machine.
proc = subprocess.run([binary, "--version"], capture_output=True, text=True, timeout=60)
check(proc.returncode == 0 and re.fullmatch(r"crowdrun \d+\.\d+\.\d+( \(commit [0-9a-f]{12}( \+ local changes)?\))?\n", proc.stdout)
      is not None, f"--version prints the version and the commit ({proc.stdout!r})")
proc = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=60)
source = str(Path(__file__).resolve().parent.parent)
check(proc.returncode == 0 and "--version" in proc.stdout and source not in proc.stdout,
      "--help lists --version and shows no source folder")

# Without --data, from another working folder, the game finds the data folder beside its executable.
with tempfile.TemporaryDirectory() as tmp:
    proc = subprocess.run([os.path.abspath(binary), "--headless", "--agree", "--seconds", "7", "--trace", "--save-dir", tmp],
                          capture_output=True, text=True, timeout=120, cwd=tmp)
    lines = [json.loads(l) for l in proc.stdout.splitlines() if l.startswith("{")]
    check(proc.returncode == 0 and first(lines, scene="Level1", op="loaded") is not None and not error_lines(lines),
          f"without --data, run from elsewhere, Level1 loads with no error line (rc {proc.returncode}, {proc.stderr[:200]!r})")

# Hostile paths and disks.
import resource
import signal
import stat
import time
import zlib

SHIPPED = ["Sword", "Axe", "Helmet"]
ITEMS = "Base/Scripts/Systems/ShopSystem/StreamingFiles/XML/item_data.xml"


def small_disk(limit):
    # Files past `limit` bytes cannot be written, as on a full disk: write() stops short with an error.
    def arrange():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
    return arrange


def run_limited(args, save, limit):
    proc = subprocess.run([binary, "--headless", "--data", str(data), "--save-dir", str(save), *args],
                          capture_output=True, text=True, timeout=120, preexec_fn=small_disk(limit))
    return proc, [json.loads(l) for l in proc.stdout.splitlines() if l.startswith("{")]


# A picture that is a FIFO or declares an absurd size: one error line, the run ends on time, the
# screenshot is still written.
with tempfile.TemporaryDirectory() as tmp:
    broken = Path(tmp) / "data"
    shutil.copytree(data, broken)
    splash = broken / "images" / "splash.png"
    header = bytearray(splash.read_bytes())
    make_fifo(splash)
    shot = Path(tmp) / "shot.png"
    started = time.monotonic()
    try:
        proc, lines = run("--agree", "--seconds", "10", "--trace", "--screenshot", f"1={shot}", data_dir=broken, timeout=60)
        took = time.monotonic() - started
        errors = error_lines(lines)
        check(proc.returncode == 0 and shot.is_file() and took < 10,
              f"a FIFO picture: the run ends within its 10 s (rc {proc.returncode}, {took:.1f} s)")
        check(len(errors) == 1 and "splash.png" in errors[0] and "is not a regular file" in errors[0],
              f"a FIFO picture: one error line ({errors})")
    except subprocess.TimeoutExpired:
        check(False, "a FIFO picture: the run hangs")
    splash.unlink()
    header[16:24] = (100000).to_bytes(4, "big") * 2
    header[29:33] = zlib.crc32(bytes(header[12:29])).to_bytes(4, "big")  # a header a decoder believes
    splash.write_bytes(bytes(header))
    proc, lines = run("--agree", "--seconds", "3", "--trace", "--screenshot", f"1={shot}", data_dir=broken)
    errors = error_lines(lines)
    check(proc.returncode == 0 and len(errors) == 1 and "declares a picture of 100000x100000 pixels" in errors[0],
          f"a picture declaring 100000 x 100000 pixels is refused before decoding ({errors})")

# Output files: a link, a FIFO or a device node at the target is refused with one error line and
# exit 1, and left as it was; a stale FILE.tmp link is never written through.
with tempfile.TemporaryDirectory() as tmp:
    victim = Path(tmp, "victim")
    victim.write_text("keep")
    node = Path(tmp, "node")
    try:
        os.mknod(node, stat.S_IFCHR | 0o600, os.makedev(1, 3))
    except (PermissionError, OSError):
        os.mkfifo(node)
    node_type = stat.S_IFMT(os.lstat(node).st_mode)
    Path(tmp, "link.json").symlink_to(victim)
    Path(tmp, "link.png").symlink_to(victim)
    for option, target in (("--snapshot", "link.json"), ("--screenshot", "link.png"), ("--snapshot", "node")):
        proc, lines = run("--agree", "--seconds", "2", "--trace", option, f"1={Path(tmp, target)}")
        errors = error_lines(lines)
        check(proc.returncode == 1 and len(errors) == 1 and option in errors[0],
              f"{option} onto a {'link' if 'link' in target else 'device node'}: one error line, exit 1 (rc {proc.returncode}, {errors})")
    check(victim.read_bytes() == b"keep" and Path(tmp, "link.json").is_symlink() and stat.S_IFMT(os.lstat(node).st_mode) == node_type,
          "the link, its target and the device node are unchanged")
    Path(tmp, "snap.json.tmp").symlink_to(victim)
    Path(tmp, "shot.png.tmp").symlink_to(victim)
    proc, lines = run("--agree", "--seconds", "2", "--snapshot", f"1={Path(tmp, 'snap.json')}", "--screenshot", f"1={Path(tmp, 'shot.png')}")
    check(proc.returncode == 0 and victim.read_bytes() == b"keep" and Path(tmp, "snap.json").is_file() and Path(tmp, "shot.png").is_file(),
          f"a stale FILE.tmp link is not written through (rc {proc.returncode})")
    leftovers = sorted(p.name for p in Path(tmp).iterdir() if ".tmp." in p.name)
    check(not leftovers, f"no temporary files are left beside the outputs ({leftovers})")

# A disk that fills up: the screenshot or snapshot is an error line and exit 1, with no partial file.
with tempfile.TemporaryDirectory() as tmp:
    save = Path(tmp, "save")
    save.mkdir()
    for option, name in (("--screenshot", "full.png"), ("--snapshot", "full.json")):
        out = Path(tmp, name)
        proc, lines = run_limited(["--agree", "--seconds", "2", "--trace", option, f"1.5={out}"], save, 8192)
        errors = error_lines(lines)
        left = sorted(p.name for p in Path(tmp).iterdir() if p.name.startswith(name))
        check(proc.returncode == 1 and len(errors) == 1 and option in errors[0] and not left,
              f"{option} on a full disk: one error line, exit 1, nothing left (rc {proc.returncode}, {errors}, {left})")

# A bad item file in the save folder: moved aside unchanged, and the shop starts again from the
# shipped items, keeping a bought flag it could still read; buying works again.
with tempfile.TemporaryDirectory() as save:
    item_file = Path(save, ITEMS)
    item_file.parent.mkdir(parents=True)
    bad = ('<ItemDatabase><ShopItems><ItemEntry><itemName>Helmet</itemName><hasBought>true</hasBought></ItemEntry>'
           '<ItemEntry><itemName>&#1;</itemName></ItemEntry></ShopItems></ItemDatabase>')
    item_file.write_text(bad)
    snap = Path(save, "items.json")
    proc, lines = run("--agree", "--seconds", "8", "--trace", "--call", "6=Boot/ShopManager:BuyItem=Axe", "--snapshot", f"7={snap}",
                      save_dir=save)
    errors = error_lines(lines)
    listed = component_fields(json.loads(snap.read_text()), "Boot", "/ShopManager", "ShopManager").get("itemDB", {}).get("list", []) \
        if snap.is_file() else []
    names = [e.get("itemName") for e in listed]
    bought = sorted(e.get("itemName") for e in listed if e.get("hasBought"))
    check(len(errors) == 1 and "moved aside" in errors[0] and "starting list" in errors[0], f"a bad item file: one error line ({errors})")
    check(names == SHIPPED and bought == ["Axe", "Helmet"], f"a bad item file: the shop shows the shipped items ({names}, bought {bought})")
    aside = Path(str(item_file) + ".corrupt")
    check(aside.is_file() and aside.read_text() == bad, "a bad item file: the aside copy equals the bad file")
    proc, lines = run("--agree", "--seconds", "2", "--trace", save_dir=save)
    check(not error_lines(lines), f"a bad item file: the next run is clean ({error_lines(lines)[:1]})")

# An item file past 1 MiB is refused with one line and never saved over.
with tempfile.TemporaryDirectory() as save:
    item_file = Path(save, ITEMS)
    item_file.parent.mkdir(parents=True)
    entry = "    <ItemEntry>\n      <itemName>Sword</itemName>\n      <price>1</price>\n      <hasBought>false</hasBought>\n    </ItemEntry>\n"
    big = ('<?xml version="1.0" encoding="utf-8"?>\n<ItemDatabase>\n  <ShopItems>\n' + entry * 12000 + "  </ShopItems>\n</ItemDatabase>\n")
    item_file.write_text(big)
    proc, lines = run("--agree", "--seconds", "8", "--trace", "--call", "6=Boot/ShopManager:BuyItem=Axe", save_dir=save)
    errors = error_lines(lines)
    check(proc.returncode == 0 and len(errors) == 1 and "larger than the limit of 1048576 bytes" in errors[0],
          f"an item file past 1 MiB: one error line ({[e[:200] for e in errors]})")
    check(item_file.read_text() == big, "an item file past 1 MiB is not saved over")

# A preference file refused for one key that is not UTF-8 keeps the progress in its other keys.
with tempfile.TemporaryDirectory() as save:
    original = b'{"Coin": 3, "LastLevel": 2, "\xff\xfe": 1}'
    Path(save, "prefs.json").write_bytes(original)
    proc, lines = run("--agree", "--seconds", "8", "--trace", save_dir=save)
    errors = error_lines(lines)
    result = lines[-1].get("result", {}) if lines else {}
    prefs = json.loads(Path(save, "prefs.json").read_text()) if Path(save, "prefs.json").is_file() else {}
    check(len(errors) == 1 and result.get("activeScene") == "Level3" and prefs.get("Coin") == 3,
          f"prefs with a key that is not UTF-8: the other keys are kept ({errors}, {result}, {prefs})")
    check(Path(save, "prefs.json.corrupt").read_bytes() == original, "prefs with a key that is not UTF-8: the original is kept aside")

# Temporaries that killed saves left behind are removed at start-up; a fresh one is left alone.
with tempfile.TemporaryDirectory() as save:
    Path(save, ITEMS).parent.mkdir(parents=True)
    stale = [Path(save, "prefs.json.tmp.AbC123"), Path(save, ITEMS + ".tmp.Xy9Z8w")]
    for p in stale:
        p.write_text("{")
        os.utime(p, (time.time() - 3600, time.time() - 3600))
    fresh = Path(save, "prefs.json.tmp.N0wN0w")
    fresh.write_text("{")
    proc, lines = run("--agree", "--seconds", "4", save_dir=save)
    check(not any(p.exists() for p in stale) and fresh.exists(), "stale temporaries of killed saves are removed at start-up")

# An empty --save-dir is an argument error, not the real per-user save folder.
proc = subprocess.run([binary, "--headless", "--save-dir", "", "--seconds", "1"], capture_output=True, text=True, timeout=60)
check(proc.returncode == 2 and "--save-dir" in proc.stderr, f'--save-dir "" -> exit 2 (rc {proc.returncode}, {proc.stderr.strip()[:120]})')


# Absurd sizes grow the run time linearly: each case against the same run with a fifth of it.
def timed(args, data_dir=data):
    started = time.monotonic()
    proc, lines = run(*args, data_dir=data_dir)
    return time.monotonic() - started, proc, lines


base_pref, _, _ = timed(["--seconds", "0.1", "--pref", "Coin=1"])
many = sum((["--pref", f"Key{i}={i}"] for i in range(3000)), [])
with tempfile.TemporaryDirectory() as save:
    started = time.monotonic()
    proc, lines = run("--seconds", "0.1", *many, save_dir=save)
    took = time.monotonic() - started
    stored = json.loads(Path(save, "prefs.json").read_text()) if Path(save, "prefs.json").is_file() else {}
    check(proc.returncode == 0 and len(stored) == 3000 and took < 10 * base_pref + 1,
          f"3000 --pref options are stored together ({took:.2f} s against {base_pref:.2f} s for one)")

with tempfile.TemporaryDirectory() as tmp:
    lists = {}
    for count in (20000, 100000):
        copy = Path(tmp) / f"data{count}"
        shutil.copytree(data, copy)
        scenes = json.loads((data / "build_list.json").read_text())["scenes"]
        scenes += [{"name": f"Extra{i}", "path": "scenes/Level1.json"} for i in range(count - len(scenes))]
        (copy / "build_list.json").write_text(json.dumps({"scenes": scenes}))
        lists[count] = timed(["--seconds", "0.1", "--trace"], data_dir=copy)
    (t1, p1, l1), (t5, p5, l5) = lists[20000], lists[100000]
    check(p5.returncode == 0 and not error_lines(l5) and t5 < 8 * t1,
          f"a 100,000-entry build list loads in linear time ({t5:.2f} s against {t1:.2f} s for 20,000)")

print(f"headless checks: {len(failures)} failed")
sys.exit(1 if failures else 0)
