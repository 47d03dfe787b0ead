/*
 * Turns the command line of the render tool into a RenderOptions, or into one message that says
 * what is wrong with it. parse_render_options walks the arguments once from left to right, passes
 * values to the strict number parsers or to parse_setting, and checks what depends on several
 * arguments after the walk. A failing helper returns an empty optional, and the first failure ends
 * the parse, so `error` describes one mistake. Values are range-checked here before they are
 * stored, while paths are only made absolute, not looked up on disk.
 */
#include "RenderOptions.h"
#include "AudioInput.h"
#include "ParameterIds.h"

#include <charconv>
#include <cmath>

namespace
{
// Builds the list for the unknown-parameter message from the parameter table itself, so the
// message follows the table when it changes. Each name is quoted because names may hold spaces,
// and is built from pointer and length, so it needs no terminating zero.
juce::String known_parameter_ids()
{
    juce::StringArray ids;
    for (const auto& entry : ParameterIds::table)
        ids.add ("\"" + juce::String (entry.id.data(), entry.id.size()) + "\"");
    return ids.joinIntoString (", ");
}

// Numbers on the command line are taken only when the whole text is one: digits, for a whole
// number; for a decimal one an optional sign, digits with an optional point, an optional
// exponent. No spaces, no hex, no "nan" or "inf", nothing after it.
std::optional<juce::int64> parse_whole_number (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    // from_chars would accept a leading minus, so this test is what refuses "-1". It also refuses
    // empty text, and works on bytes, so digits of other scripts fail too.
    if (utf8.empty() || utf8.find_first_not_of ("0123456789") != std::string::npos)
        return std::nullopt;
    juce::int64 value = 0;
    const auto [end, error] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);
    // Digits alone can still be too large: 9223372036854775808 is one more than the type holds,
    // and from_chars reports an error for it instead of wrapping.
    if (error != std::errc{} || end != utf8.data() + utf8.size())
        return std::nullopt;
    return value;
}

// Checks the grammar by hand first and converts afterwards, because from_chars on its own also
// reads "inf" and "nan" and stops quietly at trailing text.
std::optional<double> parse_decimal (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    // Returns the index of the first byte at or after `at` that is not a digit. With no digit
    // there it returns `at` itself, so a difference of two indices is a digit count, and starting
    // at the end of the text is allowed.
    const auto digits_from = [&] (size_t at)
    {
        while (at < utf8.size() && utf8[at] >= '0' && utf8[at] <= '9')
            ++at;
        return at;
    };

    size_t at = !utf8.empty() && (utf8[0] == '+' || utf8[0] == '-') ? 1 : 0;
    const auto whole_end = digits_from (at);
    // For "-12.5e1", `at` is 1 and whole_end 3, so two digits are counted. The point at 3 gives
    // fraction_end 5 and a third digit, the exponent's digit runs from 6 to 7, the end of the
    // text, and the result is -125.
    auto digits = whole_end - at;
    at = whole_end;
    if (at < utf8.size() && utf8[at] == '.')
    {
        const auto fraction_end = digits_from (at + 1);
        digits += fraction_end - (at + 1);
        at = fraction_end;
    }
    // Digits are counted over both sides of the point, so "5." and ".5" pass while "." and "+" do
    // not. Past this test the text is known not to be empty, which the look at utf8[0] below
    // relies on.
    if (digits == 0)
        return std::nullopt;
    if (at < utf8.size() && (utf8[at] == 'e' || utf8[at] == 'E'))
    {
        auto exponent = at + 1;
        if (exponent < utf8.size() && (utf8[exponent] == '+' || utf8[exponent] == '-'))
            ++exponent;
        at = digits_from (exponent);
        // An exponent needs at least one digit, so "1e" and "1e+" are refused.
        if (at == exponent)
            return std::nullopt;
    }
    if (at != utf8.size())
        return std::nullopt;

    // from_chars takes no leading '+'.
    const auto* first = utf8.data() + (utf8[0] == '+' ? 1 : 0);
    double value = 0.0;
    const auto [parsed_end, error] = std::from_chars (first, utf8.data() + utf8.size(), value);
    // The grammar puts no limit on size: "1e999" is well formed but too large for a double, and is
    // refused here.
    if (error != std::errc{} || parsed_end != utf8.data() + utf8.size() || !std::isfinite (value))
        return std::nullopt;
    return value;
}

