#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace kestrow {

// The whole text as a decimal integer of type T: an optional sign and at least one
// digit, nothing else, within T's range.
template <std::integral T>
std::optional<T> parseDecimal(std::string_view text) {
    bool plus = text.starts_with('+');
    std::string_view digits = plus || text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::string_view number = plus ? digits : text;  // from_chars takes a minus but no plus
    T value{};
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace kestrow
