/*
 * Moves one browser through the steps of step_, from start to relaying, with ending open from each
 * of them. One read loop feeds arrived(), which passes a message to paired() or opened() by the
 * step and reads again until the step is ending. Outgoing messages go through send() into a queue
 * that writeNext() empties one write at a time. Pending reads and writes hold the object by shared
 * pointer, the timers and the relay's handlers only weakly, so closing the TCP socket in end()
 * lets go of it.
 */
#include "web/gateway/BrowserSocket.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <utility>

#include "shared/ControlMessages.h"
#include "shared/Kind.h"
#include "web/gateway/GatewayLog.h"

namespace kestrow::web {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

constexpr std::uint8_t endedKind = 0;

}  // namespace

BrowserSocket::BrowserSocket(TlsStream stream, GatewayContext& context, std::string address)
    : socket_(std::move(stream)),
      context_(context),
      address_(std::move(address)),
      pairing_(context.key, context.ownName),
      limit_(socket_.get_executor()),
      delay_(socket_.get_executor()) {
    ++context_.connections;
}

BrowserSocket::~BrowserSocket() {
    leaveWaiting();
    --context_.connections;
}

void BrowserSocket::accept(beast::http::request<beast::http::string_body> request) {
    context_.web->assertCurrent();
    socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    socket_.read_message_max(pairingMessageLimit);
    socket_.binary(true);
    // The handler shares ownership of the request, so it outlives the handshake that is given only
    // a reference to it.
    auto kept =
        std::make_shared<beast::http::request<beast::http::string_body>>(std::move(request));
    socket_.async_accept(*kept, [self = shared_from_this(), kept](const beast::error_code& error) {
        if (error) return;
        self->armPairingLimit();
        self->send({self->pairing_.offer()});
        self->read();
    });
}

// Also restarts the limit: a new expiry cancels a wait still pending, whose handler then gets an
// error and does nothing.
void BrowserSocket::armPairingLimit() {
    limit_.expires_after(pairingLimit);
    limit_.async_wait([weak = weak_from_this()](const beast::error_code& cancelled) {
        auto socket = weak.lock();
        if (cancelled || !socket) return;
        log("A browser at " + socket->address_ +
            " left a step of its pairing unanswered for 10 seconds");
        socket->end();
    });
}

void BrowserSocket::read() {
    socket_.async_read(incoming_,
                       [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                           self->arrived(error);
                       });
}

void BrowserSocket::arrived(const beast::error_code& error) {
    context_.web->assertCurrent();
    if (error) {
        // Too large a message, a close, a broken connection: it ends here.
        end();
        return;
    }
    if (step_ == Step::ending) return;
    const bool isText = socket_.got_text();
    const auto data = incoming_.cdata();
    Bytes message(static_cast<const std::uint8_t*>(data.data()),
                  static_cast<const std::uint8_t*>(data.data()) + data.size());
    incoming_.consume(incoming_.size());
    // Messages from the browser must be binary, and none is due while its start waits for the
    // throttle. Reading goes on through that wait all the same, so a browser that leaves is
    // noticed.
    if (isText || step_ == Step::answering) {
        end();
        return;
    }
    if (step_ == Step::start || step_ == Step::confirm) {
        paired(message);
    } else {
        opened(message);
    }
    if (step_ != Step::ending) read();
}

void BrowserSocket::paired(ByteView message) {
    if (step_ == Step::start) {
        std::optional<GatewayPairing::Started> started = pairing_.start(message);
        if (!started || !context_.relays->serves(started->service)) {
            end();
            return;
        }
        service_ = std::move(started->service);
        answer_ = std::move(started->answer);
        step_ = Step::answering;
        limit_.cancel();  // the wait for the throttle is not timed
        admit();
        return;
    }
    std::optional<SealedChannel> channel = pairing_.confirm(message);
    if (!channel) {
        log("A browser at " + address_ + " gave a wrong pairing code");
        step_ = Step::ending;
        send({toBytes(refused), true, true});
        return;
    }
    context_.throttle.succeeded(address_, admittedAt_);
    channel_.emplace(std::move(*channel));
    limit_.cancel();
    socket_.read_message_max(messageLimit);
    step_ = Step::version;
    log("A browser at " + address_ + " paired for " + service_);
}

// Runs from paired() and again whenever the delay ends, asking the throttle afresh. Told to wait 3
// seconds, it takes a place among the waiting starts and sets delay_; once a call gets zero, it
// gives the place up and sends the answer. The step check stops a timer that fires after the end.
void BrowserSocket::admit() {
    if (step_ != Step::answering) return;
    const auto now = context_.clock();
    // Admitted means counted as failed until a right confirm takes it back: a
    // connection that leaves after its answer failed too, and pairings run side by
    // side or parked on the same wait are held back as well.
    const auto wait = context_.throttle.admit(address_, now);
    if (wait <= std::chrono::steady_clock::duration::zero()) {
        leaveWaiting();
        admittedAt_ = now;
        step_ = Step::confirm;
        armPairingLimit();
        send({std::move(answer_)});
        return;
    }
    if (!waiting_) {
        if (!context_.waiting.enter(address_)) {
            log("Too many browsers at " + address_ + " wait to pair: one more was refused");
            step_ = Step::ending;
            send({toBytes(refused), true, true});
            return;
        }
        waiting_ = true;
    }
    delay_.expires_after(wait);
    delay_.async_wait([weak = weak_from_this()](const beast::error_code& cancelled) {
        if (auto socket = weak.lock(); socket && !cancelled) socket->admit();
    });
}

