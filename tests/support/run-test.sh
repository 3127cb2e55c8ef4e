#!/bin/sh
# Runs one test program with a fresh, private HOME that is removed afterwards,
# so no test reads or writes the real home directory.
home=$(mktemp -d "${TMPDIR:-/tmp}/velmorand-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
trap 'exit 130' INT TERM
HOME=$home
export HOME
cd "$home" || exit 1
"$@"
