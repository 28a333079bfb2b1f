#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <openssl/types.h>

namespace kestrow {

// The 32-byte key both ends derive from the pairing code.
using PreSharedKey = std::array<std::uint8_t, 32>;

// The TLS configuration of every connection between Mac and headset: TLS 1.2
// only, the single cipher suite TLS_PSK_WITH_AES_128_GCM_SHA256, one pre-shared key
// with the identity "kestrow", no certificate, no session resumption and no
// tickets. One object serves listeners and outgoing connections alike: a
// connection made from context() takes the server or the client role as it starts.
class TlsSettings {
  public:
    static constexpr std::string_view identity = "kestrow";
    static constexpr std::string_view cipherSuite = "PSK-AES128-GCM-SHA256";

    // Throws kestrow::Error ("TLS") when the TLS library refuses the configuration.
    explicit TlsSettings(const PreSharedKey& key);
    ~TlsSettings();

    TlsSettings(const TlsSettings&) = delete;
    TlsSettings& operator=(const TlsSettings&) = delete;

    // Shared by every connection made with these settings; stays valid for the
    // life of this object (connections hold their own reference).
    SSL_CTX* context() const { return context_; }

  private:
    SSL_CTX* context_ = nullptr;
};

}  // namespace kestrow
