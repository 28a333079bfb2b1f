#include "ui/qt/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <mutex>

namespace kestrow {

// Posting and closing hold the same lock, so no post reaches a receiver that is
// being deleted; deleting the receiver discards the work still queued for it.
struct QtMainQueue::Gate {
    std::mutex mutex;
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();

    void post(Work work) {
        std::lock_guard lock(mutex);
        if (!receiver) return;
        QMetaObject::invokeMethod(receiver.get(), std::move(work), Qt::QueuedConnection);
    }
};

QtMainQueue::QtMainQueue() : gate_(std::make_shared<Gate>()) {}

QtMainQueue::~QtMainQueue() { close(); }

std::function<void(QtMainQueue::Work)> QtMainQueue::poster() const {
    return [gate = gate_](Work work) { gate->post(std::move(work)); };
}

void QtMainQueue::post(Work work) const { gate_->post(std::move(work)); }

void QtMainQueue::close() {
    std::lock_guard lock(gate_->mutex);
    gate_->receiver.reset();
}

}  // namespace kestrow
