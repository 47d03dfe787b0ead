// The measurements of the committed responses meet the rooms' design, and the analysis itself
// notices responses that are broken in the ways that matter.

#include "ResourceFiles.h"
#include "ResponseAnalysis.h"
#include "RoomDescriptions.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace loftmere::rooms;

namespace
{
TEST (ResponseAnalysis, EveryCommittedResponseMeetsItsRoom)
{
    const auto report = analyse_responses (responses_folder());
    // A report with too few entries would let the loop pass without looking at each room, so the
    // count is settled first.
    ASSERT_EQ (report.responses.size(), (std::size_t)microphone_count);
    for (const auto& r : report.responses)
        EXPECT_TRUE (r.failures.isEmpty())
            << microphone (r.index).file_name << ": " << r.failures.joinIntoString (", ");
    EXPECT_TRUE (report.passed()) << format_report (report);
}

TEST (ResponseAnalysis, AMissingFileFailsTheSet)
{
    // TemporaryFile supplies an unused path, which is made into an empty folder. Each response in
    // the report must then say that it was unreadable.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto report = analyse_responses (folder.getFile());
    EXPECT_FALSE (report.passed());
    for (const auto& r : report.responses)
        EXPECT_TRUE (r.failures.contains ("unreadable"));
    folder.getFile().deleteRecursively();
}

// A faulty copy of a good response and the checks that must catch it (none: it passes).
struct Fault
{
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores
    // alone.
    const char* name;
    // Changes the response in place before it is written to a file.
    std::function<void (StereoResponse&)> damage;
    // The bit depth the file is written with.
    int bits;
    // The failures that must be reported. Others may appear beside them, but an empty list allows
    // none.
    std::vector<const char*> failures;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo (const Fault& fault, std::ostream* out) { *out << fault.name; }

// Reads a whole committed response into two separate channels, opened the same way for the damaged
// copy and for the donor of a tail.
StereoResponse read_response (int index)
{
    const auto reader = open_response (responses_folder().getChildFile (microphone (index).file_name));
    const auto frames = (int)reader->lengthInSamples;
    juce::AudioBuffer<float> audio (2, frames);
    reader->read (&audio, 0, frames, 0, true, true);
    StereoResponse response;
    for (int c = 0; c < 2; ++c)
        response[(std::size_t)c].assign (audio.getReadPointer (c), audio.getReadPointer (c) + frames);
    return response;
}

class DamagedResponse : public testing::TestWithParam<Fault>
{
};

// Damages a good response in memory, writes it out as a WAV file and analyses that file as if it
// were the committed one. The fault thus passes through the same file reading as a real response,
// and the room it is measured against stays the same.
TEST_P (DamagedResponse, IsCaughtByItsCheck)
{
    constexpr int index = 6; // "A - R1.2.WAV", the plug-in's default response
    auto response = read_response (index);
    GetParam().damage (response);

    const juce::TemporaryFile file (".wav");
    const auto bytes = wav_bytes (response, {GetParam().bits, "damaged"});
    ASSERT_TRUE (file.getFile().replaceWithData (bytes.data(), bytes.size()));

    const auto report = analyse_response (index, file.getFile());
    // Keeps the test honest: if the intact copy failed, the failures found in the others would
    // prove nothing about their damage.
    if (GetParam().failures.empty())
        EXPECT_TRUE (report.failures.isEmpty()) << report.failures.joinIntoString (", ");
    for (const auto* failure : GetParam().failures)
        EXPECT_TRUE (report.failures.contains (failure))
            << failure << " missing from " << report.failures.joinIntoString (", ");
}

// Passes f the sample, its index and its channel, and stores the result in place. The whole left
// channel is done before the right, which matters to an f that draws random numbers.
void for_each_sample (StereoResponse& r, const std::function<double (double, std::size_t, int)>& f)
{
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < r[(std::size_t)c].size(); ++i)
            r[(std::size_t)c][i] = f (r[(std::size_t)c][i], i, c);
}

// From this sample on, the right channel is another microphone's tail in the same room: as
// independent of the left channel as two separate noises.
void take_right_tail_of (StereoResponse& r, int other_index)
{
    // The other response must be at least as long as this one, since the loop runs to the end of
    // r.
    const auto other = read_response (other_index);
    for (auto i = (std::size_t) (coherence_start * sample_rate); i < r[1].size(); ++i)
        r[1][i] = other[1][i];
}

// Each fault is aimed at particular checks. Inverting the right channel turns a coherence near
// 0.965 at 125 Hz into -0.965, far from the design. At 1000 Hz, where it is about -0.136, the flip
// changes little, so that band is not listed.
const Fault faults[] = {
    {"Intact", [] (StereoResponse&) {}, 24, {}},
    {"SameTailInBothChannels",
     [] (StereoResponse& r) { r[1] = r[0]; },
     24,
     {"tail correlation", "coherence 1000 Hz", "coherence 2000 Hz"}},
    {"IndependentTails",
     [] (StereoResponse& r) { take_right_tail_of (r, 0); },
     24,
     {"coherence 125 Hz", "coherence 250 Hz"}},
    {"RightChannelInverted",
     [] (StereoResponse& r) { for_each_sample (r, [] (double x, std::size_t, int c) { return c == 1 ? -x : x; }); },
     24,
     {"coherence 125 Hz", "coherence 250 Hz", "coherence 500 Hz"}},
    {"SparseTail",
     [] (StereoResponse& r)
     {
         // One sample in 16 kept, four times as loud: the same energy in a few distinct echoes.
         const auto start = (std::size_t) (0.06 * sample_rate);
         // Samples before 0.06 s stay as they are, so the direct sound and the earliest
         // reflections are not part of this fault.
         for_each_sample (r,
                          [start] (double x, std::size_t i, int) {
                              return i < start ? x : i % 16 == 0 ? 4.0 * x : 0.0;
                          });
     },
     24,
     {"echo density"}},
    {"Offset",
     [] (StereoResponse& r) { for_each_sample (r, [] (double x, std::size_t, int) { return x + 0.002; }); },
     24,
     {"DC"}},
    {"NoiseFloorNeverReached",
     [] (StereoResponse& r)
     {
         // The fixed seed gives the same noise on every run. The generator is captured by
         // reference, so the right channel continues the sequence instead of repeating the left
         // channel's noise.
         std::mt19937 noise (7u);
         // Peaks at about -46 dBFS and stays there to the last sample, so the response cannot
         // decay below it.
         std::uniform_real_distribution<double> uniform (-0.005, 0.005);
         for_each_sample (r, [&] (double x, std::size_t, int) { return x + uniform (noise); });
     },
     24,
     {"decay end"}},
    {"DecayTooShort",
     [] (StereoResponse& r)
     { for_each_sample (r, [] (double x, std::size_t i, int) { return x * std::exp (-(double)i / 44100.0 / 0.1); }); },
     24,
     {"RT60 1000 Hz"}},
    {"DirectSoundLate",
     [] (StereoResponse& r)
     {
         // Puts 44 zeros in front and drops 44 samples from the end. The sound comes about 1 ms
         // late at 44.1 kHz while the length stays the same, so a length check cannot be what
         // catches it.
         for (auto& channel : r)
         {
             channel.insert (channel.begin(), 44, 0.0);
             channel.resize (channel.size() - 44);
         }
     },
     24,
     {"direct sound"}},
    {"WrongBitDepth", [] (StereoResponse&) {}, 16, {"format"}},
};

// Names each case after its fault, as in IsCaughtByItsCheck/SparseTail, instead of by its position
// in the table.
INSTANTIATE_TEST_SUITE_P (Faults,
                          DamagedResponse,
                          testing::ValuesIn (faults),
                          [] (const testing::TestParamInfo<Fault>& param_info)
                          { return std::string (param_info.param.name); });
} // namespace
