#include "headset/OneShot.h"

#include "base/Weak.h"
#include "headset/CloseReport.h"
#include "headset/Console.h"
#include "headset/ExitStatus.h"
#include "shared/DeviceInputMessages.h"

namespace kestrow::headset {

OneShot::OneShot(SerialQueue& queue, client::SessionSetup setup, InputCommand command,
                 Settings settings, std::function<void(int)> finish)
    : queue_(queue),
      setup_(std::move(setup)),
      command_(std::move(command)),
      finish_(std::move(finish)),
      settings_(settings) {}

void OneShot::start() {
    queue_.assertCurrent();
    auto self = shared_from_this();
    client::Session::Handlers handlers{
        .ready = weakly(self, [](OneShot& shot) { shot.ready(); }),
        .message = weakly(
            self, [](OneShot& shot, Kind kind, Bytes payload) { shot.message(kind, payload); }),
        .ended = weakly(self,
                        [](OneShot& shot, const client::Ending& ending) {
                            warn(ending.message);
                            shot.end(exitStatusOf(ending));
                        }),
    };
    session_ = std::make_shared<client::Session>(queue_, setup_, std::move(handlers));
    sender_ = std::make_shared<InputSender>(
        queue_, weakly(self, [](OneShot& shot, Kind kind, ByteView payload) {
            shot.session_->send(kind, payload);
        }));
    session_->start();
}

void OneShot::stop() {
    queue_.assertCurrent();
    end(exitStatus::interrupted);
}

void OneShot::ready() {
    queue_.assertCurrent();
    if (auto feature = command_.feature(); feature && !session_->uses(*feature)) {
        warn(command_.featureMissing());
        end(exitStatus::versionMismatch);
        return;
    }
    if (command_.awaitsClipboard) return;  // the host sends the text it holds
    byTools_ = command_.carriedOutByTools();
    sender_->play(std::move(command_));
    sender_->whenIdle(weakly(shared_from_this(), [](OneShot& shot) { shot.confirm(); }));
}

void OneShot::confirm() {
    queue_.assertCurrent();
    if (ended_) return;
    confirming_ = true;
    session_->send(Kind::ping, roundTrip_.probe(client::RoundTrip::Clock::now()));
    confirmTimer_ = queue_.after(
        byTools_ ? settings_.toolsConfirmLimit : settings_.confirmLimit,
        weakly(shared_from_this(), [](OneShot& shot) {
            warn("The host did not confirm the input in time; it may not have arrived.");
            shot.end(exitStatus::connectionEnded);
        }));
}

void OneShot::message(Kind kind, ByteView payload) {
    queue_.assertCurrent();
    if (kind == Kind::problem) {
        if (auto problem = ProblemMessage::decode(payload)) {
            warn(problem->text);
            refused_ = true;
        }
        return;
    }
    if (kind == Kind::clipboard && command_.awaitsClipboard) {
        if (auto clipboard = ClipboardMessage::decode(payload)) {
            say(clipboard->text);
            end(exitStatus::done);
        }
        return;
    }
    if (kind != Kind::ping || !roundTrip_.echoed(payload, client::RoundTrip::Clock::now())) return;
    if (confirming_ && roundTrip_.settled()) end(refused_ ? exitStatus::refused : exitStatus::done);
}

void OneShot::end(int status) {
    queue_.assertCurrent();
    if (ended_) return;
    ended_ = true;
    confirmTimer_.cancel();
    if (sender_) sender_->stop();
    if (session_) session_->close();
    finish_(status);
}

}  // namespace kestrow::headset
