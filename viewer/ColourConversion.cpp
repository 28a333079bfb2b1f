#include "viewer/ColourConversion.h"

#include <algorithm>

namespace kestrow::viewer {

ColourConversion ColourConversion::of(Matrix matrix, bool fullRange) {
    struct Weights {
        double red, blue;
    };
    const Weights weights = matrix == Matrix::bt709    ? Weights{0.2126, 0.0722}
                            : matrix == Matrix::bt2020 ? Weights{0.2627, 0.0593}
                                                       : Weights{0.299, 0.114};
    const double green = 1 - weights.red - weights.blue;
    ColourConversion conversion;
    conversion.lumaOffset = fullRange ? 0 : 16.0 / 255;
    conversion.lumaScale = fullRange ? 1 : 255.0 / 219;
    conversion.chromaOffset = 128.0 / 255;
    conversion.chromaScale = fullRange ? 1 : 255.0 / 224;
    conversion.redFromRed = 2 * (1 - weights.red);
    conversion.blueFromBlue = 2 * (1 - weights.blue);
    conversion.greenFromBlue = -2 * weights.blue * (1 - weights.blue) / green;
    conversion.greenFromRed = -2 * weights.red * (1 - weights.red) / green;
    return conversion;
}

std::array<double, 3> ColourConversion::rgb(int luma, int blueDifference, int redDifference) const {
    const double y = (luma / 255.0 - lumaOffset) * lumaScale;
    const double cb = (blueDifference / 255.0 - chromaOffset) * chromaScale;
    const double cr = (redDifference / 255.0 - chromaOffset) * chromaScale;
    auto unit = [](double value) { return std::clamp(value, 0.0, 1.0); };
    return {unit(y + redFromRed * cr), unit(y + greenFromBlue * cb + greenFromRed * cr),
            unit(y + blueFromBlue * cb)};
}

std::string_view ColourConversion::fragmentShader() {
    return "uniform sampler2D lumaPlane;\n"
           "uniform sampler2D bluePlane;\n"
           "uniform sampler2D redPlane;\n"
           "uniform vec2 offsets;\n"
           "uniform vec2 scales;\n"
           "uniform vec4 coefficients;\n"
           "varying vec2 place;\n"
           "void main() {\n"
           "    float y = (texture2D(lumaPlane, place).r - offsets.x) * scales.x;\n"
           "    float cb = (texture2D(bluePlane, place).r - offsets.y) * scales.y;\n"
           "    float cr = (texture2D(redPlane, place).r - offsets.y) * scales.y;\n"
           "    vec3 colour = vec3(y + coefficients.x * cr, y + coefficients.y * cb + "
           "coefficients.z * cr,\n"
           "                       y + coefficients.w * cb);\n"
           "    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);\n"
           "}\n";
}

}  // namespace kestrow::viewer
