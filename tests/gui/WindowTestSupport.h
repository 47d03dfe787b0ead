#pragma once

// The window on a real processor, driven through the real message loop: what the editor tests
// share.

#include "PluginEditor.h"

#include <memory>
#include <vector>

// A mouse event on `target` at `position`, for driving controls directly.
inline juce::MouseEvent mouse_event (juce::Component& target,
                              juce::Point<float> position,
                              juce::ModifierKeys modifiers,
                              juce::Time time = juce::Time (1000),
                              int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &target,
                             &target,
                             time,
                             position,
                             time,
                             clicks,
                             false);
}

inline void deliver_queued_messages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

struct OpenWindow
{
    explicit OpenWindow (int stored_microphone)
    {
        processor.selected_mic = stored_microphone;
        processor.prepareToPlay (48000.0, 256);
        open();
    }

    ~OpenWindow() { editor.reset(); }

    // Opens the window (again), and lets it settle: its queued clicks delivered and the
    // response they ask for loaded.
    void open()
    {
        editor.reset();
        editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor);
        deliver_queued_messages();
        processor.wait_for_response();
    }

    AudioPluginAudioProcessor processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;
};

// The indices (0..22) of the lit microphone buttons.
inline std::vector<int> lit_microphones (AudioPluginAudioProcessorEditor& editor)
{
    std::vector<int> lit;
    int index = 0;
    auto collect = [&] (auto& mics)
    {
        for (auto& mic : mics)
        {
            if (mic.getToggleState())
                lit.push_back (index);
            ++index;
        }
    };
    collect (editor.room.plan1.mics);
    collect (editor.room.plan2.mics);
    collect (editor.room.plan3.mics);
    return lit;
}

inline void click (juce::Button& button)
{
    button.triggerClick();
    deliver_queued_messages();
}
