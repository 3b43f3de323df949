#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

// A virtual X server of its own for a test: started on construction on a free display number,
// stopped on destruction. Where Xvfb is not installed, IsRunning() is false and tests skip.
class VirtualDisplay {
public:
    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 1024;

    // `serverArguments` go to Xvfb after the screen's (such as "-extension GLX").
    explicit VirtualDisplay(const std::vector<std::string>& serverArguments = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool IsRunning() const { return !name.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name; }

private:
    pid_t server = -1;
    std::string name;
};
