#include "platform/Announcer.h"

#include <cstdlib>
#include <string_view>

#include "platform/LocalRegistry.h"

namespace kestrow {

std::shared_ptr<Announcer> Announcer::standard() { return LocalRegistry::standard(); }

}  // namespace kestrow
