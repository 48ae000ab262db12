#!/usr/bin/env bash
# A window session with --watch, run inside an X display (xvfb-run): agrees, waits for the picture
# of the level, moves Level1's axe gate in the data folder, waits for the picture after the reload,
# then breaks the level file (the game must keep the level and report the error).
# Usage: watch-session.sh PATH/TO/crowdrun DATA_DIR SAVE_DIR OUT_DIR
set -u
source "$(dirname "$0")/xsession.sh"
B=$1 D=$2 S=$3 OUT=$4
SDL_AUDIODRIVER=dummy "$B" --data "$D" --save-dir "$S" --watch --seconds 20 --trace --seed 5 \
  --screenshot 8.5="$OUT/before.png" --snapshot 8.5="$OUT/before.json" \
  --screenshot 15="$OUT/after.png" --snapshot 15="$OUT/after.json" >"$OUT/watch.jsonl" 2>"$OUT/watch.err" &
pid=$!
trace=$OUT/watch.jsonl
win=$(window_of)
trace_has '"scene":"Consent","op":"loaded"' 30
press 380 820 /Canvas/AgreeForm/AgreeButton
wait_for_file() { for _ in $(seq 1 200); do [[ -e $1 ]] && return 0; sleep 0.1; done; return 1; }
edit() {
  python3 - "$D/scenes/Level1.json" "$1" <<'PY'
import json, sys
path, what = sys.argv[1], sys.argv[2]
doc = json.load(open(path))
gates = next(e for e in doc["entities"] if e["name"] == "WeaponGates")
if what == "move":
    gates.setdefault("overrides", {})["Axe"] = {"position": [-2, 0, 14]}
else:
    gates["components"] = [{"type": "NoSuchComponent"}]
open(path, "w").write(json.dumps(doc, indent=1))
PY
}
wait_for_file "$OUT/before.json" && edit move
wait_for_file "$OUT/after.json" && edit break
wait $pid
