#!/usr/bin/env bash
# Starts the built Standalone on settings files it cannot use, each in a home folder of its
# own. Each time it must open its window within a few seconds and keep running, show the
# notice that its settings were reset, and have moved the file aside untouched (as
# LOFTMERE.settings.bad); started again, it must come up without the notice and without
# moving anything else aside. A good file, and no file at all, must be used as they are.
#   UnreadableSettings.sh <Standalone binary> [case ...]
# Needs an X display of its own: run it under scripts/run-with-display.sh --bare.
set -euo pipefail
app=$1
shift
start_seconds=10
settle_seconds=1

main_window='"LOFTMERE":'
notice_window='"LOFTMERE: settings reset":'

work=$(mktemp -d)
app_pid=
cleanup() {
    [ -z "$app_pid" ] || kill -KILL "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A plug-in state the way the Standalone saves it: the processor's block (a magic number, the
# XML's length, the XML and a zero) in juce::MemoryBlock's base64, "<bytes>.<characters>", six
# bits a character from the lowest bit up.
state_block() {
    perl -e '
        my $block = pack ("VV", 0x21324356, length $ARGV[0]) . $ARGV[0] . "\0";
        my @alphabet = split //, ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        my $bits = unpack ("b*", $block) . "00000";
        my $count = int ((length ($block) * 8 + 5) / 6);
        print length ($block), ".",
            join ("", map { $alphabet[oct ("0b" . scalar reverse substr ($bits, $_ * 6, 6))] } 0 .. $count - 1);
    ' "$1"
}
good_state=$(state_block '<op selected_microphone="3"/>')

# A settings file as juce::PropertiesFile writes it, holding the given VALUE lines.
settings_with() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n'
    printf '  %s\n' "$@"
    printf '</PROPERTIES>\n'
}

# Writes case $1's settings file to $2. Cases starting with "good" or "no_file" must be used
# as they are; every other one must be moved aside.
write_settings() {
    local file=$2
    case $1 in
        no_file) ;;
        good)
            settings_with '<VALUE name="windowX" val="-12"/>' '<VALUE name="windowY" val="40"/>' \
                '<VALUE name="audioSetup">' \
                '  <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="default" audioInputDeviceName="default" audioDeviceRate="48000.0" audioDeviceBufferSize="256" audioDeviceInChans="11" audioDeviceOutChans="11"/>' \
                '</VALUE>' \
                '<VALUE name="shouldMuteInput" val="1"/>' \
                '<VALUE name="lastStateFile" val="/home/someone/Rooms &amp; &lt;takes&gt;/hall.state"/>' \
                "<VALUE name=\"filterState\" val=\"$good_state\"/>" >"$file" ;;
        state_size_overflows) settings_with '<VALUE name="filterState" val="4294967295.ABCD"/>' >"$file" ;;
        state_size_negative) settings_with '<VALUE name="filterState" val="-1.ABCD"/>' >"$file" ;;
        state_size_beyond_data) settings_with '<VALUE name="filterState" val="300000000.ABCD"/>' >"$file" ;;
        state_cut_short) settings_with "<VALUE name=\"filterState\" val=\"${good_state%?????}\"/>" >"$file" ;;
        state_not_base64) settings_with '<VALUE name="filterState" val="not a saved state"/>' >"$file" ;;
        not_xml) printf 'volume = 11\nroom = hall\n' >"$file" ;;
        binary_blob) perl -e 'print map { chr (($_ * 37 + 11) % 256) } 0 .. 4095' >"$file" ;;
        xml_cut_short) settings_with "<VALUE name=\"filterState\" val=\"$good_state\"/>" | head -c 60 >"$file" ;;
        other_document) printf '<?xml version="1.0"?>\n<op selected_microphone="3"/>\n' >"$file" ;;
        huge_file)
            settings_with '<VALUE name="shouldMuteInput" val="1"/>' >"$file"
            truncate -s 256M "$file" ;;
        folder) mkdir -p "$file/inside" ;;
        fifo) mkfifo "$file" ;;
        audio_setup_not_xml) settings_with '<VALUE name="audioSetup" val="DEVICESETUP rate=48000"/>' >"$file" ;;
        audio_setup_malformed) settings_with '<VALUE name="audioSetup" val="&lt;DEVICESETUP audioDeviceRate=&quot;48000"/>' >"$file" ;;
        audio_setup_huge_buffer)
            settings_with '<VALUE name="audioSetup">' \
                '  <DEVICESETUP deviceType="ALSA" audioDeviceRate="48000.0" audioDeviceBufferSize="2000000000"/>' \
                '</VALUE>' >"$file" ;;
        audio_setup_rate_not_a_number)
            settings_with '<VALUE name="audioSetup">' '  <DEVICESETUP deviceType="ALSA" audioDeviceRate="nan"/>' \
                '</VALUE>' >"$file" ;;
        mute_not_a_flag) settings_with '<VALUE name="shouldMuteInput" val="off"/>' >"$file" ;;
        *)
            echo "no such case: $1" >&2
            exit 2 ;;
    esac
}

