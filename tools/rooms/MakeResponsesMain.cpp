// loftmere-make-responses OUTPUT_DIR: builds the 23 room responses and writes them as WAV files.

#include "Calibration.h"
#include "MicrophoneTable.h"
#include "WavWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace loftmere::rooms;

// Returns 2 for a wrong argument count and 1 at the first file that fails; files written before it
// stay in the folder.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: loftmere-make-responses OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path folder (argv[1]);
    std::filesystem::create_directories (folder);

    const BandSplit split (17);
    std::vector<StereoResponse> responses;
    for (int k = 0; k < microphone_count; ++k)
        responses.push_back (synthesise_response (k, split));

    // Calibration takes the whole set at once, so every response must exist before it and writing
    // waits for a second loop. The target is an energy, hence 10 log10, while the peaks below use
    // 20.
    const auto target = calibrate (responses);
    std::printf ("common energy %.3f (%.2f dB)\n", target, 10.0 * std::log10 (target));

    for (int k = 0; k < microphone_count; ++k)
    {
        const auto& m = microphone (k);
        const auto description = "LOFTMERE room " + std::to_string (m.room) + ", microphone " + m.label;
        const auto bytes = wav_bytes (responses[(std::size_t)k], {m.bits, description});
        // Binary mode keeps Windows from expanding each byte of value 10 into two, which would
        // corrupt the samples.
        std::ofstream out (folder / m.file_name, std::ios::binary);
        out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize)bytes.size());
        // A failed open is caught here too, because writing to an unopened stream sets its error
        // state.
        if (!out)
        {
            std::fprintf (stderr, "cannot write %s\n", m.file_name);
            return 1;
        }
        std::printf ("%2d %-20s peak %6.2f dBFS  %zu bytes\n",
                     k,
                     m.file_name,
                     20.0 * std::log10 (peak (responses[(std::size_t)k])),
                     bytes.size());
    }
    return 0;
}
