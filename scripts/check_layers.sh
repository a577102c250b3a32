#!/usr/bin/env bash
# Checks that the folders of src/ include each other in one direction only: every
# '#include "folder/..."' line is an edge from the including file's folder to the
# included one (each room of the platform counts as a folder of its own), and the
# edges must form no cycle. Prints the folders from the ground up; fails, naming the
# folders of a cycle and the pairs that include each other, when there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"

folder() {   # src-relative path -> folder
    case "$1" in
        platform/*/*) local rest=${1#platform/}; echo "platform/${rest%%/*}" ;;
        */*) echo "${1%%/*}" ;;
        *) echo "." ;;
    esac
}

edges=$(
    find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort | while read -r file; do
        from=$(folder "$file")
        { grep -o '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" || true; } |
            sed 's/.*"\(.*\)"/\1/' | while read -r included; do
            [ -e "$included" ] || continue          # a generated or a system header
            to=$(folder "$included")
            [ "$from" != "$to" ] && echo "$to $from"
        done
    done | sort -u
)

mutual=$(echo "$edges" | awk 'NF == 2 { seen[$1 " " $2] = 1 }
    END { for (e in seen) { split(e, p, " "); if (p[1] < p[2] && (p[2] " " p[1]) in seen) print p[1] " <-> " p[2] } }' | sort)
if ! order=$(echo "$edges" | tsort 2>/tmp/check_layers.$$); then
    echo "check_layers: the folders of src/ include each other in a cycle:" >&2
    sed -e 's/^tsort: -: input contains a loop:/ a loop:/' -e 's/^tsort: /    /' /tmp/check_layers.$$ >&2
    [ -n "$mutual" ] && { echo "pairs that include each other:"; echo "$mutual"; } >&2
    rm -f /tmp/check_layers.$$
    exit 1
fi
rm -f /tmp/check_layers.$$
echo "layers from the ground up (no cycle):"
echo "$order" | sed 's/^/  /'
