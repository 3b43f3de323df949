#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "math/Float4.h"
#include "math/Matrix.h"
#include "models/Model.h"
#include "occlusion/OcclusionBuffer.h"

// The front of the occluder rasteriser: takes an opaque mesh, given by its clip matrix (the
// projection times its model-view matrix, made as the renderer makes it), to the picture's
// window coordinates as the renderer would, and hands the depth picture what it covers: the
// convex outline of a solid piece, or the mesh's front-facing triangles, clipped at the near
// plane as the renderer clips them, with the edges that two of them share marked. What the
// renderer would clip away for any other reason is left out: it hides nothing here.
//
// Keeps its corner buffers from mesh to mesh, so drawing allocates only for a larger mesh.
class OccluderRaster {
public:
    // Window coordinates are those of a width x height picture.
    void SetPicture(int width, int height);

    void AddPiece(OcclusionBuffer& buffer, const Model::SolidPiece& piece, const Matrix4& clip);
    void AddTriangles(OcclusionBuffer& buffer, const Model::Mesh& mesh, const Matrix4& clip);

private:
    static Float4 ToClip(const Matrix4& clip, const Model::Position& p);
    // The point of clip coordinates `at` in window coordinates; false when the renderer
    // would clip it away.
    bool Project(Float4 at, OcclusionBuffer::Corner& corner) const;

    // Where a corner of the mesh being drawn lies: projected, in front of the near plane, or
    // where the renderer clips it for another reason, which drops its triangles here.
    enum class CornerSide : std::uint8_t { projected, beforeNearPlane, lost };
    // A triangle's corners, as indices into its mesh's.
    using Corners = std::array<std::int32_t, 3>;
    // A triangle's part beyond the near plane: a triangle or a quadrilateral.
    struct ClippedTriangle {
        OcclusionBuffer::Corner corners[4];
        bool shared[4];
        int count = 0;
    };
    bool AllProjected(const Corners& indices) const;
    bool FacesTheEye(const Corners& indices) const;
    bool ClipAtNearPlane(const Corners& indices, const std::array<bool, 3>& shared,
                         ClippedTriangle& clipped) const;
    void AddClipped(OcclusionBuffer& buffer, const Corners& indices,
                    const std::array<bool, 3>& shared);

    int width = 0;
    int height = 0;
    // The corners of the mesh drawn by its triangles.
    std::vector<Float4> clipCorners;
    std::vector<OcclusionBuffer::Corner> corners;
    std::vector<CornerSide> cornerSides;
    std::vector<std::uint8_t> facing;
};
