// loftmere-soak: a long run of the built LOFTMERE plug-in under a host's everyday traffic
// (automation, microphone switches, state saves and restores, bypass), measuring each block's
// processing time against its real-time budget and checking the output and memory.

#include "Automation.h"
#include "ParameterIds.h"
#include "PluginHost.h"
#include "SoakOptions.h"
#include "TestSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <cstring>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

namespace
{
constexpr double sample_rate = 48000.0;

// Input within 0 dBFS, Input and Output at most +12 dB each, and 6 dB for the room and the
// filters' overshoot: +30 dBFS.
constexpr double output_bound = 31.622776601683793;

// Blocks this long after a microphone switch, a state write or a bypass change count as
// "after" it in the report.
constexpr double after_event_seconds = 0.5;

// Thrown when the run cannot go on, for instance when the plug-in does not load or lacks a
// parameter. main prints the message and exits with 1, apart from the 2 that a completed but
// failed soak returns.
struct SoakError
{
    juce::String message;
};

//==============================================================================
struct Memory
{
    long peak_kb = 0;     // VmHWM
    long resident_kb = 0; // VmRSS
};

// Picks two lines out of the process status that Linux publishes as text. std::stol skips the
// blanks after the label and stops at the unit, so "VmRSS:   5120 kB" gives 5120. A figure whose
// line is absent stays 0.
Memory read_memory()
{
    Memory memory;
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
    {
        if (line.rfind ("VmHWM:", 0) == 0)
            memory.peak_kb = std::stol (line.substr (6));
        else if (line.rfind ("VmRSS:", 0) == 0)
            memory.resident_kb = std::stol (line.substr (6));
    }
    return memory;
}

double megabytes (long kb) { return (double)kb / 1024.0; }

// Bytes the allocator has handed out and not had back, over all arenas, in kB: unlike the
// resident size it does not move with freed pages the allocator keeps.
long heap_in_use_kb()
{
    const auto info = mallinfo2();
    // Large blocks that malloc maps separately are counted in hblkhd and not in uordblks, so the
    // two are added before the division to kB.
    return (long)((info.uordblks + info.hblkhd) / 1024);
}

juce::String load_average()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/loadavg").loadFileAsString(), true);
    return fields.size() >= 2 ? fields[0] + " / " + fields[1] : juce::String ("unknown");
}

juce::String cpu_model()
{
    // Linux lists an entry per logical CPU, and the first model name is taken for the machine.
    // Where the file has no such line, as on many ARM systems, JUCE's own answer is used.
    std::ifstream cpuinfo ("/proc/cpuinfo");
    std::string line;
    while (std::getline (cpuinfo, line))
        if (line.rfind ("model name", 0) == 0)
        {
            const auto colon = line.find (':');
            if (colon != std::string::npos)
                return juce::String (line.substr (colon + 1)).trim();
        }
    return juce::SystemStats::getCpuModel();
}

juce::String fixed (double value, int decimals) { return juce::String (value, decimals); }

