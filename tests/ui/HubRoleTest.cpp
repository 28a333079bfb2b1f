#include <gtest/gtest.h>

#include "ui/HubRole.h"

namespace kestrow {
namespace {

// The model begins an activity only while it holds none: an activity that reads
// as none would be begun again, and ended, with every status of the hub.
TEST(HubRole, TheIdleSleepActivityReadsAsHeld) {
    auto services = hubServices([](std::function<void()> work) { work(); });
    auto activity = services.beginActivity();
    EXPECT_TRUE(activity);
}

}  // namespace
}  // namespace kestrow
