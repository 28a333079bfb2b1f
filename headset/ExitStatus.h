#pragma once

// What kestrow-headset's exit status tells a script. Documented in the README.
namespace kestrow::headset::exitStatus {

inline constexpr int done = 0;  // everything asked for was done, or the user stopped watching
inline constexpr int connectionEnded =
    1;                           // the connection failed or ended before the work was done
inline constexpr int usage = 2;  // a bad command line, a bad command, or no usable pairing code
inline constexpr int pairingRefused = 3;   // the other side refused the pairing code
inline constexpr int notFound = 4;         // no such service was found through discovery
inline constexpr int versionMismatch = 5;  // one side must be updated
inline constexpr int localFailure =
    6;  // this machine could not do its part (picture file, video decoder)
inline constexpr int refused = 7;  // the host did not carry the input out, and said why
inline constexpr int interrupted =
    130;  // stopped by Ctrl-C before the work was done, as a shell reports it

}  // namespace kestrow::headset::exitStatus
