// JUCE 7.0.5 looks up the window manager's atoms (WM_PROTOCOLS, WM_STATE, ...) only if they
// already exist on the X server, and then uses them unchecked: on a display where no window
// manager has ever run, it sets a window property with atom 0 and X ends the process with
// BadAtom. Interning those names first makes them exist, whatever ran on the display before.
//
// This runs once as each program or plug-in binary is loaded, before any JUCE code can open
// its own connection. Every target that links loftmere_juce is made to keep this object.
// Where they were missing, the connection stays open until the binary is unloaded: an X server
// with no client left resets itself and forgets every atom interned since it started.

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace
{
// Every name JUCE's X11 windowing asks for with only-if-exists.
constexpr std::array window_manager_atom_names{
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
    "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_NORMAL"};

// Only a display on this machine: connecting to a remote one that does not answer could stall
// a host that is merely loading the plug-in. With no DISPLAY at all nothing can open a window.
bool names_local_display (const char* name)
{
    return name != nullptr && (name[0] == ':' || std::strncmp (name, "unix:", 5) == 0 || name[0] == '/');
}

struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        const char* display_name = std::getenv ("DISPLAY");
        if (! names_local_display (display_name))
            return;
        display = XOpenDisplay (display_name);
        if (display == nullptr)
            return;
        std::array<char*, window_manager_atom_names.size()> names{};
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = const_cast<char*> (window_manager_atom_names[i]);
        std::array<Atom, window_manager_atom_names.size()> atoms{};
        // Where a window manager runs (or ran) they exist, and nothing needs to stay open.
        XInternAtoms (display, names.data(), static_cast<int> (names.size()), True, atoms.data());
        if (std::find (atoms.begin(), atoms.end(), None) == atoms.end())
        {
            XCloseDisplay (display);
            display = nullptr;
            return;
        }
        XInternAtoms (display, names.data(), static_cast<int> (names.size()), False, atoms.data());
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

    Display* display = nullptr;
};

const WindowManagerAtoms interned_at_load;
} // namespace

// Named by the linker option that keeps this object in every binary (see JuceLibrary.cmake).
extern "C" const int loftmere_window_manager_atoms = 1;
