#pragma once

#include "XClient.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// What the end-to-end tests judge a program by: its window's picture as the X server holds it.
using WindowPixels = std::vector<std::uint32_t>;

std::size_t ColourCount(const WindowPixels& pixels);

// Waits at most `seconds` for the window to show more than `drawnColours` colours (the models
// have come), then takes a picture once two grabs `settle` apart agree, so it shows the frame
// drawn after the last input.
WindowPixels DrawnPixels(XClient& client, XClient::Window window, std::size_t drawnColours,
                         double seconds, std::chrono::milliseconds settle);

// Whether, within `seconds`, the picture comes to differ from `before` in more than one pixel in
// a hundred.
bool ChangesFrom(XClient& client, XClient::Window window, const WindowPixels& before,
                 double seconds);
