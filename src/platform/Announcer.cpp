#include "platform/Announcer.h"

#include <cstdlib>
#include <string_view>

#include "platform/AvahiAnnouncer.h"
#include "platform/LocalRegistry.h"

namespace kestrow {

namespace {

std::string_view forcedChoice() {
    const char* forced = std::getenv("KESTROW_ANNOUNCER");
    return forced ? forced : "";
}

}  // namespace

bool Announcer::localChosen() {
    return forcedChoice() == "local";
}

std::shared_ptr<Announcer> Announcer::standard() {
    const std::string_view choice = forcedChoice();
    if (choice == "local") return LocalRegistry::standard();
    if (choice == "avahi" || AvahiAnnouncer::daemonAnswers())
        return std::make_shared<AvahiAnnouncer>();
    return LocalRegistry::standard();
}

}  // namespace kestrow
