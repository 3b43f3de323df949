/*
 * Picks the writer for an exported frame from the extension of the path. The name is checked
 * before a writer is called, so a refused one writes nothing, and a failed file write reaches the
 * caller as a GeneralException.
 */
#include "export/FrameExport.h"

#include "export/GltfExport.h"
#include "export/ObjExport.h"
#include "foundation/Exceptions.h"
#include "foundation/SafeFileWriter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

std::optional<ExportFormat> ExportFormatOf(const std::string& path) {
    // Only the last extension counts, with its dot: "part.v2.GLB" gives ".glb", while a file named
    // just ".glb" has none and is refused.
    std::string extension = std::filesystem::path(path).extension().string();
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".glb") {
        return ExportFormat::BinaryGltf;
    }
    if (extension == ".gltf") {
        return ExportFormat::Gltf;
    }
    if (extension == ".obj") {
        return ExportFormat::Obj;
    }
    return std::nullopt;
}

std::string ExportFormatsText() {
    return "a file ending in .glb, .gltf or .obj";
}

void ExportFrame(const GraphicsFrame& frame, const Matrix4& projection, const std::string& path,
                 const ExportOptions& options) {
    const std::optional<ExportFormat> format = ExportFormatOf(path);
    if (!format) {
        throw GeneralException("Cannot export to '" + path + "': the frame goes to " +
                               ExportFormatsText());
    }
    try {
        // Only the glTF writer takes the projection and the instancing option; for OBJ both are
        // ignored.
        if (*format == ExportFormat::Obj) {
            WriteObjFile(frame, path);
        } else {
            WriteGltfFile(frame, projection, path, *format == ExportFormat::BinaryGltf,
                          options.instancing);
        }
    } catch (const SafeFileWriter::WriteException& error) {
        throw GeneralException(error.Message());
    }
}
