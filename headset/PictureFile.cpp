#include "headset/PictureFile.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "headset/Picture.h"

namespace kestrow::headset {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<std::string> writePicture(const Picture& picture, const std::filesystem::path& file) {
    const std::filesystem::path partial =
        file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid()) + ".partial");
    auto failed = [&](const std::string& why) {
        std::remove(partial.c_str());
        return "Could not write " + file.string() + ": " + why;
    };

    // Created new and never through a link: in a folder others can write to, a name
    // planted beforehand must not redirect the picture onto another file.
    const int descriptor = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) return "Could not write " + file.string() + ": " + std::strerror(errno);
    std::unique_ptr<std::FILE, FileCloser> out(::fdopen(descriptor, "wb"));
    if (!out) {
        ::close(descriptor);
        return failed(std::strerror(errno));
    }
    const std::vector<std::uint8_t> pixels = picture.bgr();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_BGR;
    image.flags = PNG_IMAGE_FLAG_FAST;  // a picture that changes many times a second: speed over size
    const bool written = png_image_write_to_stdio(&image, out.get(), 0, pixels.data(), picture.width() * 3, nullptr);
    if (!written) {
        std::string why = image.message;
        png_image_free(&image);
        return failed(why);
    }
    if (std::fflush(out.get()) != 0) return failed(std::strerror(errno));
    out.reset();
    if (std::rename(partial.c_str(), file.c_str()) != 0) return failed(std::strerror(errno));
    return std::nullopt;
}

}  // namespace kestrow::headset
