#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Require.h"

namespace kestrow::fuzz {

// A folder of the target's own under TMPDIR, for decoders that read a file: made
// on first use and removed when the run ends.
inline const std::filesystem::path& scratchFolder() {
    // Never destroyed: the handler that removes the folder runs after statics are.
    static const auto* folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrow-fuzz-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder");
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

// file holding exactly the input's bytes.
inline void writeInput(const std::filesystem::path& file, const std::uint8_t* data,
                       std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    require(out.good(), "the input written to its file");
}

// What file holds now.
inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    require(in.good(), "the file can be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kestrow::fuzz
