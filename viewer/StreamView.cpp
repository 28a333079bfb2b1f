#include "viewer/StreamView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QVector2D>
#include <QVector4D>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <chrono>

#include "client/Picture.h"
#include "viewer/ColourConversion.h"
#include "viewer/SavedGlState.h"

namespace kestrow::viewer {

namespace {

constexpr const char* vertexShader =
    "attribute vec2 corner;\n"
    "varying vec2 place;\n"
    "void main() {\n"
    "    place = vec2((corner.x + 1.0) / 2.0, (1.0 - corner.y) / 2.0);\n"
    "    gl_Position = vec4(corner, 0.0, 1.0);\n"
    "}\n";

constexpr std::array<GLfloat, 8> corners = {-1, -1, 1, -1, -1, 1, 1, 1};

// A wheel's notch (15 degrees) turns the crown by one, or pans this far.
constexpr double wheelNotch = 120;
constexpr double panPerNotch = 60;

}  // namespace

StreamView::StreamView(Send send)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate), send_(std::move(send)) {
    connect(this, &QOpenGLWindow::frameSwapped, this, [this] { swapped(); });
}

StreamView::~StreamView() {
    makeCurrent();
    textures_.destroy();
    program_.removeAllShaders();
    doneCurrent();
}

void StreamView::show(std::shared_ptr<const Picture> picture) {
    const PixelSize size{picture->width(), picture->height()};
    if (waiting_.put(std::move(picture))) statistics_.replaced();
    if (!(size == laidOutPicture_)) {
        laidOutPicture_ = size;
        relaidOut();
    }
    update();
    // update() waits for the platform's next update time (5 ms on X11): a picture
    // is drawn as soon as the events before it are handled. The late request then
    // finds nothing left to draw.
    if (isExposed()) QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
}

void StreamView::setInchesWide(std::optional<double> inches) {
    inchesWide_ = inches;
    relaidOut();
}

void StreamView::setSizeMode(SizeMode mode) {
    mode_ = mode;
    relaidOut();
}

void StreamView::expectPicture(PixelSize size) {
    expected_ = size;
    relaidOut();
}

void StreamView::setPan(double x, double y) {
    if (x == panX_ && y == panY_) return;
    panX_ = x;
    panY_ = y;
    relaidOut();
}

void StreamView::relaidOut() {
    update();
    if (layoutChanged_) layoutChanged_();
}

void StreamView::resizeGL(int, int) {
    relaidOut();
}

void StreamView::setNotes(std::vector<NotesOverlay::Shown> notes) {
    if (notes == notes_) return;
    notes_ = std::move(notes);
    update();
}

void StreamView::setPanel(std::optional<std::vector<PanelRow>> rows) {
    if (!rows && !panel_) return;  // a shown panel redraws for its graph
    panel_ = std::move(rows);
    update();
}

void StreamView::setText(std::vector<std::string> lines) {
    if (lines == text_) return;  // a redraw of the same picture is no news
    text_ = std::move(lines);
    update();
}

void StreamView::setCalibration(const MonitorCalibration* calibration) {
    calibration_ = calibration;
    relaidOut();
}

std::optional<std::string> StreamView::monitor() const {
    const QScreen* screen = this->screen();
    if (!screen) return std::nullopt;
    // The output's name alone would follow a cable to another monitor.
    return (screen->manufacturer() + " " + screen->model() + " " + screen->serialNumber() + " on " +
            screen->name())
        .toStdString();
}

ViewLayout StreamView::layout() const {
    ViewLayout layout{.windowWidth = double(width()),
                      .windowHeight = double(height()),
                      .devicePixelRatio = devicePixelRatio(),
                      .inchesWide = inchesWide_,
                      .logicalPerInch = std::nullopt};
    if (auto* screen = this->screen()) {
        const auto measured = calibration_ ? calibration_->perInch(*monitor()) : std::nullopt;
        layout.logicalPerInch =
            measured ? measured : plausibleDensity(screen->physicalDotsPerInchX());
    }
    const auto& picture = waiting_.waiting() ? waiting_.waiting() : shown_;
    const PixelSize size = picture ? PixelSize{picture->width(), picture->height()} : expected_;
    layout.pictureWidth = size.width;
    layout.pictureHeight = size.height;
    const PixelSize room = layout.overhang(mode_);
    layout.panX = std::clamp(panX_, 0.0, double(room.width));
    layout.panY = std::clamp(panY_, 0.0, double(room.height));
    return layout;
}

void StreamView::initializeGL() {
    initializeOpenGLFunctions();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture_);
    textures_.create();
    program_.addShaderFromSourceCode(QOpenGLShader::Vertex, vertexShader);
    const std::string_view fragment = ColourConversion::fragmentShader();
    program_.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                     QByteArray(fragment.data(), qsizetype(fragment.size())));
    program_.bindAttributeLocation("corner", 0);
    if (!program_.link())
        failedProgram_ = "The picture cannot be drawn: " + program_.log().toStdString();
}

