#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "HeadsetTestSupport.h"
#include "headset/PictureFile.h"
#include "headset/VideoDecoder.h"
#include "support/TestSupport.h"

namespace kestrow::headset {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const Picture> firstPicture() {
    const auto& stream = test::recordedStream();
    VideoDecoder decoder;
    EXPECT_FALSE(decoder.configure(stream.config));
    return decoder.decode(stream.firstKey).picture;
}

TEST(PictureFile, IsWrittenBesideAndRenamedIntoPlace) {
    auto picture = firstPicture();
    ASSERT_TRUE(picture);
    const fs::path file = test::testRoot() / "screen.png";
    EXPECT_EQ(writePicture(*picture, file), std::nullopt);
    auto written = test::readPng(file);
    ASSERT_TRUE(written);
    EXPECT_GE(test::psnr(*written, *test::recordedStream().first), 35.0);
    for (const auto& entry : fs::directory_iterator(test::testRoot())) {  // nothing left beside it
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
    }
}

// In a folder others can write to, a link planted under the name of the file
// written beside the picture must not send the picture onto the link's target.
TEST(PictureFile, NeverWritesThroughALinkPlantedBesideIt) {
    auto picture = firstPicture();
    ASSERT_TRUE(picture);
    const fs::path file = test::testRoot() / "screen.png";
    const fs::path victim = test::testRoot() / "victim";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, test::testRoot() / (".screen.png." + std::to_string(::getpid()) + ".partial"));

    auto failure = writePicture(*picture, file);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "Could not write " + file.string() + ": File exists");
    EXPECT_EQ(test::readFile(victim), "keep me");
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace kestrow::headset
