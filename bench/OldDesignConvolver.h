#pragma once

#include "BenchConvolver.h"

#include <memory>

// The engine's earlier design, kept literally as a reference for the benchmark: a direct head
// of 128 taps, then one stage per block size n = 128, 256, ..., 262144, the stage for n holding
// taps [n, 2n). Each stage convolves its last n inputs with a 4n-point real FFT, computed in
// full on the sample that completes the block, and overlap-adds 2n outputs from there.
std::unique_ptr<BenchConvolver> make_old_design_convolver();
