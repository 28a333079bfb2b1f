#include "streaming/AnnexB.h"

namespace kestrow {

std::vector<std::span<const std::uint8_t>> splitAnnexB(std::span<const std::uint8_t> stream) {
    std::vector<std::span<const std::uint8_t>> units;
    const std::size_t size = stream.size();
    std::size_t begin = size;  // start of the current unit; size while there is none
    auto close = [&](std::size_t end) {
        // A unit never ends in a zero byte, so trailing zeros belong to the next start code.
        while (end > begin && stream[end - 1] == 0) --end;
        if (end > begin) units.push_back(stream.subspan(begin, end - begin));
    };
    std::size_t i = 0;
    while (i + 2 < size) {
        if (stream[i + 2] > 1) {
            i += 3;  // no start code can begin at i, i + 1 or i + 2
        } else if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            close(i);
            i += 3;
            begin = i;
        } else {
            ++i;
        }
    }
    close(size);
    return units;
}

}  // namespace kestrow
