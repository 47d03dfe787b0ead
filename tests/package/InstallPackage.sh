#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a scratch root and checks
# what a user gets: the files where hosts and menus look for them, dependencies that cover
# every shared library the installed programs link, and an installed loftmere-render that
# finds and plays the installed VST3 and LV2, and the factory presets in every form.
#   InstallPackage.sh <build folder> <source folder>
set -euo pipefail
build_dir=$1
source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack could not build the package"; }
debs=("$scratch"/out/loftmere_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no loftmere_*.deb"
deb=${debs[0]}
echo "package: $(basename "$deb")"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
arch=$(uname -m)
for file in \
    usr/lib/vst3/LOFTMERE.vst3/Contents/$arch-linux/LOFTMERE.so \
    usr/lib/lv2/LOFTMERE.lv2/libLOFTMERE.so \
    usr/lib/lv2/LOFTMERE.lv2/manifest.ttl \
    usr/lib/lv2/LOFTMERE.lv2/dsp.ttl \
    usr/bin/loftmere \
    usr/bin/loftmere-render \
    usr/share/applications/loftmere.desktop \
    usr/share/doc/loftmere/copyright; do
    [ -f "$root/$file" ] || fail "the package does not install /$file"
done
[ -x "$root/usr/bin/loftmere" ] && [ -x "$root/usr/bin/loftmere-render" ] || fail "the programs are not executable"
# The menu entry names its icon, which the package puts in the hicolor theme at each size.
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/loftmere.desktop")
[ -n "$icon" ] || fail "the menu entry names no icon"
for size in 16 24 32 48 64 128 256 512; do
    file=usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$root/$file" ] || fail "the package does not install /$file"
    file -b "$root/$file" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "/$file is not a $size x $size PNG with transparency: $(file -b "$root/$file")"
done
# Every factory preset, unchanged, in each form's own place: inside the VST3 and LV2 bundles
# and beside the Standalone's bin folder.
presets=("$source_dir"/presets/factory/*.preset)
[ "${#presets[@]}" -ge 13 ] && [ -f "${presets[0]}" ] || fail "no factory presets in $source_dir/presets/factory"
for folder in usr/lib/vst3/LOFTMERE.vst3/Contents/Resources/presets usr/lib/lv2/LOFTMERE.lv2/presets usr/share/loftmere/presets; do
    for preset in "${presets[@]}"; do
        cmp -s "$preset" "$root/$folder/$(basename "$preset")" ||
            fail "the package does not install /$folder/$(basename "$preset") as it ships"
    done
    count=$(find "$root/$folder" -type f | wc -l)
    [ "$count" -eq "${#presets[@]}" ] || fail "/$folder holds $count files, not the ${#presets[@]} factory presets"
done
echo "factory presets: ${#presets[@]} in each of the VST3, the LV2 and share/loftmere/presets"
unexpected=$(find "$root" -type f | grep -v -E "^$root/usr/(lib/vst3|lib/lv2|bin|share/applications|share/icons|share/doc|share/loftmere/presets)/" || true)
[ -z "$unexpected" ] || fail "the package installs files outside its folders: $unexpected"

# Every shared library an installed binary needs must come from a package the .deb depends on,
# and so must the X11 libraries the window opens at run time.
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
depends_on() {
    echo "$depends" | tr ',|' '\n\n' | awk '{ print $1 }' | grep -q -x -F "$1"
}
for package in libx11-6 libxext6; do
    depends_on "$package" || fail "the package does not depend on $package, which the window needs"
done
while read -r library; do
    path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && !found { found = $NF } END { print found }')
    [ -n "$path" ] || fail "no system library $library"
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path") || fail "no package owns $path"
    owner=${owner%%:*}
    depends_on "$owner" || fail "$library comes from $owner, which the package does not depend on"
done < <(find "$root/usr" -type f \( -name '*.so' -o -perm -u+x \) -exec sh -c 'file -b "$1" | grep -q ELF && objdump -p "$1"' _ {} \; |
    awk '$1 == "NEEDED" { print $2 }' | sort -u)

# The installed tool, run from the scratch root, renders through the plug-ins installed
# beside it: the VST3 it finds itself, the LV2 by its bundle folder.
sox -n -r 48000 -b 24 -c 2 "$scratch/dry.wav" synth 0.2 pluck C4 gain -6 : synth 0.3 sine 0 gain -6
render=$root/usr/bin/loftmere-render
# A user with no other copy of LOFTMERE: nothing in their own plug-in folders.
export HOME=$scratch/home
mkdir -p "$HOME"
vst3_out=$("$render" "$scratch/dry.wav" "$scratch/vst3.wav" --microphone 12 --set Mix=100 --tail 0.5 2>&1) ||
    fail "the installed loftmere-render could not render through the VST3: $vst3_out"
echo "$vst3_out" | grep -q "$root/usr/lib/vst3/LOFTMERE.vst3" ||
    fail "the installed loftmere-render did not load the installed VST3: $vst3_out"
lv2_out=$("$render" "$scratch/dry.wav" "$scratch/lv2.wav" --format lv2 --plugin "$root/usr/lib/lv2/LOFTMERE.lv2" \
    --microphone 12 --set Mix=100 --tail 0.5 2>&1) ||
    fail "the installed loftmere-render could not render through the installed LV2: $lv2_out"

# A factory preset by name, from the installed VST3's own copy.
preset_out=$(cd "$scratch" && "$render" "$scratch/dry.wav" "$scratch/preset.wav" --preset "Hall Send" --tail 0.5 2>&1) ||
    fail "the installed loftmere-render could not render the factory preset \"Hall Send\": $preset_out"
level=$(sox "$scratch/preset.wav" -n trim 0.35 stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
awk -v level="$level" 'BEGIN { exit !(level > 0.001 && level < 1.0) }' ||
    fail "the installed factory preset \"Hall Send\" plays no room after the note (peak $level)"
echo "factory preset \"Hall Send\": the room rings on after the note at peak $level"

# Mix 100 plays the room alone: its sound lasts into the silence after the note.
for format in vst3 lv2; do
    level=$(sox "$scratch/$format.wav" -n trim 0.35 stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
    awk -v level="$level" 'BEGIN { exit !(level > 0.001 && level < 1.0) }' ||
        fail "the installed $format plug-in's room is not heard after the note (peak $level)"
    echo "$format: the room rings on after the note at peak $level"
done
echo "The package installs and plays."
