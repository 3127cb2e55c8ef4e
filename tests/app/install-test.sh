#!/bin/sh
# Installs the program into the prefix the build was configured for (a folder
# inside the build), then starts the installed program with a private HOME and
# no MODULEPATH on a project of the shipped "generic" module. The module's
# "open project:" event, run when the module has loaded, must print its line.
# Then the same with the program installed under another prefix, given at
# install time as users do for ~/.local, while the configured one holds
# nothing: the program finds the modules installed beside it.
set -e
build=$1
prefix=$2
other=$build/other-prefix

home=$(mktemp -d "${TMPDIR:-/tmp}/velmorand-install.XXXXXX")
pid=""
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; fi; rm -rf "$home"' EXIT
root=$home/work
mkdir -p "$home/.velmorand/projects" "$root"
printf '#Velmorand Project File\nRoot: %s\nModule: generic\n' "$root" \
    >"$home/.velmorand/projects/demo.velm"

# Starts the program installed under the prefix $1 and waits (30 s at most)
# until it has opened the project with its module.
opens_project() {
    out=$home/out
    (cd "$home" && exec env -u MODULEPATH HOME="$home" QT_QPA_PLATFORM=offscreen \
        "$1/bin/velmorand" --no-splash demo) >"$out" 2>&1 &
    pid=$!
    expected="velmorand: project work opened in $root"
    tries=0
    while [ $tries -lt 300 ]; do
        if grep -qF "$expected" "$out"; then
            echo "installed program loaded the generic module from $1"
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            pid=""
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
        tries=$((tries + 1))
    done
    echo "the program installed in $1 did not open the project with its module; it printed:" >&2
    cat "$out" >&2
    return 1
}

rm -rf "$prefix" "$other"
cmake --install "$build" >/dev/null
opens_project "$prefix"

rm -rf "$prefix"
cmake --install "$build" --prefix "$other" >/dev/null
opens_project "$other"
rm -rf "$other"
