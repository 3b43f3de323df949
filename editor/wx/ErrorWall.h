#pragma once

#include <exception>
#include <string>

class wxWindow;

// Every event handler's wall: an exception passing through the toolkit would end the program,
// so whatever `work` throws is shown in a message box over `parent` and the handler returns.
namespace ErrorWall {

constexpr const char* caption = "Error";

void ShowError(wxWindow* parent, const std::string& message, const char* boxCaption = caption);

template <class Work>
void Run(wxWindow* parent, Work&& work) {
    try {
        work();
    } catch (const std::exception& error) {
        ShowError(parent, error.what());
    } catch (...) {
        ShowError(parent, "An unknown error occurred.");
    }
}

}  // namespace ErrorWall
