#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "GatewayFixture.h"
#include "base/Error.h"
#include "support/TestSupport.h"
#include "web/gateway/WebCertificate.h"

namespace kestrow::web {
namespace {

namespace fs = std::filesystem;

// Whether the certificate says it is valid for this DNS name or address.
bool coversName(const std::string& pem, const std::string& name) {
    BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    const bool covers =
        certificate && (X509_check_host(certificate, name.c_str(), name.size(), 0, nullptr) == 1 ||
                        X509_check_ip_asc(certificate, name.c_str(), 0) == 1);
    X509_free(certificate);
    return covers;
}

TEST(WebCertificateTest, NamesTheHostItsLocalNameAndLocalhostOnce) {
    EXPECT_EQ(certificateNames("studio"),
              (std::vector<std::string>{"studio", "studio.local", "localhost"}));
    EXPECT_EQ(certificateNames("localhost"), (std::vector<std::string>{"localhost"}));
    EXPECT_EQ(certificateNames(""), (std::vector<std::string>{"localhost"}));
}

TEST(WebCertificateTest, IsMadeOnceWithAPrivateKeyAndReused) {
    const fs::path folder = test::testRoot() / "config" / "kestrow-fresh";
    const auto names = certificateNames("studio");
    const WebCertificate made = keptCertificate(folder, names);
    EXPECT_EQ(test::modeOf(folder / WebCertificate::keyFile), 0600u);
    EXPECT_EQ(test::modeOf(folder / WebCertificate::certificateFile), 0644u);
    EXPECT_EQ(test::modeOf(folder), 0700u);
    EXPECT_EQ(test::readFile(folder / WebCertificate::certificateFile), made.certificatePem);
    EXPECT_TRUE(std::regex_match(made.fingerprint, std::regex("([0-9A-F]{2}:){31}[0-9A-F]{2}")))
        << made.fingerprint;
    EXPECT_EQ(fingerprintOf(made.certificatePem), made.fingerprint);
    for (const std::string name : {"studio", "studio.local", "localhost", "127.0.0.1"})
        EXPECT_TRUE(coversName(made.certificatePem, name)) << name;
    EXPECT_FALSE(coversName(made.certificatePem, "other.local"));
    EXPECT_NE(made.keyPem.find("PRIVATE KEY"), std::string::npos);

    const WebCertificate again = keptCertificate(folder, names);
    EXPECT_EQ(again.fingerprint, made.fingerprint) << "reused while valid";
    EXPECT_EQ(again.keyPem, made.keyPem);
}

TEST(WebCertificateTest, IsMadeAgainWhenItsNamesOrItsKeyNoLongerFit) {
    const fs::path folder = test::testRoot() / "config" / "kestrow";
    const WebCertificate first = keptCertificate(folder, certificateNames("studio"));
    const WebCertificate renamed = keptCertificate(folder, certificateNames("atelier"));
    EXPECT_NE(renamed.fingerprint, first.fingerprint) << "the computer was renamed";
    EXPECT_TRUE(coversName(renamed.certificatePem, "atelier.local"));

    // Another certificate's key beside it: not a pair, so both are made again.
    const WebCertificate other = keptCertificate(test::testRoot() / "other", {"localhost"});
    std::ofstream(folder / WebCertificate::keyFile) << other.keyPem;
    const WebCertificate repaired = keptCertificate(folder, certificateNames("atelier"));
    EXPECT_NE(repaired.fingerprint, renamed.fingerprint);

    std::ofstream(folder / WebCertificate::certificateFile) << "not a certificate";
    EXPECT_NE(keptCertificate(folder, certificateNames("atelier")).fingerprint,
              repaired.fingerprint);
}

TEST(WebCertificateTest, AFolderThatCannotBeMadeIsASentence) {
    std::ofstream(test::testRoot() / "plain-file") << "x";
    try {
        keptCertificate(test::testRoot() / "plain-file" / "kestrow", {"localhost"});
        FAIL() << "made a certificate under a file";
    } catch (const Error& error) {
        EXPECT_EQ(
            std::string(error.what()).rfind("The browser certificate could not be kept in ", 0), 0u)
            << error.what();
    }
}

}  // namespace
}  // namespace kestrow::web
