#include "shared/JsonCodec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrow {

Bytes dumpJSON(const JsonWriter& value) {
    return toBytes(value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
}

namespace {

// Whether arrays and objects nest at most `limit` deep, counted outside strings.
// Unbalanced input passes: the parser refuses it.
bool nestsWithin(ByteView bytes, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::uint8_t byte : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (byte == '\\') {
                escaped = true;
            } else if (byte == '"') {
                inString = false;
            }
        } else if (byte == '"') {
            inString = true;
        } else if (byte == '{' || byte == '[') {
            if (++depth > limit) return false;
        } else if (byte == '}' || byte == ']') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<JsonValue> parseJSONObject(ByteView bytes) {
    if (bytes.size() > jsonSizeLimit || !nestsWithin(bytes, jsonDepthLimit)) return std::nullopt;
    // A raw NUL byte is never valid JSON, but the parser would take it for the end
    // of the input and accept whatever came before.
    if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) return std::nullopt;
    try {
        JsonValue value =
            JsonValue::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
        if (!value.is_object()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;  // out of memory on an absurd payload
    }
}

namespace jsonfield {

namespace {

// The value as an integer in [low, high], or Undecodable.
template <class Integer>
Integer integral(const JsonValue& value, const char* key) {
    constexpr auto low = std::numeric_limits<Integer>::min();
    constexpr auto high = std::numeric_limits<Integer>::max();
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(high)) return static_cast<Integer>(number);
    } else if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number >= static_cast<std::int64_t>(low) &&
            (number < 0 ||
             static_cast<std::uint64_t>(number) <= static_cast<std::uint64_t>(high))) {
            return static_cast<Integer>(number);
        }
    } else if (value.is_number_float()) {
        // Exactly integral and inside the range; the bounds are powers of two or
        // one less, so comparing against high + 1 as a double is exact.
        double number = value.get<double>();
        double above = static_cast<double>(high) + 1.0;
        if (std::trunc(number) == number && number >= static_cast<double>(low) && number < above) {
            return static_cast<Integer>(number);
        }
    }
    throw Undecodable(key);
}

}  // namespace

const JsonValue& required(const JsonValue& object, const char* key) {
    if (!object.is_object()) throw Undecodable(key);
    auto found = object.find(key);
    if (found == object.end()) throw Undecodable(key);
    return *found;
}

std::string text(const JsonValue& object, const char* key) {
    const JsonValue& value = required(object, key);
    if (!value.is_string()) throw Undecodable(key);
    return value.get<std::string>();
}

std::optional<std::string> optionalText(const JsonValue& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw Undecodable(key);
    return found->get<std::string>();
}

bool flag(const JsonValue& object, const char* key) {
    const JsonValue& value = required(object, key);
    if (!value.is_boolean()) throw Undecodable(key);
    return value.get<bool>();
}

std::uint32_t uint32(const JsonValue& object, const char* key) {
    return integral<std::uint32_t>(required(object, key), key);
}

std::int64_t integer(const JsonValue& object, const char* key) {
    return integral<std::int64_t>(required(object, key), key);
}

std::vector<double> reals(const JsonValue& object, const char* key) {
    const JsonValue& list = required(object, key);
    if (!list.is_array()) throw Undecodable(key);
    std::vector<double> result;
    result.reserve(list.size());
    for (const JsonValue& item : list) {
        if (!item.is_number()) throw Undecodable(key);
        result.push_back(item.get<double>());
    }
    return result;
}

std::vector<std::string> texts(const JsonValue& object, const char* key) {
    const JsonValue& list = required(object, key);
    if (!list.is_array()) throw Undecodable(key);
    std::vector<std::string> result;
    result.reserve(list.size());
    for (const JsonValue& item : list) {
        if (!item.is_string()) throw Undecodable(key);
        result.push_back(item.get<std::string>());
    }
    return result;
}

double canonicalReal(double value) {
    return value == 0.0 ? 0.0 : value;
}

}  // namespace jsonfield

}  // namespace kestrow
