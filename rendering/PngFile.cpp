/*
 * Checks the size of a packed RGB picture and writes it as a PNG through libpng's simplified API,
 * turning failures into GeneralException.
 */
#include "rendering/PngFile.h"

#include "foundation/Exceptions.h"

#include <png.h>

void WriteBottomUpRgbPng(const std::string& path, int width, int height,
                         const std::vector<std::uint8_t>& pixels) {
    constexpr int channels = 3;
    // The writer is given no buffer length, so the size must match exactly: 4 by 2 pixels need 24
    // bytes. The cast comes first so that the product is computed in std::size_t.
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
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), rowStride, nullptr)) {
        const std::string reason = image.message;
        png_image_free(&image);
        throw GeneralException("Cannot write '" + path + "': " + reason);
    }
}
