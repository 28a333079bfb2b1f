/*
 * Checks the channel that carries messages once a pairing is done. Each direction has its own key
 * and its own running count, which both ends keep for themselves, so messages open only in the
 * order in which they were sealed. The first message that does not open shuts the receiving side
 * for good. The tests seal at one end, tamper with or reorder the results, and watch how far the
 * other end gets.
 */
#include <gtest/gtest.h>

#include "WebCryptoTestSupport.h"
#include "web/crypto/SealedChannel.h"

namespace kestrow::web {
namespace {

using test::vector;

// The two ends of the known answers' channel: the browser seals with kAB and opens
// with kBA, the gateway the other way round.
struct Ends {
    // The keys are declared before the channels because the channels are built from them. The
    // second channel takes them swapped, so that one end's sealing key is the other's opening key.
    Secret<32> ab{test::key32(vector("kAB"))};
    Secret<32> ba{test::key32(vector("kBA"))};
    SealedChannel browser{ab, ba};
    SealedChannel gateway{ba, ab};
};

TEST(SealedChannel, TheCountMakesEveryNonceNewAndEachDirectionHasItsOwn) {
    Ends ends;
    const Bytes plaintext = toBytes("\x01same");
    const Bytes first = ends.browser.seal(plaintext);
    const Bytes second = ends.browser.seal(plaintext);
    EXPECT_NE(first, second);
    // Only the tag is added: the count is not sent along, so a receiver has to know it from the
    // messages it has opened.
    EXPECT_EQ(first.size(), plaintext.size() + sealTagSize);
    // This is the gateway's first seal, with the same count and plaintext as the browser's first,
    // so only the key can make it differ.
    const Bytes back = ends.gateway.seal(plaintext);
    EXPECT_NE(back, first) << "the other direction's key";
    EXPECT_EQ(ends.browser.open(back), plaintext);
    EXPECT_EQ(ends.gateway.open(first), plaintext);
    EXPECT_EQ(ends.gateway.open(second), plaintext);
    // An empty plaintext seals to the tag alone.
    EXPECT_EQ(ends.browser.open(ends.gateway.seal(Bytes{})), Bytes{});
}

TEST(SealedChannel, AChangedReplayedOrReorderedMessageDoesNotOpenAndNothingOpensAfter) {
    struct Case {
        const char* what;
        // Given the browser's first three sealed messages, what the gateway receives.
        std::vector<Bytes> (*received)(std::vector<Bytes>);
        std::size_t opened;  // how many open before the failure
    };
    // Each expected number follows from the count. In the replay m[0] opens as the first message,
    // but its copy arrives where the second is due and fails, which gives 1. With m[0] dropped,
    // m[1] arrives where the first is due, which gives 0.
    const Case cases[] = {
        {"a flipped bit in the ciphertext", [](std::vector<Bytes> m) { return m[1][2] ^= 0x01, m; },
         1},
        {"a flipped bit in the tag", [](std::vector<Bytes> m) { return m[0].back() ^= 0x80, m; },
         0},
        {"a replayed message",
         [](std::vector<Bytes> m) {
             return std::vector<Bytes>{m[0], m[0], m[1], m[2]};
         },
         1},
        {"a reordered pair",
         [](std::vector<Bytes> m) {
             return std::vector<Bytes>{m[0], m[2], m[1]};
         },
         1},
        {"a dropped message",
         [](std::vector<Bytes> m) {
             return std::vector<Bytes>{m[1], m[2]};
         },
         0},
        {"a truncated message", [](std::vector<Bytes> m) { return m[0].pop_back(), m; }, 0},
        {"shorter than a tag", [](std::vector<Bytes> m) { return m[0].resize(15), m; }, 0},
        {"the other direction's message",
         [](std::vector<Bytes> m) { return std::vector<Bytes>{m[3]}; }, 0},
    };
    for (const Case& c : cases) {
        Ends ends;
        std::vector<Bytes> sent;
        for (int i = 0; i < 3; ++i) sent.push_back(ends.browser.seal(Bytes(40, i)));
        // Lands at index 3 for the last case: a message of the gateway's own, sent back to it,
        // must not open.
        sent.push_back(ends.gateway.seal(Bytes(40, 9)));
        std::size_t opened = 0;
        std::vector<Bytes> received = c.received(sent);
        for (const Bytes& message : received) {
            if (!ends.gateway.open(message)) break;
            ++opened;
        }
        EXPECT_EQ(opened, c.opened) << c.what;
        EXPECT_TRUE(ends.gateway.failed()) << c.what;
        // Once failed, even the right next message does not open.
        for (const Bytes& message : sent) EXPECT_FALSE(ends.gateway.open(message)) << c.what;
    }
}

TEST(SealedChannel, AMovedChannelGoesOnWithItsCounts) {
    Ends ends;
    EXPECT_TRUE(ends.gateway.open(ends.browser.seal(toBytes("\x01one"))));
    // A moved channel that began counting again would seal this as a first message, and the
    // gateway, which has already opened one, would refuse it.
    SealedChannel moved = std::move(ends.browser);
    EXPECT_EQ(ends.gateway.open(moved.seal(toBytes("\x01two"))), toBytes("\x01two"));
}

}  // namespace
}  // namespace kestrow::web
