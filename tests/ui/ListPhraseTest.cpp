#include <gtest/gtest.h>

#include "ui/ListPhrase.h"

namespace kestrow {
namespace {

TEST(ListPhrase, NamesReadAsOnePhrase) {
    EXPECT_EQ(listPhrase({}), "");
    EXPECT_EQ(listPhrase({"iPhone 16"}), "iPhone 16");
    EXPECT_EQ(listPhrase({"iPhone 16", "iPad Air"}), "iPhone 16 and iPad Air");
    EXPECT_EQ(listPhrase({"iPhone 16", "iPad Air", "Apple Watch"}),
              "iPhone 16, iPad Air, and Apple Watch");
}

}  // namespace
}  // namespace kestrow
