#!/usr/bin/env bash
# A window session driven by the mouse: run inside an X display (xvfb-run). Agrees, presses start
# and drags the crowd sideways; the game writes its replay to the save folder.
# Usage: window-session.sh PATH/TO/crowdrun SAVE_DIR TRACE_FILE DATA_DIR
set -u
SDL_AUDIODRIVER=dummy "$1" --data "$4" --seconds 14 --trace --seed 5 --save-dir "$2" > "$3" 2>"$3.err" &
pid=$!
win=$(xdotool search --sync --name crowdrun | head -1)
sleep 1.5
xdotool mousemove --window "$win" 380 820 click 1
# The level shows about 6 s after the agreement; its cover takes the finger until it has faded.
sleep 7
xdotool mousemove --window "$win" 270 780 click 1
sleep 1
xdotool mousemove --window "$win" 270 480 mousedown 1
for i in $(seq 1 20); do xdotool mousemove --window "$win" $((270 + i * 4)) 480; sleep 0.05; done
xdotool mouseup 1
wait $pid
