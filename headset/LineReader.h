#pragma once

#include <functional>
#include <string>
#include <thread>

#include "platform/SerialQueue.h"

namespace kestrow::headset {

// Reads standard input on a thread of its own and hands each line (without its
// line feed) to `line` on the queue given. Works with a terminal, a pipe or a
// file. At the end of input it calls `ended` once. Stops when destroyed.
class LineReader {
public:
    LineReader(SerialQueue& queue, std::function<void(std::string)> line, std::function<void()> ended);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

private:
    void run();

    SerialQueue& queue_;
    std::function<void(std::string)> line_;
    std::function<void()> ended_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace kestrow::headset
