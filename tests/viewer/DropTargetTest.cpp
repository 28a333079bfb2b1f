#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include "support/TestSupport.h"
#include "viewer/DropTarget.h"

namespace kestrow::viewer {
namespace {

namespace fs = std::filesystem;

std::string itemText(const Dropped& item) {
    if (const auto* file = std::get_if<DroppedFile>(&item)) return "file " + file->path.string();
    return "url " + std::get<DroppedUrl>(item).url;
}

std::vector<std::string> itemsOf(const DropPlan& plan) {
    std::vector<std::string> texts;
    for (const Dropped& item : plan.items) texts.push_back(itemText(item));
    return texts;
}

void put(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

QUrl fileUrl(const fs::path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

// Pictures and videos by their type, links that are not files; the rest is said.
TEST(DropTarget, PicturesVideosAndLinksAreTakenAndTheRestIsSaid) {
    const fs::path folder = test::testRoot() / "dropped";
    fs::create_directories(folder);
    const fs::path photo = folder / "photo.png", clip = folder / "clip.mov",
                   notes = folder / "notes.txt", disguised = folder / "picture";
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(photo.string()), "PNG");
    fs::copy_file(photo, disguised);  // no extension: its bytes say it is a PNG
    put(clip, "moov");
    put(notes, "a note");

    QMimeData files;
    files.setUrls({fileUrl(photo), fileUrl(notes), fileUrl(clip), fileUrl(disguised),
                   QUrl("https://example.com/a?b=c")});
    const DropPlan fromFiles = planDrop(files);
    EXPECT_EQ(
        itemsOf(fromFiles),
        (std::vector<std::string>{"file " + photo.string(), "file " + clip.string(),
                                  "file " + disguised.string(), "url https://example.com/a?b=c"}));
    EXPECT_EQ(fromFiles.refused,
              std::vector<std::string>{"notes.txt is not a picture or a video: not sent."});

    struct Case {
        QString text;
        std::vector<std::string> items;
        std::vector<std::string> refused;
    };
    const Case texts[] = {
        {"  https://example.com/x\n", {"url https://example.com/x"}, {}},
        {"maps:q=cafe", {"url maps:q=cafe"}, {}},
        {QString::fromStdString(fileUrl(photo).toString().toStdString()),
         {"file " + photo.string()},
         {}},
        {"example.com", {}, {"The dropped text is not a link: not sent."}},
        {"two words", {}, {"The dropped text is not a link: not sent."}},
    };
    for (const auto& [text, items, refused] : texts) {
        QMimeData data;
        data.setText(text);
        EXPECT_TRUE(mayTake(data));
        const DropPlan plan = planDrop(data);
        EXPECT_EQ(itemsOf(plan), items) << text.toStdString();
        EXPECT_EQ(plan.refused, refused) << text.toStdString();
    }
    EXPECT_FALSE(mayTake(QMimeData()));
}

// A file is sent with its name and bytes, unless it is empty, unreadable or more
// than a media message holds.
TEST(DropTarget, AFileGoesWithItsNameAndBytesWithinTheMessagesLimit) {
    const fs::path folder = test::testRoot() / "media";
    fs::create_directories(folder);
    put(folder / "a.png", "\x89PNG");
    put(folder / "empty.png", "");
    put(folder / "huge.mov", "");
    fs::resize_file(folder / "huge.mov", largestMediaPayload);  // sparse: the name does not fit

    const auto sent = mediaOf(folder / "a.png");
    ASSERT_TRUE(std::holds_alternative<MediaMessage>(sent));
    EXPECT_EQ(std::get<MediaMessage>(sent), (MediaMessage{"a.png", toBytes("\x89PNG")}));
    struct Case {
        fs::path file;
        std::string note;
    };
    for (const auto& [file, note] :
         {Case{folder / "empty.png", "empty.png is empty: not sent."},
          Case{folder / "huge.mov", "huge.mov is larger than 32 MB: not sent."},
          Case{folder / "gone.png", "gone.png could not be read: not sent."}}) {
        const auto refused = mediaOf(file);
        ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << file;
        EXPECT_EQ(std::get<std::string>(refused), note);
    }
    EXPECT_EQ(sentNote(DroppedFile{folder / "a.png"}), "Sent a.png to the device's photos");
    EXPECT_EQ(sentNote(DroppedUrl{"https://example.com"}),
              "Opened https://example.com in the device");
}

}  // namespace
}  // namespace kestrow::viewer
