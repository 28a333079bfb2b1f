/*
 * Wraps the headset tests' TestHost for the gateway tests, turning its message kinds into plain
 * bytes. A separate helper looks up the hub's announced name in the registry folder.
 */
#include "ServiceStandIns.h"

#include "HeadsetTestSupport.h"
#include "client/Discovery.h"
#include "platform/Places.h"

namespace kestrow::test {

StandInHost::StandInHost(const std::string& udid, const PreSharedKey& key, int answers,
                         std::size_t answerSize)
    : host_(std::make_unique<TestHost>(TestHost::Options{
          .service = TransportListener::Service{udid, std::string(client::Discovery::hostType)},
          .key = key,
          .answer = [answers, answerSize](const Message&) {
              // With answers at 0 the list is empty and the host sends nothing back.
              return std::vector<Message>(static_cast<std::size_t>(answers),
                                          Message{Kind::devices, Bytes(answerSize, '[')});
          }})) {}

// Defined here because destroying the unique_ptr needs the complete TestHost, which the header
// only declares.
StandInHost::~StandInHost() = default;

std::vector<std::pair<std::uint8_t, Bytes>> StandInHost::input() {
    std::vector<std::pair<std::uint8_t, Bytes>> sent;
    for (auto& [kind, payload] : host_->input())
        sent.emplace_back(toByte(kind), std::move(payload));
    return sent;
}

std::string announcedHubName() {
    const auto folder = places::runtimeDir() / "services" / std::string(client::Discovery::hubType);
    std::error_code ignored;
    // With the error code, a missing folder gives an empty loop instead of an exception, and so an
    // empty name.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        return entry.path().filename().string();
    return {};
}

}  // namespace kestrow::test
