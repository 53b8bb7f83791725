/*
 * Renders a Scene off-screen with the current OpenGL ES 3 context and returns it as a top-down RGB
 * Image. drawScene fits the view, picks a sample count, builds a multisampled colour and depth
 * framebuffer plus a single-sample resolve target, clears, draws each layer range in its palette
 * colour, resolves by blit and reads the pixels back. GlObjects owns every name it creates and
 * deletes them on every return path; names still 0 are ignored by GL's delete calls.
 * loadGlFunctions must have succeeded first, since every gl call goes through its pointers.
 */
#include "preview/draw.h"

#include <algorithm>
#include <array>

#include "preview/gl_api.h"
#include "preview/preview.h"
#include "preview/view_fit.h"

namespace quarnel::preview {
namespace {

// The normal is flat, so each triangle shades with a single value taken from one of its corners.
constexpr const char *kVertexShader = R"(#version 300 es
uniform mat4 view;
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
flat out vec3 faceNormal;
void main() {
    faceNormal = normal;
    gl_Position = view * vec4(position, 1.0);
}
)";

// Both sides of a face are lit: the file holds every triangle in both
// windings, so whichever side faces the eye is the one a viewer shows.
constexpr const char *kFragmentShader = R"(#version 300 es
precision highp float;
uniform vec3 colour;
uniform vec3 light;
flat in vec3 faceNormal;
out vec4 pixel;
void main() {
    vec3 n = gl_FrontFacing ? faceNormal : -faceNormal;
    pixel = vec4(colour * (0.45 + 0.55 * max(dot(n, light), 0.0)), 1.0);
}
)";

// From over the viewer's left shoulder, so that the three faces of a box the
// camera sees get three different shades.
constexpr std::array<float, 3> kLight = {0.3807498f, 0.7614996f, 0.5235310f};

// Anti-aliasing samples. They are left out above a picture size, to keep the
// renderer's memory within reason, and where the triangles would cover the
// picture many times over (a tangle of large triangles, one behind another):
// each sample costs the software rasteriser as much as a pixel, and such a
// picture shows no clean edges to smooth.
constexpr GLint kSamples = 4;
// 2048 × 2048, that is 4,194,304 pixels.
constexpr double kLargestSampledPicture = 2048.0 * 2048.0;
constexpr double kLargestSampledCover = 12;  // times the picture's area

// framebuffers[0] holds the multisampled colour and depth renderbuffers 0 and 1; framebuffers[1]
// holds renderbuffer 2, the single-sample colour the picture is resolved into.
struct GlObjects {
    GLuint program = 0, buffer = 0, vertexArray = 0;
    std::array<GLuint, 2> framebuffers{};  // drawn into, resolved into
    std::array<GLuint, 3> renderbuffers{};

    ~GlObjects() {
        glDeleteRenderbuffers(3, renderbuffers.data());
        glDeleteFramebuffers(2, framebuffers.data());
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &buffer);
        glDeleteProgram(program);
    }
};

// Returns the shader name, or 0 with the compiler's log in *error; a failed shader is deleted
// here.
GLuint compile(GLenum type, const char *source, std::string *error) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    std::array<char, 1024> log{};
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    *error = std::string("OpenGL ES could not compile the preview's shader: ") + log.data();
    glDeleteShader(shader);
    return 0;
}

// The shaders are deleted once attached, so the program alone keeps them alive and GlObjects has
// only the program to free.
bool linkProgram(GlObjects &gl, std::string *error) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (vertex == 0) return false;
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return false;
    }
    gl.program = glCreateProgram();
    glAttachShader(gl.program, vertex);
    glAttachShader(gl.program, fragment);
    glLinkProgram(gl.program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(gl.program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) *error = "OpenGL ES could not link the preview's shaders";
    return linked == GL_TRUE;
}

// Returns kSamples or 0. The scene's viewArea is scaled to pixels by pixelsPerUnit squared.
// Example 1024 × 1024: 1,048,576 pixels is under the limit, so sampling stays on while cover is at
// most 12,582,912.
GLint samplesFor(const Scene &scene, const View &view, int width, int height) {
    const double pixels = static_cast<double>(width) * height;
    const double cover = scene.viewArea * view.pixelsPerUnit * view.pixelsPerUnit;
    return pixels <= kLargestSampledPicture && cover <= kLargestSampledCover * pixels ? kSamples : 0;
}

