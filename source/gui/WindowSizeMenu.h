#pragma once

#include "ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window-size choice: a small key in the window's corner showing the size in use, and
// the menu of sizes it (or a right click on the window's body) opens. Message thread only.

// The menu of window sizes, headed WINDOW SIZE, the size in use ticked; each item's id is its
// percentage, and `chosen` gets the percentage picked.
juce::PopupMenu window_size_menu (int current_percent, std::function<void (int)> chosen);

// Opens that menu under `target` (nothing happens when it is dismissed).
void show_window_size_menu (juce::Component& target,
                            int current_percent,
                            juce::LookAndFeel* look,
                            std::function<void (int)> chosen);

// A key like the window's others, reading "100 %" and so on.
class WindowSizeKey : public juce::Button
{
public:
    WindowSizeKey();

    void show_percent (int percent);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// The window's body: the background artwork, laid out on 1100 x 449 like every part on it;
// a right click on a bare part of it asks for the size menu.
class WindowBody : public juce::Component
{
public:
    ScaledImage backdrop;
    std::function<void()> on_menu_request;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
};
