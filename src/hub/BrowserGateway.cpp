#include "hub/BrowserGateway.h"

#include <cerrno>
#include <charconv>

#include "base/Error.h"
#include "base/Weak.h"
#include "log/Log.h"
#include "pairing/HandedKey.h"
#include "platform/ChildProcess.h"

namespace kestrow {

namespace {

// "AB:CD:…": the SHA-256 of a certificate as 32 upper-case hex pairs.
bool isFingerprint(std::string_view text) {
    if (text.size() != 32 * 3 - 1) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        const bool wanted =
            index % 3 == 2 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!wanted) return false;
    }
    return true;
}

std::optional<std::uint16_t> portOf(std::string_view text) {
    unsigned value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// A child that exited while something it left behind holds its output open is
// taken as ended this long after its exit.
constexpr std::chrono::seconds outputAfterExit{1};

}  // namespace

BrowserGateway::BrowserGateway(std::shared_ptr<SerialQueue> queue, Settings settings,
                               const PreSharedKey& key)
    : queue_(std::move(queue)), settings_(std::move(settings)), key_(key) {}

BrowserGateway::~BrowserGateway() {
    queue_->assertCurrent();
    end();
}

void BrowserGateway::setOn(bool on) {
    queue_->assertCurrent();
    if (on == on_) return;
    on_ = on;
    if (on) {
        launch();
        return;
    }
    end();
    log("Browser access turned off");
    status_ = {};
    changed();
}

void BrowserGateway::launch() {
    queue_->assertCurrent();
    lastStart_ = std::chrono::steady_clock::now();
    line_.clear();
    heardLine_ = false;
    failedSentence_.reset();
    exitStatus_.reset();
    outputEnded_ = false;
    ++run_;
    try {
        const std::optional<Descriptor> key = keyPipe(key_);
        if (!key)
            throw Error("Process", EMFILE,
                        "Could not hand the key to " + settings_.program.string() +
                            ": no descriptors are left");
        auto process = ChildProcess::launch(
            {.executable = settings_.program,
             .environment = {{"KESTROW_NAME", settings_.name},
                             {std::string(handedKeyVariable), std::to_string(handedKeyDescriptor)}},
             .input = ChildStream::pipe(),
             .output = ChildStream::pipe(),
             .passed =
                 ChildRequest::Passed{.descriptor = key->get(), .number = handedKeyDescriptor}},
            queue_);
        process->onExit =
            weakly(shared_from_this(), [run = run_](BrowserGateway& gateway, int status) {
                if (run == gateway.run_) gateway.reaped(status);
            });
        output_ = std::make_unique<asio::posix::stream_descriptor>(queue_->context(),
                                                                   process->takeOutput().release());
        log("Browser gateway started (process " + std::to_string(process->pid()) + ")");
        process_ = std::move(process);
        readMore();
    } catch (const Error& error) {
        log(std::string("Browser gateway: ") + error.what());
        status_ = {.problem = std::string(error.what()) + "."};
        restartLater();
        changed();
    }
}

void BrowserGateway::end() {
    restart_.cancel();
    lingering_.cancel();
    ++run_;  // what the last child still reports is dropped
    output_.reset();
    if (process_) {
        process_->onExit = nullptr;
        process_->terminate();  // its input closes with it: the child ends either way
        process_.reset();
    }
}

void BrowserGateway::readMore() {
    output_->async_read_some(
        asio::buffer(chunk_),
        weakly(shared_from_this(),
               [run = run_](BrowserGateway& gateway, asio::error_code error, std::size_t size) {
                   if (run != gateway.run_) return;
                   if (error) {
                       gateway.outputEnded_ = true;
                       if (gateway.exitStatus_) gateway.ended();
                       return;
                   }
                   // Only the first line counts; whatever follows is read and dropped.
                   for (std::size_t index = 0; index < size && !gateway.heardLine_; ++index) {
                       const char c = gateway.chunk_[index];
                       if (c == '\n') {
                           gateway.heardLine_ = true;
                           gateway.heard(gateway.line_);
                       } else if (gateway.line_.size() < lineLimit) {
                           gateway.line_ += c;
                       }
                   }
                   gateway.readMore();
               }));
}

void BrowserGateway::heard(std::string_view line) {
    queue_->assertCurrent();
    constexpr std::string_view listening = "listening ", failed = "failed ";
    if (line.starts_with(listening)) {
        line.remove_prefix(listening.size());
        const std::size_t space = line.find(' ');
        const auto port = portOf(line.substr(0, space));
        const std::string_view fingerprint =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (port && isFingerprint(fingerprint)) {
            log("Browser gateway listening on port " + std::to_string(*port));
            status_ = {.address = "https://" + settings_.hostName +
                                  ".local:" + std::to_string(*port) + "/",
                       .fingerprint = std::string(fingerprint)};
            changed();
            return;
        }
    } else if (line.starts_with(failed) && line.size() > failed.size()) {
        failedSentence_ = std::string(line.substr(failed.size()));
        return;
    }
    log("Browser gateway said: " + outsideText(line));
}

void BrowserGateway::reaped(int status) {
    queue_->assertCurrent();
    exitStatus_ = status;
    if (outputEnded_) {
        ended();
        return;
    }
    lingering_ = queue_->after(outputAfterExit,
                               weakly(shared_from_this(), [run = run_](BrowserGateway& gateway) {
                                   if (run == gateway.run_) gateway.ended();
                               }));
}

void BrowserGateway::ended() {
    queue_->assertCurrent();
    const std::string code = std::to_string(exitStatus_.value_or(-1));
    log("Browser gateway stopped (exit " + code + ")" +
        (failedSentence_ ? ": " + outsideText(*failedSentence_) : std::string()));
    status_ = {.problem = failedSentence_.value_or("Browser access stopped (exit " + code + ").")};
    end();
    restartLater();
    changed();
}

// At most one start per restartWait, however soon the last one ended.
void BrowserGateway::restartLater() {
    const auto due = lastStart_ + settings_.restartWait;
    const auto now = std::chrono::steady_clock::now();
    restart_ = queue_->after(
        due > now ? due - now : std::chrono::steady_clock::duration::zero(),
        weakly(shared_from_this(), [](BrowserGateway& gateway) { gateway.launch(); }));
}

void BrowserGateway::changed() {
    if (onChange) onChange();
}

}  // namespace kestrow
