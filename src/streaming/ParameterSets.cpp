#include "streaming/ParameterSets.h"

#include "streaming/AnnexB.h"

namespace kestrow {

namespace {

constexpr int kSequenceParameterSet = 7;
constexpr int kPictureParameterSet = 8;

}  // namespace

bool ParameterSets::isParameterSet(std::span<const std::uint8_t> unit) {
    int type = nalType(unit);
    return type == kSequenceParameterSet || type == kPictureParameterSet;
}

void ParameterSets::noteFirstOf(const std::vector<std::span<const std::uint8_t>>& units) {
    bool sequenceSeen = false;
    bool pictureSeen = false;
    for (auto unit : units) {
        int type = nalType(unit);
        if (type == kSequenceParameterSet && !sequenceSeen) {
            sequence_.assign(unit.begin(), unit.end());
            sequenceSeen = true;
        } else if (type == kPictureParameterSet && !pictureSeen) {
            picture_.assign(unit.begin(), unit.end());
            pictureSeen = true;
        }
    }
}

std::optional<std::vector<std::uint8_t>> ParameterSets::config() const {
    if (sequence_.empty() || picture_.empty()) return std::nullopt;
    std::vector<std::uint8_t> payload;
    payload.reserve(8 + sequence_.size() + picture_.size());
    appendWithLength(payload, sequence_);
    appendWithLength(payload, picture_);
    return payload;
}

}  // namespace kestrow
