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

// Runs its argument once every model of the world is in, telling it whether it waited, and
// returns whether it waits (ExplorerRun::WhenModelsIn).
using WhenModelsIn = std::function<bool(std::function<void(bool waited)> then)>;

// The F9 key: a frame to "vantorel-export-N.glb" in `folder`, N the first number above
// `lastNumber` whose file is not there yet, which becomes `lastNumber` at once: a file asked
// for and not yet written is not chosen twice. An export holds the whole world, so the frame
// written is the first drawn with every model in: the next one, or, while models load, the
// first once they are in, the frames going on meanwhile. Returns whether it waits for them.
// With `instancing` (Shift held), each mesh's instances are one node of the instancing
// extension. `done` is called as ExportFrameTo's is, with the path.
bool ExportNextFrame(FrameTap& tap, const WhenModelsIn& whenModelsIn,
                     const std::filesystem::path& folder, int& lastNumber, bool instancing,
                     std::function<void(const std::string& path, const std::string& error)> done);
