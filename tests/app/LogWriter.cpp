// Logs `count` lines of `width` characters, from `threads` threads at once:
//   log-writer COUNT WIDTH THREADS
// or logs each line read from standard input, padded to `width` characters, into
// a log kept under `limit` bytes while standard output is that log:
//   log-writer --bounded WIDTH LOGFILE LIMIT
// Used by the log tests to check that lines stay whole across threads and
// processes, and that the log is moved aside at its limit.

#include <algorithm>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/Log.h"

namespace {

std::string padded(const std::string& head, std::size_t width) {
    return head + std::string(width - std::min(width, head.size()), 'x');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--bounded") {
        std::size_t width = std::stoul(argv[2]);
        kestrow::keepLogBounded(argv[3], std::stoull(argv[4]));
        for (std::string line; std::getline(std::cin, line);) kestrow::log(padded(line + " ", width));
        return 0;
    }
    if (argc != 4) return 2;
    int count = std::stoi(argv[1]);
    std::size_t width = std::stoul(argv[2]);
    int threads = std::stoi(argv[3]);
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([=] {
            for (int i = 0; i < count; ++i) {
                kestrow::log(padded("writer " + std::to_string(t) + " line " + std::to_string(i) + " ", width));
            }
        });
    }
    for (auto& writer : writers) writer.join();
    return 0;
}
