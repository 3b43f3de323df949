#include "editor/MyApp.h"

#include "editor/MainSystemFrame.h"
#include "foundation/StandardAllocator.h"

MyApp::MyApp(std::optional<std::filesystem::path> world) : world(std::move(world)) {}

bool MyApp::OnInit() {
    // The base initialisation would parse the command line, which the editor's main has
    // parsed already.
    fetcher.Construct(fetcherBudget);
    resources.Construct(&StandardAllocator::Instance(), resourceBudget, *fetcher);
    frame = new MainSystemFrame(&*resources);
    frame->Show();
    SetTopWindow(frame);
    if (world) {
        frame->OpenWorldShowingError(*world);
    }
    return true;
}

int MyApp::OnExit() {
    const int result = wxApp::OnExit();
    // The frame has destroyed its world, and with it every model handle, when it closed.
    resources.Destroy();
    fetcher.Destroy();
    return result;
}
