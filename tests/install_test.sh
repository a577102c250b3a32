#!/bin/sh
# Installs the build into a temporary prefix and starts the installed program by name
# from the PATH, in another directory, with the headless driver: it must find its files
# beside itself, show the picture and end cleanly. The manual page must render.
# Arguments: the build directory, the make_samples program.
set -eu
build=$1
samples=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix=$top/prefix
work=$top/work
mkdir -p "$work"

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
home=$prefix/lib/lumorama
for file in bin/lumorama lib/lumorama/lumorama lib/lumorama/SVGA256.BGI \
            share/man/man1/lumorama.1; do
    [ -e "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/lumorama" ] || fail "bin/lumorama cannot be run"
# The window's compose table goes beside the program wherever the build made one.
if [ -e "$build/lumorama.compose" ]; then
    cmp -s "$build/lumorama.compose" "$home/lumorama.compose" ||
        fail "lumorama.compose was not installed beside the program"
fi

# The installed driver is the window's; the settings beside the program choose a
# headless one for this run.
"$samples" "$work" >/dev/null
picture=$(ls "$work"/*.gif | head -n 1)
cat >"$work/HEADLESS.BGI" <<END
backend = headless
script = $work/script.txt
trace = $work/trace.txt
snapshots = $work
END
echo "svga = $work/HEADLESS.BGI" >"$home/lumorama.cfg"
printf 'wait 300\nsnap shown\nkey e\nwait 300\nkey y\n' >"$work/script.txt"

cd "$work"
status=0
PATH=$prefix/bin:$PATH lumorama -q "$(basename "$picture")" >out.txt 2>err.txt || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat err.txt)"
grep -q ' message Core avail' trace.txt || fail "no picture shown: $(cat trace.txt)"
grep -q ' exit 0$' trace.txt || fail "no clean end in the trace"
[ -s shown.gif ] || fail "no snapshot of the picture"

# Started by the launcher's own path from elsewhere, the program is the same.
cd "$top"
status=0
"$prefix/bin/lumorama" -h >out.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "usage: exit status $status"
grep -q 'Lumorama Version 1.0' err.txt || fail "usage: $(cat err.txt)"

if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/lumorama.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page: $warnings"
    MANWIDTH=80 man -l "$prefix/share/man/man1/lumorama.1" 2>/dev/null | grep -q 'EXIT STATUS' ||
        fail "manual page did not render"
fi
echo "install test: passed"
