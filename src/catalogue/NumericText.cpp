#include "catalogue/NumericText.h"

namespace kestrow {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digit run at the start of text, without leading zeros; text moves past the run.
std::string_view takeNumber(std::string_view& text) {
    std::size_t end = 0;
    while (end < text.size() && isDigit(text[end])) ++end;
    std::string_view run = text.substr(0, end);
    text.remove_prefix(end);
    std::size_t zeros = 0;
    while (zeros < run.size() && run[zeros] == '0') ++zeros;
    return run.substr(zeros);
}

std::weak_ordering weakly(std::strong_ordering order) {
    return order;
}

}  // namespace

std::weak_ordering compareNumerically(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        if (isDigit(a.front()) && isDigit(b.front())) {
            std::string_view x = takeNumber(a), y = takeNumber(b);
            // Without leading zeros, the longer number is the larger one.
            if (x.size() != y.size()) return weakly(x.size() <=> y.size());
            if (x != y) return weakly(x <=> y);
            continue;
        }
        auto ca = static_cast<unsigned char>(a.front()), cb = static_cast<unsigned char>(b.front());
        if (ca != cb) return weakly(ca <=> cb);
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    return weakly(a.size() <=> b.size());
}

}  // namespace kestrow
