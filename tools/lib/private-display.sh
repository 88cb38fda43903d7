# Sourced by tools/demo, tools/measure and tools/screenshots: starts an X
# server of our own (Xvfb on a free display number, no TCP) with a
# compositing manager and exports DISPLAY; start_private_display adds a flat
# background and a system tray. Each program is waited for, not given a
# pause: a busy machine takes longer than any pause. Everything started here
# ends when the calling script exits.
#
# The caller sets tools_build to the build directory that holds
# mirtel_wait_for.

wait_for=$tools_build/libs/x11/mirtel_wait_for
display_pids=()
end_private_display() {
    for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap end_private_display EXIT

start_x_server() { # width height
    # Xvfb picks a free display number itself and writes it to its output
    # once it takes connections.
    exec 3< <(exec Xvfb -displayfd 1 -nolisten tcp -screen 0 "$1x$2x24" 2>/dev/null)
    display_pids+=($!)
    local number
    read -r -t 60 number <&3 || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"
    xcompmgr >/dev/null 2>&1 & display_pids+=($!)
    "$wait_for" compositor || { echo "xcompmgr did not start" >&2; return 1; }
}

# Waits until a window named $1 is mapped.
window_mapped() {
    timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null ||
        { echo "no window $1 came" >&2; return 1; }
}

start_private_display() { # width height
    start_x_server "$1" "$2"
    # Xvfb shows black without a window of some colour below.
    xlogo -title desktop -bg '#355a7a' -fg '#355a7a' -geometry "$1x$2+0+0" >/dev/null 2>&1 & display_pids+=($!)
    window_mapped desktop
    trayer --edge top --align right --widthtype request --height 32 --transparent false >/dev/null 2>&1 &
    display_pids+=($!)
    # An icon docks only once the tray has taken its selection.
    "$wait_for" tray || { echo "trayer did not start" >&2; return 1; }
}
