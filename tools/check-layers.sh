#!/bin/sh
# Checks the include graph of the sources against the layers of the program:
#   common/                 nothing above it
#   textview/, modules/     common/
#   capture/, editor/       common/, textview/, modules/
#   tree/                   common/, modules/
#   navigator/              common/, modules/, tree/, capture/
#   app/                    everything
# Every '#include "folder/..."' line of a file in src/<folder>/ must name its
# own folder or one the list allows; a file beside the including one (such as
# "pictures/x.xpm" below common/) counts as its own folder. A folder that the
# list does not know fails, so that a new one is placed in it first.
#
# Usage: check-layers.sh [source folder]   (default: the src/ of this checkout)
# Prints each include that breaks the layers and exits 1; 0 when none does.
set -u
src=${1:-$(dirname "$0")/../src}
if [ ! -d "$src" ]; then
    echo "check-layers: no folder $src" >&2
    exit 2
fi

# The folders that files of a folder may include, besides their own.
allowed() {
    case "$1" in
    common) echo "" ;;
    textview | modules) echo "common" ;;
    capture | editor) echo "common textview modules" ;;
    tree) echo "common modules" ;;
    navigator) echo "common modules tree capture" ;;
    app) echo "common textview modules capture editor tree navigator" ;;
    *) echo "?" ;;
    esac
}

failures=0
list=$(mktemp) || exit 2
trap 'rm -f "$list" "$list.inc"' EXIT
(cd "$src" && find . -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) | sort) >"$list"
while IFS= read -r file; do
    file=${file#./}
    folder=${file%%/*}
    [ "$folder" = "$file" ] && folder=""
    may=$(allowed "$folder")
    if [ "$may" = "?" ]; then
        echo "$src/$file: the folder '$folder' has no place in the layers"
        failures=$((failures + 1))
        continue
    fi
    # "line:path" of each include of a path with a folder in it.
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$src/$file" |
        sed 's/^\([0-9]*\):.*"\([^"]*\)".*/\1:\2/' >"$list.inc"
    while IFS=: read -r line path; do
        target=${path%%/*}
        # A file beside the including one.
        [ -e "$src/$(dirname "$file")/$path" ] && continue
        [ "$target" = "$folder" ] && continue
        ok=no
        for name in $may; do
            [ "$name" = "$target" ] && ok=yes
        done
        if [ "$ok" = no ]; then
            echo "$src/$file:$line: $folder/ may not include $path"
            failures=$((failures + 1))
        fi
    done <"$list.inc"
done <"$list"
rm -f "$list.inc"
if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures include(s) break the layers"
    exit 1
fi
echo "check-layers: every include keeps to the layers"
exit 0
