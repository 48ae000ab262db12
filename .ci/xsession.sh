# Shared by the window sessions driven by xdotool (sourced). The game's trace goes to $trace.

# window_of: the game's shown window (a window it gave up for another never shows).
window_of() { xdotool search --sync --onlyvisible --name crowdrun | head -1; }

# trace_has TEXT SECONDS: waits until the trace holds TEXT (0), or the time is up (1).
trace_has() {
  for _ in $(seq 1 $(($2 * 10))); do
    grep -q -F "$1" "$trace" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# press X Y WHAT: clicks at X, Y until the trace shows the press of WHAT (at most 10 tries), so a
# slow machine only makes the session later, not different.
press() {
  for _ in $(seq 1 10); do
    xdotool mousemove --window "$win" "$1" "$2" click 1
    trace_has "\"press\":\"$3\"" 1 && return 0
  done
  return 1
}
