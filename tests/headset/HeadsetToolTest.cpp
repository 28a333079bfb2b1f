// kestrow-headset as people and scripts run it, against a streaming host made of
// the project's own Wire over loopback TLS, with video from the project's Encoder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "HeadsetTestSupport.h"
#include "base/BigEndian.h"
#include "headset/Outcome.h"
#include "platform/LocalRegistry.h"
#include "platform/Places.h"
#include "platform/TerminationSignals.h"
#include "shared/ControlMessages.h"
#include "shared/Hello.h"
#include "shared/Wire.h"
#include "support/Patterns.h"
#include "support/TestSupport.h"

namespace kestrow {
namespace {

using test::Message;
using test::TestHost;
using ::testing::HasSubstr;

// The same UDID announces hosts in the local registry and names them on the command line, so a run
// that is given it and no address has to find the host by discovery.
constexpr const char* udid = "A1B2C3D4-E5F6-4789-ABCD-EF0123456789";

// Takes the payload by value and moves it into the pair, so a named Bytes such as stream.config is
// copied at the call and stays intact for later use.
Message message(Kind kind, Bytes payload) {
    return {kind, std::move(payload)};
}

// Expects an even number of hex digits and reads them in pairs. "003e8000003f400000" becomes nine
// bytes: 00, then the big-endian floats 3e800000 (0.25) and 3f400000 (0.75).
Message fromHex(Kind kind, const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return {kind, bytes};
}

// Turns messages into "kind number:payload hex" strings, so that one comparison covers kinds,
// payloads, order and count, and a mismatch prints readably.
std::vector<std::string> hexOf(const std::vector<Message>& messages) {
    std::vector<std::string> result;
    for (const auto& [kind, payload] : messages)
        result.push_back(std::to_string(toByte(kind)) + ":" + test::hex(payload));
    return result;
}

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before its path is returned, so a tool started afterwards reads the whole text. An existing file
// is replaced, and no line end is added: an empty text gives an empty file.
std::filesystem::path writeLines(const std::string& name, const std::string& text) {
    const auto file = test::testRoot() / name;
    std::ofstream(file) << text;
    return file;
}

// The order matters: the config has to precede the key frame it describes, and the delta frame
// builds on that key frame. A client that decodes all of it shows two pictures.
std::vector<Message> greeting(const test::RecordedStream& stream) {
    return {message(Kind::hello, test::helloPayload(stream)), message(Kind::config, stream.config),
            message(Kind::frame, stream.firstKey), message(Kind::frame, stream.secondDelta)};
}

// The tool gets a UDID and no address, so the registry announcement is its way to the host.
// "--frames 2" lets the run end by itself once both pictures of the greeting are there.
TEST(HeadsetTool, WatchFindsTheHostDecodesItsVideoAndWritesTheLatestPicture) {
    const auto& stream = test::recordedStream();
    TestHost host({.greeting = greeting(stream),
                   .service = TransportListener::Service{udid, "_kestrow._tcp"}});
    const auto png = test::testRoot() / "screen.png";

    auto run = test::runHeadset({"--code", test::typedCode, "watch", udid, "--png", png.string(),
                                 "--frames", "2", "--stats", "0"});
    // The status is an optional, so a run that did not end in time fails here too: an empty
    // optional is not equal to 0.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Connected to " + std::string(udid)));
    EXPECT_THAT(
        run.output,
        HasSubstr("hello {\"name\":\"iPhone 16 Pro\",\"model\":\"iPhone-16-Pro\",\"display\":1,"
                  "\"width\":384,\"height\":640,\"inches\":[2.78,5.81]}"));
    auto picture = test::readPng(png);
    ASSERT_TRUE(picture) << run.output;
    EXPECT_EQ(picture->width, stream.width);
    EXPECT_EQ(picture->height, stream.height);
    // The delta frame decoded on top of the key frame: the second picture, not the first.
    EXPECT_GE(test::psnr(*picture, *stream.second), 35.0);
    // The two limits tell the pictures apart. For 8-bit samples 35 dB means a mean squared error
    // of about 21 and 30 dB one of about 65, so a file left over from the first picture cannot
    // pass both.
    EXPECT_LT(test::psnr(*picture, *stream.first), 30.0);
    EXPECT_EQ(test::occurrences(run.output, "Skipping"), 0) << run.output;
}

TEST(HeadsetTool, AnImplausibleHelloAndANonFiniteHingeAreSkippedAsTheViewerSkipsThem) {
    const auto& stream = test::recordedStream();
    Hello huge = decodeJSON<Hello>(test::helloPayload(stream)).value();
    // One pixel beyond the limit, with the height left valid, so the width alone makes this hello
    // implausible. The message expected below shows the resulting number, 8193.
    huge.width = Hello::largestSide + 1;
    // The finite hinge follows the NaN one to show that skipping a message does not silence later
    // ones of its kind.
    std::vector<Message> messages = {
        message(Kind::hello, encodeJSON(huge)),
        message(Kind::hinge, HingeMessage{std::numeric_limits<float>::quiet_NaN()}.encode()),
        message(Kind::hinge, HingeMessage{90.0f}.encode()),
    };
    // The good greeting comes last: its picture satisfies "--frames 1", so the run ends after the
    // messages before it have gone through the same connection.
    for (const Message& later : greeting(stream)) messages.push_back(later);
    TestHost host({.greeting = messages});

    auto run = test::runHeadset({"watch", "--to", host.address(), "--frames", "1", "--stats", "0"},
                                {std::string("KESTROW_CODE=") + test::typedCode});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(
        test::occurrences(run.output,
                          "Skipping a hello with a picture of 8193 × 640 pixels (reported once"),
        1)
        << run.output;
    // The brace keeps the count to printed hellos; the "Skipping a hello with" line does not
    // contain this text.
    EXPECT_EQ(test::occurrences(run.output, "hello {"), 1) << "only the plausible one";
    EXPECT_EQ(test::occurrences(run.output, "hinge 90.0"), 1) << run.output;
    EXPECT_EQ(test::occurrences(run.output, "nan"), 0) << run.output;
}

// The greeting walks through the ways a message can be bad, with two messages for each reason
// reported, and ends with a good hello, config and key frame. These show that the tool still
// decodes after all that came before.
TEST(HeadsetTool, BadMessagesAreReportedOnceSkippedAndWatchingGoesOn) {
    const auto& stream = test::recordedStream();
    Bytes truncated(stream.firstKey.begin(), stream.firstKey.begin() + 3);  // not even one length
    Bytes overlong = {0, 0, 1, 0, 0x65, 1, 2, 3};                           // says 256 bytes, has 4
    // A config is a run of units, each behind a four-byte big-endian length. Reading the first
    // length and keeping 4 + length bytes leaves exactly the first unit: a length of 20 would keep
    // 24 bytes.
    Bytes onlySequenceSet(stream.config.begin(),
                          stream.config.begin() + 4 + bigEndian32(stream.config, 0));
    // The length of 6 matches the six bytes after it, so this frame passes the length check and
    // its content is left to the decoder.
    Bytes slice = {0, 0, 0, 6, 0x41, 0x9a, 0xff, 0x13, 0x07, 0x42};  // a delta slice of noise
    const auto png = test::testRoot() / "screen.png";
    // The position of the good config matters. Frames ahead of it are reported as coming before
    // any config, while those after it get as far as the length check.
    TestHost host({.greeting = {
                       message(Kind::frame, stream.firstKey),  // before any config
                       message(Kind::frame, stream.secondDelta),
                       message(Kind::hello, toBytes("{\"name\":")),  // malformed
                       message(Kind::hello, toBytes("{}")),
                       message(Kind::config, onlySequenceSet),  // no picture parameter set
                       message(Kind::config, truncated),
                       message(Kind::config, stream.config),
                       message(Kind::frame, overlong),  // lengths that do not add up
                       message(Kind::frame, slice),
                       message(Kind::frame, truncated),
                       message(Kind::hello, test::helloPayload(stream)),
                       message(Kind::config, stream.secondConfig),
                       message(Kind::frame, stream.secondKey),
                   }});

    auto run = test::runHeadset(
        {"watch", "--to", host.address(), "--png", png.string(), "--frames", "1", "--stats", "0"},
        {std::string("KESTROW_CODE=") + test::typedCode});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::occurrences(run.output, "Skipping a frame before any config (reported once"), 1)
        << run.output;
    EXPECT_EQ(test::occurrences(run.output, "Skipping a hello that does not decode (reported once"),
              1)
        << run.output;
    EXPECT_EQ(test::occurrences(run.output,
                                "Skipping a config without both parameter sets (reported once"),
              1)
        << run.output;
    EXPECT_EQ(test::occurrences(run.output,
                                "Skipping a frame whose unit lengths do not add up (reported once"),
              1)
        << run.output;
    // Nine bad messages give four lines, one for each reason. The noise slice adds none of its
    // own, since its lengths do add up.
    EXPECT_EQ(test::occurrences(run.output, "Skipping"), 4) << run.output;
    EXPECT_EQ(test::occurrences(run.output, "hello {"), 1) << run.output;
    auto picture = test::readPng(png);
    ASSERT_TRUE(picture) << run.output;
    // The second picture can only come from the key frame at the end, which brings its own config,
    // so no earlier frame is needed to decode it.
    EXPECT_GE(test::psnr(*picture, *stream.second), 35.0);
}

TEST(HeadsetTool, AnInputCommandReachesTheHostAsItsExactBytesBeforeTheToolEnds) {
    // No greeting is needed: an input command finishes without a hello or any video.
    TestHost host({});
    // A touch is a phase byte, 00 for down and 02 for up, followed by x and y as big-endian
    // floats. A button is its number and then 01 for pressed or 00 for released. The crown is one
    // float: 40200000 is 2.5.
    const std::vector<std::pair<std::vector<std::string>, std::vector<Message>>> cases = {
        {{"tap", "0.25", "0.75"},
         {fromHex(Kind::touch, "003e8000003f400000"), fromHex(Kind::touch, "023e8000003f400000")}},
        {{"button", "power", "--hold", "30"},
         {fromHex(Kind::button, "0101"), fromHex(Kind::button, "0100")}},
        {{"crown", "2.5"}, {fromHex(Kind::crown, "40200000")}},
    };
    // One host serves all the cases and keeps collecting, so this marks where the messages of the
    // current run start.
    std::size_t before = 0;
    for (const auto& [words, expected] : cases) {
        std::vector<std::string> arguments = {"--code", test::typedCode, "--to", host.address()};
        arguments.insert(arguments.end(), words.begin(), words.end());
        auto run = test::runHeadset(arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        // Everything is there when the tool ends: the host confirmed it.
        auto received = host.input();
        // Guards the iterator arithmetic below: with fewer messages than before, the start of the
        // range would lie past its end.
        ASSERT_GE(received.size(), before);
        // Comparing the whole tail, not just its beginning, also catches a message sent twice or
        // one too many.
        EXPECT_EQ(hexOf({received.begin() + static_cast<long>(before), received.end()}),
                  hexOf(expected))
            << words[0];
        before = received.size();
    }
}

// "--code -" takes the code from the first line of standard input; a code given
// as an argument is gone from the process list once the tool runs, and the help
// says how to keep it out of there from the start.
TEST(HeadsetTool, TheCodeComesFromStandardInputOrLeavesTheProcessList) {
    auto help = test::runHeadset({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(
        help.output.find("CODE given here shows in the process list for a moment:\n"
                         "                             - or KESTROW_CODE keeps it out of there\n"),
        std::string::npos)
        << help.output;

    TestHost host({});
    const std::vector<std::string> tap = {"--code", "-",    "--to", host.address(),
                                          "tap",    "0.25", "0.75"};
    // The second code is well formed but wrong, so it gets as far as the host and is refused with
    // status 3. Empty input gives no code at all, which is a usage error with status 2.
    const struct {
        std::string input;
        int status;
    } cases[] = {
        {std::string(test::typedCode) + "\n", 0},
        {"wxyz-2345\n", 3},
        {"", 2},
    };
    for (const auto& c : cases) {
        auto run = test::runHeadset(tap, {}, writeLines("code", c.input));
        EXPECT_EQ(run.status, c.status) << c.input << run.output;
    }
    // Three runs, but a single tap: the refused run and the one without a code delivered no input.
    EXPECT_EQ(hexOf(host.input()), hexOf({fromHex(Kind::touch, "003e8000003f400000"),
                                          fromHex(Kind::touch, "023e8000003f400000")}));

    // "--for 30" keeps the tool running while its process entry is examined.
    test::HeadsetProcess watching(
        {"--code", test::typedCode, "--to", host.address(), "watch", "--for", "30"});
    const std::string listed = "/proc/" + std::to_string(watching.pid()) + "/cmdline";
    std::string arguments;
    // Polled, because the code is visible for a moment after the start. Requiring "--code" as well
    // rules out an empty entry, or that of a child not yet running the tool, which would lack the
    // code for the wrong reason. The lambda writes to the outer string so that a failure shows the
    // last state seen.
    EXPECT_TRUE(test::eventually([&] {
        arguments = test::readFile(listed);
        return arguments.find("--code") != std::string::npos &&
               arguments.find(test::typedCode) == std::string::npos;
    })) << arguments;
}

TEST(HeadsetTool, TypedCommandsAreSentInOrderAndQuitWaitsForThem) {
    const auto& stream = test::recordedStream();
    TestHost host({.greeting = greeting(stream)});
    const auto shot = test::testRoot() / "shot.png";
    // Mixes valid lines with a comment, an empty line, an unknown command and a line ending in CR
    // LF. The tap after "quit" must not be carried out.
    const auto input =
        writeLines("commands",
                   "tap 0.25 0.75\n"
                   "# a comment, then an empty line\n"
                   "\n"
                   "swipe 1 2\n"
                   "drag 0.1 0.5 0.9 0.5 --ms 50\n"
                   "button volumeDown --hold 400\r\n"  // time for the video to arrive
                   "turn landscapeLeft\n"
                   "hinge 90\n"
                   "gravity 0 -9.81 2.5\n"
                   "crown -0.25\n"
                   "png " +
                       shot.string() +
                       "\n"
                       "quit\n"
                       "tap 0.5 0.5\n");
    auto run = test::runHeadset(
        {"--code", test::typedCode, "--to", host.address(), "watch", "--stats", "0"}, {}, input);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::occurrences(run.output, "\"swipe\" is no command"), 1) << run.output;
    // The 50 ms drag becomes a down at 0.1, three equal moves and an up at 0.9. Each move adds 0.8
    // / 3, giving x = 0.3667 (3ebbbbbc), 0.6333 (3f222222) and 0.9 (3f666666), with y staying at
    // 0.5 (3f000000). The turn travels as its name in plain text, gravity as three floats.
    const std::vector<Message> expected = {
        fromHex(Kind::touch, "003e8000003f400000"),
        fromHex(Kind::touch, "023e8000003f400000"),
        fromHex(Kind::touch, "003dcccccd3f000000"),
        fromHex(Kind::touch, "013ebbbbbc3f000000"),
        fromHex(Kind::touch, "013f2222223f000000"),
        fromHex(Kind::touch, "013f6666663f000000"),
        fromHex(Kind::touch, "023f6666663f000000"),
        fromHex(Kind::button, "0301"),
        fromHex(Kind::button, "0300"),
        message(Kind::turn, toBytes("landscapeLeft")),
        fromHex(Kind::hinge, "42b40000"),
        fromHex(Kind::gravity, "00000000c11cf5c340200000"),
        fromHex(Kind::crown, "be800000"),
    };
    // An exact match also proves what was not sent: nothing for the comment, the empty line,
    // "swipe" or the tap after "quit".
    EXPECT_EQ(hexOf(host.input()), hexOf(expected));
    // The picture shown when the commands before it were sent.
    auto picture = test::readPng(shot);
    ASSERT_TRUE(picture) << run.output;
    EXPECT_GE(test::psnr(*picture, *stream.second), 35.0);
}

TEST(HeadsetTool, StatisticsMeasureTheStreamAndPingsCarryTheLastRoundTrip) {
    const auto& stream = test::recordedStream();
    TestHost host({.greeting = greeting(stream)});
    // With a line every 0.5 s, a run of 1.6 s has room for three, at about 0.5, 1.0 and 1.5 s,
    // which is the least number expected below.
    auto run = test::runHeadset({"--code", test::typedCode, "--to", host.address(), "watch",
                                 "--for", "1.6", "--stats", "0.5"});
    ASSERT_EQ(run.status, 0) << run.output;
    // The stand-in simulator's frame stamp gives glass-to-glass; the pings the round trip.
    const std::string line(
        R"(2 frames \(\d+ fps\), [\d.]+ Mbit/s, decode [\d.]+ ms \(worst [\d.]+ ms\), )"
        R"(glass-to-glass \d+ ms \(worst \d+ ms\), round trip [\d.]+ ms)");
    // A single line has to match as a whole, so both pictures must fall into the same interval and
    // a ping must have been answered by then. Other lines may look different, as no more frames
    // follow.
    EXPECT_TRUE(test::findFirst(run.output, line)) << run.output;
    EXPECT_GE(test::occurrences(run.output, " frames ("), 3) << run.output;

    // Taken from received(), since input() leaves pings out.
    std::vector<Bytes> pings;
    for (const auto& [kind, payload] : host.received()) {
        if (kind == Kind::ping) pings.push_back(payload);
    }
    // Stops the test before pings[0] and pings[1] are read from a list that is too short.
    ASSERT_GE(pings.size(), 2u);
    EXPECT_EQ(pings[0].size(), 8u);  // nothing measured yet
    // The four extra bytes carry the round trip measured with an earlier ping, which the first one
    // cannot have.
    ASSERT_EQ(pings[1].size(), 12u);
    const auto ping = PingMessage::decode(pings[1]);
    ASSERT_TRUE(ping && ping->roundTrip) << "a finite round trip";
    EXPECT_TRUE(*ping->roundTrip > 0 && *ping->roundTrip < 1000) << *ping->roundTrip;
}

// The pictures the statistics lines of a watch have counted so far.
int decodedPictures(const std::string& output) {
    // Each statistics line counts its own interval, so the numbers are added up: lines with 1, 1
    // and 0 frames make 2.
    int total = 0;
    for (const auto& line : test::findAll(output, R"((\d+) frames \()"))
        total += std::stoi(line[1]);
    return total;
}

TEST(HeadsetTool, CtrlCStopsWatchingInOrderWithTheLatestPictureWritten) {
    const auto& stream = test::recordedStream();
    TestHost host({.greeting = greeting(stream)});
    const auto png = test::testRoot() / "screen.png";
    // Every 100th picture: only the first is written while watching. The statistics
    // count decoded pictures, so they tell when the second is shown.
    // The key comes ready, as the code is not what is tested; the limit still has
    // room for a sanitizer build's start-up on a busy machine.
    test::HeadsetProcess watch({"--to", host.address(), "watch", "--png", png.string(), "--every",
                                "100", "--stats", "0.1"},
                               {test::pairingKeyVariable()});
    // Waiting for the second picture matters: interrupted earlier, the tool might have nothing
    // newer than the first to write at its stop.
    ASSERT_TRUE(test::eventually([&] { return decodedPictures(watch.output()) == 2; },
                                 std::chrono::seconds(30)))
        << watch.output();
    // The first picture has to be on disk before the interrupt, so that the check after the run
    // shows it was replaced.
    ASSERT_TRUE(test::eventually([&] { return test::readPng(png).has_value(); }));
    // Until the handler is set up, SIGINT would simply kill the process, and no orderly stop would
    // be tested.
    ASSERT_TRUE(test::eventually([&] { return watch.catches(SIGINT); }));
    ::kill(watch.pid(), SIGINT);
    auto run = watch.wait();
    EXPECT_EQ(run.status, 0) << run.output;
    auto picture = test::readPng(png);
    ASSERT_TRUE(picture);
    // With "--every 100" the second picture is not due for writing while watching, so finding it
    // in the file shows that stopping wrote it.
    EXPECT_GE(test::psnr(*picture, *stream.second), 35.0);
    // The host notes the close on its own queue, possibly after the tool has exited, hence the
    // polling.
    EXPECT_TRUE(
        test::eventually([&] { return host.closes().size() == 1; }));  // the connection is closed
}

// Taken together, the cases fix what the statuses mean to scripts: 1 for a connection that fails
// or is ended, 3 for a refused code, 4 when there is nothing to find or deploy, 5 for versions
// that do not fit, 6 for a file that could not be written, and 130 for an interrupted command.
TEST(HeadsetTool, EveryWayARunEndsHasItsMessageAndExitStatus) {
    const auto& stream = test::recordedStream();
    // Binding to port 0 lets the system choose a free port. The acceptor closes when the lambda
    // returns, so a connection to that port is refused.
    std::uint16_t closedPort = [] {
        asio::io_context io;
        asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
        return acceptor.local_endpoint().port();
    }();
    // Differs from the documented key that the tool gets through its environment, so the handshake
    // with this host fails.
    PreSharedKey otherKey{};
    otherKey.fill(7);
    // The directory "missing" is not created, so opening a file in it fails with "No such file or
    // directory".
    const auto unwritable = test::testRoot() / "missing" / "screen.png";
    const auto shot = test::testRoot() / "shot.png";
    const auto unrecordable = test::testRoot() / "missing" / "clip.mkv";
    const auto recording = test::testRoot() / "clip.mkv";
    struct Case {
        TestHost::Options host;
        std::vector<std::string> arguments;  // after "--to <the host>" unless they say where to go
        int status;
        std::string message;  // said once; none for an interrupted command
        std::string typed = {};
        bool interrupt = false;  // Ctrl-C once the tool is running
    };
    const std::vector<Case> cases = {
        {{.key = otherKey},
         {"watch"},
         3,
         "The Mac refused the pairing code. Check the code Kestrow shows on the Mac and give it "
         "with --code or "
         "KESTROW_CODE."},
        {{.rawVersion = "3 9.9"},
         {"watch"},
         5,
         "This headset stand-in is too old for Kestrow on the Mac (the Mac has 9.9, this stand-in "
         "has"},
        {{.rawVersion = "1 0.9"},
         {"watch"},
         5,
         "Kestrow on the Mac is too old for this headset stand-in (the Mac has 0.9, this stand-in "
         "has"},
        {{.greeting = {message(Kind::hello, toBytes("{}"))}, .endAfterGreeting = true},
         {"watch"},
         1,
         "The other side ended the connection: the Mac stopped this stream, or another headset "
         "took it over."},
        {{},
         {"watch", "--to", "127.0.0.1:" + std::to_string(closedPort)},
         1,
         "Your Mac answered, but nothing is listening. Quit Kestrow on your Mac and open it again. "
         "Error: POSIX 111 "
         "(Connection refused)"},
        {{},
         {"watch", "--udid", "0A1B2C3D-0000-4000-8000-000000000000", "--wait", "0"},
         4,
         "No streaming host for simulator 0A1B2C3D-0000-4000-8000-000000000000 was found."},
        {{.greeting = {message(Kind::devices, toBytes("{\"devices\":[]}"))}},
         {"deploy"},
         4,
         "The hub offers no build: build and run an app in a booted iPhone or iPad simulator "
         "first."},
        {{.greeting = greeting(stream)},
         {"watch", "--png", unwritable.string()},
         6,
         "Could not write " + unwritable.string() + ": No such file or directory"},
        {{.greeting = {message(Kind::hello, test::helloPayload(stream))}},
         {"watch"},
         6,
         "No picture came: " + shot.string() + " was not written.",
         "png " + shot.string() + "\nquit\n"},
        {{.greeting = greeting(stream)},
         {"watch", "--record", unrecordable.string()},
         6,
         "Could not create the recording " + unrecordable.string() + ": No such file or directory"},
        {{.greeting = {message(Kind::hello, test::helloPayload(stream))}},
         {"watch", "--record", recording.string()},
         6,
         "No key frame came: nothing was recorded to " + recording.string() + ".",
         "quit\n"},
        // A host that never confirms: the command is still waiting when Ctrl-C comes.
        {{.rawVersion = "2 0.9"}, {"tap", "0.5", "0.5"}, 130, "", "", true},
    };
    for (const auto& c : cases) {
        TestHost host(c.host);
        std::vector<std::string> arguments;
        // A case that names its own destination must not also get the address of the host, or it
        // would no longer test the closed port or the unknown UDID.
        const bool placed =
            std::any_of(c.arguments.begin(), c.arguments.end(),
                        [](const std::string& word) { return word == "--to" || word == "--udid"; });
        if (!placed) arguments = {"--to", host.address()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        if (c.arguments[0] == "watch") arguments.insert(arguments.end(), {"--stats", "0"});
        // Left unset, standard input holds nothing; an empty file is not needed for that.
        std::optional<std::filesystem::path> input;
        if (!c.typed.empty()) input = writeLines("typed", c.typed);
        test::HeadsetProcess tool(arguments, {test::pairingKeyVariable()}, input);
        if (c.interrupt) {
            // Ensures the signal meets the tool's handler, so that status 130 comes from the tool
            // exiting by itself; signalled must stay false even for this case.
            ASSERT_TRUE(test::eventually([&] { return tool.catches(SIGINT); })) << tool.output();
            ::kill(tool.pid(), SIGINT);
        }
        auto run = tool.wait();
        EXPECT_EQ(run.status, c.status) << c.message << "\n" << run.output;
        EXPECT_FALSE(run.signalled) << c.message;
        if (!c.message.empty()) {
            EXPECT_EQ(test::occurrences(run.output, c.message), 1) << run.output;
        }
        // Checked for the other cases too, above all the recording that could not be created: it
        // has its own message and must not be reported a second time as lacking a key frame.
        EXPECT_EQ(test::occurrences(run.output, "No key frame came"),
                  c.message.starts_with("No key frame came") ? 1 : 0)
            << run.output;
    }
    // The run that reported "No picture came" must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(shot));
}

// A typed png is the user's own: written with the first picture when none has come
// yet, and a file that cannot be written is said once while watching goes on.
TEST(HeadsetTool, TypedPicturesWaitForTheFirstPictureAndTheirFailuresOnlyWarn) {
    const auto& stream = test::recordedStream();
    TestHost host({.greeting = greeting(stream)});
    const auto shot = test::testRoot() / "shot.png";
    const auto nowhere = test::testRoot() / "missing" / "shot.png";
    // The 300 ms hold keeps "quit" back long enough for the video to arrive, so the pending png
    // gets its picture.
    const auto input = writeLines("commands", "png " + shot.string() + "\npng " + nowhere.string() +
                                                  "\nbutton home --hold 300\nquit\n");
    auto run = test::runHeadset(
        {"--code", test::typedCode, "--to", host.address(), "watch", "--stats", "0"}, {}, input);
    // A typed png that cannot be written leaves the status at 0, whereas the same failure with
    // "--png" ends with 6 in the test above.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::occurrences(run.output, "Could not write " + nowhere.string() +
                                                ": No such file or directory"),
              1)
        << run.output;
    auto picture = test::readPng(shot);
    ASSERT_TRUE(picture) << run.output;
    // The first picture, or the second if it had come by the time the line was read.
    EXPECT_GE(std::max(test::psnr(*picture, *stream.first), test::psnr(*picture, *stream.second)),
              35.0);
}

// Standing in for a watch whose orderly stop does not end: the first Ctrl-C asks
// it to stop, the second ends the wait at once, as a shell reports an interrupt.
TEST(HeadsetOutcome, ASecondCtrlCEndsAStopThatDoesNotFinish) {
    // Has to come before the first raise: without the handler, SIGINT would end the test process
    // itself.
    ASSERT_GE(terminationFd(), 0);  // this process now catches Ctrl-C as the tool does
    for (bool finishes : {true, false}) {
        headset::Outcome outcome;
        int stops = 0;
        // Raised before wait() is entered, so the interrupt is already pending and wait() goes
        // straight to calling the stop function.
        ASSERT_EQ(::raise(SIGINT), 0);
        // The stop function either reports its end through finish(0) or raises the second
        // interrupt from within, which stands for a user pressing Ctrl-C again while the stop
        // hangs.
        const int status = outcome.wait([&] {
            ++stops;
            if (finishes) {
                outcome.finish(0);
            } else {
                ::raise(SIGINT);
            }
        });
        // 130 is 128 plus 2, the number of SIGINT, as shells report it.
        EXPECT_EQ(status, finishes ? 0 : 130) << finishes;
        // The second interrupt ends the wait and does not start another stop.
        EXPECT_EQ(stops, 1) << finishes;
    }
}

TEST(HeadsetTool, ACommandWaitsForAHostThatAppearsLate) {
    test::HeadsetProcess tap({"--udid", udid, "--wait", "60", "tap", "0.5", "0.5"},
                             {test::pairingKeyVariable()});
    // The host is created only after this line appears, so the tool has certainly looked once and
    // found nothing.
    ASSERT_TRUE(test::eventually([&] {
        return test::occurrences(tap.output(), "Waiting for " + std::string(udid) + " to appear") ==
               1;
    })) << tap.output();
    TestHost host({.service = TransportListener::Service{udid, "_kestrow._tcp"}});
    // The limit here is the default 30 seconds, shorter than the tool's "--wait 60", so the run
    // passes by finding the host and not by giving up.
    auto run = tap.wait();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(host.input().size(), 2u) << "down and up";
}

TEST(HeadsetTool, ACommandLineThatCannotBeCarriedOutExitsWithStatusTwo) {
    // In "ab-cd-10" only a, b, c and d count: dashes are skipped, and 1 and 0 are not in the
    // alphabet, which leaves 4. Several cases give no code yet expect a complaint about another
    // argument, so those checks come before the one for a missing code.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"watch", "--to", "127.0.0.1:1"},
         "No pairing code: give the code Kestrow shows on the Mac"},
        {{"--code", "ab-cd-10", "watch", "--to", "127.0.0.1:1"},
         "The pairing code must have 8 characters from ABCDEFGHJKMNPQRSTUVWXYZ23456789; the one "
         "given has 4."},
        {{"--code", test::typedCode, "watch"},
         "watch needs a simulator: give its UDID, or --to HOST:PORT"},
        {{"--code", test::typedCode, "watch", ""}, "watch needs a simulator's UDID"},
        {{"--code", test::typedCode, "tap", "0.5", "0.5"}, "tap needs a simulator"},
        {{"watch", udid, "--to", "localhost"}, "--to needs HOST:PORT"},
        {{"watch", udid, "--every", "2"}, "--every needs --png"},
        {{"watch", udid, "--record", "clip.avi"},
         "--record writes a .mkv or .mp4 file, not clip.avi"},
        {{"watch", udid, "--frames", "0"}, "--frames must be a whole number from 1"},
        {{"watch", udid, "--colour"}, "--colour is not an option of watch"},
        {{"fly"}, "\"fly\" is no command"},
        {{}, "no command"},
    };
    for (const auto& [arguments, message] : cases) {
        auto run = test::runHeadset(arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        // With the program's name in front, the text must be the start of the complaint; the
        // listed messages may leave out how it goes on.
        EXPECT_EQ(test::occurrences(run.output, "kestrow-headset: " + message), 1) << run.output;
    }
}

TEST(HeadsetTool, BrowseListsHubsAndHostsWithWhereTheyListen) {
    SerialQueue queue("registry");
    auto registry = LocalRegistry::standard();
    std::vector<std::unique_ptr<Announcer::Registration>> registrations;
    // Registrations are added on the queue handed to the registry, and sync() returns once both
    // are in place, before the tool looks. Nothing listens on the two ports: browse lists what is
    // registered without connecting.
    queue.sync([&] {
        registrations.push_back(
            registry->add("Studio Mac", "_kestrow-hub._tcp", 41234, queue, {}, {}));
        registrations.push_back(registry->add(udid, "_kestrow._tcp", 41235, queue, {}, {}));
    });

    auto run = test::runHeadset({"browse"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string name = "Studio Mac";
    // The name column is as wide as its longest entry, the UDID with 36 characters, so the 10
    // characters of "Studio Mac" are followed by 26 spaces.
    const std::string padding(std::string(udid).size() - name.size(), ' ');
    EXPECT_EQ(run.output, "hub   Studio Mac" + padding +
                              "  127.0.0.1:41234         local\n"
                              "host  " +
                              udid + "  127.0.0.1:41235         local\n");

    // Destroying the registrations withdraws the entries. It happens on the same queue and is
    // complete before the second browse, which must then find nothing.
    queue.sync([&] { registrations.clear(); });
    EXPECT_EQ(test::runHeadset({"browse"}).output, "No Kestrow hub or streaming host was found.\n");
}

}  // namespace
}  // namespace kestrow
