#pragma once

// One sample of a stereo signal, passed by value from stage to stage of the chain.
struct StereoSample
{
    double left = 0.0;
    double right = 0.0;
};
