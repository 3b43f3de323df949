#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where the main window was and how large, kept in the user's state folder ("window") so that
// the next session opens it there again.
struct WindowPlace {
    static constexpr const char* fileName = "window";
    // Smaller windows are not worth restoring: they were never meant.
    static constexpr int smallestSide = 100;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;

    // "x y width height maximized", as Format writes it; nothing for a text that is not one,
    // or whose sides are below the smallest.
    static std::optional<WindowPlace> Parse(const std::string& text);
    std::string Format() const;

    // Nothing when the file is missing or damaged.
    static std::optional<WindowPlace> Read(const std::filesystem::path& stateFolder);
    // A place that cannot be written is not kept; the session goes on.
    void Write(const std::filesystem::path& stateFolder) const;

    bool operator==(const WindowPlace&) const = default;
};