// Splits one --set text into name and value, looks the name up in the parameter table and holds
// the value to that entry's range. `error` is written only when nothing is returned.
std::optional<RenderOptions::Setting> parse_setting (const juce::String& text, juce::String& error)
{
    // The last '=' separates, so "A=B=3" asks for a parameter named "A=B". The test below covers
    // both a missing sign (-1) and one with no name before it (0).
    const auto equals = text.lastIndexOfChar ('=');
    if (equals <= 0)
    {
        error = "--set needs ID=value, got \"" + text + "\"";
        return std::nullopt;
    }

    // Spaces around the name and the value are dropped here, since parse_decimal accepts none:
    // "Mix = 50" works. Spaces inside a name stay, as in "Pre Delay".
    const auto id = text.substring (0, equals).trim();
    const auto value_text = text.substring (equals + 1).trim();
    const auto* entry = ParameterIds::find (id.toStdString());
    if (entry == nullptr)
    {
        error = "unknown parameter \"" + id + "\"; the parameters are " + known_parameter_ids();
        return std::nullopt;
    }
    const auto number = parse_decimal (value_text);
    if (!number)
    {
        error = "the value for \"" + id + "\" is not a number: \"" + value_text + "\"";
        return std::nullopt;
    }
    const auto value = (float)*number;
    // The double is compared, not the narrowed float. With a maximum of 100, the text 100.000001
    // is refused although it would round to 100 as a float. Both ends of the range are allowed.
    if (!(*number >= entry->min && *number <= entry->max))
    {
        error = "the value " + value_text + " for \"" + id + "\" is outside its range " + juce::String (entry->min) +
                " to " + juce::String (entry->max);
        return std::nullopt;
    }
    return RenderOptions::Setting{id, value};
}
} // namespace

// The ranges and defaults in this text are typed by hand. A change to a limit in
// parse_render_options, to a default in RenderOptions or to a parameter's range has to be repeated
// here.
juce::String render_usage()
{
    return R"(Usage: loftmere-render [options] INPUT OUTPUT

Renders an audio file through the built LOFTMERE plug-in, loaded the way a DAW loads it.
INPUT is a WAV, AIFF or FLAC file at 8000 to 768000 Hz (a regular file: not a pipe or a
device); OUTPUT is a WAV, AIFF or FLAC file, chosen by its extension. A mono input is played
into both channels; the output is always stereo.

INPUT is read as far as it holds audio: a WAV written through a pipe, whose header leaves
its length open, is read to its end; a file cut short is rendered as far as it goes, with a
warning. OUTPUT and the --save-state file are replaced whole or not at all, never when they
are a folder or a file the run reads.

Options:
  --set ID=VALUE     set a parameter, in the parameter's own range (repeatable):
                       Input     -12 .. 12     dB
                       Mix         0 .. 100    %
                       Size        0 .. 100    %
                       Pre Delay   0 .. 1      (0 .. 300 ms)
                       Low Cut     0 .. 1      (20 .. 300 Hz)
                       High Cut    0 .. 1      (1000 .. 20000 Hz)
                       Drive       0 .. 100    %
                       Output    -12 .. 12     dB
                     e.g. --set "Mix=100" --set "Pre Delay=0.5"
  --microphone N     play the room microphone N, 0 .. 22 (room 1: 0-8, room 2:
                     9-17, room 3: 18-22; default: the saved one, else 5)
  --response FILE    play your own impulse response: WAV, AIFF, FLAC or Ogg Vorbis,
                     1, 2 or 4 (true stereo: L>L, L>R, R>L, R>R) channels, 8 to 384 kHz
  --state FILE       start from a saved plug-in state block (at most 16 MiB)
  --preset FILE      start from a LOFTMERE preset file (.preset, at most 16 MiB),
                     or from a factory preset by name ("Drum Room"; the bundle of
                     the plug-in rendered through holds them)
  --save-state FILE  after rendering, save the plug-in's state block to FILE
                     (for --state in a later run)
  --format vst3|lv2  which build of the plug-in to load (default vst3)
  --plugin PATH      the .vst3 bundle or .lv2 bundle folder to load
                     (default: the one built or installed with this tool,
                     else ~/.vst3 or ~/.lv2, /usr/local/lib, /usr/lib)
  --rate HZ          process at this sample rate, 8000 .. 768000; the input is
                     resampled to it (default: the input file's rate)
  --block N          host block size in samples, 1 .. 65536 (default 512)
  --tail SECONDS     render this much after the input, 0 .. 600, for the reverb's
                     tail (default: the whole tail the plug-in reports, which is
                     the room's length plus the pre-delay; a plug-in format that
                     reports none, LV2, rings out until it falls silent)
  --bits 16|24|32    output bit depth (default 24; 32 writes floating point)
  --quiet            no progress bar
  --help             this text

A number is taken only when the whole value is one: a whole number for --block, --bits and
--microphone, a decimal number (not nan, inf or hex) for --rate, --tail and --set.
--response, --microphone and --set apply after --state or --preset (--response and
--microphone cannot be used together). Exit status: 0 on success, 1 on a bad
argument, a missing plug-in, an unreadable or unwritable file, or a render that is not a
finite number (nothing is written then).
)";
}

