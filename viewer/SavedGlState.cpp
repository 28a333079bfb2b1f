#include "viewer/SavedGlState.h"

namespace kestrow::viewer {

SavedGlState::SavedGlState(QOpenGLFunctions& gl) : gl_(gl) {
    gl_.glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
    gl_.glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength_);
    gl_.glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    for (int unit = 0; unit < units; ++unit) {
        gl_.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        gl_.glGetIntegerv(GL_TEXTURE_BINDING_2D, &textures_[std::size_t(unit)]);
    }
    gl_.glActiveTexture(GLenum(activeTexture_));
    gl_.glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    gl_.glGetIntegerv(GL_VIEWPORT, viewport_.data());
    gl_.glGetIntegerv(GL_SCISSOR_BOX, scissor_.data());
    scissorTest_ = gl_.glIsEnabled(GL_SCISSOR_TEST);
    gl_.glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour_.data());
}

SavedGlState::~SavedGlState() {
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength_);
    for (int unit = 0; unit < units; ++unit) {
        gl_.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        gl_.glBindTexture(GL_TEXTURE_2D, GLuint(textures_[std::size_t(unit)]));
    }
    gl_.glActiveTexture(GLenum(activeTexture_));
    gl_.glUseProgram(GLuint(program_));
    gl_.glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    gl_.glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
    if (scissorTest_) {
        gl_.glEnable(GL_SCISSOR_TEST);
    } else {
        gl_.glDisable(GL_SCISSOR_TEST);
    }
    gl_.glClearColor(clearColour_[0], clearColour_[1], clearColour_[2], clearColour_[3]);
}

}  // namespace kestrow::viewer
