#!/bin/sh
# Installs the program into the prefix the build was configured for (a folder
# inside the build), then starts the installed program with a private HOME and
# no MODULEPATH on a project of the shipped "generic" module. The module's
# "open project:" event, run when the module has loaded, must print its line.
set -e
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" >/dev/null

home=$(mktemp -d "${TMPDIR:-/tmp}/velmorand-install.XXXXXX")
trap 'kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
root=$home/work
mkdir -p "$home/.velmorand/projects" "$root"
printf '#Velmorand Project File\nRoot: %s\nModule: generic\n' "$root" \
    >"$home/.velmorand/projects/demo.velm"

out=$home/out
(cd "$home" && exec env -u MODULEPATH HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/velmorand" --no-splash demo) >"$out" 2>&1 &
pid=$!
expected="velmorand: project work opened in $root"
tries=0
while [ $tries -lt 300 ]; do
    if grep -qF "$expected" "$out"; then
        echo "installed program loaded the generic module from $prefix"
        exit 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
    tries=$((tries + 1))
done
echo "the installed program did not open the project with its module; it printed:" >&2
cat "$out" >&2
exit 1
