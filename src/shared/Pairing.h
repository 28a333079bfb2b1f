#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shared/TlsSettings.h"

// The pairing scheme: a Mac and a headset trust each other because both know an
// eight-character code. Every function gives bit-identical results on both ends
// and may run on any thread.
namespace kestrow::Pairing {

// The characters a code may hold: A to Z without I, L and O, then 2 to 9.
inline constexpr std::string_view alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t codeLength = 8;

// The salt of the key derivation: fixed for this system, the same on both ends.
inline constexpr std::string_view keyLabel = "kestrow-pairing-v1";
static_assert(keyLabel.size() == 18);
inline constexpr int keyIterations = 600'000;

// A new random code from the system's cryptographically secure random source.
// Throws kestrow::Error ("Pairing") only if that source fails.
std::string newCode();

// Cleans a typed or stored code: full Unicode upper-casing ("ß" becomes "SS"),
// then only alphabet characters in order, at most eight of them. Never fails
// while ICU has its data (it throws kestrow::Error "Pairing" when it has none).
std::string normalize(std::string_view text);

// PBKDF2-HMAC-SHA256 of the code's UTF-8 bytes, salted with keyLabel. Callers
// pass normalised codes; the code is used exactly as given.
PreSharedKey key(std::string_view code);

// The TLS settings of listeners and outgoing connections for this key.
std::shared_ptr<const TlsSettings> tls(const PreSharedKey& key);

}  // namespace kestrow::Pairing
