#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::web {

// The web app's files as the gateway serves them: only regular files inside the
// folder, "/" being index.html; a target with "..", "." or an empty piece, a
// backslash or a NUL, or one that leads out of the folder through a link, names
// nothing. Any thread.
class WebFiles {
  public:
    // The largest file served: the app's bundle is far smaller.
    static constexpr std::size_t largestFile = 16 * 1024 * 1024;

    struct File {
        std::string body;
        std::string_view contentType;
        bool isIndex = false;  // the page itself, never kept by the browser
    };

    explicit WebFiles(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // The file a request target names (its query and fragment ignored), or nothing.
    std::optional<File> fileFor(std::string_view target) const;

    static std::string_view contentTypeOf(const std::filesystem::path& file);

  private:
    std::optional<std::filesystem::path> pathFor(std::string_view target) const;

    std::filesystem::path root_;
};

}  // namespace kestrow::web
