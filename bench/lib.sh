# The set-up the window benchmarks share, sourced after their checks:
#   . "$ROOT/bench/lib.sh"
# It makes the work folder $WORK, removed on exit together with the X server ($XVFB)
# and a viewer left running ($VIEWER); start_xvfb brings up the server, copy_pictures
# fills a folder for a run.

WORK=$(mktemp -d /tmp/lumorama-bench-XXXXXX)
XVFB=
VIEWER=
cleanup() {
    [ -n "$VIEWER" ] && kill "$VIEWER" 2>/dev/null || true
    [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# start_xvfb SCREEN: Xvfb with a screen of SCREEN (e.g. 1600x1200x24) on a free display,
# exported as DISPLAY; sound goes to SDL's dummy driver.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
    XVFB=$!
    local tries=0
    until [ -s "$WORK/display" ]; do
        tries=$((tries + 1))
        [ $tries -gt 100 ] && { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.05
    done
    DISPLAY=:$(cat "$WORK/display")
    SDL_AUDIODRIVER=dummy
    export DISPLAY SDL_AUDIODRIVER
}

# copy_pictures DIR N: DIR made with N copies of $SOURCE (h001.gif ...) and a link to
# $PROGRAM, so that the program reads its settings there.
copy_pictures() {
    mkdir -p "$1"
    i=1
    while [ "$i" -le "$2" ]; do
        cp "$SOURCE" "$1/$(printf 'h%03d.gif' "$i")"
        i=$((i + 1))
    done
    ln -s "$PROGRAM" "$1/lumorama"
}
