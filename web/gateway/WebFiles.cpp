/*
 * Turns an HTTP request target into a file's bytes and content type. fileFor asks pathFor for a
 * resolved path, then reads it within the size limit and labels it. A failure at either step comes
 * back as nullopt, so callers can't tell a refused target from a missing file. Nothing is cached:
 * each call resolves and reads again.
 */
#include "web/gateway/WebFiles.h"

#include <array>
#include <utility>

#include "base/SmallFile.h"

namespace kestrow::web {

namespace {

constexpr std::string_view indexFile = "index.html";

// What a browser needs to run each kind of file the app holds.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> contentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".wasm", "application/wasm"},
    {".txt", "text/plain; charset=utf-8"},
}};

bool isSafePiece(std::string_view piece) {
    // The explicit length 2 keeps the NUL in the search set; built from the bare literal, the view
    // would end at the backslash.
    return !piece.empty() && piece != "." && piece != ".." &&
           piece.find_first_of(std::string_view("\\\0", 2)) == std::string_view::npos;
}

}  // namespace

WebFiles::WebFiles(std::filesystem::path root) : root_(std::move(root)) {}

std::string_view WebFiles::contentTypeOf(const std::filesystem::path& file) {
    // Only the last suffix counts, so "app.js.map" gives ".map". The match is case-sensitive:
    // ".PNG" falls through to the generic type.
    const std::string extension = file.extension().string();
    for (const auto& [suffix, type] : contentTypes)
        if (extension == suffix) return type;
    return "application/octet-stream";
}

std::optional<std::filesystem::path> WebFiles::pathFor(std::string_view target) const {
    target = target.substr(0, target.find_first_of("?#"));
    if (target.empty() || target.front() != '/') return std::nullopt;
    target.remove_prefix(1);
    if (target.empty()) target = indexFile;
    std::filesystem::path relative;
    while (!target.empty()) {
        const std::size_t slash = target.find('/');
        const std::string_view piece = target.substr(0, slash);
        if (!isSafePiece(piece)) return std::nullopt;
        relative /= piece;
        target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
        // A trailing slash is refused here; otherwise "/a/" would end the loop and name the same
        // file as "/a".
        if (slash != std::string_view::npos && target.empty()) return std::nullopt;
    }
    // A link inside the folder may not lead out of it.
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::canonical(root_, failed);
    if (failed) return std::nullopt;
    const std::filesystem::path file = std::filesystem::canonical(folder / relative, failed);
    if (failed) return std::nullopt;
    // Compares whole path components, not characters, so with folder /srv/app the file /srv/app2/x
    // is outside. Both paths are canonical, or a linked root would never match. When nothing is
    // left of file, it is the folder itself.
    const auto [end, inside] =
        std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (end != folder.end() || inside == file.end()) return std::nullopt;
    return file;
}

std::optional<WebFiles::File> WebFiles::fileFor(std::string_view target) const {
    const std::optional<std::filesystem::path> file = pathFor(target);
    if (!file) return std::nullopt;
    // A folder, device or FIFO is refused here: no listing, no waiting.
    std::optional<std::string> body = readSmallFile(*file, largestFile);
    if (!body) return std::nullopt;
    // The type follows the resolved path, so a link gets its destination's type. An index.html in
    // a subfolder counts as index too.
    return File{std::move(*body), contentTypeOf(*file), file->filename() == indexFile};
}

}  // namespace kestrow::web