// Options and file names may be mixed in any order. When an option that stores a single value is
// repeated, the last one wins, while --set adds to a list.
std::optional<RenderOptions> parse_render_options (const juce::StringArray& arguments, juce::String& error)
{
    RenderOptions options;
    juce::StringArray files;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Moves `i` onto the value, so the loop does not see it again as an argument; `argument`
        // still refers to the option. The value is taken whatever it looks like: "--block --quiet"
        // fails because "--quiet" is not a number.
        auto next_value = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= arguments.size())
            {
                error = argument + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };

        if (argument == "--help" || argument == "-h")
        {
            // Help ends the parse at once, skipping the file count and all later arguments, so
            // input and output are unset in this result. The caller has to look at `help` before
            // using them. A mistake earlier on the line is still reported first.
            options.help = true;
            return options;
        }
        if (argument == "--quiet")
        {
            options.quiet = true;
            continue;
        }
        // A single dash does not make an option, apart from -h: "-12" counts as a file name. A
        // file whose name starts with two dashes can be given as "./--name.wav".
        if (!argument.startsWith ("--"))
        {
            files.add (argument);
            continue;
        }

        // Options without a value have been dealt with above, so whatever gets here must have one.
        // A new flag that takes no value belongs before this line, or it would swallow the next
        // argument.
        const auto value = next_value();
        if (!value)
            return std::nullopt;

        if (argument == "--set")
        {
            const auto setting = parse_setting (*value, error);
            if (!setting)
                return std::nullopt;
            // Settings keep the order of the command line, and two for the same parameter are both
            // kept.
            options.settings.push_back (*setting);
        }
        else if (argument == "--state")
            options.state = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (argument == "--preset")
            options.preset = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (argument == "--microphone")
        {
            const auto index = parse_whole_number (*value);
            // The range is tested on the 64-bit number, before the cast to int. Otherwise
            // 4294967301 could wrap round to 5 and pass as a microphone.
            if (!index || *index < 0 || *index > 22)
            {
                error = "--microphone must be a whole number from 0 to 22, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.microphone = (int)*index;
        }
        else if (argument == "--response")
            options.response = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (argument == "--save-state")
            options.save_state = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (argument == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (argument == "--format")
        {
            // Lower case is stored, so "VST3" is accepted and later code can compare with "vst3"
            // and "lv2" directly. The message quotes the text as typed.
            options.format = value->toLowerCase();
            if (options.format != "vst3" && options.format != "lv2")
            {
                error = "--format must be vst3 or lv2, got \"" + *value + "\"";
                return std::nullopt;
            }
        }
        else if (argument == "--rate")
        {
            const auto rate = parse_decimal (*value);
            if (!rate || *rate < lowest_sample_rate || *rate > highest_sample_rate)
            {
                error = "--rate must be a sample rate from " + juce::String ((int)lowest_sample_rate) + " to " +
                        juce::String ((int)highest_sample_rate) + " Hz, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.sample_rate = *rate;
        }
        else if (argument == "--block")
        {
            const auto block = parse_whole_number (*value);
            if (!block || *block < 1 || *block > 65536)
            {
                error = "--block must be a whole number from 1 to 65536, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.block_size = (int)*block;
        }
        else if (argument == "--tail")
        {
            const auto tail = parse_decimal (*value);
            // Zero is a valid tail and differs from leaving the option out: the optional is then
            // set, and no longer stands for the plug-in's own tail.
            if (!tail || *tail < 0.0 || *tail > 600.0)
            {
                error = "--tail must be 0 to 600 seconds, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.tail_seconds = *tail;
        }
        else if (argument == "--bits")
        {
            const auto bits = parse_whole_number (*value);
            if (!bits || (*bits != 16 && *bits != 24 && *bits != 32))
            {
                error = "--bits must be 16, 24 or 32, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.bit_depth = (int)*bits;
        }
        else
        {
            error = "unknown option " + argument + " (see --help)";
            return std::nullopt;
        }
    }

    // Tested after the loop, so the order of the two options does not matter. The optionals are
    // tested for being set, not for their value, so microphone 0 counts as well.
    if (options.response && options.microphone)
    {
        error = "--response and --microphone cannot be used together";
        return std::nullopt;
    }
    if (options.state && options.preset)
    {
        error = "--state and --preset cannot be used together";
        return std::nullopt;
    }
    if (files.size() != 2)
    {
        error = files.size() < 2 ? "an INPUT and an OUTPUT file are needed (see --help)"
                                 : "too many files: " + files.joinIntoString (" ");
        return std::nullopt;
    }
    // The first file name is the input and the second the output, wherever the options stand
    // between them. Relative paths are resolved against the current folder, and absolute ones are
    // kept as they are.
    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (files[1]);
    return options;
}
