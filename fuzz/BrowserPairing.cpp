// The gateway's side of a browser pairing and its sealed channel reading whatever a
// browser sends: the input is a series of messages, each two bytes of big-endian
// length and then its bytes; the first goes to start, the second to confirm, the
// rest to the channel's open (the paired one, else one with the same keys). The
// sid, scalar and key are the known answers' (tests/web/cpace-vectors.json), so the
// seeds made of its messages pair and open.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Require.h"
#include "base/BigEndian.h"
#include "web/crypto/GatewayPairing.h"
#include "web/crypto/PairingMessages.h"
#include "web/crypto/SealedChannel.h"
#include "web/crypto/ServiceName.h"

using namespace kestrow;
using fuzz::require;

namespace {

Bytes fromHex(std::string_view text) {
    Bytes bytes;
    for (std::size_t at = 0; at + 1 < text.size(); at += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(text.substr(at, 2)), nullptr, 16)));
    return bytes;
}

template <std::size_t Size>
std::array<std::uint8_t, Size> fixed(std::string_view text) {
    const Bytes bytes = fromHex(text);
    std::array<std::uint8_t, Size> out{};
    std::copy_n(bytes.begin(), Size, out.begin());
    return out;
}

const auto key = fixed<32>("b57476a9cedd66ea271d2323b4fd06029672f544ca7b9b397d6cc9a103d2ce0e");
const auto sid = fixed<16>("9c0e5a7d13b2f4681a3c5e7f90b2d4e6");
const auto yb = fixed<32>("4ef74d0b2bd720377288fc0ad300d12b6c6e15bc7e4a8eb7184f1bf2f6e4c906");
const auto kab = fixed<32>("e1fbf1a1851eb8274c08ba76936b02c88f0c63709da71551abe73d4d6cc8d9c9");
const auto kba = fixed<32>("17049ecbe764f371fc93bb7e66b2f90da200df5a0d8c083f3f4ee8b472a943df");
const std::string gatewayName = "kestrow-web 0.1.0";

std::vector<ByteView> messages(ByteView input) {
    std::vector<ByteView> out;
    while (input.size() >= 2) {
        const std::size_t length =
            std::min<std::size_t>(input[0] << 8 | input[1], input.size() - 2);
        out.push_back(input.subspan(2, length));
        input = input.subspan(2 + length);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<ByteView> sent = messages({data, size});
    web::GatewayPairing gateway(key, gatewayName, sid, web::Scalar{yb});
    require(gateway.offer().size() == 18, "an offer of 18 bytes");
    std::optional<web::SealedChannel> channel;
    if (!sent.empty()) {
        const auto started = gateway.start(sent[0]);
        if (started) {
            require(sent[0].size() <= web::maxPairingMessageSize && sent[0][0] == 2,
                    "only a start of the limit's size is answered");
            require(
                started->answer.size() == 1 + 64 + gatewayName.size() && started->answer[0] == 3,
                "an answer of its layout");
            require(started->service == asText(sent[0].subspan(33)), "the service the start named");
            require(web::isServiceName(web::bytesOf(started->service)), "only a service served");
        }
        if (sent.size() > 1) {
            channel = gateway.confirm(sent[1]);
            require(!channel || started, "no channel without an answer");
        }
    }
    const web::Secret<32> in{kab};
    const web::Secret<32> out{kba};
    if (!channel) channel.emplace(out, in);
    bool failed = false;
    for (std::size_t i = 2; i < sent.size(); ++i) {
        const std::optional<Bytes> plaintext = channel->open(sent[i]);
        require(!(plaintext && failed), "nothing opens after a message that did not");
        require(!plaintext || plaintext->size() + web::sealTagSize == sent[i].size(),
                "a plaintext 16 bytes shorter than its message");
        failed = failed || !plaintext;
    }
    return 0;
}
