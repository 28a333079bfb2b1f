#include "platform/ConcurrentQueue.h"

namespace kestrow {

ConcurrentQueue::ConcurrentQueue(std::string label, std::size_t threads)
    : label_(std::move(label)), pool_(threads) {}

ConcurrentQueue::~ConcurrentQueue() {
    pool_.join();  // blocking work already started finishes; nothing outlives the pool
}

}  // namespace kestrow
