#include "editor/MyApp.h"

#include "editor/MainSystemFrame.h"
#include "editor/WindowIcons.h"
#include "editor/wx/ErrorWall.h"
#include "foundation/StandardAllocator.h"

#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

// Every size of the program's icon, for the desktop to pick from: the small one is drawn for
// its size, where a scaled-down large one would blur.
wxIconBundle ProgramIcons() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    // A picture that does not load leaves that size out, without a message box.
    const wxLogNull quiet;
    wxIconBundle icons;
    for (const std::string_view png : WindowIconPngs()) {
        wxMemoryInputStream bytes(png.data(), png.size());
        const wxImage image(bytes, wxBITMAP_TYPE_PNG);
        if (image.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(wxBitmap(image));
            icons.AddIcon(icon);
        }
    }
    return icons;
}

}  // namespace

MyApp::MyApp(std::optional<std::filesystem::path> world) : world(std::move(world)) {}

bool MyApp::OnInit() {
    if (!wxApp::OnInit()) {
        return false;
    }
    try {
        fetcher.Construct(fetcherBudget);
        resources.Construct(&StandardAllocator::Instance(), resourceBudget, *fetcher);
        frame = new MainSystemFrame(&*resources);
    } catch (const std::exception& error) {
        // Nothing is running yet that the message could wait for; the program ends after it.
        ErrorWall::ShowError(nullptr, error.what());
        return false;
    }
    frame->SetIcons(ProgramIcons());
    frame->Show();
    SetTopWindow(frame);
    if (world) {
        frame->OpenWorldShowingError(*world);
    }
    frame->OfferRecovery();
    return true;
}

int MyApp::OnExit() {
    const int result = wxApp::OnExit();
    // The frame has destroyed its world, and with it every model handle, when it closed.
    resources.Destroy();
    fetcher.Destroy();
    return result;
}