// Minutes and seconds with the fraction dropped: 125.7 becomes 2:05. Minutes are not carried into
// hours, so an hour reads 60:00.
juce::String clock_time (double seconds)
{
    const auto whole = (int)std::floor (seconds);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

//==============================================================================
// The parts of a state block the soak compares: the microphone and the parameter values.
struct StateSummary
{
    int microphone = -1;
    std::map<juce::String, double> values;
};

// Gives nothing when the block does not decode to XML or its root is not "op". A missing
// microphone attribute becomes -1, which lies outside the 0 to 22 that switch_microphone draws
// from and so cannot pass for a successful switch.
std::optional<StateSummary> summarise (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
    if (xml == nullptr || !xml->hasTagName ("op"))
        return std::nullopt;
    StateSummary summary;
    summary.microphone = xml->getIntAttribute ("selected_microphone", -1);
    for (auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
        summary.values[parameter->getStringAttribute ("id")] = parameter->getDoubleAttribute ("value");
    return summary;
}

// Empty when the two agree; otherwise what differs.
juce::String differences (const StateSummary& before, const StateSummary& after)
{
    juce::StringArray found;
    if (before.microphone != after.microphone)
        found.add ("microphone " + juce::String (before.microphone) + " -> " + juce::String (after.microphone));
    // Values may move by up to 0.001, in the units the state stores, before they count as changed:
    // 0.5 against 0.5004 agrees, 0.5 against 0.502 is listed. This leaves room for rounding on the
    // way through the plug-in.
    for (const auto& [id, value] : before.values)
    {
        const auto other = after.values.find (id);
        if (other == after.values.end())
            found.add (id + " missing");
        else if (std::abs (other->second - value) > 1.0e-3)
            found.add (id + " " + juce::String (value) + " -> " + juce::String (other->second));
    }
    return found.joinIntoString (", ");
}

//==============================================================================
struct TimeFigures
{
    long count = 0;
    double worst = 0.0;
    double p999 = 0.0;
    double p99 = 0.0;
    double mean = 0.0;
};

// Takes its values by copy on purpose, because the percentile search reorders them. The callers'
// vectors have to stay in block order, since report looks entries up by block number and matches
// them with block_kind.
TimeFigures figures_of (std::vector<float> values)
{
    TimeFigures figures;
    figures.count = (long)values.size();
    // All figures stay 0 for an empty group, which also keeps the division by the count and the
    // clamp below valid.
    if (values.empty())
        return figures;

    double sum = 0.0;
    for (auto v : values)
        sum += v;
    figures.mean = sum / (double)values.size();

    // Nearest-rank percentiles.
    const auto rank = [&] (double fraction)
    {
        // For 150 values the 99th percentile is ceil (148.5) = 149, so index 148, the second
        // largest, and the 99.9th is ceil (149.85) = 150, the largest itself. In short runs the
        // 99.9th percentile and the worst are therefore the same number.
        auto index = (size_t)std::ceil (fraction * (double)values.size());
        index = std::clamp (index, (size_t)1, values.size()) - 1;
        std::nth_element (values.begin(), values.begin() + (long)index, values.end());
        return (double)values[index];
    };
    figures.p99 = rank (0.99);
    figures.p999 = rank (0.999);
    figures.worst = *std::max_element (values.begin(), values.end());
    return figures;
}

juce::String describe (const TimeFigures& f)
{
    return "worst " + fixed (f.worst, 1) + " %, 99.9th " + fixed (f.p999, 1) + " %, 99th " + fixed (f.p99, 1) +
           " %, mean " + fixed (f.mean, 2) + " % (" + juce::String (f.count) + " blocks)";
}

// A running count, total and maximum, enough for a mean and a worst case without storing each
// duration.
struct Durations
{
    long count = 0;
    double total_ms = 0.0;
    double worst_ms = 0.0;

    void add (double ms)
    {
        ++count;
        total_ms += ms;
        worst_ms = std::max (worst_ms, ms);
    }

    juce::String describe() const
    {
        if (count == 0)
            return "none";
        return juce::String (count) + " (main thread: mean " + fixed (total_ms / (double)count, 2) + " ms, worst " +
               fixed (worst_ms, 2) + " ms)";
    }
};

// CPU time used so far by the whole process (every thread) and by the calling thread alone.
double process_cpu_seconds()
{
    // User and system time are added, so work the kernel does on the process's behalf, such as
    // serving page faults, is included.
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double)t.tv_sec + 1.0e-6 * (double)t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

// What the calling thread has used: CPU time, page faults and context switches.
struct ThreadUsage
{
    double cpu_seconds = 0.0;
    long minor_faults = 0;
    long major_faults = 0;
    long voluntary_switches = 0;   // the thread waited (a lock, a sleep, I/O)
    long involuntary_switches = 0; // the scheduler took the CPU away

    // Two sources are combined: the thread clock for CPU time in nanosecond units, and getrusage
    // for the event counts. RUSAGE_THREAD is Linux's own and limits the counts to the calling
    // thread, so the plug-in's background threads do not show up in them.
    static ThreadUsage now()
    {
        ThreadUsage usage;
        usage.cpu_seconds = thread_cpu_seconds();
        rusage r{};
        getrusage (RUSAGE_THREAD, &r);
        usage.minor_faults = r.ru_minflt;
        usage.major_faults = r.ru_majflt;
        usage.voluntary_switches = r.ru_nvcsw;
        usage.involuntary_switches = r.ru_nivcsw;
        return usage;
    }

    ThreadUsage operator- (const ThreadUsage& earlier) const
    {
        // The values are matched to the fields by position, so this list must follow the order in
        // which the struct declares them.
        return {cpu_seconds - earlier.cpu_seconds,
                minor_faults - earlier.minor_faults,
                major_faults - earlier.major_faults,
                voluntary_switches - earlier.voluntary_switches,
                involuntary_switches - earlier.involuntary_switches};
    }
};

double milliseconds_since (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

//==============================================================================
// A fixed computation, run and timed like a block after every block: its spread is what the
// machine alone (other processes, the hypervisor, the timers) does to the figures.
class ReferenceLoad
{
public:
    // Sizes the computation to take about `seconds` on this machine.
    void calibrate (double seconds)
    {
        // Raises the number of rounds until the median of nine timed runs reaches the wanted time;
        // the median keeps a single interrupted run from ending the search early. For a 60 us
        // target, a median of 10 us at 1 round gives 4 rounds because growth is capped at four
        // times, 40 us there gives 6, and 60 us there stops. Growth is at least one round a pass,
        // and the limit of about a million rounds ends the search in any case.
        rounds = 1;
        for (;;)
        {
            std::vector<double> times;
            for (int i = 0; i < 9; ++i)
            {
                const auto start = std::chrono::steady_clock::now();
                run();
                times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
            }
            std::nth_element (times.begin(), times.begin() + 4, times.end());
            const auto median = times[4];
            if (median >= seconds || rounds > (1 << 20))
                break;
            rounds = std::max (rounds + 1, (int)((double)rounds * std::min (4.0, seconds / std::max (median, 1.0e-9))));
        }
    }

    void run() noexcept
    {
        double sum = 0.0;
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < data.size(); ++i)
                sum = sum * 0.999 + data[i] * (double)r;
        // Going through the volatile member makes the result observable, so the compiler cannot
        // drop the loops as having no effect.
        sink = sink + sum;
    }

private:
    // Written with parentheses because braces would make a vector of the two elements 2048 and 0.5
    // instead of 2048 elements of 0.5.
    std::vector<double> data = std::vector<double> (2048, 0.5);
    int rounds = 1;
    volatile double sink = 0.0;
};

//==============================================================================
class Soak
{
public:
    Soak (const SoakOptions& options) : options (options) {}

    int run();

private:
    // The values serve as indices into last_event_block and SlowBlock::since. The report prints
    // since[0], since[1] and since[2] under a fixed heading in this order, so a reordering has to
    // be made there as well.
    enum class Event
    {
        microphone,
        round_trip,
        bypass
    };

    // What is kept about a block that ranks among the worst. Its block number is also the index of
    // the reference run that followed it, which report prints beside it.
    struct SlowBlock
    {
        double percent = 0.0;
        double cpu_percent = 0.0;
        ThreadUsage usage;
        long block = 0;
        double since[3] = {-1.0, -1.0, -1.0}; // seconds since the last event of each kind
        bool bypassed = false;
    };

    void load();
    void prepare_parameters();
    void switch_microphone();
    void round_trip_state();
    void toggle_bypass();
    void deliver_messages();
    // Events happen ahead of the block with the same index, so that block is the first one they
    // can affect and counts as 0 blocks after them.
    void note_event (Event event) { last_event_block[(size_t)event] = block_index; }
    double seconds_since (Event event) const;
    void note_block_time (double percent, const ThreadUsage& usage);
    void check_output (const juce::AudioBuffer<float>& buffer);
    void sample_memory();
    void show_progress (double wall_seconds);
    void report (double wall_seconds);
    double block_seconds (long block) const { return (double)block * options.block_size / sample_rate; }

    // Held by reference: the options must outlive this object, as they do in main.
    const SoakOptions& options;
    host::Format format = host::Format::vst3;
    juce::File location;
    // Declared ahead of the plug-in instance so that, with members destroyed in reverse order, the
    // instance goes before the host object that loaded it.
    host::PluginHost plugin_host;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    // Both arrays follow the order of ParameterIds::table, and run uses the same index for the
    // automation lanes. sent holds the value last handed to the plug-in, so that unchanged values
    // are not sent again.
    std::array<juce::AudioProcessorParameter*, ParameterIds::table.size()> parameters{};
    std::array<float, ParameterIds::table.size()> sent{};
    juce::AudioProcessorParameter* bypass_parameter = nullptr;

    std::mt19937_64 event_random;
    // Samples of audio left until the next event of each kind. They are counted down by a block at
    // a time, so an event falls on the first block boundary at or after its due moment.
    long until_microphone = 0, until_round_trip = 0, until_bypass = 0;
    bool bypassed = false;

    long block_index = 0;
    std::array<long, 3> last_event_block{-1, -1, -1};

    std::vector<float> block_percent;
    std::vector<float> block_cpu_percent; // the audio thread's CPU time in the block
    long blocks_preempted = 0;
    long blocks_waiting = 0;
    long blocks_faulting = 0;
    long minor_faults = 0;
    long major_faults = 0;
    // Each block gets exactly one kind. The last enumerator is not a kind but their number, and
    // sizes the groups in report, so new kinds belong before it.
    enum : unsigned char
    {
        kind_other,
        kind_after_state,  // processed within after_event_seconds of a microphone switch or state write
        kind_bypassed,     // bypassed
        kind_after_bypass, // processed within after_event_seconds of the end of a bypass
        kinds
    };
    std::vector<unsigned char> block_kind;
    std::vector<int> blocks_since_state; // since the last microphone switch or state write; -1 before the first
    std::vector<SlowBlock> slowest;      // by wall time
    std::vector<SlowBlock> busiest;      // by the audio thread's CPU time
    ReferenceLoad reference;
    double reference_target = 0.0;        // seconds
    std::vector<float> reference_percent; // wall time, % of the block's budget
    std::vector<float> reference_cpu_percent;

    double max_output = 0.0;
    long max_output_block = 0;
    long non_finite = 0;
    long first_non_finite_block = -1;

    Durations microphone_switches, round_trips;
    long microphones_not_taken = 0;
    long round_trips_changed = 0;
    juce::StringArray state_problems;
    long bypass_toggles = 0;
    long bypassed_blocks = 0;
    long bypass_changed_blocks = 0;
    long bypass_changed_first_blocks = 0;
    double bypass_largest_difference = 0.0;
    long parameter_changes = 0;
    long automation_ramps = 0;
    long automation_jumps = 0;
    int transients = 0;
    double message_ms = 0.0;

    double process_cpu = 0.0; // seconds, over the run
    double main_thread_cpu = 0.0;
    double processing_seconds = 0.0; // inside processBlock

    Memory memory_before_loading;
    Memory memory_at_start; // the plug-in loaded and prepared
    long heap_at_start_kb = 0;
    juce::String load_at_start;
    juce::String priority = "normal (SCHED_OTHER)";

    struct MemorySample
    {
        double seconds = 0.0; // of audio
        long resident_kb = 0;
        long heap_kb = 0;
    };
    std::vector<MemorySample> memory_over_time;
};

double Soak::seconds_since (Event event) const
{
    // The index starts at -1 for an event that has not happened yet. That is passed on as -1
    // seconds, which the report shows as a dash, while 0 means the event came right before this
    // block.
    const auto last = last_event_block[(size_t)event];
    return last < 0 ? -1.0 : block_seconds (block_index - last);
}

// Leaves the plug-in ready to play, or throws. A format other than "lv2" is taken as VST3, and a
// plug-in path in the options takes precedence over the built one.
void Soak::load()
{
    format = options.format == "lv2" ? host::Format::lv2 : host::Format::vst3;
    location = options.plugin.value_or (host::built_plugin (format));

    juce::String error;
    plugin = plugin_host.load (format, location, sample_rate, options.block_size, error);
    if (plugin == nullptr)
        throw SoakError{error};

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout is settled before prepareToPlay, as JUCE requires of a host. The run hands over
    // two-channel buffers throughout, so a plug-in that refuses stereo ends it here.
    if (!plugin->setBusesLayout (stereo))
        throw SoakError{"the plug-in refused a stereo layout"};

    plugin->setNonRealtime (false);
    plugin->prepareToPlay (sample_rate, options.block_size);
    // May be null. toggle_bypass then relies on processBlockBypassed alone, and the report says
    // that there is no such parameter.
    bypass_parameter = plugin->getBypassParameter();
}

void Soak::prepare_parameters()
{
    for (size_t i = 0; i < ParameterIds::table.size(); ++i)
    {
        const auto& entry = ParameterIds::table[i];
        // The id is passed with its length, so it need not end in a zero byte. A missing parameter
        // stops the run, which means later code can use these pointers without testing them.
        parameters[i] = host::find_parameter (*plugin, juce::String (entry.id.data(), entry.id.size()));
        if (parameters[i] == nullptr)
            throw SoakError{"the plug-in has no parameter \"" + juce::String (entry.id.data(), entry.id.size()) + "\""};
        // The plug-in's own starting value. run passes it to the automation, so a parameter stays
        // where the plug-in put it until its lane first moves.
        sent[i] = parameters[i]->getValue();
    }
}

void Soak::deliver_messages()
{
    // A host's message loop keeps running while it plays; here it gets a turn between blocks.
    const auto start = std::chrono::steady_clock::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    message_ms += milliseconds_since (start);
}

// Chooses a microphone the way a host can, by editing the saved state and writing it back. The
// parameter values in that state are the current ones, so the microphone is the one thing altered.
void Soak::switch_microphone()
{
    // Both ends are included, giving 23 possible indices. The one already in use may be drawn
    // again, in which case the state is still written.
    const auto index = std::uniform_int_distribution<int> (0, 22) (event_random);
    const auto start = std::chrono::steady_clock::now();

    const auto current = host::read_plugin_state (*plugin, format);
    auto xml = juce::AudioProcessor::getXmlFromBinary (current.getData(), (int)current.getSize());
    if (xml == nullptr)
        throw SoakError{"the plug-in gave no state to choose a microphone in"};
    xml->setAttribute ("selected_microphone", index);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    if (!host::write_plugin_state (*plugin, format, block))
        throw SoakError{"the plug-in's state could not be written"};

    // The time covers reading, editing and writing the state. It stops before the check below,
    // whose extra read would otherwise be charged to the switch.
    microphone_switches.add (milliseconds_since (start));
    note_event (Event::microphone);

    const auto after = summarise (host::read_plugin_state (*plugin, format));
    if (!after || after->microphone != index)
    {
        // Each failure is counted, since one is enough to fail the run, but only the first ten
        // problems are described. That list is shared with round_trip_state.
        ++microphones_not_taken;
        if (state_problems.size() < 10)
            state_problems.add ("at " + fixed (block_seconds (block_index), 2) + " s microphone " +
                                juce::String (index) + " was not taken (the state says " +
                                juce::String (after ? after->microphone : -1) + ")");
    }
}

// Saves the state, writes the same bytes back and reads it once more. The first and last readings
// are compared by their contents rather than byte for byte, so a different layout of the same
// values is not a change.
void Soak::round_trip_state()
{
    const auto start = std::chrono::steady_clock::now();
    const auto saved = host::read_plugin_state (*plugin, format);
    const auto written = host::write_plugin_state (*plugin, format, saved);
    // Only the first read and the write are timed; the second read and the comparison serve the
    // check.
    round_trips.add (milliseconds_since (start));
    note_event (Event::round_trip);

    const auto before = summarise (saved);
    const auto after = summarise (host::read_plugin_state (*plugin, format));
    // Stays empty when the round trip changed nothing. A failed write is reported first, because
    // comparing the states after it would say little.
    juce::String problem;
    if (!written)
        problem = "the state could not be written back";
    else if (!before || !after)
        problem = "the state is not a LOFTMERE state block";
    else
        problem = differences (*before, *after);

    if (problem.isNotEmpty())
    {
        ++round_trips_changed;
        if (state_problems.size() < 10)
            state_problems.add ("at " + fixed (block_seconds (block_index), 2) +
                                " s a state round trip changed: " + problem);
    }
}

void Soak::toggle_bypass()
{
    // Flipped before the parameter is set, and run reads it afterwards both to pick the processing
    // call and to draw how long the new condition lasts.
    bypassed = !bypassed;

    // The bypass a host shows for the plug-in: VST3's bypass parameter, LV2's "enabled" port.
    // JUCE's VST3 hosting sets it when processBlockBypassed is called, its LV2 hosting does not,
    // so it is set here for both.
    if (bypass_parameter != nullptr)
        bypass_parameter->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
    ++bypass_toggles;
    note_event (Event::bypass);
}

// Files the figures of one block: in the per-block vectors, in the totals and, if it ranks high
// enough, in the two lists of worst blocks. It must be called once per block, in order, because
// the vectors are later indexed by block number.
void Soak::note_block_time (double percent, const ThreadUsage& usage)
{
    // The time the block takes to play: 256 samples at 48 kHz last 5.333 ms, so 0.5 ms of CPU time
    // is about 9.4 %.
    const auto budget_seconds = options.block_size / sample_rate;
    const auto cpu_percent = 100.0 * usage.cpu_seconds / budget_seconds;
    block_percent.push_back ((float)percent);
    block_cpu_percent.push_back ((float)cpu_percent);
    // These three count blocks with at least one such event, while the two fault totals further
    // down count the faults themselves.
    blocks_preempted += usage.involuntary_switches > 0 ? 1 : 0;
    blocks_waiting += usage.voluntary_switches > 0 ? 1 : 0;
    blocks_faulting += usage.minor_faults + usage.major_faults > 0 ? 1 : 0;
    minor_faults += usage.minor_faults;
    major_faults += usage.major_faults;

    // The half second in blocks, rounded up: 24000 / 256 = 93.75 gives 94. An event ahead of block
    // 100 then covers blocks 100 to 193.
    const auto window = (long)std::ceil (after_event_seconds * sample_rate / options.block_size);
    const auto recent = [&] (Event event)
    {
        const auto last = last_event_block[(size_t)event];
        return last >= 0 && block_index - last < window;
    };
    // The later of the two events counts. With -1 standing for never, the maximum is negative only
    // if neither has happened.
    const auto last_state =
        std::max (last_event_block[(size_t)Event::microphone], last_event_block[(size_t)Event::round_trip]);
    blocks_since_state.push_back (last_state < 0 ? -1 : (int)std::min (block_index - last_state, 1L << 30));

    // The order of the tests decides overlaps: a bypassed block is filed as bypassed even right
    // after a state write, and a block shortly after both a state write and the end of a bypass
    // goes with the state writes.
    if (bypassed)
        block_kind.push_back (kind_bypassed);
    else if (recent (Event::microphone) || recent (Event::round_trip))
        block_kind.push_back (kind_after_state);
    else if (recent (Event::bypass))
        block_kind.push_back (kind_after_bypass);
    else
        block_kind.push_back (kind_other);

    SlowBlock slow;
    slow.percent = percent;
    slow.cpu_percent = cpu_percent;
    slow.usage = usage;
    slow.block = block_index;
    for (int e = 0; e < 3; ++e)
        slow.since[e] = seconds_since ((Event)e);
    slow.bypassed = bypassed;

    // Keeps a list of at most eight blocks, sorted from the highest figure down. The key is a
    // pointer to the member to rank by, so the same code serves wall time and CPU time.
    const auto keep = [&] (std::vector<SlowBlock>& list, auto key)
    {
        constexpr size_t kept = 8;
        // Once the list is full, a block has to beat the lowest entry outright; on a tie the
        // earlier block stays. Most blocks of a long run leave here without a sort.
        if (list.size() == kept && !(slow.*key > list.back().*key))
            return;
        list.push_back (slow);
        std::sort (list.begin(), list.end(), [&] (auto& a, auto& b) { return a.*key > b.*key; });
        if (list.size() > kept)
            list.pop_back();
    };
    keep (slowest, &SlowBlock::percent);
    keep (busiest, &SlowBlock::cpu_percent);
}

void Soak::check_output (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = samples[i];
            // Non-finite samples are counted apart and kept out of the maximum: one infinity would
            // hide the largest real sample, and a NaN fails every comparison and would go
            // unnoticed.
            if (!std::isfinite (x))
            {
                if (first_non_finite_block < 0)
                    first_non_finite_block = block_index;
                ++non_finite;
            }
            else if (std::abs ((double)x) > max_output)
            {
                // Replaced only by a strictly larger sample, so the block noted is the first to
                // reach the peak.
                max_output = std::abs ((double)x);
                max_output_block = block_index;
            }
        }
    }
}

