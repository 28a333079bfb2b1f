#include "viewer/MonitorCalibration.h"

#include "platform/Places.h"
#include "viewer/ViewGeometry.h"

namespace kestrow::viewer {

namespace {

constexpr const char* monitorsKey = "monitors";

}  // namespace

MonitorCalibration::MonitorCalibration(Defaults settings)
    : settings_(std::move(settings)),
      monitors_(settings_.value(monitorsKey).value_or(nlohmann::json::object())) {
    if (!monitors_.is_object()) monitors_ = nlohmann::json::object();
}

MonitorCalibration MonitorCalibration::standard() {
    return MonitorCalibration(Defaults(places::configHome() / "kestrow-viewer" / "settings.json"));
}

std::optional<double> MonitorCalibration::perInch(const std::string& monitor) const {
    const auto found = monitors_.find(monitor);
    if (found == monitors_.end() || !found->is_number()) return std::nullopt;
    return plausibleDensity(found->get<double>());
}

bool MonitorCalibration::set(const std::string& monitor, double logicalPerInch) {
    if (!plausibleDensity(logicalPerInch)) return false;
    monitors_[monitor] = logicalPerInch;
    return settings_.set(monitorsKey, monitors_);
}

}  // namespace kestrow::viewer
