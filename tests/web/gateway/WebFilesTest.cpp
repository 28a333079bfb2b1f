#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TestSupport.h"
#include "web/gateway/OwnOrigins.h"
#include "web/gateway/WebFiles.h"

namespace kestrow::web {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The app's folder with a page, a script in a subfolder, a secret beside the folder
// and a link from inside it to that secret.
class WebFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        write(root / "index.html", "<!doctype html>");
        write(root / "assets" / "app.js", "export {};");
        write(root / "style.css", "body{}");
        write(test::testRoot() / "secret.txt", "key");
        fs::create_symlink(test::testRoot() / "secret.txt", root / "leak.txt");
    }

    fs::path root = test::testRoot() / "share" / "kestrow" / "web";
    WebFiles files{root};
};

TEST_F(WebFilesTest, ServesOnlyFilesInsideTheFolder) {
    struct Case {
        std::string target;
        std::optional<std::string> body;
    };
    const std::vector<Case> cases = {
        {"/", "<!doctype html>"},
        {"/index.html", "<!doctype html>"},
        {"/assets/app.js", "export {};"},
        {"/assets/app.js?v=2#top", "export {};"},
        {"/missing.js", std::nullopt},
        {"/assets", std::nullopt},   // a folder: no listing
        {"/assets/", std::nullopt},  // nor with its slash
        {"/../secret.txt", std::nullopt},
        {"/assets/../../secret.txt", std::nullopt},
        {"/assets/./app.js", std::nullopt},
        {"//etc/passwd", std::nullopt},
        {"/leak.txt", std::nullopt},  // a link that leads out
        {"/assets\\app.js", std::nullopt},
        {"index.html", std::nullopt},  // not an origin-form target
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto file = files.fileFor(c.target);
        EXPECT_EQ(file ? std::optional(file->body) : std::nullopt, c.body) << c.target;
    }
}

TEST_F(WebFilesTest, NamesTheContentTypeAndThePage) {
    EXPECT_EQ(files.fileFor("/")->contentType, "text/html; charset=utf-8");
    EXPECT_TRUE(files.fileFor("/")->isIndex);
    EXPECT_EQ(files.fileFor("/assets/app.js")->contentType, "text/javascript; charset=utf-8");
    EXPECT_FALSE(files.fileFor("/assets/app.js")->isIndex);
    EXPECT_EQ(files.fileFor("/style.css")->contentType, "text/css; charset=utf-8");
    EXPECT_EQ(WebFiles::contentTypeOf("icon.svg"), "image/svg+xml");
    EXPECT_EQ(WebFiles::contentTypeOf("data.bin"), "application/octet-stream");
}

TEST(OwnOriginsTest, OneOriginPerNameAndTheLoopbackAddress) {
    EXPECT_EQ(ownOrigins({"studio", "studio.local", "localhost"}, 7443),
              (std::vector<std::string>{"https://studio:7443", "https://studio.local:7443",
                                        "https://localhost:7443", "https://127.0.0.1:7443"}));
    EXPECT_EQ(ownOrigins({"localhost"}, 443),
              (std::vector<std::string>{"https://localhost", "https://127.0.0.1"}));
    EXPECT_EQ(contentSecurityPolicy(ownOrigins({"localhost"}, 7444)),
              "default-src 'self'; connect-src 'self' wss://localhost:7444 wss://127.0.0.1:7444; "
              "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
}

}  // namespace
}  // namespace kestrow::web
