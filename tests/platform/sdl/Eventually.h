#pragma once

#include <functional>

// Polls `condition` until it holds or `seconds` have passed, and says whether it held: the X
// server, the window thread and programs under test all answer in their own time.
bool Eventually(const std::function<bool()>& condition, double seconds = 20.0);
