#!/usr/bin/env bash
# Renders the README's audio examples: short dry sources, made with sox, and the same audio
# played through the built plug-in (loftmere-render), as 16-bit FLAC pairs in docs/audio/.
# Every source ends in silence, so the dry and the wet file of a pair are the same length.
#   make-audio-examples.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build}
render=$build_dir/tools/loftmere-render
out=$root/docs/audio
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x "$render" ] || { echo "build the project first: no $render" >&2; exit 1; }
mkdir -p "$out"

rate=44100
# sox in repeatable mode: the noise in the drums is the same on every run.
synth() {
    sox -R -n -r "$rate" -b 24 -c 1 "$@"
}

# Plucked guitar: a phrase of eight notes.
notes=()
for note in E3 B3 E4 G4 F#4 E4 B3 G3; do
    synth "$work/note-${#notes[@]}.wav" synth 0.32 pluck "$note" gain -8
    notes+=("$work/note-${#notes[@]}.wav")
done
synth "$work/rest.wav" synth 2.5 sine 0 gain -90
sox "${notes[@]}" "$work/rest.wav" "$work/guitar.wav"

# Drums: two bars of kick, snare and hi-hat at 120 BPM, in eighth notes.
step=0.25
synth "$work/kick.wav" synth "$step" sine 110:40 fade q 0.002 "$step" 0.2 gain -4
synth "$work/snare-noise.wav" synth "$step" noise band 1800 1400 fade q 0.001 "$step" 0.22 gain -8
synth "$work/snare-tone.wav" synth "$step" sine 190 fade q 0.001 "$step" 0.2 gain -10
sox -m "$work/snare-noise.wav" "$work/snare-tone.wav" "$work/snare.wav"
synth "$work/hat.wav" synth 0.05 noise gain -14 highpass 7000 fade q 0.001 0.05 0.045 pad 0 0.2
sox -m "$work/kick.wav" "$work/hat.wav" "$work/kick-hat.wav"
sox -m "$work/snare.wav" "$work/hat.wav" "$work/snare-hat.wav"
bar=("$work/kick-hat.wav" "$work/hat.wav" "$work/snare-hat.wav" "$work/hat.wav"
     "$work/kick-hat.wav" "$work/kick-hat.wav" "$work/snare-hat.wav" "$work/hat.wav")
synth "$work/drum-rest.wav" synth 1.5 sine 0 gain -90
sox "${bar[@]}" "${bar[@]}" "$work/drum-rest.wav" "$work/drums.wav"

# Keys: three short chord stabs, each a soft triangle chord that dies away.
stab() {
    local name=$1
    shift
    local voices=()
    for note in "$@"; do
        synth "$work/$name-$note.wav" synth 0.45 triangle "$note" fade q 0.005 0.45 0.4 gain -14
        voices+=("$work/$name-$note.wav")
    done
    sox -m "${voices[@]}" "$work/$name.wav"
}
stab stab1 C4 E4 G4 B4
stab stab2 A3 C4 E4 G4
stab stab3 F3 A3 C4 E4
synth "$work/gap.wav" synth 0.35 sine 0 gain -90
synth "$work/keys-rest.wav" synth 3.5 sine 0 gain -90
sox "$work/stab1.wav" "$work/gap.wav" "$work/stab2.wav" "$work/gap.wav" "$work/stab3.wav" "$work/keys-rest.wav" "$work/keys.wav"

# One clap: a burst of noise with a fast decay, to hear a room on its own.
synth "$work/clap-hit.wav" synth 0.08 noise band 1200 900 fade q 0.001 0.08 0.075 gain -3
synth "$work/clap-rest.wav" synth 3.9 sine 0 gain -90
sox "$work/clap-hit.wav" "$work/clap-rest.wav" "$work/clap.wav"

# name, source, then the plug-in's settings.
example() {
    local name=$1 source=$2
    shift 2
    sox -D "$work/$source.wav" -b 16 -c 2 "$out/$name-dry.flac"
    "$render" "$work/$source.wav" "$out/$name-wet.flac" --bits 16 --quiet --tail 0 "$@"
    echo "$name: $(basename "$out/$name-dry.flac") and $(basename "$out/$name-wet.flac")"
}
example guitar-live-room guitar --microphone 5 --set Mix=35
example drums-small-room drums --microphone 20 --set Mix=30 --set "Low Cut=0.2"
example keys-hall keys --microphone 17 --set Mix=45 --set Size=70 --set "Pre Delay=0.2"
example clap-hall-stretched clap --microphone 9 --set Mix=100 --set Size=100 --set "High Cut=0.8" --set Input=6 --set Output=6
