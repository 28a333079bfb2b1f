#pragma once

// The texts a connection closes with, written out as the protocol documentation
// promises them, so that a change of one fails the tests that provoke it.

namespace kestrow::test::closeReason {

inline constexpr const char* peerTooOld =
    "Kestrow on your Vision Pro is too old for this Mac app. Update it from the App Store on "
    "Vision Pro.";
inline constexpr const char* thisTooOld =
    "This Mac app is too old for Kestrow on your Vision Pro. Download the latest version.";
inline constexpr const char* noSecureConnection =
    "No secure connection after 12 seconds. If this keeps happening, check the pairing code";
inline constexpr const char* refusedCode = "The Mac refused the pairing code";
inline constexpr const char* otherSideEnded = "The other side ended the connection";
inline constexpr const char* badMessage = "Bad message";
inline constexpr const char* disconnected = "Disconnected";
inline constexpr const char* stoppedReading = "The other side stopped reading";

}  // namespace kestrow::test::closeReason
