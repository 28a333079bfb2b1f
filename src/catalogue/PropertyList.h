#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// A dictionary read from a property-list file, binary or XML. Values are looked up
// by key and taken only when they have the asked-for type.
class PropertyList {
  public:
    // Absent when the file is missing, not a regular file, not a property list, or
    // holds something other than a dictionary at its top.
    static std::optional<PropertyList> readDictionary(const std::filesystem::path& file);

    // The same from a file's bytes.
    static std::optional<PropertyList> dictionaryFromBytes(std::string_view bytes);

    // A string value, as UTF-8 with ill-formed bytes replaced.
    std::optional<std::string> text(const std::string& key) const;

    // An array value whose items are all integers within int's range.
    std::optional<std::vector<int>> integers(const std::string& key) const;

  private:
    struct Free {
        void operator()(void* node) const;
    };

    explicit PropertyList(void* root) : root_(root) {}

    std::unique_ptr<void, Free> root_;
};

}  // namespace kestrow
