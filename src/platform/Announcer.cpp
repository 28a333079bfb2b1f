#include "platform/Announcer.h"

#include <cstdlib>
#include <string_view>

#include "platform/AvahiAnnouncer.h"
#include "platform/LocalRegistry.h"

namespace kestrow {

std::shared_ptr<Announcer> Announcer::standard() {
    const char* forced = std::getenv("KESTROW_ANNOUNCER");
    const std::string_view choice = forced ? forced : "";
    if (choice == "local") return LocalRegistry::standard();
    if (choice == "avahi" || AvahiAnnouncer::daemonAnswers()) return std::make_shared<AvahiAnnouncer>();
    return LocalRegistry::standard();
}

}  // namespace kestrow
