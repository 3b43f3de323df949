#pragma once

#include "editor/core/EditView.h"
#include "editor/core/ProductionEditScene.h"
#include "editor/wx/wxWidgetGraphicsContext.h"
#include "foundation/PotentialObject.h"

#include <wx/glcanvas.h>

// One of the production editor's four 3-D views: a canvas with its own graphics context and
// render thread, drawing the scene whenever the scene or this view's camera changes, and
// passing the mouse to its EditView.
class EditPanel : public wxGLCanvas {
public:
    EditPanel(ProductionEditScene& scene, wxWindow* parent, const HomeView& home);
    // Stops the render thread after it has drawn what is queued, before the canvas goes.
    ~EditPanel() override;

    EditView& View() { return view; }
    wxWidgetGraphicsContext& Graphics() { return *graphics; }

    // Hands the scene's newest frame to the render thread with this view's camera.
    void Render();

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    // Takes the capture for a drag the view has started, gives it back once none goes on.
    void FollowDrag(bool started);

    EditView view;
    PotentialObject<wxWidgetGraphicsContext> graphics;
    PotentialObject<ProductionEditScene::Notice> renderListener;
};
