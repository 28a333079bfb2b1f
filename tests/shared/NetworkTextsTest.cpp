#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "shared/AppVersion.h"
#include "shared/Mismatch.h"
#include "shared/NetworkError.h"
#include "shared/NetworkPath.h"
#include "support/Patterns.h"

namespace kestrow {
namespace {

TEST(NetworkError, DetailsNameTheKindTheNumberAndItsMessage) {
    EXPECT_EQ(details(NetworkError::posix(ECONNREFUSED)), "POSIX 111 (Connection refused)");
    EXPECT_EQ(details(NetworkError::posix(-5)), "POSIX -5 (Unknown error -5)");
    EXPECT_EQ(details(NetworkError::dnsService(dnsServiceError::noSuchName, "No such name")),
              "DNS-SD -65538 (No such name)");
    EXPECT_EQ(details(NetworkError::tls(123456789)), "TLS 123456789 (unknown)");
    const int badRecordMac =
        static_cast<int>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC));
    EXPECT_EQ(details(NetworkError::tls(badRecordMac)),
              "TLS " + std::to_string(badRecordMac) + " (decryption failed or bad record mac)");
    EXPECT_EQ(details(NetworkError::other("Operation canceled")), "Operation canceled");
}

TEST(NetworkError, HintsForTheErrorsWithAnEverydayCause) {
    const std::string unreachable = "Your Mac can't be reached.";
    const std::string access = "Local Network access is off for Kestrow.";
    const std::string notFound = "Your Mac's name was not found.";
    const std::vector<std::pair<NetworkError, std::string>> cases = {
        {NetworkError::posix(ENETUNREACH), unreachable},
        {NetworkError::posix(ETIMEDOUT), unreachable},
        {NetworkError::posix(EHOSTDOWN), unreachable},
        {NetworkError::posix(EHOSTUNREACH), unreachable},
        {NetworkError::posix(ENETDOWN), "This headset has no working network."},
        {NetworkError::posix(ECONNREFUSED), "Your Mac answered, but nothing is listening."},
        {NetworkError::posix(EPERM), access},
        {NetworkError::posix(EACCES), access},
        {NetworkError::dnsService(dnsServiceError::noSuchName, ""), notFound},
        {NetworkError::dnsService(dnsServiceError::noSuchRecord, ""), notFound},
        {NetworkError::dnsService(dnsServiceError::policyDenied, ""), access},
    };
    for (const auto& [error, start] : cases) {
        auto text = hint(error);
        ASSERT_TRUE(text) << details(error);
        EXPECT_TRUE(text->starts_with(start)) << *text;
    }
    EXPECT_EQ(
        hint(NetworkError::posix(ECONNREFUSED)),
        "Your Mac answered, but nothing is listening. Quit Kestrow on your Mac and open it again.");
    for (const auto& none :
         {NetworkError::posix(ECONNRESET), NetworkError::tls(ECONNREFUSED),
          NetworkError::dnsService(dnsServiceError::unknown, ""), NetworkError::other("x")}) {
        EXPECT_EQ(hint(none), std::nullopt) << details(none);
    }
}

TEST(NetworkPath, DetailsListTheApplyingPartsInOrder) {
    EXPECT_EQ(details(NetworkPath{}), "satisfied");
    NetworkPath full{.status = NetworkPath::Status::unsatisfied,
                     .interfaces = {{"eth0", NetworkPath::InterfaceType::wiredEthernet},
                                    {"wlan0", NetworkPath::InterfaceType::wifi}},
                     .unsatisfiedReason = "localNetworkDenied",
                     .local = "192.0.2.1:5000",
                     .remote = "[2001:db8::1]:6000",
                     .expensive = true,
                     .constrained = true};
    EXPECT_EQ(
        details(full),
        "unsatisfied eth0:wiredEthernet,wlan0:wifi reason localNetworkDenied local 192.0.2.1:5000 "
        "remote [2001:db8::1]:6000 expensive constrained");
    NetworkPath connected;
    connected.interfaces = {{"lo", NetworkPath::InterfaceType::loopback}};
    connected.remote = "127.0.0.1:1";
    EXPECT_EQ(details(connected), "satisfied lo:loopback remote 127.0.0.1:1");
}

TEST(Versions, AppVersionAndTheMismatchText) {
    EXPECT_EQ(appVersion(), KESTROW_TEST_PROJECT_VERSION);
    EXPECT_EQ(appVersionFrom(""), "unknown");
    EXPECT_EQ(Mismatch{}.versions(), "Mac " + appVersion() + " \u00B7 Vision Pro unknown");
    EXPECT_EQ((Mismatch{true, "2.0"}.versions()), "Mac " + appVersion() + " \u00B7 Vision Pro 2.0");
    EXPECT_TRUE(
        test::matchesWhole(std::string(Mismatch::download()), "https?://[A-Za-z0-9.-]+(/.*)?"));
}

}  // namespace
}  // namespace kestrow
