/*
 * Draws a frame item by item with fixed-function OpenGL, changing material, lighting, blending and
 * scale level only where an item differs from the one before. Render() sets the state up,
 * DrawOne() brings it up to date for each item, and meshes are drawn through display lists
 * compiled on first use and deleted after long idleness. The members currentScaleLevel, lighting,
 * currentMaterial and lastAlpha mirror what OpenGL was last told, so code that changes such a
 * state must change its mirror too.
 */
#include "tests/support/ReferenceFrameRenderer.h"

#include <epoxy/gl.h>

#include "models/IndexedMesh.h"
#include "models/Model.h"
#include "rendering/FrameRenderer.h"
#include "rendering/GraphicsFrame.h"

namespace {

// SetBlending() only compares this with 1, and stores it for every alpha of 1 or more.
constexpr float opaqueAlpha = 1.1f;
constexpr GLfloat lightDiffuse[] = {0.9f, 0.9f, 0.9f, 1.0f};
constexpr GLfloat lightAmbient[] = {0.3f, 0.3f, 0.3f, 1.0f};
constexpr GLfloat noSpecular[] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr float meshLineWidth = 1.0f;

}  // namespace

void ReferenceFrameRenderer::Render(GraphicsFrame& frame, const Matrix4& projection) {
    ++frameNumber;
    currentScaleLevel.reset();
    // A material freed since the last frame may share its address with a new one.
    currentMaterial = nullptr;
    const auto& clearColour = frame.ClearColour();
    glClearColor(clearColour[0], clearColour[1], clearColour[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SetUpState(frame, projection);
    for (const DrawItem* item : frame.OrderedItems()) {
        DrawOne(frame, *item);
    }
    glFlush();
    ReleaseIdleLists();
}

void ReferenceFrameRenderer::SetUpState(const GraphicsFrame& frame, const Matrix4& projection) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.Data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_LIGHTING);
    lighting = true;
    glEnable(GL_LIGHT0);
    // Model-view matrices may scale, and the normals with them; without this the scale would
    // change the brightness.
    glEnable(GL_NORMALIZE);
    glDisable(GL_FOG);
    glDisable(GL_SCISSOR_TEST);

    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
    // Given while the model-view matrix is the identity: w = 0 makes it a direction in eye
    // coordinates, a light at infinity.
    const Vector4 direction = Normalize4(frame.Light());
    const GLfloat position[] = {direction.x, direction.y, direction.z, direction.w};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glColor3f(0.0f, 1.0f, 0.0f);
}

void ReferenceFrameRenderer::DrawOne(GraphicsFrame& frame, const DrawItem& item) {
    if (item.scaleLevel != currentScaleLevel) {
        StartScaleLevel(item.scaleLevel);
    }
    // Lit items take their colours from glMaterial and unlit ones from glColor, so a switch of
    // lighting sends the material again even when the pointer is the same.
    if (item.lighting != lighting) {
        lighting = item.lighting;
        if (lighting) {
            glEnable(GL_LIGHTING);
        } else {
            glDisable(GL_LIGHTING);
        }
        ApplyMaterial(item.material);
    } else if (item.material != currentMaterial) {
        ApplyMaterial(item.material);
    }
    SetBlending(item.alpha);
    if (item.kind == DrawItem::lineKind) {
        DrawLine(frame, item);
    } else if (item.kind == DrawItem::meshKind) {
        DrawMesh(frame, item);
    }
}

void ReferenceFrameRenderer::StartScaleLevel(int scaleLevel) {
    // Each level is drawn over everything of the levels before it.
    glDisable(GL_BLEND);
    // A transparent item before may have turned depth writes off, and the clear below would then
    // do nothing.
    glDepthMask(GL_TRUE);
    // Matches the blending just disabled, so that the next transparent item counts as a change and
    // enables it again.
    lastAlpha = opaqueAlpha;
    glClear(GL_DEPTH_BUFFER_BIT);
    currentScaleLevel = scaleLevel;
}

void ReferenceFrameRenderer::ApplyMaterial(const ModelMaterial* material) {
    const ModelMaterial& applied =
        material != nullptr ? *material : FrameRenderer::DefaultMaterial();
    if (lighting) {
        glMaterialfv(GL_FRONT, GL_AMBIENT, applied.ambient.data());
        glMaterialfv(GL_FRONT, GL_DIFFUSE, applied.diffuse.data());
        if (applied.specularLighting) {
            glMaterialfv(GL_FRONT, GL_SPECULAR, applied.specular.data());
            glMaterialf(GL_FRONT, GL_SHININESS, applied.shininess);
        } else {
            // Removes the highlight of the material before. Shininess can stay as it was, since it
            // has no effect on a black specular colour.
            glMaterialfv(GL_FRONT, GL_SPECULAR, noSpecular);
        }
    } else {
        glColor4fv(applied.ambient.data());
    }
    // Keeps the pointer as given, null included, because DrawOne() compares it with the item's
    // own.
    currentMaterial = material;
}

