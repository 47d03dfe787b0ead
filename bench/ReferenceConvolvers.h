#pragma once

#include "BenchConvolver.h"

#include <memory>

// The convolvers the engine is measured against, and the engine itself behind the same face.
// With `changing_size`, the Size moves by 2 % every quarter second of audio, so the engine
// spends most of its time warming up and crossfading a new kernel set: its worst case.
std::unique_ptr<BenchConvolver> make_engine_convolver (bool changing_size = false);
// zita-convolver with its quantum and smallest partition both `smallest_partition` samples
// (largest 8192), fed through a FIFO so any host block size works: its latency is one quantum.
// Its worker threads run at real-time priority when the system allows, otherwise at normal
// priority. For true stereo it convolves 2 inputs into 2 outputs with a response for each pair.
std::unique_ptr<BenchConvolver> make_zita_convolver (int smallest_partition = 64);
// juce::dsp::Convolution in its zero-latency non-uniform mode with a 256-sample head.
std::unique_ptr<BenchConvolver> make_juce_convolver();