void Soak::sample_memory()
{
    memory_over_time.push_back ({block_seconds (block_index), read_memory().resident_kb, heap_in_use_kb()});
}

void Soak::show_progress (double wall_seconds)
{
    const auto memory = read_memory();
    // Works on a copy of all block times so far, so its cost grows with the run. It is called
    // between blocks, outside the timed section.
    const auto figures = figures_of (block_percent);
    std::cerr << "[" << clock_time (block_seconds (block_index)) << " / " << clock_time (options.seconds) << "] "
              << block_index << " blocks in " << fixed (wall_seconds, 1) << " s; block time worst "
              << fixed (figures.worst, 1) << " %, mean " << fixed (figures.mean, 2) << " %; switches "
              << microphone_switches.count << ", round trips " << round_trips.count << ", bypass toggles "
              << bypass_toggles << "; RSS " << fixed (megabytes (memory.resident_kb), 1) << " MB, peak "
              << fixed (megabytes (memory.peak_kb), 1) << " MB" << std::endl;
}

// Sets up the plug-in and the traffic, plays the blocks one by one and reports. Setting up comes
// in a fixed order: load, parameters, random sources, priority, calibration and record space, and
// only then the starting memory and CPU figures, so that the preparations do not count as part of
// the run.
int Soak::run()
{
    // Read before anything is loaded, so that the report can tell the plug-in's share from the
    // tool's own.
    memory_before_loading = read_memory();
    load();
    prepare_parameters();

    const auto parameter_count = (int)parameters.size();
    TestSignal signal (options.seed, sample_rate);
    // The signal, the automation and the events use separate generators. Combining the one seed
    // with different constants gives them different sequences, while the same options still repeat
    // the same traffic.
    Automation automation (options.seed ^ 0x9e3779b97f4a7c15ULL, parameter_count, sample_rate);
    std::vector<bool> held ((size_t)parameter_count);
    for (int i = 0; i < parameter_count; ++i)
    {
        const auto& entry = ParameterIds::table[(size_t)i];
        held[(size_t)i] = options.held.contains (juce::String (entry.id.data(), entry.id.size()));
    }
    for (int i = 0; i < parameter_count; ++i)
        automation.set_value (i, sent[(size_t)i]);
    // From here this generator supplies both the intervals and the microphone choices. An added or
    // removed draw shifts all that follow, and with them the traffic a given seed produces.
    event_random.seed (options.seed ^ 0xc2b2ae3d27d4eb4fULL);

    const auto seconds = [&] (double low, double high)
    { return (long)(std::uniform_real_distribution<double> (low, high) (event_random) * sample_rate); };
    until_microphone = seconds (2.0, 6.0);
    until_round_trip = seconds (9.0, 11.0);
    until_bypass = seconds (5.0, 15.0);

    const auto block_size = options.block_size;
    // Rounded up so that the run is no shorter than asked: 10 s in blocks of 512 is 937.5, so 938
    // blocks are played.
    const auto total_blocks = (long)std::ceil (options.seconds * sample_rate / block_size);

    const auto budget_ns = 1.0e9 * block_size / sample_rate;
    // About a quarter of a second in whole blocks: 12000 / 256 = 46.875 gives 46. The lower limit
    // of 1 matters for very large blocks, where the division gives 0 and the remainder taken in
    // the loop would divide by zero.
    const auto blocks_per_message_turn = std::max (1L, (long)(0.25 * sample_rate / block_size));
    const auto blocks_per_memory_sample = std::max (1L, (long)(1.0 * sample_rate / block_size));
    // Progress comes every 30 s of audio in runs longer than a minute, and every 5 s in shorter
    // ones.
    const auto blocks_per_progress =
        std::max (1L, (long)((options.seconds > 60.0 ? 30.0 : 5.0) * sample_rate / block_size));

    juce::AudioBuffer<float> buffer (2, block_size);
    juce::AudioBuffer<float> input (2, block_size);
    juce::MidiBuffer midi;

    deliver_messages();
    if (options.realtime_priority)
    {
        sched_param parameter{};
        parameter.sched_priority = 10;
        // This function returns the error number instead of setting errno, so the result goes
        // straight to strerror. A refusal, common without the needed privilege, does not stop the
        // run; the report names the priority that was in force.
        const auto result = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameter);
        priority = result == 0 ? juce::String ("real-time (SCHED_FIFO 10)")
                               : "normal: SCHED_FIFO was refused (" + juce::String (std::strerror (result)) + ")";
    }

    // Scaled with the block size, so that the reference takes the same share of the budget at each
    // size: 60 us of 5333 us for 256 samples and 120 us of 10667 us for 512, about 1.1 % in both
    // cases. It is calibrated after the priority change, under the conditions in which it will
    // run.
    reference_target = 60.0e-6 * block_size / 256.0;
    reference.calibrate (reference_target);

    // Everything the soak records is made, and its pages touched, before the memory figures
    // start, so that they show what the plug-in and the host layer do alone.
    const auto make_room = [] (auto& records, size_t count)
    {
        // resize writes to the elements and so touches their pages, which reserve would not do.
        // clear then empties the vector but keeps its capacity, so the later push_back calls need
        // no allocation.
        records.resize (count);
        records.clear();
    };
    for (auto* records : {&block_percent, &block_cpu_percent, &reference_percent, &reference_cpu_percent})
        make_room (*records, (size_t)total_blocks);
    make_room (block_kind, (size_t)total_blocks);
    make_room (blocks_since_state, (size_t)total_blocks);
    // Room for the sample at block 0 and the one taken after the loop. With 938 blocks and a
    // sample every 93, the loop takes 11 and the end adds 1, which is 938 / 93 + 2 = 12.
    make_room (memory_over_time, (size_t)(total_blocks / blocks_per_memory_sample + 2));

    memory_at_start = read_memory();
    heap_at_start_kb = heap_in_use_kb();
    load_at_start = load_average();
    std::cerr << "loftmere-soak: " << host::format_name (format) << " " << location.getFullPathName() << ", "
              << clock_time (options.seconds) << " of audio in blocks of " << block_size << std::endl;

    const auto run_start = std::chrono::steady_clock::now();
    const auto process_cpu_at_start = process_cpu_seconds();
    const auto main_thread_cpu_at_start = thread_cpu_seconds();

    // The loop counter is a member because the event, timing and checking methods all read it as
    // the current block.
    for (block_index = 0; block_index < total_blocks; ++block_index)
    {
        // What a host does between blocks, on its main thread: state and microphone changes
        // (here they never overlap a block, so the block times below are the audio path's alone).
        if ((until_microphone -= block_size) <= 0)
        {
            switch_microphone();
            until_microphone = seconds (2.0, 6.0);
        }
        if ((until_round_trip -= block_size) <= 0)
        {
            round_trip_state();
            until_round_trip = seconds (9.0, 11.0);
        }
        if ((until_bypass -= block_size) <= 0)
        {
            toggle_bypass();
            // toggle_bypass has already flipped the flag, so this draws 1 to 5 s for a bypass that
            // has just begun and 10 to 40 s for the normal playing that follows one.
            until_bypass = bypassed ? seconds (1.0, 5.0) : seconds (10.0, 40.0);
        }
        if (block_index % blocks_per_message_turn == 0)
            deliver_messages();
        if (block_index % blocks_per_memory_sample == 0)
            sample_memory();

        // Automation for this block, as a host hands it over with the block.
        automation.advance (block_size);
        for (int i = 0; i < parameter_count; ++i)
        {
            // Held parameters are skipped here and not inside the automation. Their lanes still
            // advance and use up random numbers, so the other parameters move the same way
            // whichever ones are held.
            if (held[(size_t)i])
                continue;
            const auto value = automation.value (i);
            // Compared exactly: a resting lane returns the identical float, so nothing is sent for
            // it.
            if (value != sent[(size_t)i])
            {
                parameters[(size_t)i]->setValueNotifyingHost (value);
                sent[(size_t)i] = value;
                ++parameter_changes;
            }
        }

        signal.render (buffer.getWritePointer (0), buffer.getWritePointer (1), block_size);
        // The plug-in works in place and overwrites the buffer, so the comparison made for
        // bypassed blocks needs this copy. It is taken before the clocks start and reuses the
        // space already allocated.
        if (bypassed)
            input.makeCopyOf (buffer, true);

        // The usage readings enclose the wall clock readings. The CPU figure therefore includes
        // the cost of taking some of the readings, and for a very short block it can come out
        // slightly above the wall time.
        const auto usage_before = ThreadUsage::now();
        const auto start = std::chrono::steady_clock::now();
        if (bypassed)
            plugin->processBlockBypassed (buffer, midi);
        else
            plugin->processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        const auto usage = ThreadUsage::now() - usage_before;
        // The same MIDI buffer goes into each block, so events the plug-in may have left in it
        // must not come back as input.
        midi.clear();

        const auto ns = (double)std::chrono::duration_cast<std::chrono::nanoseconds> (end - start).count();
        processing_seconds += 1.0e-9 * ns;
        note_block_time (100.0 * ns / budget_ns, usage);

        {
            // Follows the block directly, so that a disturbance of the machine around that moment
            // can show in both figures. One entry is added per block, which keeps these vectors in
            // step with block_percent.
            const auto reference_cpu = thread_cpu_seconds();
            const auto reference_start = std::chrono::steady_clock::now();
            reference.run();
            const auto reference_end = std::chrono::steady_clock::now();
            const auto reference_cpu_ns = 1.0e9 * (thread_cpu_seconds() - reference_cpu);
            const auto reference_ns =
                (double)std::chrono::duration_cast<std::chrono::nanoseconds> (reference_end - reference_start).count();
            reference_percent.push_back ((float)(100.0 * reference_ns / budget_ns));
            reference_cpu_percent.push_back ((float)(100.0 * reference_cpu_ns / budget_ns));
        }
        check_output (buffer);
        if (bypassed)
        {
            ++bypassed_blocks;
            // The largest difference between output and input over both channels. There is no
            // tolerance, so a bypassed block counts as unchanged only if each sample comes back
            // exactly as it went in.
            double difference = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block_size; ++i)
                    difference = std::max (difference,
                                           std::abs ((double)buffer.getSample (c, i) - (double)input.getSample (c, i)));
            if (difference > 0.0)
            {
                ++bypass_changed_blocks;
                // The toggle noted this same index just before the block, and the block is
                // bypassed, so it is the first of a bypass. Counting these separately tells a
                // change at the moment of switching from one that lasts.
                if (last_event_block[(size_t)Event::bypass] == block_index)
                    ++bypass_changed_first_blocks;
                bypass_largest_difference = std::max (bypass_largest_difference, difference);
            }
        }

        if ((block_index + 1) % blocks_per_progress == 0)
        {
            // The progress line reads the counter as the number of blocks finished, which is one
            // more than the index of the block just played. It is put back at once, because the
            // loop does its own increment.
            ++block_index;
            show_progress (std::chrono::duration<double> (std::chrono::steady_clock::now() - run_start).count());
            --block_index;
        }
    }

    // A last sample at the end of the audio, whatever the sampling interval. The counter now
    // equals the number of blocks, and report relies on that for the duration.
    sample_memory();
    process_cpu = process_cpu_seconds() - process_cpu_at_start;
    // Covers all that this thread did in the loop: the blocks, the host's work, the test signal,
    // the reference runs and the checks. It is therefore larger than the time spent in
    // processBlock alone.
    main_thread_cpu = thread_cpu_seconds() - main_thread_cpu_at_start;
    const auto wall_seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - run_start).count();
    plugin->releaseResources();

    // Copied into members because the automation and the signal are local to this method, while
    // report reads its figures from the object.
    automation_ramps = automation.ramps();
    automation_jumps = automation.jumps();
    transients = signal.transients();
    report (wall_seconds);

    // Only the output and the state checks can fail a run. Slow blocks, memory growth and changes
    // under bypass are reported but leave the exit status at 0.
    const auto failed =
        non_finite > 0 || max_output > output_bound || microphones_not_taken > 0 || round_trips_changed > 0;
    return failed ? 2 : 0;
}
// Prints the results from what the run recorded. Apart from reading the final memory and load
// figures it takes no new measurements, and it leaves the recorded vectors as they are, so its
// sections can use them in any order.
void Soak::report (double wall_seconds)
{
    const auto audio_seconds = block_seconds (block_index);
    const auto memory_at_end = read_memory();
    const auto heap_at_end_kb = heap_in_use_kb();
    const auto budget_ms = 1000.0 * options.block_size / sample_rate;

    // Sorts the block times into one list per kind. Each block has a single kind, so the groups
    // share no block and together hold all of them.
    std::vector<float> groups[kinds];
    for (size_t i = 0; i < block_percent.size(); ++i)
        groups[block_kind[i]].push_back (block_percent[i]);
    const auto all = figures_of (block_percent);
    const auto over = [&] (double limit)
    { return std::count_if (block_percent.begin(), block_percent.end(), [&] (float p) { return p > limit; }); };

    auto& out = std::cout;
    out << "LOFTMERE soak\n";
    out << "  plug-in:      " << host::format_name (format) << ", " << location.getFullPathName() << "\n";
    out << "  machine:      " << (int)std::thread::hardware_concurrency() << " CPUs, " << cpu_model()
        << "; load average (1 / 5 min) " << load_at_start << " at the start, " << load_average() << " at the end\n";
    out << "  run:          " << clock_time (audio_seconds) << " of audio (" << block_index << " blocks of "
        << options.block_size << " at 48 kHz, budget " << fixed (budget_ms, 3) << " ms each) in "
        << fixed (wall_seconds, 1) << " s, " << fixed (audio_seconds / wall_seconds, 1) << "x real time; seed "
        << juce::String ((juce::int64)options.seed) << "\n";
    if (!options.held.isEmpty())
        out << "  held:         " << options.held.joinIntoString (", ") << " (left out of the automation)\n";
    out << "  priority:     " << priority << " for the thread that plays the blocks and does the host's work\n";

    out << "\nOutput\n";
    out << "  max |output|: " << fixed (max_output, 4) << " ("
        << fixed (juce::Decibels::gainToDecibels (max_output, -200.0), 1) << " dBFS) at "
        << fixed (block_seconds (max_output_block), 2) << " s; bound " << fixed (output_bound, 1) << " (+"
        << fixed (juce::Decibels::gainToDecibels (output_bound), 0)
        << " dBFS): " << (max_output <= output_bound ? "within" : "EXCEEDED") << "\n";
    out << "  non-finite:   " << non_finite << " samples";
    if (first_non_finite_block >= 0)
        out << ", the first at " << fixed (block_seconds (first_non_finite_block), 2) << " s";
    out << "\n";

    out << "\nBlock time (processBlock alone, % of the block's real-time budget)\n";
    out << "  all blocks:   " << describe (all) << "\n";
    out << "  mean CPU load " << fixed (all.mean, 2) << " %; blocks over 100 %: " << over (100.0)
        << ", over 50 %: " << over (50.0) << ", over 25 %: " << over (25.0) << ", over 10 %: " << over (10.0) << "\n";
    out << "  the audio thread's CPU time in processBlock: " << describe (figures_of (block_cpu_percent)) << "\n";
    out << "  blocks in which the audio thread was preempted: " << blocks_preempted
        << ", waited (a voluntary context switch: a lock, a sleep or I/O): " << blocks_waiting
        << ", took page faults: " << blocks_faulting << " (" << minor_faults << " minor, " << major_faults
        << " major)\n";
    out << "  within " << after_event_seconds
        << " s after a microphone switch or state write: " << describe (figures_of (groups[kind_after_state])) << "\n";
    out << "  bypassed:     " << describe (figures_of (groups[kind_bypassed])) << "\n";
    out << "  within " << after_event_seconds
        << " s after a bypass ended: " << describe (figures_of (groups[kind_after_bypass])) << "\n";
    out << "  other blocks: " << describe (figures_of (groups[kind_other])) << "\n";
    // The share of other threads is the process total less this thread's time. The two come from
    // different clocks read at slightly different moments, so a tiny negative result is possible
    // and is shown as 0.
    out << "  CPU time of the whole process over the run: " << fixed (process_cpu, 2)
        << " s = " << fixed (100.0 * process_cpu / audio_seconds, 2) << " % of the audio's duration; in processBlock "
        << fixed (processing_seconds, 2) << " s, on the main thread in all " << fixed (main_thread_cpu, 2)
        << " s, on other threads (the plug-in's own, e.g. Size derivations) "
        << fixed (std::max (0.0, process_cpu - main_thread_cpu), 2) << " s\n";
    const auto since = [] (double s) { return s < 0.0 ? juce::String ("-") : fixed (s, 3); };
    // Prints one of the two lists of worst blocks. The reference figures are looked up by block
    // number: if the reference was slow as well, the machine probably disturbed both, and if it
    // was normal, the plug-in is the likelier cause.
    const auto list = [&] (const char* title, const std::vector<SlowBlock>& blocks)
    {
        out << "  " << title
            << " (wall time, the audio thread's CPU time, when; seconds since the last microphone switch / state"
               " round trip / bypass change; preempted, waited, page faults; the reference run right after it,"
               " wall / CPU):\n";
        for (const auto& slow : blocks)
            out << "    " << fixed (slow.percent, 1).paddedLeft (' ', 6) << " % ("
                << fixed (slow.percent * budget_ms / 100.0, 3) << " ms), CPU " << fixed (slow.cpu_percent, 1)
                << " %, at " << fixed (block_seconds (slow.block), 3) << " s (block " << slow.block << "); "
                << since (slow.since[0]) << " / " << since (slow.since[1]) << " / " << since (slow.since[2])
                << (slow.bypassed ? " (bypassed)" : "") << "; " << slow.usage.involuntary_switches << ", "
                << slow.usage.voluntary_switches << ", " << slow.usage.minor_faults + slow.usage.major_faults << "; "
                << fixed (reference_percent[(size_t)slow.block], 1) << " / "
                << fixed (reference_cpu_percent[(size_t)slow.block], 1) << " %\n";
    };
    // The cost of the blocks that follow a microphone switch or state write, by how long after.
    out << "  the audio thread's CPU time by blocks since the last microphone switch or state write"
           " (not bypassed; mean / 99.9th / worst %):\n";
    // Neighbouring edges form ranges that leave out their upper end, and they widen as the event
    // recedes. The ranges starting at 1, 2 and 256 are labelled "1", "2-3" and "256+". Blocks
    // before the first event carry -1 and so fall into none.
    const int edges[] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 1 << 30};
    juce::StringArray bins;
    for (size_t e = 0; e + 1 < std::size (edges); ++e)
    {
        std::vector<float> bin;
        for (size_t i = 0; i < block_cpu_percent.size(); ++i)
            if (block_kind[i] != kind_bypassed && blocks_since_state[i] >= edges[e] &&
                blocks_since_state[i] < edges[e + 1])
                bin.push_back (block_cpu_percent[i]);
        // Ranges without blocks are left out rather than printed as zeros, which would read as
        // measured values.
        if (bin.empty())
            continue;
        const auto f = figures_of (bin);
        const auto name = edges[e + 1] == edges[e] + 1 ? juce::String (edges[e])
                          : edges[e + 1] == (1 << 30)  ? juce::String (edges[e]) + "+"
                                                      : juce::String (edges[e]) + "-" + juce::String (edges[e + 1] - 1);
        bins.add (name + ": " + fixed (f.mean, 2) + " / " + fixed (f.p999, 1) + " / " + fixed (f.worst, 1));
    }
    // Five ranges go on a line, so the ten possible ones take at most two.
    for (int first = 0; first < bins.size(); first += 5)
        out << "    " << bins.joinIntoString (";  ", first, 5) << "\n";

    const auto reference_figures = figures_of (reference_percent);
    const auto reference_over = [&] (double limit)
    { return std::count_if (reference_percent.begin(), reference_percent.end(), [&] (float p) { return p > limit; }); };
    out << "  reference (a fixed computation of about " << fixed (reference_target * 1.0e6, 0)
        << " us, timed the same way after every block; what the machine alone does to the figures):\n";
    out << "    wall time: " << describe (reference_figures) << "; over 50 %: " << reference_over (50.0)
        << ", over 25 %: " << reference_over (25.0) << ", over 10 %: " << reference_over (10.0) << "\n";
    out << "    CPU time:  " << describe (figures_of (reference_cpu_percent)) << "\n";
    list ("slowest blocks", slowest);
    list ("blocks with the most CPU time", busiest);

    out << "\nHost traffic\n";
    out << "  microphone switches: " << microphone_switches.describe() << ", not taken: " << microphones_not_taken
        << "\n";
    out << "  state round trips:   " << round_trips.describe() << ", changed the state: " << round_trips_changed
        << "\n";
    for (const auto& problem : state_problems)
        out << "    " << problem << "\n";
    out << "  bypass toggles:      " << bypass_toggles << " (" << fixed (block_seconds (bypassed_blocks), 1)
        << " s bypassed, through processBlockBypassed"
        << (bypass_parameter != nullptr ? " and the plug-in's bypass parameter"
                                        : "; the plug-in has no bypass parameter")
        << ")\n";
    out << "  while bypassed, the output differed from the input in " << bypass_changed_blocks << " of "
        << bypassed_blocks << " blocks";
    if (bypass_changed_blocks > 0)
        out << " (" << bypass_changed_first_blocks << " of them the first block of a bypass; largest difference "
            << fixed (bypass_largest_difference, 6) << ")";
    out << "\n";
    out << "  parameter changes:   " << parameter_changes << " (" << automation_ramps << " ramps, " << automation_jumps
        << " jumps over the eight parameters)\n";
    out << "  input transients:    " << transients << " at full scale\n";
    out << "  message loop turns:  " << fixed (message_ms, 1) << " ms in total\n";

    out << "\nMemory\n";
    // Begins with the figure from before the first block, so the maximum covers the start of the
    // run as well as the samples.
    long highest_resident_kb = memory_at_start.resident_kb;
    for (const auto& sample : memory_over_time)
        highest_resident_kb = std::max (highest_resident_kb, sample.resident_kb);
    out << "  the start is when the plug-in has been loaded and prepared (VmRSS before loading: "
        << fixed (megabytes (memory_before_loading.resident_kb), 1) << " MB)\n";
    // The peak resident size does not fall while the process runs normally, so the growth is
    // printed with a fixed plus sign.
    out << "  peak (VmHWM): " << fixed (megabytes (memory_at_start.peak_kb), 1) << " MB at the start, "
        << fixed (megabytes (memory_at_end.peak_kb), 1) << " MB at the end (+"
        << fixed (megabytes (memory_at_end.peak_kb - memory_at_start.peak_kb), 1)
        << " MB); highest VmRSS seen (sampled every second of audio) " << fixed (megabytes (highest_resident_kb), 1)
        << " MB\n";

    // Points at the first sample from one minute on, and stays null in a shorter run, where the
    // middle column is then left out. The pointer remains valid because no samples are added
    // during the report.
    const MemorySample* after_a_minute = nullptr;
    for (const auto& sample : memory_over_time)
        if (sample.seconds >= 60.0)
        {
            after_a_minute = &sample;
            break;
        }
    // Takes the field to print as a pointer to member, so the resident size and the heap share one
    // layout.
    const auto line = [&] (const char* name, long start_kb, auto member, long end_kb)
    {
        out << "  " << name << fixed (megabytes (start_kb), 1) << " MB at the start";
        if (after_a_minute != nullptr)
            out << ", " << fixed (megabytes (after_a_minute->*member), 1) << " MB after 1:00";
        out << ", " << fixed (megabytes (end_kb), 1) << " MB at the end\n";
    };
    line ("resident (VmRSS):   ", memory_at_start.resident_kb, &MemorySample::resident_kb, memory_at_end.resident_kb);
    line ("heap in use (malloc): ", heap_at_start_kb, &MemorySample::heap_kb, heap_at_end_kb);

    // The trend after the first minute, when everything that is made once has been made.
    const auto trend = [&] (auto member) -> std::optional<double>
    {
        // Sums for a straight line fitted to megabytes against minutes. Samples of 100, 102 and
        // 104 MB at minutes 1, 2 and 3 give (3 * 616 - 6 * 306) / (3 * 14 - 36) = 12 / 6, a rise
        // of 2 MB per minute.
        double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
        for (const auto& sample : memory_over_time)
            if (sample.seconds >= 60.0)
            {
                const auto x = sample.seconds / 60.0, y = megabytes (sample.*member);
                n += 1.0, sx += x, sy += y, sxx += x * x, sxy += x * y;
            }
        // Fewer than three samples say nothing about a trend, and without any spread in time the
        // slope would divide by zero. The report then leaves the trend out.
        if (n < 3.0 || n * sxx - sx * sx <= 0.0)
            return std::nullopt;
        return (n * sxy - sx * sy) / (n * sxx - sx * sx);
    };
    const auto resident_trend = trend (&MemorySample::resident_kb);
    const auto heap_trend = trend (&MemorySample::heap_kb);
    // By tenths of the run: a leak lifts the lowest heap figure of each tenth, whatever sets of
    // kernels happen to be in flight.
    if (memory_over_time.size() >= 20)
    {
        out << "  by tenths of the run, heap in use lowest-highest and highest VmRSS (MB):\n   ";
        // Rounded down, with the last part taking what is left over: 25 samples make nine parts of
        // 2 and a final one of 7.
        const auto tenth = memory_over_time.size() / 10;
        for (size_t t = 0; t < 10; ++t)
        {
            const auto from = memory_over_time.begin() + (long)(t * tenth);
            const auto to = t == 9 ? memory_over_time.end() : from + (long)tenth;
            // The minimum starts at the largest long so that the first sample replaces it. Each
            // part has at least two samples, because this section needs 20 or more.
            long low = std::numeric_limits<long>::max(), high = 0, resident = 0;
            for (auto sample = from; sample != to; ++sample)
            {
                low = std::min (low, sample->heap_kb);
                high = std::max (high, sample->heap_kb);
                resident = std::max (resident, sample->resident_kb);
            }
            out << " " << clock_time (from->seconds) << " " << fixed (megabytes (low), 1) << "-"
                << fixed (megabytes (high), 1) << " " << fixed (megabytes (resident), 1) << (t == 4 ? "\n   " : ";");
        }
        out << "\n";
    }
    // Adds the plus sign that plain formatting omits; a negative number brings its own minus sign.
    const auto signed_figure = [] (double v) { return (v >= 0.0 ? "+" : "") + fixed (v, 3); };
    if (resident_trend && heap_trend)
        out << "  trend after the first minute (least squares over samples every second of audio): resident "
            << signed_figure (*resident_trend) << " MB, heap " << signed_figure (*heap_trend)
            << " MB per minute of audio\n";

    // The same condition that run turns into the exit status. The two have to be changed together,
    // or the printed result and the status would disagree.
    const auto failed =
        non_finite > 0 || max_output > output_bound || microphones_not_taken > 0 || round_trips_changed > 0;
    out << "\nResult: " << (failed ? "FAILED" : "passed") << "\n";
}
} // namespace

