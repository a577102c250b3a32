#!/bin/sh
# Starts the installed Lumorama by its full path, so that it finds its files beside it
# however this launcher was reached.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/lumorama/lumorama" "$@"
