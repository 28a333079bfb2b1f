/*
 * Holds the CPace key exchange to published results and to its refusals. A password, a channel
 * identifier and a session id give a generator; each party multiplies it by its secret scalar to
 * get a share, and combines the other's share with its own scalar to reach a common point, from
 * which the session key follows. The fixed scalars make each of these steps comparable with the
 * draft, while the last test draws random ones.
 */
#include <gtest/gtest.h>

#include "WebCryptoTestSupport.h"
#include "web/crypto/Cpace.h"

namespace kestrow::web {
namespace {

using test::hex;
using test::unhex;

// The draft's test vector for ristretto255 and SHA-512.
const Bytes draftPrs = toBytes("Password");
const Bytes draftCi = unhex("0b415f696e69746961746f720b425f726573706f6e646572");
const Bytes draftSid = unhex("7e4b4791d6a8ef019b936c79fb7f2c57");
const Bytes draftYa = unhex("da3d23700a9e5699258aef94dc060dfda5ebb61f02a5ea77fad53f4ff0976d08");
const Bytes draftYb = unhex("d2316b454718c35362d83d69df6320f38578ed5984651435e2949762d900b80d");

TEST(Cpace, GeneratorOfTheDraftsVector) {
    // Each field follows its length: 17, 8, then 0x64 = 100 zero bytes, 24 and 16. The padding
    // brings the part that holds the password to 3 + 17 + 8 + 100 = 128 bytes, one whole SHA-512
    // block.
    EXPECT_EQ(hex(generatorString(draftPrs, draftCi, draftSid)),
              "11435061636552697374726574746f3235350850617373776f726464" + std::string(200, '0') +
                  "180b415f696e69746961746f720b425f726573706f6e646572107e4b4791d6a8ef019b936c79f"
                  "b7f2c57");
    EXPECT_EQ(hex(generator(draftPrs, draftCi, draftSid).view()),
              "222b6b195fe84b1652badb6f6a3ae3d24341e7306967f0b8115b40d5698c7e56");
}

TEST(Cpace, SharesSecretAndSessionKeyOfTheDraftsVector) {
    const Cpace a(draftPrs, draftCi, draftSid, test::scalarOf(draftYa));
    const Cpace b(draftPrs, draftCi, draftSid, test::scalarOf(draftYb));
    EXPECT_EQ(hex(a.share()), "d6bac480f2c386c394efc7c47adb9925dcd2630b64f240c50f8d0eec482b9157");
    EXPECT_EQ(hex(b.share()), "3ea7e0b19560d7c0b0f5734f63b955286dfa8232b5ebe63324e2d9e7433f7258");
    const std::string k = "80b69a8a76457ab6a4d7f887a4bf6b55a2f80ac19c333f917a05fc9887c8b40f";
    EXPECT_EQ(hex(a.sharedPoint(b.share())->view()), k);
    EXPECT_EQ(hex(b.sharedPoint(a.share())->view()), k);
    const std::string isk =
        "b69effbf61b51d56401c0f65601abe428de8206feaaf0e32198896dcae7b35cd2b38950a39dfd5d4a79164614c"
        "2984f7daa460b588c1e80c3fa2068af7900447";
    // Each side passes its own data first and the peer's last, yet both must hash the initiator's
    // half first, or the keys would differ.
    EXPECT_EQ(hex(a.initiatorKey(toBytes("ADa"), b.share(), toBytes("ADb"))->view()), isk);
    EXPECT_EQ(hex(b.responderKey(toBytes("ADb"), a.share(), toBytes("ADa"))->view()), isk);
}

TEST(Cpace, ScalarMultiplicationOfTheDraftsPointsAndItsAborts) {
    const Bytes s = unhex("7cd0e075fa7955ba52c02759a6c90dbbfc10e6d40aea8d283e407d88cf538a05");
    const Cpace party(draftPrs, draftCi, draftSid, test::scalarOf(s));
    const auto valid = party.sharedPoint(
        unhex("2c3c6b8c4f3800e7aef6864025b4ed79bd599117e427c41bd47d93d654b4a51c"));
    ASSERT_TRUE(valid);
    EXPECT_EQ(hex(valid->view()),
              "7c13645fe790a468f62c39beb7388e541d8405d1ade69d1778c5fe3e7f6b600e");
    // Not a group element's encoding, the identity, and shares of the wrong size.
    for (const std::string& share :
         {std::string("2b3c6b8c4f3800e7aef6864025b4ed79bd599117e427c41bd47d93d654b4a51c"),
          std::string(64, '0'), std::string(62, '1'), std::string(66, '1')}) {
        // The identity times any scalar is the identity again, so accepting it would give a secret
        // that does not depend on the password.
        EXPECT_FALSE(party.sharedPoint(unhex(share))) << share;
        EXPECT_FALSE(party.initiatorKey(toBytes("ADa"), unhex(share), toBytes("ADb"))) << share;
    }
}

TEST(Cpace, LengthPrefixesAreLeb128) {
    // Seven bits go into each byte, lowest first, with the high bit set while more follow: 300 is
    // 2 × 128 + 44, so 0x2c becomes ac and 02 comes after it.
    for (const auto& [size, prefix] : std::initializer_list<std::pair<std::size_t, std::string>>{
             {0, "00"}, {127, "7f"}, {128, "8001"}, {300, "ac02"}, {16384, "808001"}}) {
        Bytes out;
        appendWithLength(out, Bytes(size, 0xaa));
        EXPECT_EQ(hex(ByteView(out).first(prefix.size() / 2)), prefix) << size;
        EXPECT_EQ(out.size(), prefix.size() / 2 + size);
    }
}

TEST(Cpace, BuffersThatTakeSecretsNeverGrow) {
    // A vector that grew would have left a copy of the password or K where it was.
    const Bytes text = generatorString(draftPrs, draftCi, draftSid);
    EXPECT_EQ(text.capacity(), text.size());
    // The 300 bytes need a two-byte length prefix, so a reservation that counted one byte for each
    // prefix would be too small and show up here.
    const Bytes transcript =
        initiatorResponderTranscript(draftYa, toBytes("ADa"), draftYb, Bytes(300, 'b'));
    EXPECT_EQ(transcript.capacity(), transcript.size());
}

TEST(Cpace, RandomScalarsDiffer) {
    const Cpace a(draftPrs, draftCi, draftSid);
    const Cpace b(draftPrs, draftCi, draftSid);
    EXPECT_NE(a.share(), b.share());
    EXPECT_EQ(hex(a.sharedPoint(b.share())->view()), hex(b.sharedPoint(a.share())->view()));
}

}  // namespace
}  // namespace kestrow::web