// Exits with 0 for a passed soak or a request for help, 1 when the options are wrong or the run
// had to be given up, and 2 when the run finished but a check failed.
int main (int argc, char** argv)
{
    // The soak opens no window. Without a DISPLAY, JUCE (the host's copy and the plug-in's)
    // would still connect to ":0.0" if some X server happens to run there, and a long run would
    // then end with that server. A display that cannot exist keeps the run headless.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", ":65535", 1);

    // Created after the DISPLAY setting above, which has to be in place before JUCE looks for a
    // display. It lives until main returns, so JUCE is still up when the plug-in is destroyed.
    juce::ScopedJuceInitialiser_GUI juce_initialiser;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parse_soak_options (arguments, error);
    // parse_soak_options has put its explanation in error when it returns nothing, and no plug-in
    // has been loaded at this point.
    if (!options)
    {
        std::cerr << "loftmere-soak: " << error << "\n";
        return 1;
    }
    if (options->help)
    {
        std::cout << soak_usage();
        return 0;
    }

    try
    {
        // Lives only inside the try block, so a SoakError thrown during the run destroys the
        // plug-in and its host before the message is printed.
        Soak soak (*options);
        return soak.run();
    }
    catch (const SoakError& failure)
    {
        std::cerr << "loftmere-soak: " << failure.message << "\n";
        return 1;
    }
}
