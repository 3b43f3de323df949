#pragma once

#include <string>

class GraphicsFrame;

// Writes a drawn frame as a Wavefront OBJ file with its materials in an MTL file beside it
// (same name, ".mtl"): one object holding every instance's geometry placed in eye
// coordinates, a group per instance ("g instance-N"), faces as triangles with their normals,
// mesh items drawn as lines and line items as "l" elements, and each look (MTL material and
// opacity) by name. One object keeps the vertex numbers the same for readers that number
// them per object and for those that number them per file. Throws GeneralException naming
// the file when it cannot be written.
void WriteObjFile(const GraphicsFrame& frame, const std::string& path);
