#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace kestrow::viewer {

// Below a stream window's picture once its stream ended: why, and a button that
// opens it again (Reopen asks the hub for the simulator; a window of its own
// connects again). Hidden while the stream runs. On the GUI thread.
class StreamEndPanel : public QWidget {
  public:
    StreamEndPanel(QWidget* parent, const QString& buttonText, std::function<void()> pressed);

    void showEnding(const std::string& why);
    QString why() const;
    QPushButton& button() { return *button_; }

  private:
    QLabel* why_ = nullptr;  // children
    QPushButton* button_ = nullptr;
};

}  // namespace kestrow::viewer
