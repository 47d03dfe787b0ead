/*
 * Turns the command line of loftmere-soak into a SoakOptions and holds the help text. Parsing is
 * one pass from left to right: an option name is matched exactly, its value, if it takes one, is
 * read from the following argument, checked and stored over the default. The first mistake ends
 * the pass with an empty result and a message in the error parameter. Asking for help only sets a
 * flag, and parsing goes on, so a later mistake still counts.
 */
#include "SoakOptions.h"

namespace
{
// A filter on characters only: it needs at least one digit, so "", "." and "nan" fail, and the
// integer form admits no sign, so "-64" fails too. The callers read the value and check its range
// themselves.
bool is_number (const juce::String& text, bool integer)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsAnyOf ("0123456789") &&
           trimmed.containsOnly (integer ? "0123456789" : "0123456789.eE+-");
}
} // namespace

// The defaults and limits in this text are typed in by hand, so a change to SoakOptions or to a
// range check below has to be repeated here; the 10 minutes, for example, are the 600.0 in
// seconds.
juce::String soak_usage()
{
    return R"(Usage: loftmere-soak [options]

Plays a long, varied test signal at 48 kHz through the built LOFTMERE plug-in, loaded the
way a DAW loads it, as fast as the machine allows, while automating all eight parameters,
switching microphones, saving and restoring the state and toggling bypass. Measures how
long every block takes against its real-time budget, checks the output and watches memory.

Options:
  --minutes M        how much audio to play (default 10)
  --quick            a 20-second smoke run (overrides --minutes)
  --format vst3|lv2  which build of the plug-in to load (default vst3)
  --plugin PATH      the .vst3 bundle or .lv2 bundle folder to load
                     (default: the one this build made)
  --block N          host block size in samples, 16 .. 8192 (default 256)
  --seed S           seed of the signal, the automation and the events
                     (default 20240611; the same seed plays the same run)
  --hold ID          leave a parameter out of the automation, at its default
                     (repeatable; e.g. --hold Size to run without Size changes)
  --rt-priority      run the blocks at real-time priority (SCHED_FIFO 10), as an
                     audio thread runs; needs the privilege to, else says so
  --help             show this text

Progress goes to stderr, the report to stdout. Exit status: 0 when every check passed;
2 when an output sample was not finite, when |output| exceeded 31.6 (+30 dBFS: the input
stays within 0 dBFS, Input and Output add at most 24 dB, and 6 dB are left for the room
and the filters), or when a saved state did not come back unchanged or a microphone was
not taken; 1 for a bad argument or a plug-in that does not load.
)";
}

std::optional<SoakOptions> parse_soak_options (const juce::StringArray& arguments, juce::String& error)
{
    SoakOptions options;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Moves i on to the value, so that the loop's own step then passes over it instead of
        // reading it as an option. The argument reference stays on the option name, which is what
        // the messages quote.
        const auto needs_value = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= arguments.size())
            {
                error = argument + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };

        if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--quick")
            options.quick = true;
        else if (argument == "--rt-priority")
            options.realtime_priority = true;
        else if (argument == "--hold")
        {
            const auto value = needs_value();
            if (!value)
                return std::nullopt;
            static const juce::StringArray ids{
                "Input", "Mix", "Size", "Pre Delay", "Low Cut", "High Cut", "Drive", "Output"};
            // Matching is case-sensitive, so "size" is refused, and an ID with a space must arrive
            // as one argument, as in --hold "Pre Delay".
            if (!ids.contains (*value))
            {
                error = "--hold needs a parameter ID (" + ids.joinIntoString (", ") + "), got \"" + *value + "\"";
                return std::nullopt;
            }
            options.held.addIfNotAlreadyThere (*value);
        }
        else if (argument == "--minutes")
        {
            const auto value = needs_value();
            if (!value)
                return std::nullopt;
            const auto minutes = value->getDoubleValue();
            // The range test is negated as a whole so that a NaN, which fails both comparisons,
            // would be refused too.
            if (!is_number (*value, false) || !(minutes > 0.0 && minutes <= 24.0 * 60.0))
            {
                error = "--minutes needs a number of minutes above 0 and at most 1440, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.seconds = minutes * 60.0;
        }
        else if (argument == "--format")
        {
            const auto value = needs_value();
            if (!value)
                return std::nullopt;
            if (*value != "vst3" && *value != "lv2")
            {
                error = "--format is vst3 or lv2, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.format = *value;
        }
        else if (argument == "--plugin")
        {
            const auto value = needs_value();
            if (!value)
                return std::nullopt;
            // A relative path is resolved against the working directory; getChildFile takes an
            // absolute one as it is. Whether anything exists there is not tested here.
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        }
        else if (argument == "--block")
        {
            const auto value = needs_value();
            if (!value)
                return std::nullopt;
            const auto size = value->getIntValue();
            if (!is_number (*value, true) || size < 16 || size > 8192)
            {
                error = "--block needs a block size from 16 to 8192 samples, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.block_size = size;
        }
        else if (argument == "--seed")
        {
            const auto value = needs_value();
            if (!value)
                return std::nullopt;
            if (!is_number (*value, true) || value->length() > 19)
            {
                error = "--seed needs a whole number, got \"" + *value + "\"";
                return std::nullopt;
            }
            options.seed = (std::uint64_t)value->getLargeIntValue();
        }
        else
        {
            error = "unknown argument \"" + argument + "\" (see --help)";
            return std::nullopt;
        }
    }

    // Applied after the loop so that --quick wins wherever it stands: --quick --minutes 30 still
    // gives 20 seconds.
    if (options.quick)
        options.seconds = SoakOptions::quick_seconds;
    return options;
}