void StreamView::paintGL() {
    const auto start = std::chrono::steady_clock::now();
    if (auto picture = waiting_.take()) {
        if (picture->width() > largestTexture_ || picture->height() > largestTexture_) {
            refused_ = "A picture of " + std::to_string(picture->width()) + " × " +
                       std::to_string(picture->height()) +
                       " pixels is larger than this graphics card draws.";
        } else {
            refused_.reset();
            shown_ = std::move(picture);
            swapPending_ = true;
        }
    }
    drawPicture();
    if (swapPending_) {
        statistics_.drawn(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    drawText(*this);
    drawBadge(*this);
}

PixelSize StreamView::framePixels() const {
    return {int(std::lround(width() * devicePixelRatio())),
            int(std::lround(height() * devicePixelRatio()))};
}

void StreamView::drawPicture() {
    // The painter that draws the text next finds the context as it left it.
    const SavedGlState saved(*this);
    const bool drawing = shown_ && program_.isLinked();
    const PixelRect place =
        drawing ? screenPixels(layout().place(mode_), devicePixelRatio()) : PixelRect{};
    const PixelSize frame = framePixels();
    // Nothing of the last frame is kept; the picture covers all but the bars, and
    // a software renderer spends a millisecond or two clearing a whole window.
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    for (const PixelRect& bar : barsAround(place, frame)) {
        glScissor(bar.x, frame.height - bar.y - bar.height, bar.width, bar.height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    if (!drawing) return;
    textures_.hold(shown_, place);
    // GL counts rows from the bottom.
    glViewport(place.x, frame.height - place.y - place.height, place.width, place.height);
    program_.bind();
    textures_.bind();
    program_.setUniformValue("lumaPlane", 0);
    program_.setUniformValue("bluePlane", 1);
    program_.setUniformValue("redPlane", 2);
    const ColourConversion colour = ColourConversion::of(shown_->matrix(), shown_->fullRange());
    program_.setUniformValue("offsets",
                             QVector2D(float(colour.lumaOffset), float(colour.chromaOffset)));
    program_.setUniformValue("scales",
                             QVector2D(float(colour.lumaScale), float(colour.chromaScale)));
    program_.setUniformValue("coefficients",
                             QVector4D(float(colour.redFromRed), float(colour.greenFromBlue),
                                       float(colour.greenFromRed), float(colour.blueFromBlue)));
    program_.enableAttributeArray(0);
    program_.setAttributeArray(0, GL_FLOAT, corners.data(), 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program_.disableAttributeArray(0);
}

void StreamView::drawText(QPaintDevice& device) {
    OverlayContent content{.panel = std::nullopt, .lines = text_, .notes = notes_};
    if (auto why = problem()) content.lines.push_back(*why);
    if (panel_) {
        content.panel = PanelContent{*panel_, graph_.samples(std::chrono::steady_clock::now())};
    }
    if (!content.panel && content.lines.empty() && content.notes.empty()) {
        overlayBoxes_.clear();
        return;
    }
    QPainter painter(&device);
    QFont font = painter.font();
    font.setPointSizeF(10);
    painter.setFont(font);
    overlayBoxes_ = paintOverlay(painter, QSize(width(), height()), content);
}

// Over the text: a long line never hides it.
void StreamView::drawBadge(QPaintDevice& device) {
    if (!badge_ || !badge_->shown()) return;
    QPainter painter(&device);
    badge_->paint(painter, QSize(width(), height()));
}

void StreamView::swapped() {
    if (!swapPending_) return;
    swapPending_ = false;
    const auto latency = latency_.of(*shown_);
    statistics_.onScreen(latency);
    if (latency) graph_.add(*latency, std::chrono::steady_clock::now());
    // Flushed line by line: a benchmark reads it while the viewer runs, and ends it.
    if (latency && latencyLog_.is_open()) latencyLog_ << *latency << std::endl;
}

void StreamView::logLatencies(const std::filesystem::path& file) {
    latencyLog_.open(file, std::ios::app);
}

QImage StreamView::grabFrame() {
    if (!isValid()) return {};
    makeCurrent();
    const PixelSize size = framePixels();
    QOpenGLFramebufferObject frame(size.width, size.height);
    frame.bind();
    drawPicture();
    QOpenGLPaintDevice device(size.width, size.height);
    device.setDevicePixelRatio(devicePixelRatio());
    drawText(device);
    drawBadge(device);
    QImage image = frame.toImage();
    frame.release();
    doneCurrent();
    return image;
}

void StreamView::touch(TouchPhase phase, QPointF at) {
    auto fraction = fractionAt(layout().place(mode_), at.x(), at.y());
    if (!fraction) return;
    if (phase == TouchPhase::down && !fraction->inside())
        return;  // a press on the bars is no touch
    touching_ = phase != TouchPhase::up;
    send_(Kind::touch, TouchMessage{phase, float(fraction->x), float(fraction->y)}.encode());
}

void StreamView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !touching_) touch(TouchPhase::down, event->position());
}

void StreamView::mouseMoveEvent(QMouseEvent* event) {
    if (touching_) touch(TouchPhase::moved, event->position());
}

void StreamView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && touching_) touch(TouchPhase::up, event->position());
}

void StreamView::wheelEvent(QWheelEvent* event) {
    const PixelSize room = layout().overhang(mode_);
    if (room.width > 0 || room.height > 0) {
        // Shift turns a vertical wheel sideways, as in every scrolled view.
        QPoint turned = event->angleDelta();
        if (event->modifiers() & Qt::ShiftModifier) turned = {turned.y(), turned.x()};
        const ViewLayout now = layout();
        setPan(
            std::clamp(now.panX - turned.x() / wheelNotch * panPerNotch, 0.0, double(room.width)),
            std::clamp(now.panY - turned.y() / wheelNotch * panPerNotch, 0.0, double(room.height)));
        return;
    }
    const double notches = event->angleDelta().y() / wheelNotch;
    if (notches != 0) send_(Kind::crown, CrownMessage{float(notches)}.encode());
}

}  // namespace kestrow::viewer
