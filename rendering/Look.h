#pragma once

#include <optional>
#include <string>
#include <string_view>

// How a frame is drawn. The classic style is the fixed-function lighting of one directional
// light on a flat background, kept exactly; the studio style lights the scene as a sky does,
// with soft ambient light from above, contact shadows, depth haze and smoothed edges.
struct Look {
    enum class Style { Studio, Classic };
    // Where the picture goes. A window must keep its frame rate, so its shading is cheaper; a
    // picture for a file takes the time for finer edges and shadows.
    enum class Output { Window, File };

    Style style = Style::Classic;
    Output output = Output::Window;

    bool operator==(const Look&) const = default;

    // What the explorer draws with unless told otherwise, in its window and in the editor's
    // preview.
    static constexpr Look ExplorerDefault() { return {Style::Studio, Output::Window}; }

    // The style named "studio" or "classic", as the command line gives it.
    static std::optional<Style> StyleNamed(std::string_view name);
    static std::string NameOf(Style style);
};
