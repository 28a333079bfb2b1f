#include "platform/BrowsedNames.h"

#include <iterator>

namespace kestrow {

bool BrowsedNames::add(std::string name) {
    if (full()) return false;
    return names_.insert(std::move(name)).second;
}

std::vector<std::string> BrowsedNames::take() && {
    return {std::make_move_iterator(names_.begin()), std::make_move_iterator(names_.end())};
}

}  // namespace kestrow
