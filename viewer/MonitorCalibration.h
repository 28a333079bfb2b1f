#pragma once

#include <optional>
#include <string>

#include "platform/Defaults.h"

namespace kestrow::viewer {

// The density measured with the calibration ruler, per monitor, in the viewer's
// settings file (<configHome>/kestrow-viewer/settings.json, under "monitors": the
// monitor's key to its logical pixels per inch). A measurement wins over the size
// a monitor reports: those are missing or wrong often enough. Densities that no
// monitor has are neither kept nor read. The file is read once, when this is made.
// Lives on the GUI thread.
class MonitorCalibration {
  public:
    explicit MonitorCalibration(Defaults settings);
    static MonitorCalibration standard();

    std::optional<double> perInch(const std::string& monitor) const;
    // False when the density is implausible or the file could not be written.
    bool set(const std::string& monitor, double logicalPerInch);

  private:
    Defaults settings_;
    nlohmann::json monitors_;  // as the file holds them
};

}  // namespace kestrow::viewer
