#pragma once

#include <string>
#include <vector>

class QMenu;

namespace kestrow::viewer {
class StreamWindow;
}

namespace kestrow::test {

// A menu's items as a person reads them: "✓ " when checked, the text, a tab and
// the shortcut shown; separators left out.
std::vector<std::string> itemsOf(QMenu& menu);
// The window with one of its menus open over it, kept as a picture (see keepPicture).
void keepMenu(viewer::StreamWindow& window, QMenu& menu, const std::string& name);

}  // namespace kestrow::test
