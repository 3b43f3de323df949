/*
 * Keeps a map from mesh address to GPU buffers and fills it on demand. For looks the mesh up,
 * uploads it when it is new or its serial has changed, and stamps the entry with the frame;
 * ReleaseIdle later compares that stamp with the current frame to decide what to delete. Upload
 * packs a mesh and its versions into one vertex and one index buffer, and Range finds a version's
 * part of the indices again.
 */
#include "rendering/MeshBuffers.h"

#include "foundation/Check.h"

#include <epoxy/gl.h>

#include <limits>
#include <vector>

#include "models/IndexedMesh.h"

namespace {

// Small meshes, which are most of them, take half the index memory.
template <class Index>
void UploadIndices(const std::vector<std::uint32_t>& indices) {
    // Narrowing loses nothing because Upload picks the 16-bit type only when the vertex count lets
    // each index fit.
    std::vector<Index> narrowed(indices.begin(), indices.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrowed.size() * sizeof(Index)),
                 narrowed.data(), GL_STATIC_DRAW);
}

}  // namespace

MeshBuffers::IndexRange MeshBuffers::Uploaded::Range(std::uint8_t version) const {
    if (version == 0) {
        return {0, indexCount};
    }
    // Versions count from 1 here, so version 2 reads versionRanges[1] and the highest valid number
    // equals the size.
    TESSARY_CHECK(version <= versionRanges.size(), int{version}, versionRanges.size());
    return versionRanges[version - 1];
}

const MeshBuffers::Uploaded& MeshBuffers::For(const Model::Mesh& mesh, std::uint64_t frame) {
    auto [entry, added] = uploaded.try_emplace(&mesh);
    Uploaded& buffers = entry->second;
    if (!added && buffers.serial != mesh.serial) {
        // Another mesh has this address now; the old one is gone.
        Delete(buffers);
        // From here the stale entry is treated like a new one, so its fields are overwritten and
        // the upload is counted.
        added = true;
    }
    if (added) {
        buffers = Upload(mesh, frame);
        ++uploadCount;
    }
    buffers.lastFrame = frame;
    return buffers;
}

void MeshBuffers::ReleaseIdle(std::uint64_t frame) {
    // With 300 idle frames, a mesh last drawn in frame 100 is kept at frame 399 and deleted at
    // frame 400.
    std::erase_if(uploaded, [this, frame](const auto& entry) {
        if (frame - entry.second.lastFrame < idleFrames) {
            return false;
        }
        Delete(entry.second);
        return true;
    });
}

void MeshBuffers::ReleaseAll() {
    for (const auto& [mesh, buffers] : uploaded) {
        Delete(buffers);
    }
    uploaded.clear();
}

MeshBuffers::Uploaded MeshBuffers::Upload(const Model::Mesh& mesh, std::uint64_t frame) {
    IndexedMesh indexed = IndexCorners(mesh);
    Uploaded buffers{mesh.serial, 0,     0, static_cast<std::int32_t>(indexed.indices.size()),
                     0,           frame, {}};
    std::vector<std::size_t> versionStarts;
    for (const Model::Version& version : mesh.versions) {
        // Nothing is added to a version's indices, so they must already count from the start of
        // the shared vertex buffer, the earlier versions' corners included.
        indexed.vertices.insert(indexed.vertices.end(), version.addedCorners.begin(),
                                version.addedCorners.end());
        // Kept as a count of indices, since the size of one index is not known until the vertices
        // of every version are in.
        versionStarts.push_back(indexed.indices.size());
        indexed.indices.insert(indexed.indices.end(), version.indices.begin(),
                               version.indices.end());
    }
    glGenBuffers(1, &buffers.vertexBuffer);
    glGenBuffers(1, &buffers.indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indexed.vertices.size() * sizeof(IndexedMesh::Vertex)),
                 indexed.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indexBuffer);
    // The highest index is one less than the vertex count, so 65536 vertices still fit 16 bits and
    // 65537 do not.
    if (indexed.vertices.size() <= std::numeric_limits<std::uint16_t>::max() + std::size_t{1}) {
        UploadIndices<std::uint16_t>(indexed.indices);
        buffers.indexType = GL_UNSIGNED_SHORT;
    } else {
        UploadIndices<std::uint32_t>(indexed.indices);
        buffers.indexType = GL_UNSIGNED_INT;
    }
    const std::size_t indexBytes =
        buffers.indexType == GL_UNSIGNED_SHORT ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    for (std::size_t v = 0; v < mesh.versions.size(); ++v) {
        // A version starting at index 300 lies at byte 600 with 16-bit indices and at byte 1200
        // with 32-bit ones.
        buffers.versionRanges.push_back(
            {versionStarts[v] * indexBytes,
             static_cast<std::int32_t>(mesh.versions[v].indices.size())});
    }
    return buffers;
}

void MeshBuffers::Delete(const Uploaded& buffers) {
    const GLuint names[] = {buffers.vertexBuffer, buffers.indexBuffer};
    glDeleteBuffers(2, names);
}
