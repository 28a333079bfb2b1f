#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "SimkitFixture.h"
#include "StreamingProcess.h"

namespace kestrow::viewer {
class StreamWindow;
}

namespace kestrow::test {

// A booted stand-in iPhone 16 Pro with its streaming host ready, and stream
// windows on it that show its first picture; the host must end cleanly with the test.
class PhoneStreamTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<viewer::StreamWindow> open();

    BootedDevice phone{"iPhone 16 Pro"};
    StreamingProcess stream{phone.udid()};
    std::uint16_t port = 0;
};

}  // namespace kestrow::test
