/*
 * Makes a QIcon from an SVG at a Qt resource path.
 */
#include "viewer/ViewerIcon.h"

namespace kestrow::viewer {

QIcon viewerIcon() {
    return QIcon(QStringLiteral(":/kestrow-viewer/kestrow-viewer.svg"));
}

}  // namespace kestrow::viewer
