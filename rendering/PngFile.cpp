#include "rendering/PngFile.h"

#include "foundation/Exceptions.h"
#include "foundation/SafeFileWriter.h"

#include <png.h>

#include <string>

namespace {

// The picture takes its name only once it is whole, so that a full disk or a kill part-way
// leaves no cut-off picture under it.
void WriteWhole(const std::string& path, const std::string& bytes) {
    try {
        SafeFileWriter::Write(path, bytes);
    } catch (const SafeFileWriter::WriteException& error) {
        throw GeneralException(error.Message());
    }
}

}  // namespace

void WriteBottomUpRgbPng(const std::string& path, int width, int height,
                         const std::vector<std::uint8_t>& pixels) {
    constexpr int channels = 3;
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * height * channels) {
        throw GeneralException("Cannot write '" + path + "': the picture is empty");
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // A negative row stride tells the writer that the first row in memory is the bottom one.
    const png_int_32 rowStride = -width * channels;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels.data(), rowStride, nullptr)) {
        throw GeneralException("Cannot write '" + path + "': " + image.message);
    }
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), rowStride,
                                   nullptr)) {
        throw GeneralException("Cannot write '" + path + "': " + image.message);
    }
    bytes.resize(size);
    WriteWhole(path, bytes);
}
