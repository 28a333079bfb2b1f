#include "simkit/tools/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrow::simkit {

namespace {

// libpng reports errors by longjmp; this turns them into a message and a return.
struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Writer() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

std::string writePng(const Surface& surface, const std::filesystem::path& file) {
    std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!out) return "Could not write " + file.string() + ": " + std::strerror(errno);
    Writer writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer.png) writer.info = png_create_info_struct(writer.png);
    if (!writer.info) return "Could not write " + file.string() + ": out of memory";
    std::vector<png_byte> row(static_cast<std::size_t>(surface.width()) * 3);
    if (setjmp(png_jmpbuf(writer.png))) return "Could not write " + file.string() + ".";
    png_init_io(writer.png, out.get());
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(surface.width()),
                 static_cast<png_uint_32>(surface.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(writer.png, 3);
    png_write_info(writer.png, writer.info);
    for (int y = 0; y < surface.height(); ++y) {
        const std::uint8_t* pixels =
            surface.data() + static_cast<std::size_t>(y) * surface.bytesPerRow();
        for (int x = 0; x < surface.width(); ++x) {
            row[x * 3] = pixels[x * 4 + 2];
            row[x * 3 + 1] = pixels[x * 4 + 1];
            row[x * 3 + 2] = pixels[x * 4];
        }
        png_write_row(writer.png, row.data());
    }
    png_write_end(writer.png, writer.info);
    if (std::fflush(out.get()) != 0)
        return "Could not write " + file.string() + ": " + std::strerror(errno);
    return {};
}

}  // namespace kestrow::simkit
