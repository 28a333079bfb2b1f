#pragma once

#include <QImage>

#include <string>

class QWidget;

namespace kestrow::viewer {
class StreamWindow;
}

namespace kestrow::test {

enum class Kept { test, readme };

// A window as shown, to a PNG in the test's folder; every picture also to the
// folder KESTROW_VIEWER_PICTURES names, and the README's to the folder
// KESTROW_VIEWER_SCREENSHOTS names, when they are set, to look at after the run.
void keepPicture(const QImage& picture, const std::string& name, Kept kind = Kept::test);
void keepPicture(QWidget& window, const std::string& name, Kept kind = Kept::test);
// With the stream window's picture, which a widget's grab leaves out (a window of
// its own).
void keepPicture(viewer::StreamWindow& window, const std::string& name, Kept kind = Kept::test);

}  // namespace kestrow::test
