#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/Hex.h"

// The documented payloads of tests/shared/golden-vectors.json, which the web app's
// codec tests read too: one file, so the two codecs cannot drift apart.
namespace kestrow::test {

// The cases of one kind; a kind missing from the file, or listed without cases,
// fails the test rather than checking nothing.
inline const nlohmann::json& goldenVectors(const std::string& kind) {
    static const nlohmann::json all = [] {
        std::ifstream file(KESTROW_GOLDEN_VECTORS);
        return nlohmann::json::parse(file);
    }();
    const nlohmann::json& cases = all.at(kind);
    EXPECT_FALSE(cases.empty()) << kind;
    return cases;
}

// Each message against its documented bytes: encoded to them, and decoded from them
// to itself.
template <typename Message>
void expectGolden(const Message& message, std::string_view bytes) {
    EXPECT_EQ(hex(message.encode()), bytes);
    auto decoded = Message::decode(unhex(bytes));
    if constexpr (requires { decoded.has_value(); }) {
        ASSERT_TRUE(decoded) << bytes;
        EXPECT_EQ(*decoded, message) << bytes;
    } else {
        EXPECT_EQ(decoded, message) << bytes;
    }
}

}  // namespace kestrow::test
