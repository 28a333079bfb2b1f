#pragma once

#include <QMessageBox>

#include <functional>
#include <string>
#include <vector>

namespace kestrow {

// Quitting the hub ends every stream: while simulators stream, "Quit" in the
// tray's menu or the panel asks first, in a dialog titled "Quit Kestrow?" that
// names them, with "Quit" and "Cancel" (the default; Esc and closing the dialog
// cancel too). Used on the GUI thread only.
class QuitQuestion {
  public:
    explicit QuitQuestion(std::function<void()> quit);

    // Quits at once when nothing streams; otherwise shows the question (brought
    // forward, with these names, when it shows already).
    void ask(const std::vector<std::string>& streaming);

    QMessageBox& box() { return box_; }

  private:
    std::function<void()> quit_;
    QMessageBox box_;
    QAbstractButton* quitButton_;
};

}  // namespace kestrow
