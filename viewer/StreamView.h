#pragma once

#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWindow>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "client/StampLatency.h"
#include "shared/ControlMessages.h"
#include "shared/Kind.h"
#include "viewer/DrawStatistics.h"
#include "viewer/LatencyGraph.h"
#include "viewer/MonitorCalibration.h"
#include "viewer/OverlayPainting.h"
#include "viewer/PictureSlot.h"
#include "viewer/PictureTextures.h"
#include "viewer/RecordingBadge.h"
#include "viewer/ViewGeometry.h"

namespace kestrow::client {
class Picture;
}

namespace kestrow::viewer {

// Draws the stream's pictures and turns the mouse into the device's finger. Only
// the latest picture is kept: one that a newer one replaces before it is drawn is
// skipped (and counted). The planes go up as three textures of the size the
// picture is drawn at (see PictureTextures), and a shader converts them to RGB;
// nothing is redrawn until a picture, the window or the text changes. The
// statistics panel, text lines (status, help) and notes are drawn over the
// picture, wrapped to the window's width. A picture larger than the window
// (1:1, true size) shows from its top left, moved by a pan: the wheel pans it,
// where it would otherwise turn the crown. A window of its own,
// drawn straight into its framebuffer: a widget's would be copied into its
// window's once more for every picture, which costs a software renderer more
// than drawing the picture. A stream window embeds it in a container widget;
// keys pressed while it has the focus are the stream window's to handle.
// Everything on the GUI thread.
class StreamView : public QOpenGLWindow, protected QOpenGLFunctions {
  public:
    using Picture = client::Picture;
    using Send = std::function<void(Kind, Bytes)>;

    explicit StreamView(Send send);
    ~StreamView() override;

    void show(std::shared_ptr<const Picture> picture);
    // The device's screen in inches, from its hello; nothing when unknown.
    void setInchesWide(std::optional<double> inches);
    void setSizeMode(SizeMode mode);
    SizeMode sizeMode() const { return mode_; }
    // The size the hello announces, which the layout takes until a picture comes.
    void expectPicture(PixelSize size);
    void setText(std::vector<std::string> lines);
    void setNotes(std::vector<NotesOverlay::Shown> notes);
    // The statistics panel's figures; nothing hides it.
    void setPanel(std::optional<std::vector<PanelRow>> rows);
    const std::optional<std::vector<PanelRow>>& panel() const { return panel_; }
    // Where the overlay's boxes were drawn last (logical pixels): the panel's, the
    // lines', the notes'.
    const std::vector<QRect>& overlayBoxes() const { return overlayBoxes_; }

    // Scrolls a picture larger than the view (logical pixels from its left and top
    // edges; kept within its overhang).
    void setPan(double x, double y);
    // Called whenever the layout may have changed: the view's size, the picture's,
    // the size mode, the pan.
    void onLayout(std::function<void()> changed) { layoutChanged_ = std::move(changed); }
    // Drawn over the picture while it is shown (a recording); the owner keeps it.
    void setBadge(const RecordingBadge* badge) { badge_ = badge; }

    // The densities measured with the ruler, which win over the monitors' own.
    void setCalibration(const MonitorCalibration* calibration);
    // The key of the monitor the view is on, for its calibration.
    std::optional<std::string> monitor() const;

    // Where the current picture goes, from the window's size, the screen's
    // density (as measured, else as reported) and pixel ratio.
    ViewLayout layout() const;
    // The picture drawn last, for screenshots.
    std::shared_ptr<const Picture> current() const { return shown_; }
    // Why pictures are not drawn, as the view says over them; nothing when they are.
    std::optional<std::string> problem() const {
        return failedProgram_ ? failedProgram_ : refused_;
    }
    DrawStatistics& statistics() { return statistics_; }
    // Appends each shown picture's glass to glass (ms) to the file, a line each,
    // for benchmarks; pictures without the stand-in's frame stamp, or without a new
    // drawing (see StampLatency), add nothing.
    void logLatencies(const std::filesystem::path& file);
    // The pictures from now on are another connection's: the first shows the screen
    // as it was when it began.
    void newStream() { latency_ = {}; }
    // What the view shows, in screen pixels: drawn anew into a framebuffer of its
    // own and read back, as the window's back buffer holds nothing defined after a
    // swap. Null before the view was first shown.
    QImage grabFrame();

  protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    const MonitorCalibration* calibration_ = nullptr;  // the window's
    PixelSize framePixels() const;
    void drawPicture();
    void drawText(QPaintDevice& device);
    void relaidOut();
    void drawBadge(QPaintDevice& device);
    void swapped();
    void touch(TouchPhase phase, QPointF at);

    Send send_;
    PictureSlot waiting_;                   // decoded, not yet drawn
    std::shared_ptr<const Picture> shown_;  // in the textures
    bool swapPending_ = false;              // shown_ was drawn and awaits its swap
    std::optional<double> inchesWide_;
    SizeMode mode_ = SizeMode::fit;
    std::vector<std::string> text_;
    std::vector<NotesOverlay::Shown> notes_;
    std::optional<std::vector<PanelRow>> panel_;
    std::vector<QRect> overlayBoxes_;
    LatencyGraph graph_;  // the glass to glass of the pictures shown lately, for the panel
    double panX_ = 0;
    double panY_ = 0;
    std::function<void()> layoutChanged_;
    PixelSize laidOutPicture_;  // the picture size the layout was last told of
    PixelSize expected_;        // from the hello
    const RecordingBadge* badge_ = nullptr;
    bool touching_ = false;
    DrawStatistics statistics_;
    std::ofstream latencyLog_;
    client::StampLatency latency_;  // of the pictures shown

    QOpenGLShaderProgram program_;
    PictureTextures textures_;
    GLint largestTexture_ = 0;
    std::optional<std::string> failedProgram_;  // why no picture can be drawn
    std::optional<std::string> refused_;        // why the last picture was not drawn
};

}  // namespace kestrow::viewer
