#pragma once

#include <istream>
#include <memory>
#include <string_view>
#include <vector>

#include "models/Material.h"

class ResourceManager;

// A material library read from the text of a Wavefront MTL file ("newmtl", "Ns", "Ka", "Kd",
// "Ks", "d", "illum"; everything else is ignored). Throws ParseException on bad content.
class MTLFile {
public:
    // The manager is not used: a library requests nothing.
    MTLFile(std::istream& in, ResourceManager* manager);
    explicit MTLFile(std::string_view text);
    MTLFile(const MTLFile&) = delete;
    MTLFile& operator=(const MTLFile&) = delete;

    // In file order; two materials may share a name.
    const std::vector<std::unique_ptr<Material>>& Materials() const { return materials; }

private:
    std::vector<std::unique_ptr<Material>> materials;
};
