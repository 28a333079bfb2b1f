#include "simkit/runtime/HidNames.h"

#include <cstdio>

namespace kestrow::simkit {

namespace {

struct Named {
    std::uint32_t page;
    std::uint32_t usage;
    const char* label;
};

constexpr Named kButtons[] = {
    {0x0C, 0x30, "POWER"},  {0x0C, 0xE9, "VOL+"},      {0x0C, 0xEA, "VOL-"},
    {0x0B, 0x2D, "ACTION"}, {0xFF01, 0x200, "ACTION"}, {0xFF00, 0x66, "CAMERA"},
    {0x0C, 0x95, "SIDE"},
};

}  // namespace

std::string buttonLabel(std::uint32_t page, std::uint32_t usage, bool watch) {
    if (page == 0x0C && usage == 0x40) return watch ? "CROWN" : "MENU";
    for (const auto& button : kButtons) {
        if (button.page == page && button.usage == usage) return button.label;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%02X:%04X", page, usage);
    return text;
}

bool isHomeUsage(std::uint32_t page, std::uint32_t usage, bool watch) {
    return watch && page == 0x0C && usage == 0x40;
}

}  // namespace kestrow::simkit
