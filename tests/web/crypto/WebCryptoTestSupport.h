#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/Hex.h"
#include "web/crypto/Cpace.h"

// The browser pairing's known answers (tests/web/cpace-vectors.json, made by the
// script beside it) and small helpers of the web crypto tests.
namespace kestrow::web::test {

using kestrow::test::hex;
using kestrow::test::unhex;

inline const nlohmann::json& pairingVectors() {
    static const nlohmann::json vectors = [] {
        std::ifstream file(KESTROW_WEB_VECTORS);
        return nlohmann::json::parse(file);
    }();
    return vectors;
}

inline Bytes vector(const char* name) {
    return unhex(pairingVectors().at(name).get<std::string>());
}

inline std::array<std::uint8_t, 32> key32(const Bytes& bytes) {
    std::array<std::uint8_t, 32> key{};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 32), key.begin());
    return key;
}

inline Scalar scalarOf(const Bytes& bytes) {
    return Scalar(std::span<const std::uint8_t, 32>(key32(bytes)));
}

}  // namespace kestrow::web::test
