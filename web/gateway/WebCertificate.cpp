/*
 * Keeps the gateway's certificate and key on disk and makes a new pair when the kept one will not
 * do. keptCertificate() first tries usableKept(), which checks that the files parse, that the key
 * matches, the dates and the names; if one check fails, made() builds and signs a new certificate,
 * which is then written. Failures while making or writing throw, while an unusable kept pair only
 * leads to a new one. OpenSSL objects are held by owning pointers, so early returns and throws
 * free them.
 */
#include "web/gateway/WebCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

#include "base/Error.h"
#include "base/SmallFile.h"
#include "platform/ReplacedFile.h"

namespace kestrow::web {

namespace {

constexpr const char* loopbackAddress = "127.0.0.1";
constexpr int validDays = 397;  // what browsers take for a server certificate at most
constexpr long dayInSeconds = 24 * 60 * 60;

// One overload for each OpenSSL type lets Owned<T> pick the matching free function.
struct OpenSslFree {
    void operator()(X509* value) const { X509_free(value); }
    void operator()(EVP_PKEY* value) const { EVP_PKEY_free(value); }
    void operator()(BIO* value) const { BIO_free(value); }
    void operator()(GENERAL_NAMES* value) const { GENERAL_NAMES_free(value); }
    void operator()(X509_EXTENSION* value) const { X509_EXTENSION_free(value); }
};
template <class T>
using Owned = std::unique_ptr<T, OpenSslFree>;

[[noreturn]] void certificateFailure(const std::string& what) {
    throw Error("Certificate", 1, "The browser certificate could not be " + what + ".");
}

// The shared half of both PEM writers: it lets `write` fill a memory BIO and copies the text out,
// as the BIO's bytes go with it on return.
std::string pemOf(int (*write)(BIO*, void*), void* value) {
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (!out || write(out.get(), value) != 1) certificateFailure("written");
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string certificatePemOf(X509* certificate) {
    return pemOf(
        [](BIO* out, void* value) { return PEM_write_bio_X509(out, static_cast<X509*>(value)); },
        certificate);
}

std::string keyPemOf(EVP_PKEY* key) {
    return pemOf(
        [](BIO* out, void* value) {
            return PEM_write_bio_PrivateKey(out, static_cast<EVP_PKEY*>(value), nullptr, nullptr, 0,
                                            nullptr, nullptr);
        },
        key);
}

// The BIO reads straight from `text` without a copy, so the string must outlive it.
Owned<BIO> readBio(const std::string& text) {
    return Owned<BIO>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

std::string fingerprintOf(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return {};
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    // Each byte becomes two digits, the high half first: 0x0A and 0xFF give "0A:FF". SHA-256's 32
    // bytes make 95 characters.
    for (unsigned int i = 0; i < length; ++i) {
        if (i) text += ':';
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xf];
    }
    return text;
}

// The DNS names and addresses a certificate carries, in order.
std::pair<std::vector<std::string>, std::vector<std::string>> namesOf(X509* certificate) {
    std::pair<std::vector<std::string>, std::vector<std::string>> names;
    Owned<GENERAL_NAMES> all(static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    // A certificate without alternative names gives two empty lists, which usableKept() then
    // refuses.
    if (!all) return names;
    for (int i = 0; i < sk_GENERAL_NAME_num(all.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(all.get(), i);
        if (name->type == GEN_DNS) {
            const ASN1_IA5STRING* dns = name->d.dNSName;
            names.first.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                                     static_cast<std::size_t>(ASN1_STRING_length(dns)));
        } else if (name->type == GEN_IPADD) {
            const ASN1_OCTET_STRING* address = name->d.iPAddress;
            // Four bytes are an IPv4 address. An address of another length, such as IPv6 with 16,
            // is left out of the list.
            if (ASN1_STRING_length(address) == 4) {
                const unsigned char* b = ASN1_STRING_get0_data(address);
                names.second.push_back(std::to_string(b[0]) + "." + std::to_string(b[1]) + "." +
                                       std::to_string(b[2]) + "." + std::to_string(b[3]));
            }
        }
    }
    return names;
}

// The kept certificate, when it is still the one to serve.
std::optional<WebCertificate> usableKept(const std::filesystem::path& folder,
                                         const std::vector<std::string>& names) {
    const std::optional<std::string> certificatePem =
        readSmallFile(folder / WebCertificate::certificateFile);
    const std::optional<std::string> keyPem = readSmallFile(folder / WebCertificate::keyFile);
    if (!certificatePem || !keyPem) return std::nullopt;
    auto certificateIn = readBio(*certificatePem);
    auto keyIn = readBio(*keyPem);
    Owned<X509> certificate(PEM_read_bio_X509(certificateIn.get(), nullptr, nullptr, nullptr));
    Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(keyIn.get(), nullptr, nullptr, nullptr));
    // A certificate and key that do not belong together would fail in the handshake, so the pair
    // counts as unusable.
    if (!certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1)
        return std::nullopt;
    // Valid now and for at least another day, so a browser never meets it expired.
    std::time_t tomorrow = std::time(nullptr) + dayInSeconds;
    // X509_cmp_time gives -1 for a time at or before the one compared and 0 on error, so "<= 0"
    // also refuses an end date it cannot read.
    if (X509_cmp_current_time(X509_get0_notBefore(certificate.get())) > 0 ||
        X509_cmp_time(X509_get0_notAfter(certificate.get()), &tomorrow) <= 0)
        return std::nullopt;
    const auto [dns, addresses] = namesOf(certificate.get());
    // The lists must agree in order too. When the computer's name changes, the kept certificate no
    // longer matches and a new one is made.
    if (dns != names || addresses != std::vector<std::string>{loopbackAddress}) return std::nullopt;
    return WebCertificate{*certificatePem, *keyPem, fingerprintOf(certificate.get())};
}

void addExtension(X509* certificate, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate stands as both issuer and subject, because it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Owned<X509_EXTENSION> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    // X509_add_ext stores a copy, so `extension` still frees its own; -1 appends it at the end.
    if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1)
        certificateFailure("made");
}

WebCertificate made(const std::vector<std::string>& names) {
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    Owned<X509> certificate(X509_new());
    if (!key || !certificate) certificateFailure("made");
    X509_set_version(certificate.get(), X509_VERSION_3);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) certificateFailure("made");
    // Clearing the top bit leaves 127 random bits.
    serial[0] &= 0x7f;  // positive, as serial numbers must be
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet =
        number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    // Freed before the check, since `number` has no owning pointer and certificateFailure()
    // throws.
    BN_free(number);
    if (!serialSet) certificateFailure("made");
    // Starting a day back lets a browser whose clock runs somewhat behind accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -dayInSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validDays * dayInSeconds);
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    // front() needs at least one name; keptCertificate() refuses an empty list before it comes
    // here.
    const std::string commonName = "Kestrow " + names.front();
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(certificate.get(), subject);
    X509_set_pubkey(certificate.get(), key.get());
    std::string alternatives;
    for (const std::string& name : names) alternatives += "DNS:" + name + ",";
    alternatives += std::string("IP:") + loopbackAddress;
    addExtension(certificate.get(), NID_subject_alt_name, alternatives);
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
    // Signing comes last, because the signature covers all the fields and extensions set above.
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0) certificateFailure("made");
    return {certificatePemOf(certificate.get()), keyPemOf(key.get()),
            fingerprintOf(certificate.get())};
}

}  // namespace

