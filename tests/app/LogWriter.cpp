// Logs `count` lines of `width` characters, from `threads` threads at once:
//   log-writer COUNT WIDTH THREADS
// Used by the log tests to check that lines stay whole across threads and processes.

#include <string>
#include <thread>
#include <vector>

#include "app/Log.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    int count = std::stoi(argv[1]);
    std::size_t width = std::stoul(argv[2]);
    int threads = std::stoi(argv[3]);
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([=] {
            for (int i = 0; i < count; ++i) {
                std::string head = "writer " + std::to_string(t) + " line " + std::to_string(i) + " ";
                kestrow::log(head + std::string(width - std::min(width, head.size()), 'x'));
            }
        });
    }
    for (auto& writer : writers) writer.join();
    return 0;
}
