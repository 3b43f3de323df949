#pragma once

#include "explorer/FrameTap.h"
#include "export/FrameExport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// Writes frame `frame` (counted from 1) once it has been drawn to `path`, in the format its
// extension names, then says so on standard output ("Export of frame N saved to 'path'") or
// gives an "Error: " line, and calls `done` with the error (empty when the file was written).
// The writing happens on the render thread, which draws nothing meanwhile.
void ExportFrameTo(FrameTap& tap, std::uint64_t frame, const std::string& path,
                   const ExportOptions& options,
                   std::function<void(const std::string& error)> done);

// The F9 key: the next frame to "vantorel-export-N.glb" in `folder`, N the first number above
// `lastNumber` whose file is not there yet, which becomes `lastNumber`: a file asked for and
// not yet written is not chosen twice. With `instancing` (Shift held), each mesh's instances
// are one node of the instancing extension. `done` is called as ExportFrameTo's is, with the
// path.
void ExportNextFrame(FrameTap& tap, const std::filesystem::path& folder, int& lastNumber,
                     bool instancing,
                     std::function<void(const std::string& path, const std::string& error)> done);
