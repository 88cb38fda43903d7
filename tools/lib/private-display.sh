# Sourced by tools/demo and tools/measure: starts an X server of our own
# (Xvfb on a free display number, no TCP) with a compositing manager, a flat
# background and a system tray, and exports DISPLAY. Everything started here
# ends when the calling script exits.

display_pids=()
end_private_display() {
    for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap end_private_display EXIT

start_private_display() { # width height
    # Xvfb picks a free display number itself and writes it to its output.
    exec 3< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 "$1x$2x24" 2>/dev/null)
    local number
    read -r -t 15 number <&3 || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"
    xcompmgr >/dev/null 2>&1 & display_pids+=($!)
    # Xvfb shows black without a window of some colour below.
    xlogo -bg '#355a7a' -fg '#355a7a' -geometry "$1x$2+0+0" >/dev/null 2>&1 & display_pids+=($!)
    trayer --edge top --align right --widthtype request --height 32 --transparent false >/dev/null 2>&1 &
    display_pids+=($!)
    sleep 1
}