all_cases=(no_file good state_size_overflows state_size_negative state_size_beyond_data state_cut_short
    state_not_base64 not_xml binary_blob xml_cut_short other_document huge_file folder fifo
    audio_setup_not_xml audio_setup_malformed audio_setup_huge_buffer audio_setup_rate_not_a_number
    mute_not_a_flag)

window_shown() { xwininfo -root -tree 2>/dev/null | grep -qF "$1"; }

problem=
fail() { problem=$*; }

# Starts the Standalone with home folder $1 and waits for its window.
start_app() {
    HOME=$1 "$app" >>"$1/output.log" 2>&1 &
    app_pid=$!
    local deadline=$((SECONDS + start_seconds))
    until window_shown "$main_window"; do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            local status=0
            wait "$app_pid" || status=$?
            app_pid=
            fail "it ended before its window appeared (exit status $status): $(tail -n 3 "$1/output.log" | tr '\n' ' ')"
            return 1
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "its window did not appear within $start_seconds s"
            return 1
        fi
        sleep 0.1
    done
    sleep "$settle_seconds"
    if ! kill -0 "$app_pid" 2>/dev/null; then
        fail "it ended within $settle_seconds s of opening its window"
        return 1
    fi
}

# Ends the Standalone as Ctrl+C in its terminal does, which lets it save its settings.
stop_app() {
    kill -INT "$app_pid"
    local deadline=$((SECONDS + start_seconds))
    while kill -0 "$app_pid" 2>/dev/null; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "it did not quit within $start_seconds s of an interrupt"
            return 1
        fi
        sleep 0.1
    done
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    if [ "$status" -ne 0 ]; then
        fail "it quit with exit status $status"
        return 1
    fi
}

# What identifies the file at $1 (device, inode, type) and, for a small regular file, its bytes.
fingerprint() {
    stat -c '%d:%i %F' "$1"
    if [ -f "$1" ] && [ "$(stat -c %s "$1")" -le 1048576 ]; then
        cksum <"$1"
    fi
}

run_case() {
    local name=$1
    local home=$work/$name
    local settings=$home/.config/LOFTMERE.settings
    mkdir -p "$home/.config"
    write_settings "$name" "$settings"

    if [ "$name" = no_file ] || [ "$name" = good ]; then
        start_app "$home" || return 1
        if window_shown "$notice_window"; then
            fail "it said its settings were reset"
            return 1
        fi
        stop_app || return 1
        if compgen -G "$settings.bad*" >/dev/null; then
            fail "it moved its settings aside"
            return 1
        fi
        if [ "$name" = good ] && ! grep -qF "val=\"$good_state\"" "$settings"; then
            fail "the saved state did not survive a start"
            return 1
        fi
        return 0
    fi

    local before
    before=$(fingerprint "$settings")
    start_app "$home" || return 1
    if ! window_shown "$notice_window"; then
        fail "it did not say its settings were reset"
        return 1
    fi
    stop_app || return 1
    if [ ! -e "$settings.bad" ] || [ "$(fingerprint "$settings.bad")" != "$before" ]; then
        fail "the unreadable file was not kept, untouched, as $settings.bad"
        return 1
    fi
    if ! grep -qF "$settings.bad" "$home/output.log"; then
        fail "its output does not say where the unreadable file was kept"
        return 1
    fi
    if [ ! -f "$settings" ]; then
        fail "it did not save fresh settings on quitting"
        return 1
    fi

    # The next start finds the fresh settings and uses them.
    start_app "$home" || return 1
    if window_shown "$notice_window"; then
        fail "the next start said again that the settings were reset"
        return 1
    fi
    stop_app || return 1
    if [ -e "$settings.bad-2" ]; then
        fail "the next start moved its settings aside again"
        return 1
    fi
}

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("${all_cases[@]}")
failed=0
for name in "${cases[@]}"; do
    problem=
    if run_case "$name"; then
        echo "ok      $name"
    else
        echo "FAILED  $name: $problem"
        failed=$((failed + 1))
        if [ -n "$app_pid" ]; then
            kill -KILL "$app_pid" 2>/dev/null || true
            wait "$app_pid" 2>/dev/null || true
            app_pid=
        fi
    fi
done
echo "$((${#cases[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
