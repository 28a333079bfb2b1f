#pragma once

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hub/HubStatus.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrow {

class HubModel;
class WrappedText;

// What the panel shows: the model's observable state, read again on every change.
struct PanelFacts {
    std::string code = {};
    HubStatus status = {};
    std::optional<std::string> setupProblem = {};
    bool browserAccess = true;

    static PanelFacts of(const HubModel& model);
};

struct PanelSettings {
    std::chrono::milliseconds copiedFor = std::chrono::seconds(2);  // a copy button reads "Copied"
};

// The hub's panel, 340 px wide, one column: the summary with its symbol and the
// version; the problem with "Try Again" or the update advice; the pairing code
// with "Copy Code"; the streamed simulators; each simulator's problem in red;
// "Open at Login" with its error; "Browser access" with the gateway's address and
// certificate, or its problem in red; the confirmation of a new code; and the row of
// "Copy Report", "New Code…" and "Quit". Texts from the model are shown as plain
// text, wrapped, never widening the panel. Each instance keeps its own view
// state (which copy button reads "Copied", whether the confirmation shows, the
// login toggle, read again whenever the panel is shown, and its error). Used on the GUI thread
// only. Controls carry object names (summary, problem, tryAgain, downloadUpdate, versions, pairing,
// code, copyCode, showing, simulatorProblems, opensAtLogin, loginProblem, browserAccess,
// browser, browserProblem, asking, confirmNewCode,
// cancelNewCode, copyReport, newCode, quit).
class Panel : public QWidget {
  public:
    static constexpr int fixedWidth = 340;

    struct Actions {
        std::function<void()> tryAgain;
        std::function<void()> newCode;
        std::function<std::string()> report;  // read at the moment of the press
        std::function<void()> quit;
        std::function<void(const std::string& url)> openUrl;
        // The login item: whether it is enabled now, and enabling or disabling it
        // (nothing, or the sentence that says why it failed).
        std::function<bool()> opensAtLogin;
        std::function<std::optional<std::string>(bool)> setOpensAtLogin;
        std::function<void(bool on)> setBrowserAccess;
    };
    using Settings = PanelSettings;

    explicit Panel(Actions actions, Settings settings = {}, QWidget* parent = nullptr);

    void setFacts(const PanelFacts& facts);
    // Shows a login error as the toggle would after a failed change.
    void setLoginProblem(std::optional<std::string> problem);

  protected:
    // The login item may have changed elsewhere (the tray's menu, the other panel).
    void showEvent(QShowEvent* event) override;

  private:
    void build();
    void refresh();
    void showSimulatorProblems(const std::vector<std::string>& problems);
    void fitHeight();
    QPushButton* copyButton(const QString& title, std::function<std::string()> text);
    void loginToggled(bool wanted);
    void readLoginItem();  // sets the toggle without running its change handler

    Actions actions_;
    Settings settings_;
    PanelFacts facts_;
    std::optional<QString> copied_;
    bool isAsking_ = false;
    std::optional<std::string> loginProblem_;

    QLabel* symbol_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* problemBlock_ = nullptr;
    WrappedText* problem_ = nullptr;
    QPushButton* tryAgain_ = nullptr;
    QPushButton* downloadUpdate_ = nullptr;
    WrappedText* versions_ = nullptr;
    QWidget* pairing_ = nullptr;
    QLabel* code_ = nullptr;
    QWidget* streaming_ = nullptr;
    WrappedText* showing_ = nullptr;
    QWidget* simulatorProblems_ = nullptr;
    QVBoxLayout* simulatorProblemLines_ = nullptr;
    QCheckBox* opensAtLogin_ = nullptr;
    WrappedText* loginProblemLabel_ = nullptr;
    QCheckBox* browserAccess_ = nullptr;
    WrappedText* browser_ = nullptr;
    WrappedText* browserProblem_ = nullptr;
    QWidget* asking_ = nullptr;
    QPushButton* newCode_ = nullptr;
    std::vector<std::pair<QPushButton*, QString>> copyButtons_;
};

}  // namespace kestrow