// Acts only on the step between opaque and transparent. For alphas 1, 0.5, 0.3, 1 the second turns
// blending on and depth writes off, the third changes just the blend constant, and the last
// switches both back.
void ReferenceFrameRenderer::SetBlending(float alpha) {
    const bool opaque = alpha >= 1.0f;
    if (lastAlpha < 1.0f && opaque) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (lastAlpha >= 1.0f && !opaque) {
        // Transparent items blend by a constant factor and leave depth alone.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    }
    if (!opaque) {
        glBlendColor(1.0f, 1.0f, 1.0f, alpha);
    }
    lastAlpha = opaque ? opaqueAlpha : alpha;
}

void ReferenceFrameRenderer::DrawLine(GraphicsFrame& frame, const DrawItem& item) {
    if (item.lineVertices == nullptr) {
        return;
    }
    glLineWidth(item.lineWidth);
    glLoadMatrixf(frame.GetMatrix(item.matrixIndex).Data());
    const Vector4& from = item.lineVertices[0];
    const Vector4& to = item.lineVertices[1];
    glBegin(GL_LINES);
    glVertex3f(from.x, from.y, from.z);
    glVertex3f(to.x, to.y, to.z);
    glEnd();
}

void ReferenceFrameRenderer::DrawMesh(GraphicsFrame& frame, const DrawItem& item) {
    if (item.mesh == nullptr) {
        return;
    }
    const unsigned list = ListFor(*item.mesh, item.asLines);
    const Matrix4& modelView = frame.GetMatrix(item.matrixIndex);
    glLoadMatrixf(modelView.Data());
    if (item.asLines) {
        glLineWidth(meshLineWidth);
    }
    // A mirroring matrix reverses the winding of the corners, and culling would then drop the
    // wrong side. Every mesh sets this anew, so nothing has to restore it.
    glFrontFace(Mirrors(modelView) ? GL_CW : GL_CCW);
    glCallList(list);
}

// A new entry goes in with list 0 as a placeholder. New and outdated entries then meet in the one
// branch that compiles, and each use renews lastFrame, which ReleaseIdleLists() goes by.
unsigned ReferenceFrameRenderer::ListFor(const Model::Mesh& mesh, bool asLines) {
    ListMap& lists = asLines ? lineLists : triangleLists;
    auto [entry, added] = lists.try_emplace(&mesh, CompiledMesh{mesh.serial, 0, frameNumber});
    CompiledMesh& compiled = entry->second;
    if (!added && compiled.serial != mesh.serial) {
        // Another mesh has this address now; the old one is gone.
        glDeleteLists(compiled.list, 1);
        added = true;
    }
    if (added) {
        compiled = CompiledMesh{mesh.serial, Compile(mesh, asLines), frameNumber};
    }
    compiled.lastFrame = frameNumber;
    return compiled.list;
}

// As lines, triangles a b c and d e f give a-b, c-d and e-f. With an odd number of triangles the
// last corner has no partner and OpenGL ignores it.
unsigned ReferenceFrameRenderer::Compile(const Model::Mesh& mesh, bool asLines) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    // In line mode the same corner stream is taken two corners at a time.
    glBegin(asLines ? GL_LINES : GL_TRIANGLES);
    for (const Model::Triangle& triangle : mesh.triangles) {
        // A triangle with a bad index is left out whole, before any of its corners is sent.
        if (!CornersInRange(mesh, triangle)) {
            continue;
        }
        for (int corner = 0; corner < 3; ++corner) {
            // The normal comes first because glVertex takes the normal current at that moment.
            glNormal3fv(triangle.normals[corner].data());
            glVertex3fv(mesh.vertices[triangle.indices[corner]].data());
        }
    }
    glEnd();
    glEndList();
    return list;
}

// A list last drawn in frame 10 goes at the end of frame 310. Lists drawn in this frame have a
// difference of 0 and stay.
void ReferenceFrameRenderer::ReleaseIdleLists() {
    for (ListMap* lists : {&triangleLists, &lineLists}) {
        std::erase_if(*lists, [this](const auto& entry) {
            const CompiledMesh& compiled = entry.second;
            if (frameNumber - compiled.lastFrame < idleFramesBeforeRelease) {
                return false;
            }
            glDeleteLists(compiled.list, 1);
            return true;
        });
    }
}
