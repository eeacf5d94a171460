# Sourced by the window tests. level_window LOG PID waits until the program PID has drawn a frame of its level's
# tenth tic (THORNVEL_LOCKSTEP_FRAMES=1 puts "frame <tic>" lines in the tic log LOG), then sets window to the
# program's window on show and gives it the focus. Before the level the window may be the start-up's, which a mode
# set can replace, and its frames may still be black. Bounded by tries; 1 when the program ended or no frame came.
level_window() {
    local log="$1" pid="$2" shown=0
    for _ in $(seq 2400); do
        if [ -f "$log" ] && awk '$1 == "frame" && $2 >= 10 { found = 1 } END { exit !found }' "$log"; then
            shown=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ "$shown" -ne 1 ]; then
        echo "no frame of the level was drawn"
        return 1
    fi
    window="$(xdotool search --sync --onlyvisible --name 'Thornvel$')"
    window="${window%%$'\n'*}"
    xdotool windowfocus --sync "$window"
}
