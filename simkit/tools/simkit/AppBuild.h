#pragma once

#include <filesystem>

#include "simkit/tools/simkit/BuildOptions.h"

namespace kestrow::simkit {

// Writes the app the options describe as a bundle in `products`, replacing an
// earlier build of it: products/<product>.app holding an Info.plist (identifier,
// display name, bundle name, executable, device families and, when given, the
// minimum OS) and a copy of `executable` under the product's name. Returns the
// bundle's path. Throws ToolFailure (status 1) when it cannot be written.
std::filesystem::path writeApp(const BuildOptions& options, const std::filesystem::path& products,
                               const std::filesystem::path& executable);

}  // namespace kestrow::simkit
