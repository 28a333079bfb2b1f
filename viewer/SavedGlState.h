#pragma once

#include <QOpenGLFunctions>

#include <array>

namespace kestrow::viewer {

// The parts of a context's state that drawing a picture changes, as they were
// when this was made, and put back when it goes. Qt's painter draws the text over
// the picture in the same context and takes much of that state as it left it: the
// glyphs it uploads, for one, assume its rows aligned to four bytes. With the
// context current, on its thread.
class SavedGlState {
  public:
    explicit SavedGlState(QOpenGLFunctions& gl);
    ~SavedGlState();
    SavedGlState(const SavedGlState&) = delete;
    SavedGlState& operator=(const SavedGlState&) = delete;

    // The texture units the picture's planes are bound to.
    static constexpr int units = 3;

  private:
    QOpenGLFunctions& gl_;
    GLint unpackAlignment_ = 4;
    GLint unpackRowLength_ = 0;
    GLint activeTexture_ = GL_TEXTURE0;
    std::array<GLint, units> textures_{};
    GLint program_ = 0;
    std::array<GLint, 4> viewport_{};
    std::array<GLint, 4> scissor_{};
    GLboolean scissorTest_ = GL_FALSE;
    std::array<GLfloat, 4> clearColour_{};
};

}  // namespace kestrow::viewer
