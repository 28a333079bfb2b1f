#include "client/StreamDecoding.h"

#include <chrono>

#include "client/Picture.h"

namespace kestrow::client {

StreamDecoding::HelloResult StreamDecoding::hello(ByteView payload) {
    auto decoded = decodeJSON<Hello>(payload);
    if (!decoded) return {std::nullopt, Problem{"hello", "a hello that does not decode"}};
    if (!decoded->hasPlausibleSize())
        return {std::nullopt,
                Problem{"hello", "a hello with a picture of " + std::to_string(decoded->width) +
                                     " × " + std::to_string(decoded->height) + " pixels"}};
    return {std::move(decoded), std::nullopt};
}

std::optional<StreamDecoding::Problem> StreamDecoding::config(ByteView payload) {
    statistics_.received(payload.size());
    if (auto problem = decoder_.configure(payload)) return Problem{"config", std::move(*problem)};
    return std::nullopt;
}

StreamDecoding::Result StreamDecoding::frame(ByteView payload) {
    using Clock = std::chrono::steady_clock;
    statistics_.frameReceived(payload.size());
    if (!decoder_.configured())
        return {nullptr, Problem{"early frame", "a frame before any config"}};
    const auto start = Clock::now();
    VideoDecoder::Result result = decoder_.decode(payload);
    if (result.problem) return {nullptr, Problem{"frame", std::move(*result.problem)}};
    if (result.picture) {
        statistics_.decoded(std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                            latency_.of(*result.picture));
    }
    return {std::move(result.picture), std::nullopt};
}

}  // namespace kestrow::client
