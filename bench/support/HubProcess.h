#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Programs.h"
#include "Services.h"

namespace kestrow::bench {

// `kestrow` in the hub role, found as a headset finds it, with its output in
// `log`. Going, it stops the hub (and with it every stream) and shuts down every
// simulator of the kit.
class HubProcess {
  public:
    explicit HubProcess(const std::filesystem::path& log);
    ~HubProcess();
    HubProcess(const HubProcess&) = delete;
    HubProcess& operator=(const HubProcess&) = delete;

    pid_t pid() const { return program_->pid(); }
    std::uint16_t port() const { return service_.port; }
    const std::string& code() const { return code_; }

  private:
    std::optional<Program> program_;
    Service service_;
    std::string code_;
};

}  // namespace kestrow::bench
