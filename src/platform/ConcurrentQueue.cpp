#include "platform/ConcurrentQueue.h"

namespace kestrow {

ConcurrentQueue::ConcurrentQueue(std::string label, std::size_t threads)
    : label_(std::move(label)), pool_(threads) {}

ConcurrentQueue::~ConcurrentQueue() {
    stop_.stop();
    pool_.join();  // work already started finishes, its tool runs cut short; nothing outlives the
                   // pool
}

}  // namespace kestrow
