#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrow::bench {

// A home of its own for everything a benchmark run writes: HOME, the XDG folders,
// TMPDIR and the simulator kit point into one new temporary folder, and services
// are announced only in its runtime folder (KESTROW_ANNOUNCER=local). Variables
// the caller's shell may carry for the product are cleared. The folder is removed
// and the environment put back when the object goes; children started meanwhile
// inherit it.
class ScratchHome {
  public:
    // prefix names the temporary folder ("kestrow-hub-bench" gives /tmp/kestrow-hub-bench-XXXXXX).
    explicit ScratchHome(const std::string& prefix);
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::string>> saved_;  // variable, value before
};

}  // namespace kestrow::bench
