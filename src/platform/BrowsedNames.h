#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace kestrow {

// The service names one browse finds, each once, in order, and at most `limit`
// of them: anyone on the network can announce names, and a browse must not
// hold an unbounded number of them.
class BrowsedNames {
  public:
    static constexpr std::size_t limit = 256;

    // False when the name was there already or the browse holds `limit` names.
    bool add(std::string name);
    bool full() const { return names_.size() >= limit; }
    std::vector<std::string> take() &&;

  private:
    std::set<std::string> names_;
};

}  // namespace kestrow
