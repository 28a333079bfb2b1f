/*
 * Wraps OpenSSL's HKDF and HMAC and builds the pairing's key set from them. pairingKeys runs HKDF
 * four times over the same session key and sid with a different label each time; the confirm keys
 * then go to hmacSha256, whose tags are compared through sameTag. Failures in OpenSSL are thrown,
 * not returned.
 */
#include "web/crypto/KeySchedule.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>
#include <stdexcept>

namespace kestrow::web {
namespace {

struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

// OSSL_PARAM's constructors take non-const pointers even for inputs; the derivation only reads
// these buffers.
void* writable(ByteView bytes) {
    return const_cast<std::uint8_t*>(bytes.data());
}

}  // namespace

Key hkdfSha256(ByteView ikm, ByteView salt, std::string_view info) {
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(
        EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
    // A failed fetch gives a null context too, so the one check below covers both failures.
    const std::unique_ptr<EVP_KDF_CTX, KdfFree> context(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!context) throw std::runtime_error("OpenSSL has no HKDF");
    char digest[] = "SHA256";
    // The 0 after digest makes OpenSSL measure the string itself. With no mode given, HKDF does
    // both extract and expand.
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, writable(ikm), ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, writable(salt), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()),
                                          info.size()),
        OSSL_PARAM_construct_end()};
    Key key;
    if (EVP_KDF_derive(context.get(), key.data(), Key::size, parameters) != 1)
        throw std::runtime_error("HKDF failed");
    return key;
}

Tag hmacSha256(const Key& key, ByteView data) {
    Tag tag{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(Key::size), data.data(), data.size(),
             tag.data(), &length) == nullptr)
        throw std::runtime_error("HMAC failed");
    return tag;
}

bool sameTag(ByteView a, ByteView b) {
    // Sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both buffers.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

PairingKeys pairingKeys(const SessionKey& isk, ByteView sid) {
    // The values must follow the field order of PairingKeys. All four are of type Key, so the
    // compiler would not notice a swap.
    return {hkdfSha256(isk.view(), sid, confirmGatewayInfo),
            hkdfSha256(isk.view(), sid, confirmBrowserInfo),
            hkdfSha256(isk.view(), sid, sealBrowserToGatewayInfo),
            hkdfSha256(isk.view(), sid, sealGatewayToBrowserInfo)};
}

}  // namespace kestrow::web
