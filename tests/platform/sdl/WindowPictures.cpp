/*
 * Grabs a window's pixels again and again through an XClient until the picture meets a condition
 * or the time runs out. Pictures are compared pixel by pixel.
 */
#include "WindowPictures.h"

#include "Eventually.h"

#include <algorithm>
#include <set>
#include <thread>
#include <utility>

namespace {

// Pictures of different sizes differ in every pixel of the larger.
std::size_t DifferentPixels(const WindowPixels& a, const WindowPixels& b) {
    if (a.size() != b.size()) {
        return std::max(a.size(), b.size());
    }
    std::size_t different = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        different += a[i] != b[i];
    }
    return different;
}

}  // namespace

std::size_t ColourCount(const WindowPixels& pixels) {
    return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size();
}

WindowPixels DrawnPixels(XClient& client, XClient::Window window, std::size_t drawnColours,
                         double seconds, std::chrono::milliseconds settle) {
    // Holds the newest grab throughout, so a timeout in either wait still returns a picture,
    // though perhaps an unsettled one.
    WindowPixels last;
    Eventually(
        [&] {
            last = client.Pixels(window);
            return ColourCount(last) > drawnColours;
        },
        seconds);
    Eventually([&] {
        std::this_thread::sleep_for(settle);
        WindowPixels now = client.Pixels(window);
        const bool settled = DifferentPixels(now, last) == 0;
        // Each grab is compared with the one just before it, so a slow animation keeps the wait
        // going.
        last = std::move(now);
        return settled;
    });
    return last;
}

bool ChangesFrom(XClient& client, XClient::Window window, const WindowPixels& before,
                 double seconds) {
    return Eventually(
        [&] { return DifferentPixels(client.Pixels(window), before) > before.size() / 100; },
        seconds);
}
