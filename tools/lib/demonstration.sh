# Sourced by tools/demo and tools/measure after tools/lib/private-display.sh:
# the phases of `mirtel --demo`, waited for rather than given pauses. The
# caller sets demo_log to the file the demonstration writes to, width and
# height to the screen's size, and tools_build to the build directory that
# holds mirtel_input_area.

demo_overlay='^Mirtel \(guida\)$'
input_area=$tools_build/libs/x11/mirtel_input_area

# Runs "$@" until it succeeds; fails after a minute, which only a broken run
# takes.
wait_until() {
    local give_up=$((SECONDS + 60))
    until "$@"; do
        if ((SECONDS >= give_up)); then
            echo "waited a minute in vain for: $*" >&2
            return 1
        fi
        sleep 0.1
    done
}

# With nothing to show the overlay shrinks to one pixel, in the helper's
# first frame, which comes after it has grabbed the key.
parked() {
    xdotool search --onlyvisible --name "$demo_overlay" getwindowgeometry --shell 2>/dev/null | grep -qx 'WIDTH=1'
}
# The panel shows, and takes the pointer.
panel_shown() {
    "$input_area" "$demo_overlay" >/dev/null
}
# While the helper thinks, the overlay takes the pointer everywhere.
thinking() {
    local area
    area=$("$input_area" "$demo_overlay") || return 1
    eval "$area"
    ((WIDTH == width && HEIGHT == height))
}
said() {
    grep -qF "[voce] $1" "$demo_log"
}
# The panel has come to rest somewhere new (not over the whole screen, where
# the overlay takes the pointer while the helper thinks); with a picture's
# name, the screen is saved there the moment the panel is found at rest.
rest=
panel_rests_anew() { # [picture.ppm]
    local area
    area=$("$wait_for" ${1:+--save "$1"} input-area "$demo_overlay") || return 1
    eval "$area"
    ((WIDTH != width || HEIGHT != height)) && [[ "$X $Y $WIDTH $HEIGHT" != "$rest" ]] || return 1
    rest="$X $Y $WIDTH $HEIGHT"
}
# A step is shown once the helper says it and its panel has come to rest.
step_shown() { # line [picture.ppm]
    wait_until said "$1"
    wait_until panel_rests_anew "${2:-}"
}

click_at() {
    xdotool mousemove "$1" "$2" click 1
}
# The centre of the demonstration's targets, as fractions of the screen.
click_fraction() {
    click_at "$(awk "BEGIN { printf \"%d\", $1 * $width }")" "$(awk "BEGIN { printf \"%d\", $2 * $height }")"
}
# The Next button spans the panel above the pill row at the bottom of the
# panel's area, where the overlay takes the pointer.
press_panel_button() {
    eval "$("$input_area" "$demo_overlay")"
    click_at $((X + WIDTH / 2)) $((Y + HEIGHT - 116))
}
