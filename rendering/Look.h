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

    // The studio style's parts that can be left out, to see what each costs or does. Without
    // the sky the background is the horizon's colour; smoothed edges are multisampling in a
    // picture for a file and a post-process in a window.
    enum Element : unsigned {
        sky = 1u << 0,
        haze = 1u << 1,
        occlusion = 1u << 2,
        smoothEdges = 1u << 3,
        allElements = sky | haze | occlusion | smoothEdges,
    };

    Style style = Style::Classic;
    Output output = Output::Window;
    unsigned elements = allElements;

    bool Has(Element element) const { return (elements & element) != 0; }

    bool operator==(const Look&) const = default;

    // What a window draws of the studio look. The occlusion and the smoothed edges need the
    // scene drawn into targets of its own and read back by further passes, which on the
    // software renderer costs more than a fifth of the frame rate (benchmarks look-render and
    // explorer-frame-rate); pictures for files always get every part.
    static constexpr unsigned windowElements = sky | haze;

    // A style with the parts its output gets.
    static constexpr Look For(Style style, Output output) {
        return {style, output, output == Output::File ? allElements : windowElements};
    }
    // What the explorer draws with unless told otherwise, in its window and in the editor's
    // preview.
    static constexpr Look ExplorerDefault() { return For(Style::Studio, Output::Window); }

    // The style named "studio" or "classic", as the command line gives it.
    static std::optional<Style> StyleNamed(std::string_view name);
    static std::string NameOf(Style style);
};
