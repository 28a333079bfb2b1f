#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

}  // namespace kestrow::test
