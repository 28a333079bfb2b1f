#include "shared/Mismatch.h"

#include "shared/AppVersion.h"

namespace kestrow {

std::string Mismatch::versions() const {
    return "Mac " + appVersion() + " \u00B7 Vision Pro " + otherApp.value_or("unknown");
}

std::string_view Mismatch::download() {
    return KESTROW_DOWNLOAD_URL;
}

}  // namespace kestrow
