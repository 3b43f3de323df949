#pragma once

#include "math/Matrix.h"

#include <optional>
#include <string>

class GraphicsFrame;

// The files a drawn frame can be written to, named by the file's extension.
enum class ExportFormat { BinaryGltf, Gltf, Obj };

// ".glb", ".gltf" or ".obj", in any case; none for another extension.
std::optional<ExportFormat> ExportFormatOf(const std::string& path);

// What --export and the like say about a name ExportFormatOf refuses.
std::string ExportFormatsText();

struct ExportOptions {
    // glTF only: each mesh's instances as one node with the instancing extension, which large
    // frames need to open quickly elsewhere.
    bool instancing = false;
};

// Writes the frame, drawn with `projection`, to `path` in the format its extension names.
// Throws GeneralException naming the file when the extension is none of those or the file
// cannot be written.
void ExportFrame(const GraphicsFrame& frame, const Matrix4& projection, const std::string& path,
                 const ExportOptions& options = {});
