#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

    std::unique_ptr<Registration> add(const std::string& name, const std::string& type,
                                      std::uint16_t port, SerialQueue& queue, AddedHandler added,
                                      FailedHandler failed) override;
    void browse(const std::string& type, std::shared_ptr<SerialQueue> queue,
                BrowseHandler found) override;
    void resolve(const std::string& name, const std::string& type,
                 std::shared_ptr<SerialQueue> queue, ResolveHandler done) override;

    // What a service's file holds. Any local process can put files in the folder:
    // text that is not "<port> <pid>" with a port from 1 to 65535 and a positive
    // pid reads as no entry.
    struct Entry {
        std::uint16_t port = 0;
        pid_t pid = 0;
    };
    static std::optional<Entry> parseEntry(std::string_view text);
    static std::string entryText(const Entry& entry);

  private:
    std::filesystem::path folder_;
};

}  // namespace kestrow
