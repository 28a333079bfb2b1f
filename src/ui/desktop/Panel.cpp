#include "ui/desktop/Panel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/AppVersion.h"
#include "ui/HubModel.h"
#include "ui/ListPhrase.h"
#include "ui/TerminalFace.h"
#include "ui/desktop/Icons.h"
#include "ui/desktop/WrappedText.h"

namespace kestrow {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The desktop's counterparts of the text styles: headline is bold body text,
// callout a little and caption clearly smaller, title larger.
QFont scaled(QFont font, double factor) {
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor red(const QPalette& palette) {
    return isDark(palette) ? QColor(0xff, 0x7b, 0x72) : QColor(0xc0, 0x1c, 0x28);
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

enum class Style { headline, callout, caption, secondaryCaption, redCaption };

// Gives a text its style's font and colour, scaled from its parent's.
void setStyle(QWidget* text, const QWidget* parent, Style style) {
    const QFont base = parent->font();
    switch (style) {
        case Style::headline: {
            QFont font = base;
            font.setBold(true);
            text->setFont(font);
            break;
        }
        case Style::callout:
            text->setFont(scaled(base, 0.95));
            break;
        case Style::caption:
            text->setFont(scaled(base, 0.85));
            break;
        case Style::secondaryCaption:
            text->setFont(scaled(base, 0.85));
            setTextColor(text, parent->palette().color(QPalette::PlaceholderText));
            break;
        case Style::redCaption:
            text->setFont(scaled(base, 0.85));
            setTextColor(text, red(parent->palette()));
            break;
    }
}

// A label for one of the panel's own texts: plain text, wrapping between words.
QLabel* textLabel(QWidget* parent, Style style, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setStyle(label, parent, style);
    return label;
}

// A text that comes from the model and may come from the network (names, paths,
// error messages): plain text that wraps anywhere it has to.
WrappedText* outsideText(QWidget* parent, Style style, const char* name, bool selectable = false) {
    auto* text = new WrappedText(parent, selectable);
    text->setObjectName(name);
    setStyle(text, parent, style);
    return text;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* button(QWidget* parent, const QString& title, const char* name) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// A container whose column sits flush in the panel's column.
QVBoxLayout* column(QWidget* block, int spacing) {
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

PanelFacts PanelFacts::of(const HubModel& model) {
    return PanelFacts{.code = model.code(),
                      .status = model.status(),
                      .setupProblem = model.setupProblem(),
                      .browserAccess = model.browserAccess()};
}

Panel::Panel(Actions actions, Settings settings, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), settings_(settings) {
    build();
    refresh();
}

void Panel::build() {
    setWindowTitle(QStringLiteral("Kestrow"));
    setWindowIcon(icons::app());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    // 1. The summary with its symbol, and the version.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    symbol_ = new QLabel(this);
    symbol_->setObjectName("symbol");
    summary_ = textLabel(this, Style::headline, "summary");
    auto* version = textLabel(this, Style::secondaryCaption, "version");
    version->setWordWrap(false);
    version->setText(qt(appVersion()));
    version->setAccessibleName(qt("Version " + appVersion()));
    header->addWidget(symbol_, 0, Qt::AlignTop);
    header->addWidget(summary_, 1);
    header->addWidget(version, 0, Qt::AlignTop);
    layout->addLayout(header);

    // 2. The problem, with what can be done about it.
    problemBlock_ = new QWidget(this);
    auto* problemColumn = column(problemBlock_, 8);
    problem_ = outsideText(problemBlock_, Style::callout, "problem", true);
    tryAgain_ = button(problemBlock_, QStringLiteral("Try Again"), "tryAgain");
    connect(tryAgain_, &QPushButton::clicked, this, [this] { actions_.tryAgain(); });
    downloadUpdate_ = button(problemBlock_, QStringLiteral("Download Update"), "downloadUpdate");
    downloadUpdate_->setIcon(icons::download());
    downloadUpdate_->setDefault(true);
    connect(downloadUpdate_, &QPushButton::clicked, this,
            [this] { actions_.openUrl(std::string(Mismatch::download())); });
    versions_ = outsideText(problemBlock_, Style::secondaryCaption, "versions");
    problemColumn->addWidget(problem_);
    problemColumn->addWidget(tryAgain_, 0, Qt::AlignLeft);
    problemColumn->addWidget(downloadUpdate_, 0, Qt::AlignLeft);
    problemColumn->addWidget(versions_);
    layout->addWidget(problemBlock_);

    // 3. The pairing code.
    pairing_ = new QWidget(this);
    pairing_->setObjectName("pairing");
    auto* pairingColumn = column(pairing_, 4);
    auto* caption = textLabel(pairing_, Style::secondaryCaption, "pairingCaption");
    caption->setText(QStringLiteral("Pairing code"));
    auto* codeRow = new QHBoxLayout;
    code_ = new QLabel(pairing_);
    code_->setObjectName("code");
    code_->setTextFormat(Qt::PlainText);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF() * 1.6);
    code_->setFont(mono);
    codeRow->addWidget(code_);
    codeRow->addStretch(1);
    codeRow->addWidget(copyButton(QStringLiteral("Copy Code"), [this] { return facts_.code; }));
    auto* advice = textLabel(pairing_, Style::secondaryCaption, "pairingAdvice");
    advice->setText(QStringLiteral("Enter it once in Kestrow on Vision Pro, on the same network."));
    pairingColumn->addWidget(caption);
    pairingColumn->addLayout(codeRow);
    pairingColumn->addWidget(advice);
    layout->addWidget(pairing_);

    // 4. The streamed simulators.
    streaming_ = new QWidget(this);
    auto* streamingColumn = column(streaming_, 14);
    showing_ = outsideText(streaming_, Style::callout, "showing");
    streamingColumn->addWidget(divider(streaming_));
    streamingColumn->addWidget(showing_);
    layout->addWidget(streaming_);

    // 5. One line per simulator problem, filled in by refresh.
    simulatorProblems_ = new QWidget(this);
    simulatorProblems_->setObjectName("simulatorProblems");
    simulatorProblemLines_ = column(simulatorProblems_, 14);
    layout->addWidget(simulatorProblems_);

    // 6. to 8. The login item and its error.
    layout->addWidget(divider(this));
    opensAtLogin_ = new QCheckBox(QStringLiteral("Open at Login"), this);
    opensAtLogin_->setObjectName("opensAtLogin");
    readLoginItem();
    connect(opensAtLogin_, &QCheckBox::toggled, this,
            [this](bool wanted) { loginToggled(wanted); });
    layout->addWidget(opensAtLogin_);
    loginProblemLabel_ = outsideText(this, Style::redCaption, "loginProblem");
    layout->addWidget(loginProblemLabel_);

    // The browser gateway: the toggle follows the model, which a change goes to.
    browserAccess_ = new QCheckBox(QStringLiteral("Browser access"), this);
    browserAccess_->setObjectName("browserAccess");
    connect(browserAccess_, &QCheckBox::toggled, this, [this](bool wanted) {
        if (actions_.setBrowserAccess && wanted != facts_.browserAccess)
            actions_.setBrowserAccess(wanted);
        refresh();
    });
    layout->addWidget(browserAccess_);
    browser_ = outsideText(this, Style::secondaryCaption, "browser", true);
    layout->addWidget(browser_);
    browserProblem_ = outsideText(this, Style::redCaption, "browserProblem", true);
    layout->addWidget(browserProblem_);

    // 9. The confirmation of a new code.
    asking_ = new QWidget(this);
    asking_->setObjectName("asking");
    auto* askingColumn = column(asking_, 8);
    auto* warning = textLabel(asking_, Style::callout, "askingText");
    warning->setText(QStringLiteral("Every headset will have to enter a new code."));
    auto* askingRow = new QHBoxLayout;
    auto* confirm = button(asking_, QStringLiteral("New Code"), "confirmNewCode");
    setTextColor(confirm, red(palette()));
    connect(confirm, &QPushButton::clicked, this, [this] {
        isAsking_ = false;
        refresh();
        actions_.newCode();
    });
    auto* cancel = button(asking_, QStringLiteral("Cancel"), "cancelNewCode");
    connect(cancel, &QPushButton::clicked, this, [this] {
        isAsking_ = false;
        refresh();
    });
    askingRow->addWidget(confirm);
    askingRow->addWidget(cancel);
    askingRow->addStretch(1);
    askingColumn->addWidget(warning);
    askingColumn->addLayout(askingRow);
    layout->addWidget(asking_);

    // 10. The bottom row.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(
        copyButton(QStringLiteral("Copy Report"), [this] { return actions_.report(); }));
    newCode_ = button(this, QStringLiteral("New Code\u2026"), "newCode");
    connect(newCode_, &QPushButton::clicked, this, [this] {
        isAsking_ = true;
        refresh();
    });
    bottom->addWidget(newCode_);
    bottom->addStretch(1);
    auto* quit = button(this, QStringLiteral("Quit"), "quit");
    connect(quit, &QPushButton::clicked, this, [this] { actions_.quit(); });
    bottom->addWidget(quit);
    layout->addLayout(bottom);
}

QPushButton* Panel::copyButton(const QString& title, std::function<std::string()> text) {
    QString name = title;
    name.remove(' ');
    name[0] = name[0].toLower();
    auto* copy = button(this, title, name.toLatin1().constData());
    // Wide enough for either label, so the row does not jump while it reads "Copied".
    copy->setMinimumWidth(
        std::max(copy->sizeHint().width(),
                 copy->fontMetrics().horizontalAdvance(QStringLiteral("Copied")) + 24));
    connect(copy, &QPushButton::clicked, this, [this, title, text = std::move(text)] {
        QGuiApplication::clipboard()->setText(qt(text()));
        copied_ = title;
        refresh();
        // Clears whichever button reads "Copied" by then.
        QTimer::singleShot(settings_.copiedFor, this, [this] {
            copied_.reset();
            refresh();
        });
    });
    copyButtons_.emplace_back(copy, title);
    return copy;
}

void Panel::loginToggled(bool wanted) {
    if (!actions_.opensAtLogin || wanted == actions_.opensAtLogin()) return;
    loginProblem_.reset();
    if (auto problem = actions_.setOpensAtLogin(wanted)) {
        loginProblem_ = std::move(problem);
        const QSignalBlocker quiet(opensAtLogin_);
        opensAtLogin_->setChecked(!wanted);
    }
    refresh();
}

void Panel::readLoginItem() {
    const QSignalBlocker quiet(opensAtLogin_);
    opensAtLogin_->setChecked(actions_.opensAtLogin && actions_.opensAtLogin());
}

void Panel::showEvent(QShowEvent* event) {
    readLoginItem();
    QWidget::showEvent(event);
}

void Panel::setFacts(const PanelFacts& facts) {
    facts_ = facts;
    refresh();
}

void Panel::setLoginProblem(std::optional<std::string> problem) {
    loginProblem_ = std::move(problem);
    readLoginItem();
    refresh();
}

void Panel::refresh() {
    const HubStatus& status = facts_.status;
    const auto problem = HubModel::problemOf(facts_.setupProblem, status);

    symbol_->setPixmap(
        (problem ? icons::warning() : icons::headset(status.headsets >= 1)).pixmap(16, 16));
    summary_->setText(qt(HubModel::summaryOf(facts_.setupProblem, status)));

    problemBlock_->setVisible(problem.has_value());
    problem_->setText(qt(problem.value_or("")));
    tryAgain_->setVisible(facts_.setupProblem.has_value());
    const bool advice = status.outdated && !facts_.setupProblem && !status.failure;
    downloadUpdate_->setVisible(advice && status.outdated->isThisOlder);
    versions_->setVisible(advice);
    versions_->setText(advice ? qt(status.outdated->versions()) : QString());

    pairing_->setVisible(!facts_.code.empty());
    code_->setText(qt(TerminalFace::grouped(facts_.code)));

    streaming_->setVisible(!status.open.empty());
    showing_->setText(qt("Showing " + listPhrase(status.open)));

    showSimulatorProblems(status.problems);
    simulatorProblems_->setVisible(!status.problems.empty());

    loginProblemLabel_->setVisible(loginProblem_.has_value());
    loginProblemLabel_->setText(qt(loginProblem_.value_or("")));

    {
        const QSignalBlocker quiet(browserAccess_);
        browserAccess_->setChecked(facts_.browserAccess);
    }
    std::string browser;
    if (facts_.browserAccess) {
        for (const auto& line : HubModel::browserLines(true, status.browser))
            browser += (browser.empty() ? "" : "\n") + line;
    }
    browser_->setVisible(!browser.empty());
    browser_->setText(qt(browser));
    const bool browserProblem = facts_.browserAccess && status.browser.problem;
    browserProblem_->setVisible(browserProblem);
    browserProblem_->setText(browserProblem ? qt(*status.browser.problem) : QString());

    asking_->setVisible(isAsking_);
    newCode_->setEnabled(!isAsking_ && !facts_.code.empty());

    for (auto& [copy, title] : copyButtons_)
        copy->setText(copied_ == title ? QStringLiteral("Copied") : title);
    fitHeight();
}

// One line per problem. The lines that stay are kept, not made again, so that
// a status with the same problems leaves a selection in them alone.
void Panel::showSimulatorProblems(const std::vector<std::string>& problems) {
    const int count = static_cast<int>(problems.size());
    while (simulatorProblemLines_->count() > count) {
        QLayoutItem* item = simulatorProblemLines_->takeAt(simulatorProblemLines_->count() - 1);
        delete item->widget();
        delete item;
    }
    while (simulatorProblemLines_->count() < count) {
        auto* line = outsideText(simulatorProblems_, Style::redCaption, "simulatorProblem", true);
        simulatorProblemLines_->addWidget(line);
        line->show();  // at once, not when the loop next runs: the height is measured now
    }
    for (int index = 0; index < count; ++index) {
        auto* line = static_cast<WrappedText*>(simulatorProblemLines_->itemAt(index)->widget());
        line->setText(qt(problems[index]));
    }
}

// Exactly 340 px wide and as tall as the wrapped content. A block's own layout
// hears of a change in it (a text, a row shown or hidden) only through a posted
// event, and until then tells the panel its old height: settle the blocks first,
// the innermost first, so that the panel is measured as it is now.
void Panel::fitHeight() {
    const QList<QWidget*> blocks = findChildren<QWidget*>();  // each before what it holds
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        if (QLayout* own = (*block)->layout()) own->activate();
    }
    layout()->activate();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(fixedWidth)
                                                     : layout()->totalSizeHint().height();
    setFixedSize(fixedWidth, height);
}

}  // namespace kestrow
