#include "rendering/PngFile.h"

#include "foundation/Exceptions.h"
#include "foundation/SafeFileWriter.h"

#include <png.h>

#include <string_view>

namespace {

[[noreturn]] void Refuse(const std::string& path, png_image& image) {
    const std::string reason = image.message;
    png_image_free(&image);
    throw GeneralException("Cannot write '" + path + "': " + reason);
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
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), rowStride, nullptr)) {
        Refuse(path, image);
    }
    std::vector<char> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), rowStride,
                                   nullptr)) {
        Refuse(path, image);
    }
    // Whole or not at all: a run killed while it writes, or a full disk, leaves no part of a
    // picture under its name, so that a folder of frames can be trusted frame by frame.
    try {
        SafeFileWriter::Write(path, std::string_view(bytes.data(), size));
    } catch (const SafeFileWriter::WriteException& error) {
        throw GeneralException("Cannot write '" + path + "': " + error.Reason());
    }
}
