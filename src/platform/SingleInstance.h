#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/SerialQueue.h"

namespace kestrow {

// One hub per user: an flock on hub.lock in the runtime folder. A later start
// finds the lock taken, asks the running hub over the Unix socket hub.sock beside
// it to show its panel, and steps aside.
class SingleInstance {
public:
    // Takes the lock and serves "show" requests on queue, calling onShow for each.
    // Returns nullptr when another instance holds the lock; it has then been asked
    // to show its panel. When the runtime folder or the lock cannot be had at all,
    // this process carries on as the only instance, without the socket.
    static std::unique_ptr<SingleInstance> claim(const std::filesystem::path& runtimeDir,
                                                 SerialQueue& queue, std::function<void()> onShow);
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

private:
    struct Server;
    SingleInstance(int lockFd, std::shared_ptr<Server> server);

    int lockFd_;
    std::shared_ptr<Server> server_;
};

}  // namespace kestrow
