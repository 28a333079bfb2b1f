#include "ui/ListPhrase.h"

namespace kestrow {

std::string listPhrase(const std::vector<std::string>& names) {
    if (names.size() <= 2) {
        return names.empty()       ? std::string()
               : names.size() == 1 ? names[0]
                                   : names[0] + " and " + names[1];
    }
    std::string phrase;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) phrase += names[i] + ", ";
    return phrase + "and " + names.back();
}

}  // namespace kestrow
