/*
 * Builds the menu of window sizes and draws the key that shows the size in use. A pick travels
 * through the menu item's action into `chosen`; nothing here stores the new size or refreshes the
 * key, so the caller does that through show_percent and passes the right current_percent at the
 * next opening.
 */
#include "WindowSizeMenu.h"
#include "Key.h"
#include "Palette.h"
#include "WindowScale.h"

namespace
{
juce::String percent_text (int percent) { return juce::String (percent) + " %"; }
} // namespace

juce::PopupMenu window_size_menu (int current_percent, std::function<void (int)> chosen)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("WINDOW SIZE");
    // The percentage doubles as the item's id, which must not be 0: JUCE keeps that for a
    // dismissed menu.
    for (const auto percent : WindowScale::choices)
        menu.addItem (juce::PopupMenu::Item (percent_text (percent))
                          .setID (percent)
                          .setTicked (percent == current_percent)
                          .setAction ([chosen, percent] { chosen (percent); }));
    return menu;
}

void show_window_size_menu (juce::Component& target,
                            int current_percent,
                            juce::LookAndFeel* look,
                            std::function<void (int)> chosen)
{
    auto menu = window_size_menu (current_percent, std::move (chosen));
    menu.setLookAndFeel (look);
    // Returns before the user picks, so `chosen` runs later and whatever it captures must still be
    // alive then.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target));
}

WindowSizeKey::WindowSizeKey() : juce::Button ("Window size")
{
    setTooltip ("Window size");
    show_percent (WindowScale::default_percent);
}

void WindowSizeKey::show_percent (int percent)
{
    setButtonText (percent_text (percent));
    repaint();
}

void WindowSizeKey::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto key = getLocalBounds().toFloat().reduced (1.0f);
    key_look::paint_socket (g, key);
    key_look::paint_key (g, key, getButtonText(), down);
}

void WindowBody::paint (juce::Graphics& g) { backdrop.draw_at (g, 0, 0); }

void WindowBody::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() && on_menu_request != nullptr)
        on_menu_request();
}
