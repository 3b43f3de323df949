#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "models/Model.h"

// The meshes one renderer draws, each uploaded once into a vertex buffer and an index buffer
// of its context and reused by every later frame. Uploads are keyed by the mesh's address and
// told apart by its serial, so a mesh that takes the address of one that is gone is uploaded
// afresh instead of drawn with the old geometry; buffers of meshes not drawn for a while are
// deleted, which frees those of meshes that are gone.
//
// Every operation but the constructor and destructor needs the context current. The destructor
// makes no OpenGL call: the buffers go with the context.
class MeshBuffers {
public:
    // A mesh not drawn in this many frames gives up its buffers (about five seconds at 60 Hz).
    static constexpr std::uint64_t defaultIdleFrames = 300;

    // Where a version's indices lie in the index buffer.
    struct IndexRange {
        std::size_t byteOffset;
        std::int32_t indexCount;
    };

    // A mesh and its versions (Model::Version) share one vertex buffer and one index buffer.
    struct Uploaded {
        std::uint64_t serial;
        unsigned vertexBuffer;
        unsigned indexBuffer;
        // The mesh's own: the three corners of each triangle in order, from the buffer's start;
        // taken two at a time, the segments.
        std::int32_t indexCount;
        unsigned indexType;
        std::uint64_t lastFrame;
        // The versions', after the mesh's own.
        std::vector<IndexRange> versionRanges;

        // Version 0 is the mesh itself, version k its versions[k - 1].
        IndexRange Range(std::uint8_t version) const;
    };

    explicit MeshBuffers(std::uint64_t idleFrames = defaultIdleFrames) : idleFrames(idleFrames) {}
    MeshBuffers(const MeshBuffers&) = delete;
    MeshBuffers& operator=(const MeshBuffers&) = delete;

    // The mesh's buffers, uploaded now unless they already are; marks them used in `frame`.
    const Uploaded& For(const Model::Mesh& mesh, std::uint64_t frame);
    // Deletes the buffers of meshes last drawn the idle frames or more before `frame`.
    void ReleaseIdle(std::uint64_t frame);
    void ReleaseAll();

    // Meshes uploaded so far, and meshes whose buffers are alive (two buffers each).
    std::uint64_t UploadCount() const { return uploadCount; }
    std::size_t MeshCount() const { return uploaded.size(); }

private:
    static Uploaded Upload(const Model::Mesh& mesh, std::uint64_t frame);
    static void Delete(const Uploaded& buffers);

    std::uint64_t idleFrames;
    std::unordered_map<const Model::Mesh*, Uploaded> uploaded;
    std::uint64_t uploadCount = 0;
};
