#pragma once

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <filesystem>
#include <functional>

namespace kestrow::simkit {

// Calls onGone once when a folder is deleted or moved away: a device whose folder
// is gone has nothing left to run for.
class FolderWatch {
  public:
    // Throws std::system_error when the folder cannot be watched.
    FolderWatch(asio::io_context& io, const std::filesystem::path& folder,
                std::function<void()> onGone);

  private:
    void wait();

    asio::posix::stream_descriptor events_;
    std::function<void()> onGone_;
};

}  // namespace kestrow::simkit
