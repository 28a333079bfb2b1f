#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrow::web {

// The gateway's self-signed certificate (ECDSA P-256), kept in a folder as
// web-certificate.pem (0644) and web-key.pem (0600).
struct WebCertificate {
    static constexpr const char* certificateFile = "web-certificate.pem";
    static constexpr const char* keyFile = "web-key.pem";

    std::string certificatePem;
    std::string keyPem;
    // SHA-256 of the certificate's DER as upper-case hex pairs joined by ':'.
    std::string fingerprint;
};

// The names a certificate of this computer carries (host name, its .local name,
// localhost; each once) and the address 127.0.0.1.
std::vector<std::string> certificateNames(const std::string& hostName);

// The certificate kept in folder while it is valid, matches its key and carries
// exactly these DNS names and 127.0.0.1; otherwise a new one, written there (the
// folder made private when new). Throws kestrow::Error ("Certificate") with a
// sentence for the user when it can be neither read nor made.
WebCertificate keptCertificate(const std::filesystem::path& folder,
                               const std::vector<std::string>& names);

// The fingerprint of a PEM certificate; empty when it does not parse.
std::string fingerprintOf(const std::string& certificatePem);

}  // namespace kestrow::web
