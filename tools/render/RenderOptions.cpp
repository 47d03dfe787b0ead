#include "RenderOptions.h"
#include "ParameterIds.h"

namespace
{
juce::String known_parameter_ids()
{
    juce::StringArray ids;
    for (const auto& entry : ParameterIds::table)
        ids.add ("\"" + juce::String (entry.id.data(), entry.id.size()) + "\"");
    return ids.joinIntoString (", ");
}

bool is_number (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE") && trimmed.containsAnyOf ("0123456789");
}

std::optional<RenderOptions::Setting> parse_setting (const juce::String& text, juce::String& error)
{
    const auto equals = text.lastIndexOfChar ('=');
    if (equals <= 0)
    {
        error = "--set needs ID=value, got \"" + text + "\"";
        return std::nullopt;
    }

    const auto id = text.substring (0, equals).trim();
    const auto value_text = text.substring (equals + 1).trim();
    const auto* entry = ParameterIds::find (id.toStdString());
    if (entry == nullptr)
    {
        error = "unknown parameter \"" + id + "\"; the parameters are " + known_parameter_ids();
        return std::nullopt;
    }
    if (!is_number (value_text))
    {
        error = "the value for \"" + id + "\" is not a number: \"" + value_text + "\"";
        return std::nullopt;
    }
    const auto value = value_text.getFloatValue();
    if (!(value >= entry->min && value <= entry->max))
    {
        error = "the value " + value_text + " for \"" + id + "\" is outside its range " + juce::String (entry->min) +
                " to " + juce::String (entry->max);
        return std::nullopt;
    }
    return RenderOptions::Setting{id, value};
}
} // namespace

juce::String render_usage()
{
    return R"(Usage: loftmere-render [options] INPUT OUTPUT

Renders an audio file through the built LOFTMERE plug-in, loaded the way a DAW loads it.
INPUT and OUTPUT are WAV, AIFF or FLAC files (chosen by the file extension). A mono input
is played into both channels; the output is always stereo.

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
  --state FILE       start from a saved plug-in state block
  --preset FILE      start from a LOFTMERE preset file (.preset)
  --save-state FILE  after rendering, save the plug-in's state block to FILE
                     (for --state in a later run)
  --format vst3|lv2  which build of the plug-in to load (default vst3)
  --plugin PATH      the .vst3 bundle or .lv2 bundle folder to load
                     (default: the one built or installed with this tool,
                     else ~/.vst3 or ~/.lv2, /usr/local/lib, /usr/lib)
  --rate HZ          process at this sample rate; the input is resampled to it
                     (default: the input file's rate)
  --block N          host block size in samples, 1 .. 65536 (default 512)
  --tail SECONDS     render this much after the input, for the reverb's tail
                     (default: the whole tail the plug-in reports, which is the
                     room's length plus the pre-delay; a plug-in format that
                     reports none, LV2, rings out until it falls silent)
  --bits 16|24|32    output bit depth (default 24; 32 writes floating point)
  --quiet            no progress bar
  --help             this text

--microphone and --set apply after --state or --preset. Exit status: 0 on success, 1 on a bad
argument, a missing plug-in, or an unreadable or unwritable file.
)";
}

std::optional<RenderOptions> parse_render_options (const juce::StringArray& arguments, juce::String& error)
{
    RenderOptions options;
    juce::StringArray files;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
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
            options.help = true;
            return options;
        }
        if (argument == "--quiet")
        {
            options.quiet = true;
            continue;
        }
        if (!argument.startsWith ("--"))
        {
            files.add (argument);
            continue;
        }

        const auto value = next_value();
        if (!value)
            return std::nullopt;

        if (argument == "--set")
        {
            const auto setting = parse_setting (*value, error);
            if (!setting)
                return std::nullopt;
            options.settings.push_back (*setting);
        }
        else if (argument == "--state")
            options.state = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (argument == "--preset")
            options.preset = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (argument == "--microphone")
        {
            const auto index = value->getIntValue();
            if (!value->containsOnly ("0123456789") || value->isEmpty() || index < 0 || index > 22)
            {
                error = "--microphone must be a whole number from 0 to 22, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.microphone = index;
        }
        else if (argument == "--save-state")
            options.save_state = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (argument == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        else if (argument == "--format")
        {
            options.format = value->toLowerCase();
            if (options.format != "vst3" && options.format != "lv2")
            {
                error = "--format must be vst3 or lv2, got \"" + *value + "\"";
                return std::nullopt;
            }
        }
        else if (argument == "--rate")
        {
            const auto rate = value->getDoubleValue();
            if (!is_number (*value) || rate < 8000.0 || rate > 768000.0)
            {
                error = "--rate must be a sample rate from 8000 to 768000 Hz, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.sample_rate = rate;
        }
        else if (argument == "--block")
        {
            const auto block = value->getIntValue();
            if (!value->containsOnly ("0123456789") || block < 1 || block > 65536)
            {
                error = "--block must be a whole number from 1 to 65536, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.block_size = block;
        }
        else if (argument == "--tail")
        {
            const auto tail = value->getDoubleValue();
            if (!is_number (*value) || tail < 0.0 || tail > 600.0)
            {
                error = "--tail must be 0 to 600 seconds, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.tail_seconds = tail;
        }
        else if (argument == "--bits")
        {
            const auto bits = value->getIntValue();
            if (bits != 16 && bits != 24 && bits != 32)
            {
                error = "--bits must be 16, 24 or 32, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.bit_depth = bits;
        }
        else
        {
            error = "unknown option " + argument + " (see --help)";
            return std::nullopt;
        }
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
    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (files[1]);
    return options;
}
