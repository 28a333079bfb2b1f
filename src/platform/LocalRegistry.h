#pragma once

#include <filesystem>

#include "platform/Announcer.h"

namespace kestrow {

// Services as files: <folder>/<type>/<name> holds "<port> <pid>" of the process
// that registered it. A file whose process has ended is stale: browsing skips it
// and a new registration takes its name over. A live one is a collision, and the
// new service gets the next free name ("name #2", as Avahi names it).
class LocalRegistry final : public Announcer {
public:
    bool reachesNetwork() const override { return false; }
    explicit LocalRegistry(std::filesystem::path folder);  // usually runtimeDir()/services
    static std::shared_ptr<LocalRegistry> standard();

    std::unique_ptr<Registration> add(const std::string& name, const std::string& type, std::uint16_t port,
                                      SerialQueue& queue, AddedHandler added, FailedHandler failed) override;
    void browse(const std::string& type, std::shared_ptr<SerialQueue> queue, BrowseHandler found) override;
    void resolve(const std::string& name, const std::string& type, std::shared_ptr<SerialQueue> queue,
                 ResolveHandler done) override;

private:
    std::filesystem::path folder_;
};

}  // namespace kestrow
