#include "simkit/runtime/ScreenBuffers.h"

#include <algorithm>

namespace kestrow::simkit {

ScreenBuffers::ScreenBuffers(const DisplaySpec& display, std::uint32_t& nextId)
    : display_(display), nextId_(nextId) {
    for (std::size_t i = 0; i < kInitial; ++i) add();
}

ScreenBuffers::Buffer& ScreenBuffers::add() {
    auto buffer = std::make_unique<Buffer>();
    buffer->id = nextId_++;
    buffer->surface = Surface::create(display_.width, display_.height);
    ring_.push_back(std::move(buffer));
    return *ring_.back();
}

ScreenBuffers::Buffer* ScreenBuffers::spare(std::size_t limit) {
    for (auto& buffer : ring_) {
        if (buffer.get() != current_ && buffer->leases == 0) return buffer.get();
    }
    if (ring_.size() >= std::min(limit, kHardLimit)) return nullptr;
    return &add();
}

bool ScreenBuffers::owns(std::uint32_t id) const {
    for (const auto& buffer : ring_) {
        if (buffer->id == id) return true;
    }
    return false;
}

void ScreenBuffers::present(Buffer& buffer) {
    current_ = &buffer;
    ++frames_;
}

ScreenBuffers::Buffer* ScreenBuffers::current() {
    return current_;
}

ScreenBuffers::Buffer* ScreenBuffers::find(std::uint32_t id) {
    for (auto& buffer : ring_) {
        if (buffer->id == id) return buffer.get();
    }
    return nullptr;
}

std::vector<std::uint32_t> ScreenBuffers::replaceAll() {
    std::vector<std::uint32_t> ids;
    for (auto& buffer : ring_) ids.push_back(buffer->id);
    ring_.clear();
    current_ = nullptr;
    for (std::size_t i = 0; i < kInitial; ++i) add();
    return ids;
}

}  // namespace kestrow::simkit
