/*
 * Maps the two styles to their names and back; names must match exactly, and others give nullopt.
 */
#include "rendering/Look.h"

std::optional<Look::Style> Look::StyleNamed(std::string_view name) {
    if (name == "studio") {
        return Style::Studio;
    }
    if (name == "classic") {
        return Style::Classic;
    }
    return std::nullopt;
}

std::string Look::NameOf(Style style) {
    return style == Style::Studio ? "studio" : "classic";
}