bool makeFramebuffers(GlObjects &gl, int width, int height, GLint wantedSamples, std::string *error) {
    GLint largest = 0, samples = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    if (width > largest || height > largest) {
        *error = "the renderer draws at most " + std::to_string(largest) + " pixels a side";
        return false;
    }
    // Clamped to what the context offers; 0 asks for single-sample storage.
    samples = std::min(samples, wantedSamples);

    glGenFramebuffers(2, gl.framebuffers.data());
    glGenRenderbuffers(3, gl.renderbuffers.data());
    glBindRenderbuffer(GL_RENDERBUFFER, gl.renderbuffers[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, gl.renderbuffers[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, gl.renderbuffers[2]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);

    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffers[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.renderbuffers[2]);
    const bool resolveComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gl.renderbuffers[1]);
    const bool drawComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // glGetError also catches a storage call that failed, for instance for lack of memory.
    if (!resolveComplete || !drawComplete || glGetError() != GL_NO_ERROR) {
        *error = "OpenGL ES could not make a " + std::to_string(width) + "x" + std::to_string(height) +
                 " framebuffer";
        return false;
    }
    return true;
}

// All layers share one buffer of interleaved corners: position at offset 0, normal three floats
// in.
void drawLayers(GlObjects &gl, const Scene &scene, const View &view) {
    glGenBuffers(1, &gl.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, gl.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.corners.size() * sizeof(float)),
                 scene.corners.data(), GL_STATIC_DRAW);
    glGenVertexArrays(1, &gl.vertexArray);
    glBindVertexArray(gl.vertexArray);
    constexpr GLsizei stride = kFloatsPerCorner * sizeof(float);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void *>(3 * sizeof(float)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);

    glUseProgram(gl.program);
    glUniformMatrix4fv(glGetUniformLocation(gl.program, "view"), 1, GL_FALSE, view.matrix.data());
    glUniform3fv(glGetUniformLocation(gl.program, "light"), 1, kLight.data());
    const GLint colour = glGetUniformLocation(gl.program, "colour");
    for (const LayerRange &layer : scene.layers) {
        // Layers past the palette's end wrap round to its first colours.
        const Rgb &rgb = kLayerColours[static_cast<std::size_t>(layer.layer) % kLayerColours.size()];
        glUniform3f(colour, rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(layer.firstCorner),
                     static_cast<GLsizei>(layer.cornerCount));
    }
}

}  // namespace

std::optional<Image> drawScene(const Scene &scene, int width, int height, std::string *error) {
    GlObjects gl;
    const View view = fitView(scene, width, height);
    // On failure GlObjects still frees any names made so far.
    if (!makeFramebuffers(gl, width, height, samplesFor(scene, view, width, height), error))
        return std::nullopt;

    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffers[0]);
    glViewport(0, 0, width, height);
    glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f);
    // Cleared even for an empty scene, so that case returns a plain background picture.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!scene.empty()) {
        if (!linkProgram(gl, error)) return std::nullopt;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Off so both windings reach the fragment shader, which lights whichever side faces the
        // eye.
        glDisable(GL_CULL_FACE);
        drawLayers(gl, scene, view);
    }

    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffers[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.framebuffers[1]);
    // Resolves the multisampled drawing into framebuffers[1], which glReadPixels can read.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffers[1]);
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgba(w * h * 4);
    // Rows come back packed with no padding, matching the rgba vector's layout.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Checked once here, so it reports a fault from any call since makeFramebuffers.
    if (const GLenum fault = glGetError(); fault != GL_NO_ERROR) {
        *error = "OpenGL ES failed while drawing the preview (error " + std::to_string(fault) + ")";
        return std::nullopt;
    }

    // OpenGL's rows run from the bottom up.
    Image image{width, height, std::vector<std::uint8_t>(w * h * 3)};
    for (std::size_t y = 0; y < h; ++y) {
        // Output row y is read from source row h - 1 - y, and alpha is dropped.
        const std::uint8_t *from = rgba.data() + (h - 1 - y) * w * 4;
        std::uint8_t *to = image.pixels.data() + y * w * 3;
        for (std::size_t x = 0; x < w; ++x) {
            to[x * 3 + 0] = from[x * 4 + 0];
            to[x * 3 + 1] = from[x * 4 + 1];
            to[x * 3 + 2] = from[x * 4 + 2];
        }
    }
    return image;
}

}  // namespace quarnel::preview
