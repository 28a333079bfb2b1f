#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrow::web {

// Overwrites memory that held a secret, in a way the compiler does not remove.
void wipe(std::span<std::uint8_t> bytes) noexcept;

// A fixed-size secret (a key, a scalar, a session key) that is wiped when it goes,
// and when it is moved from. Never logged, never copied by accident: a copy is
// made only by name (copy()).
template <std::size_t Size>
class Secret {
  public:
    static constexpr std::size_t size = Size;

    Secret() = default;
    explicit Secret(std::span<const std::uint8_t, Size> bytes) {
        for (std::size_t i = 0; i < Size; ++i) bytes_[i] = bytes[i];
    }
    Secret(Secret&& other) noexcept : bytes_(other.bytes_) { wipe(other.bytes_); }
    Secret& operator=(Secret&& other) noexcept {
        if (this != &other) {
            bytes_ = other.bytes_;
            wipe(other.bytes_);
        }
        return *this;
    }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { wipe(bytes_); }

    Secret copy() const { return Secret(view()); }

    std::span<const std::uint8_t, Size> view() const noexcept { return bytes_; }
    std::span<std::uint8_t, Size> bytes() noexcept { return bytes_; }
    const std::uint8_t* data() const noexcept { return bytes_.data(); }
    std::uint8_t* data() noexcept { return bytes_.data(); }

  private:
    std::array<std::uint8_t, Size> bytes_{};
};

}  // namespace kestrow::web
