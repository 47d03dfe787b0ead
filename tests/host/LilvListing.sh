#!/usr/bin/env bash
# The built LV2 bundle as lilv, the LV2 library most Linux hosts (Ardour, Carla, Qtractor)
# use, describes it: the bundle it comes from, its name, maker (with a way to reach them)
# and class.
#   LilvListing.sh <LV2 bundle folder> <plug-in URI>
set -euo pipefail
bundle=$1
uri=$2
# The build's folder first: a copy installed elsewhere must not stand in for it.
info=$(LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2" lv2info "$uri" 2> /dev/null)

fail() {
    echo "FAIL: $*" >&2
    echo "$info" >&2
    exit 1
}

echo "$info" | grep -q "Bundle: *file://$bundle/\?$" || fail "lv2info did not read the built bundle $bundle"
for expected in "Name: *LOFTMERE$" "Class: *Reverb Plugin$" "Author: *Quenby Audio$" \
    "Author Email: *mailto:plugins@quenby.audio$" "Author Homepage: *https://quenby.audio$"; do
    echo "$info" | grep -q -E "^[[:space:]]*$expected" || fail "lv2info does not show '$expected'"
done
echo "lilv lists LOFTMERE as a reverb by Quenby Audio from $bundle"