void BrowserSocket::leaveWaiting() {
    if (waiting_) context_.waiting.leave(address_);
    waiting_ = false;
}

void BrowserSocket::opened(ByteView message) {
    std::optional<Bytes> plain = channel_->open(message);
    // An empty plaintext has no kind byte for front() to read, so it ends the connection like one
    // that does not open.
    if (!plain || plain->empty()) {
        log("A message from the browser at " + address_ + " did not open: the connection ends");
        end();
        return;
    }
    if (step_ == Step::version) {
        if (plain->front() != toByte(Kind::version)) {
            end();
            return;
        }
        step_ = Step::relaying;
        startRelay(ByteView(*plain).subspan(1));
        return;
    }
    relay_->send(std::move(*plain));
}

// The handlers lock the weak pointer only on the web queue, so no relay callback can hold the last
// reference and destroy the socket elsewhere. They own the queue too, and need nothing of context_
// later.
void BrowserSocket::startRelay(ByteView version) {
    std::weak_ptr<BrowserSocket> weak = weak_from_this();
    std::shared_ptr<WebQueue> web = context_.web;
    relay_ = context_.relays->connect(
        service_, version,
        Relays::Handlers{.toBrowser =
                             [weak, web](Bytes message) {
                                 web->post([weak, message = std::move(message)]() mutable {
                                     if (auto socket = weak.lock())
                                         socket->fromService(std::move(message));
                                 });
                             },
                         .ended =
                             [weak, web](const std::string& reason) {
                                 web->post([weak, reason] {
                                     if (auto socket = weak.lock()) socket->serviceEnded(reason);
                                 });
                             }});
}

void BrowserSocket::fromService(Bytes message) {
    context_.web->assertCurrent();
    if (step_ == Step::ending) return;
    // Sealing uses up a nonce count, so messages must be queued in the order they are sealed;
    // sealing right before send() keeps that.
    send({channel_->seal(message)});
}

// A zero byte and then the reason form the plaintext: the reason "gone" makes 5 bytes, 21 once
// sealed with the tag. With the step set to ending, relay messages that arrive later are dropped
// instead of queued behind this last one.
void BrowserSocket::serviceEnded(const std::string& reason) {
    context_.web->assertCurrent();
    if (step_ == Step::ending) return;
    Bytes ended{endedKind};
    ended.insert(ended.end(), reason.begin(), reason.end());
    step_ = Step::ending;
    relay_.reset();
    send({channel_->seal(ended), false, true});
}

// waitingBytes_ includes the message being written, as it falls only when a write completes. With
// 39,999,000 bytes waiting, 2,000 more make 40,001,000: over the limit, so the message is not
// queued and the connection ends.
void BrowserSocket::send(Outgoing outgoing) {
    waitingBytes_ += outgoing.bytes.size();
    if (waitingBytes_ > waitingLimit) {
        log("The browser at " + address_ + " stopped reading: the connection ends");
        end();
        return;
    }
    outgoing_.push_back(std::move(outgoing));
    writeNext();
}

// Beast allows one message write at a time, which writing_ ensures. The buffer only refers to the
// front message's bytes; push_back on a deque leaves that element in place, so send() may add more
// meanwhile.
void BrowserSocket::writeNext() {
    if (writing_ || outgoing_.empty() || !beast::get_lowest_layer(socket_).socket().is_open())
        return;
    writing_ = true;
    socket_.text(outgoing_.front().text);
    socket_.async_write(boost::asio::buffer(outgoing_.front().bytes),
                        [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                            self->writing_ = false;
                            const bool last = self->outgoing_.front().last;
                            self->waitingBytes_ -= self->outgoing_.front().bytes.size();
                            self->outgoing_.pop_front();
                            if (error) {
                                self->end();
                            } else if (last) {
                                self->socket_.async_close(
                                    websocket::close_code::normal,
                                    [self](const beast::error_code&) { self->end(); });
                            } else {
                                self->writeNext();
                            }
                        });
}

// May run more than once: waiting_ keeps the place from being given back twice. Closing the socket
// makes pending reads and writes complete with an error, which releases their hold on the object.
void BrowserSocket::end() {
    step_ = Step::ending;
    limit_.cancel();
    delay_.cancel();
    leaveWaiting();
    relay_.reset();
    beast::get_lowest_layer(socket_).close();
}

}  // namespace kestrow::web
