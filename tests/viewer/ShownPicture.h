#pragma once

#include "HeadsetTestSupport.h"
#include "viewer/StreamView.h"

namespace kestrow::test {

// The picture as the view draws it now: its place read back from the view's
// framebuffer and scaled to width × height, for comparing with the source.
PngPicture shownPicture(viewer::StreamView& view, int width, int height);

}  // namespace kestrow::test
