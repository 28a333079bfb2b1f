#include "streaming/ParameterSets.h"

#include "shared/VideoPayloads.h"

namespace kestrow {

bool ParameterSets::isParameterSet(std::span<const std::uint8_t> unit) {
    int type = nalType(unit);
    return type == sequenceParameterSetType || type == pictureParameterSetType;
}

void ParameterSets::noteFirstOf(const std::vector<std::span<const std::uint8_t>>& units) {
    bool sequenceSeen = false;
    bool pictureSeen = false;
    for (auto unit : units) {
        int type = nalType(unit);
        if (type == sequenceParameterSetType && !sequenceSeen) {
            sequence_.assign(unit.begin(), unit.end());
            sequenceSeen = true;
        } else if (type == pictureParameterSetType && !pictureSeen) {
            picture_.assign(unit.begin(), unit.end());
            pictureSeen = true;
        }
    }
}

std::optional<std::vector<std::uint8_t>> ParameterSets::config() const {
    if (sequence_.empty() || picture_.empty()) return std::nullopt;
    return ConfigMessage{sequence_, picture_}.encode();
}

}  // namespace kestrow
