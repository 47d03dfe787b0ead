#!/usr/bin/env bash
# Every file the README links to or shows is in the repository.
#   ReadmeLinks.sh <source folder>
set -euo pipefail
root=$1
missing=0
while read -r target; do
    if [ ! -e "$root/$target" ]; then
        echo "README.md links to $target, which does not exist" >&2
        missing=1
    fi
done < <(grep -o -E '\]\([^)#]+\)' "$root/README.md" | sed -E 's/^\]\((.*)\)$/\1/' | grep -v -E '^[a-z]+://' | sort -u)
[ "$missing" -eq 0 ] && echo "every link in README.md resolves"
