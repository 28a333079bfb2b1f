// Every test runs in a fresh folder that stands in for the user's home, XDG
// folders, temporary folder and simulator kit, so no test reads or writes the
// real ones. Product variables that the caller's shell may carry are cleared, and
// the stand-in kit's clock is frozen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace kestrow::test {

namespace {

fs::path& currentRoot() {
    static fs::path root;
    return root;
}

class HermeticListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        static const std::string base = [] {
            const char* tmp = std::getenv("TMPDIR");
            return std::string(tmp && *tmp ? tmp : "/tmp");
        }();
        std::string pattern = base + "/kestrow-test-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        fs::path root = pattern;
        currentRoot() = root;
        auto dir = [&](const char* variable, const char* name) {
            fs::create_directories(root / name);
            ::setenv(variable, (root / name).c_str(), 1);
        };
        dir("HOME", "home");
        dir("XDG_CONFIG_HOME", "config");
        dir("XDG_STATE_HOME", "state");
        dir("XDG_DATA_HOME", "data");
        dir("XDG_CACHE_HOME", "cache");
        dir("XDG_RUNTIME_DIR", "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        dir("TMPDIR", "tmp");
        dir("KESTROW_SIMKIT_HOME", "simkit");
        // Services are announced in the runtime folder, never by multicast.
        ::setenv("KESTROW_ANNOUNCER", "local", 1);
        // A hub a test starts runs its browser gateway on a port of the system's
        // choosing, so tests never meet on the default one or a user's gateway.
        ::setenv("KESTROW_WEB_PORT", "0", 1);
        // The stand-in devices' clock stands still: a screen changes only when a test changes it.
        ::setenv("KESTROW_SIMKIT_CLOCK", "09:41", 1);
        for (const char* name : {"KESTROW_HUB", "KESTROW_NAME", "KESTROW_XCRUN", "KESTROW_ENCODER",
                                 "KESTROW_CODE", "KESTROW_PAIRING_KEY", "DEVELOPER_DIR",
                                 // A hub started by a test shows the face the test asks for.
                                 "KESTROW_FACE", "DISPLAY", "WAYLAND_DISPLAY"}) {
            ::unsetenv(name);
        }
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ignored;
        fs::remove_all(currentRoot(), ignored);
        currentRoot().clear();
    }
};

}  // namespace

fs::path testRoot() {
    return currentRoot();
}

fs::path buildDir() {
    const char* dir = std::getenv("KESTROW_BUILD_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

fs::path kestrowProgram() {
    return buildDir() / "bin" / "kestrow";
}

}  // namespace kestrow::test

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kestrow::test::HermeticListener);
    return RUN_ALL_TESTS();
}
