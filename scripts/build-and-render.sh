#!/usr/bin/env bash
# The main job: installs what the build needs, builds everything, renders an example through
# the built plug-in into build/examples/, makes the Debian package and installs the plug-in for
# the current user (~/.vst3, ~/.lv2, and the Standalone and loftmere-render in ~/.local/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${LOFTMERE_BUILD_DIR:-$root/build}
artefacts=$build_dir/source/Loftmere_artefacts/Release

"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh"

examples=$build_dir/examples
mkdir -p "$examples"
# A short dry phrase: plucked notes, then silence for the room to ring out.
sox -n -r 48000 -b 24 -c 1 "$examples/notes.wav" \
    synth 0.3 pluck E3 gain -6 : synth 0.3 pluck G3 gain -6 : synth 0.3 pluck B3 gain -6 \
    : synth 0.6 pluck E4 gain -6 : synth 2.0 sine 0 gain -6
sox "$examples/notes.wav" -c 2 "$examples/dry.wav" gain -n -6 && rm "$examples/notes.wav"

render=$build_dir/tools/loftmere-render
# The same phrase in each room: room 1's centre (index 4) and its default microphone (5),
# room 2 from its first ledge (17), room 3's A (20); then a long stretched room.
wet_files=()
for microphone in 4 5 17 20; do
    wet="$examples/wet-microphone-$microphone.wav"
    "$render" "$examples/dry.wav" "$wet" --microphone "$microphone" --set Mix=50 --tail 1.5 --quiet
    wet_files+=("$wet")
done
"$render" "$examples/dry.wav" "$examples/wet-large.wav" --microphone 9 --set Mix=60 --set Size=100 \
    --set "Pre Delay=0.4" --set "High Cut=0.8" --tail 2.5 --quiet
wet_files+=("$examples/wet-large.wav")
"$build_dir/tools/plot/loftmere-plot" "$examples/comparison.png" "$examples/dry.wav" "${wet_files[@]}"
echo "Rendered examples and their comparison.png in $examples"

# The Debian package of this build, for installing on other machines.
(cd "$build_dir" && cpack -G DEB > cpack.log) && echo "Packaged $(ls "$build_dir"/loftmere_*.deb)"

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/LOFTMERE.vst3" "$HOME/.lv2/LOFTMERE.lv2"
cp -r "$artefacts/VST3/LOFTMERE.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/LOFTMERE.lv2" "$HOME/.lv2/"
cp "$artefacts/Standalone/LOFTMERE" "$HOME/.local/bin/loftmere"
cp "$render" "$HOME/.local/bin/loftmere-render"
echo "Installed LOFTMERE in $HOME/.vst3, $HOME/.lv2 and $HOME/.local/bin"