// "mini" gives mini, mini.local and localhost; "localhost" or an empty name gives localhost alone.
// The order is fixed, which the comparison in usableKept() depends on.
std::vector<std::string> certificateNames(const std::string& hostName) {
    std::vector<std::string> names;
    auto add = [&names](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    add(hostName);
    if (!hostName.empty() && hostName != "localhost") add(hostName + ".local");
    add("localhost");
    return names;
}

WebCertificate keptCertificate(const std::filesystem::path& folder,
                               const std::vector<std::string>& names) {
    if (names.empty()) certificateFailure("made without a name");
    if (auto kept = usableKept(folder, names)) return std::move(*kept);
    std::error_code failed;
    // create_directories returns true only when it made the folder, so one that was already there
    // keeps its permissions. Errors of both calls land in `failed`.
    if (std::filesystem::create_directories(folder, failed))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, failed);
    if (failed) certificateFailure("kept in " + folder.string() + ": " + failed.message());
    WebCertificate certificate = made(names);
    // The key first: a certificate is never on the disk without its key.
    for (const auto& [file, bytes, mode] :
         {std::tuple{WebCertificate::keyFile, &certificate.keyPem, mode_t{0600}},
          std::tuple{WebCertificate::certificateFile, &certificate.certificatePem, mode_t{0644}}}) {
        // If the key is written but the certificate is not, an older certificate left there no
        // longer matches the key, so the next call makes a new pair.
        if (int error = replaceFile(folder / file, *bytes, {.mode = mode}))
            certificateFailure("kept in " + (folder / file).string() + ": " +
                               std::generic_category().message(error));
    }
    return certificate;
}

// Text that holds no readable certificate gives an empty string here, not an exception.
std::string fingerprintOf(const std::string& certificatePem) {
    auto in = readBio(certificatePem);
    Owned<X509> certificate(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
    return certificate ? fingerprintOf(certificate.get()) : std::string();
}

}  // namespace kestrow::web
