#pragma once

// Whether the window stays above all others, kept in "window_pin_settings.json". Problems are
// printed on the console and otherwise ignored: an unusable file just means "not pinned".
struct WindowPinSettings
{
    bool isPinned = false;

    // Never fails; a missing file is not created.
    static WindowPinSettings read();
    static bool save(const WindowPinSettings &settings);

    static constexpr const char *fileName = "window_pin_settings.json";
};
