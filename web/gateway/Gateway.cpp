/*
 * Builds the gateway and opens its port. The constructor fills the shared context and loads the
 * certificate into TLS; listen() then binds, derives the page's origins from the port it got and
 * starts the accept loop. The acceptor and the connection count belong to the web queue, so calls
 * from other threads reach them through sync(). Connections refer to the TLS settings and context
 * held in Parts, which must therefore outlive them.
 */
#include "web/gateway/Gateway.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>

#include "base/Error.h"
#include "shared/AppVersion.h"
#include "web/gateway/GatewayContext.h"
#include "web/gateway/HttpsConnection.h"
#include "web/gateway/OwnOrigins.h"

namespace kestrow::web {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// More at once is no user's browser but someone holding descriptors.
constexpr std::size_t connectionLimit = 256;
constexpr std::size_t ownNameLimit = 64;
// These suites need a certificate with an elliptic-curve key. They do not govern TLS 1.3, whose
// suites OpenSSL sets separately.
constexpr const char* serverCiphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305";

[[noreturn]] void gatewayFailure(const std::string& sentence) {
    throw Error("Gateway", 1, sentence);
}

}  // namespace

GatewayContext::GatewayContext(WebFiles served, const PreSharedKey& pairingKey)
    : files(std::move(served)), key(pairingKey) {}

GatewayContext::~GatewayContext() {
    OPENSSL_cleanse(key.data(), key.size());
}

struct Gateway::Parts {
    // Destroyed from the bottom up: the web queue (and with it every connection)
    // first, while the context, TLS and the relay queue they use still live.
    GatewayContext context;
    net::ssl::context tls{net::ssl::context::tls_server};
    GatewaySetup setup;
    std::shared_ptr<WebQueue> web = std::make_shared<WebQueue>();
    std::unique_ptr<tcp::acceptor> acceptor;

    // The order of the members matters: context, declared first, copies the folder and key out of
    // given before setup is moved from it. Then the key is wiped in both setups, so later code
    // must take it from context.
    explicit Parts(GatewaySetup& given)
        : context(WebFiles(given.webFolder), given.key), setup(std::move(given)) {
        OPENSSL_cleanse(given.key.data(), given.key.size());
        OPENSSL_cleanse(setup.key.data(), setup.key.size());
    }

    ~Parts() {
        // Reset on the web queue, where the accept handler uses it. The queue is stopped by name
        // because context.web shares it: dropping the pointer in Parts alone would not end it.
        web->sync([this] { acceptor.reset(); });
        web->stop();
    }

    void useCertificate() {
        tls.set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                        net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                        net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use);
        SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(tls.native_handle(), serverCiphers);
        boost::system::error_code error;
        const WebCertificate& certificate = setup.certificate;
        tls.use_certificate_chain(
            net::buffer(certificate.certificatePem.data(), certificate.certificatePem.size()),
            error);
        if (!error)
            tls.use_private_key(net::buffer(certificate.keyPem.data(), certificate.keyPem.size()),
                                net::ssl::context::pem, error);
        if (error)
            gatewayFailure("The browser certificate could not be used: " + error.message() + ".");
    }

    // An acceptor on the first free port of the range, on every address.
    std::uint16_t bind() {
        // Port 0 lets the system choose, so one try is enough. Otherwise the sum is an int and
        // cannot wrap: from 65530 with 20 tries the loop stops after 65535, six ports in all.
        const int tries = setup.firstPort == 0 ? 1 : setup.portTries;
        for (int step = 0; step < tries && setup.firstPort + step <= 65535; ++step) {
            const auto port = static_cast<std::uint16_t>(setup.firstPort + step);
            auto made = std::make_unique<tcp::acceptor>(web->context());
            boost::system::error_code error;
            made->open(tcp::v4(), error);
            if (!error) made->set_option(tcp::acceptor::reuse_address(true), error);
            if (!error) made->bind({tcp::v4(), port}, error);
            if (!error) made->listen(net::socket_base::max_listen_connections, error);
            if (error) continue;
            acceptor = std::move(made);
            return acceptor->local_endpoint().port();
        }
        const int last = std::min(65535, setup.firstPort + tries - 1);
        gatewayFailure("The ports " + std::to_string(setup.firstPort) + " to " +
                       std::to_string(last) +
                       " are all taken: choose another with KESTROW_WEB_PORT.");
    }

    // The handler starts the next accept, even after a failed one or a refused socket. With 256
    // connections counted, the new socket closes as the handler's parameter goes, before any TLS
    // work.
    void accept() {
        acceptor->async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
            if (error == net::error::operation_aborted || !acceptor->is_open()) return;
            if (!error && context.connections < connectionLimit)
                std::make_shared<HttpsConnection>(std::move(socket), tls, context)->start();
            accept();
        });
    }
};

Gateway::Gateway(GatewaySetup setup) : parts_(std::make_unique<Parts>(setup)) {
    GatewayContext& context = parts_->context;
    context.ownName = ("kestrow-web " + appVersion()).substr(0, ownNameLimit);
    context.clock = parts_->setup.clock;
    context.web = parts_->web;
    context.relays = std::make_unique<Relays>(context.key, parts_->setup.hubName);
    parts_->useCertificate();
}

Gateway::~Gateway() = default;

// The origins need the port actually bound and the policy needs the origins, and both must stand
// before accept() lets a connection read them. An Error is carried out of the queue's task and
// thrown again on the caller's thread.
std::uint16_t Gateway::listen() {
    std::uint16_t port = 0;
    std::optional<Error> failure;
    parts_->web->sync([&] {
        try {
            port = parts_->bind();
            parts_->context.origins = ownOrigins(parts_->setup.names, port);
            parts_->context.securityPolicy = contentSecurityPolicy(parts_->context.origins);
            parts_->accept();
        } catch (const Error& error) {
            failure = error;
        }
    });
    if (failure) throw *failure;
    return port;
}

std::size_t Gateway::connections() {
    std::size_t open = 0;
    parts_->web->sync([&] { open = parts_->context.connections; });
    return open;
}

}  // namespace kestrow::web
