#!/usr/bin/env bash
# A window session driven by the mouse: run inside an X display (xvfb-run). Agrees, presses start
# and drags the crowd sideways; the game writes its replay to the save folder.
# Usage: window-session.sh PATH/TO/crowdrun SAVE_DIR TRACE_FILE DATA_DIR
set -u
source "$(dirname "$0")/xsession.sh"
trace=$3
SDL_AUDIODRIVER=dummy "$1" --data "$4" --seconds 20 --trace --seed 5 --save-dir "$2" > "$trace" 2>"$trace.err" &
pid=$!
win=$(window_of)
trace_has '"scene":"Consent","op":"loaded"' 30
press 380 820 /Canvas/AgreeForm/AgreeButton
# The level's cover takes the finger until it has faded, about a second after the level has loaded.
trace_has 'SceneController.OnSceneLoaded' 30
sleep 1
press 270 780 /UICanvas/MainPanel/Start
xdotool mousemove --window "$win" 270 480 mousedown 1
for i in $(seq 1 20); do xdotool mousemove --window "$win" $((270 + i * 4)) 480; sleep 0.05; done
xdotool mouseup 1
wait $pid
