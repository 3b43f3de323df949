#pragma once

#include "explorer/FrameTap.h"
#include "export/FrameExport.h"

#include <cstdint>
#include <functional>
#include <string>

// Writes frame `frame` (counted from 1) once it has been drawn to `path`, in the format its
// extension names, then says so on standard output ("Export of frame N saved to 'path'") or
// gives an "Error: " line, and calls `done` with whether the file was written. The writing
// happens on the render thread, which draws nothing meanwhile.
void ExportFrameTo(FrameTap& tap, std::uint64_t frame, const std::string& path,
                   const ExportOptions& options, std::function<void(bool written)> done);

// The F9 key: the next frame to "vantorel-export-N.glb" in the current folder, N the first
// number above `lastNumber` whose file is not there yet, which becomes `lastNumber`: a file
// asked for and not yet written is not chosen twice. With `instancing` (Shift held), each
// mesh's instances are one node of the instancing extension.
void ExportNextFrame(FrameTap& tap, int& lastNumber, bool instancing);
