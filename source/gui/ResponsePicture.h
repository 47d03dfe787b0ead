#pragma once

#include "ResponseSketch.h"
#include "UserResponse.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The picture of the user's own response where a room's photo stands: the waveform of each
// channel in its own lane (true stereo: the four paths L→L, L→R, R→L, R→R) under the energy
// decay of each output side, on a dB scale from 0 to -70 dB, with the time in seconds below.
// The sketch is worked out when a response is shown, never while painting. Clicking it runs
// `on_click` (the window plays the response). Message thread only.
class ResponsePicture : public juce::Component
{
public:
    ResponsePicture();

    // Shows a response; null shows how to load one.
    void show (std::shared_ptr<const UserResponse> response);

    // The share of the response's length the engine plays at the host rate and Size, below 1
    // when it is cut (1: it plays whole).
    void show_played_share (double share);

    const response_sketch::Sketch& current_sketch() const noexcept { return sketch; }
    const UserResponse* shown() const noexcept { return response.get(); }

    std::function<void()> on_click;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    // The lowest level on the dB scale.
    static constexpr float bottom_db = -70.0f;

private:
    juce::Rectangle<float> plot_area() const;
    void make_sketch();
    void paint_scales (juce::Graphics&, juce::Rectangle<float> plot) const;
    void paint_lanes (juce::Graphics&, juce::Rectangle<float> plot) const;
    void paint_decays (juce::Graphics&, juce::Rectangle<float> plot) const;
    void paint_cut (juce::Graphics&, juce::Rectangle<float> plot) const;
    void paint_empty (juce::Graphics&) const;

    std::shared_ptr<const UserResponse> response;
    response_sketch::Sketch sketch;
    int sketched_columns = 0;
    double played_share = 1.0;
};
