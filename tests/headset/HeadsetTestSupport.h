#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "base/SerialQueue.h"
#include "platform/TransportListener.h"
#include "shared/Kind.h"
#include "shared/TlsSettings.h"
#include "support/Hex.h"
#include "support/TestSupport.h"

namespace kestrow {
class Connection;
class ScreenPicture;
class Wire;
}  // namespace kestrow

namespace kestrow::test {

// The pairing code of the protocol's test vector, as a user might type it, and
// the key the documentation gives for it.
inline constexpr const char* typedCode = "abcd-2345";
PreSharedKey documentedKey();

using Message = std::pair<Kind, Bytes>;

// A streaming host stand-in made of the project's own Wire, listening on loopback
// TLS through the transport listener. It greets every client that completes the
// handshake with the messages given, echoes pings as a host does, and records
// what clients send. Everything it does runs on a queue of its own.
class TestHost {
  public:
    struct Options {
        std::vector<Message> greeting = {};
        bool endAfterGreeting = false;  // close each connection once its greeting is sent
        // Instead of a Wire: answer TLS with this version text and nothing else.
        std::optional<std::string> rawVersion = {};
        std::optional<TransportListener::Service> service = {};  // announced in the local registry
        PreSharedKey key = documentedKey();
        // What it sends back for each message a client sends but pings; nothing when unset.
        std::function<std::vector<Message>(const Message&)> answer = {};
        std::vector<std::string> features = {};  // named in its version, as a host's
    };

    explicit TestHost(Options options);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    std::string address() const;  // "127.0.0.1:<port>"
    // Everything clients sent after the handshake, in order; pings included.
    std::vector<Message> received();
    // What clients sent, without pings.
    std::vector<Message> input();
    std::vector<std::string> closes();

  private:
    void accept(std::shared_ptr<Connection> connection);

    Options options_;
    SerialQueue queue_{"testhost"};
    std::shared_ptr<TransportListener> listener_;
    std::vector<std::shared_ptr<Wire>> wires_;
    std::vector<std::shared_ptr<Connection>> raw_;
    std::vector<Message> received_;
    std::vector<std::string> closes_;
};

// Two pictures of a small phone screen, each with the stand-in simulator's frame
// stamp, encoded by the project's Encoder: a key frame with its config, then the
// second picture as a delta frame and as a key frame with its own config.
struct RecordedStream {
    int width = 0;
    int height = 0;
    std::shared_ptr<const ScreenPicture> first;
    std::shared_ptr<const ScreenPicture> second;
    Bytes config;
    Bytes firstKey;
    Bytes secondDelta;
    Bytes secondConfig;
    Bytes secondKey;
};
const RecordedStream& recordedStream();
// The same pictures at another size, encoded anew.
RecordedStream recordStream(int width, int height);

// A stream of the project's Encoder: `count` pictures of a moving square, the first
// a key frame with its config, the rest delta frames.
struct EncodedFrame {
    std::optional<Bytes> config;
    Bytes frame;
};
std::vector<EncodedFrame> encodedStream(int width, int height, int count);
Bytes helloPayload(const RecordedStream& stream);

// A PNG file's pixels, blue, green, red.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
};
std::optional<PngPicture> readPng(const std::filesystem::path& file);
// Peak signal-to-noise ratio of the picture against a screen's, in dB.
double psnr(const PngPicture& picture, const ScreenPicture& source);

struct ToolRun {
    std::optional<int> status;  // nothing when it did not end in time
    std::string output;         // standard output and error
    bool signalled = false;     // killed by a signal instead of exiting
};

// The documented key as the tool's environment gives it, for runs where the code
// is not what is tested: the tool then skips deriving it.
std::string pairingKeyVariable();

// The built kestrow-headset, running with standard input from `input` (default:
// nothing) and discovery through the local registry only.
class HeadsetProcess {
  public:
    HeadsetProcess(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {},
                   const std::optional<std::filesystem::path>& input = std::nullopt);

    pid_t pid() const { return child_->pid(); }
    // Whether the tool runs and has set up its handler of the signal (it then no
    // longer dies of it).
    bool catches(int signal) const;
    std::string output() const;  // standard output and error so far
    ToolRun wait(std::chrono::milliseconds limit = std::chrono::seconds(30));

  private:
    std::filesystem::path log_;
    std::unique_ptr<Child> child_;
};

// Runs kestrow-headset as HeadsetProcess does and waits for it.
ToolRun runHeadset(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {},
                   const std::optional<std::filesystem::path>& input = std::nullopt,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));

// How often text occurs in output.
int occurrences(const std::string& output, const std::string& text);

}  // namespace kestrow::test
