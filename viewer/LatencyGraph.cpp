#include "viewer/LatencyGraph.h"

namespace kestrow::viewer {

void LatencyGraph::add(double milliseconds, Clock::time_point at) {
    kept_.emplace_back(at, milliseconds);
    while (!kept_.empty() && kept_.front().first < at - span) kept_.pop_front();
}

std::deque<LatencyGraph::Sample> LatencyGraph::samples(Clock::time_point now) const {
    std::deque<Sample> within;
    for (const auto& [at, milliseconds] : kept_) {
        const std::chrono::duration<double> ago = now - at;
        if (ago <= span) within.push_back({ago.count(), milliseconds});
    }
    return within;
}

}  // namespace kestrow::viewer
