#include "support/ProbedVideo.h"

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"

namespace kestrow::test {

std::optional<ProbedVideo> probeVideo(const std::filesystem::path& file) {
    static int probes = 0;
    const auto answer = testRoot() / ("ffprobe-" + std::to_string(++probes) + ".json");
    Child ffprobe({.arguments = {"/usr/bin/ffprobe", "-v", "error", "-count_frames",
                                 "-show_streams", "-show_format", "-show_packets", "-of", "json",
                                 "-o", answer.string(), file.string()},
                   .output = testRoot() / "ffprobe.log"});
    if (ffprobe.wait(std::chrono::seconds(60)) != 0) return std::nullopt;
    const std::string text = readFile(answer);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.contains("streams") || json["streams"].empty())
        return std::nullopt;
    const auto& stream = json["streams"][0];
    ProbedVideo video;
    video.report = text.substr(0, 4000);
    video.codec = stream.value("codec_name", "");
    video.width = stream.value("width", 0);
    video.height = stream.value("height", 0);
    video.frames = std::stol(stream.value("nb_read_frames", "0"));
    if (json.contains("format") && json["format"].contains("duration"))
        video.duration = std::stod(json["format"]["duration"].get<std::string>());
    if (json.contains("packets")) {
        video.packets = static_cast<long>(json["packets"].size());
        video.startsWithKey =
            video.packets > 0 && json["packets"][0].value("flags", "").starts_with("K");
    }
    return video;
}

}  // namespace kestrow::test
