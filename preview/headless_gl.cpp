/*
 * Makes an OpenGL ES 3 context current on the calling thread with no window, using the EGL device
 * that Mesa marks as software. start loads the GL functions, asks softwareDisplay for that
 * device's display, then initialises it, binds the ES API, picks a config, creates the context and
 * makes it current. A 1x1 pbuffer is created only when surfaceless contexts are not offered. Every
 * failing step writes a reason into *error and returns null. The partly built object is then
 * destroyed, and its destructor undoes only what was recorded after display_ was set.
 */
#include "preview/headless_gl.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "preview/gl_api.h"

namespace quarnel::preview {
namespace {

// Compares whole space-separated tokens, so a name never matches inside a longer one. A null list
// counts as having no extensions.
bool hasExtension(const char *list, std::string_view name) {
    if (list == nullptr) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == name) return true;
        // After the last token, end is npos and end + 1 wraps to zero, so without this break the
        // loop would never shrink rest.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// eglGetError returns and clears the thread's last error, so this must run straight after the
// failing call. A code of 255 prints as 0x00FF.
std::string eglFault(const char *what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

constexpr const char *kPackagesHint =
    "; the preview needs Mesa's EGL and software rasteriser (Debian: libegl-mesa0, libgl1-mesa-dri)";

// Mesa's software device: the same rasteriser on every machine, with or
// without a GPU, and no display server or environment variable needed.
EGLDisplay softwareDisplay(std::string *error) {
    // Querying EGL_NO_DISPLAY lists the client extensions. A null result, where these are not
    // supported, reads as no extensions.
    const char *clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_EXT_device_enumeration") ||
        !hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
        *error = "EGL cannot list rendering devices" + std::string(kPackagesHint);
        return EGL_NO_DISPLAY;
    }
    // Extension entry points are looked up at run time rather than linked by name.
    const auto queryDevices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    const auto queryDeviceString =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (queryDevices == nullptr || queryDeviceString == nullptr) {
        *error = "EGL lacks its device functions" + std::string(kPackagesHint);
        return EGL_NO_DISPLAY;
    }
    EGLint count = 0;
    // A call with no array only reports how many devices there are.
    if (!queryDevices(0, nullptr, &count) || count <= 0) {
        *error = eglFault("EGL found no rendering device") + kPackagesHint;
        return EGL_NO_DISPLAY;
    }
    std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
    // The second call fills the array and may lower count. The loop below uses the count it
    // returns.
    if (!queryDevices(count, devices.data(), &count)) {
        *error = eglFault("EGL could not list its rendering devices");
        return EGL_NO_DISPLAY;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        // The first device advertising the software extension is used, and later ones are never
        // tried, even if opening this one fails.
        if (!hasExtension(queryDeviceString(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software"))
            continue;
        const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        // The error is set only on failure; the display, valid or not, is returned either way.
        if (display == EGL_NO_DISPLAY) *error = eglFault("EGL could not open the software device");
        return display;
    }
    *error = "EGL found no software rendering device" + std::string(kPackagesHint);
    return EGL_NO_DISPLAY;
}

}  // namespace

std::unique_ptr<HeadlessGl> HeadlessGl::start(std::string *error) {
    if (!loadGlFunctions(error)) {
        *error += kPackagesHint;
        return nullptr;
    }
    // The object exists before any EGL resource, so every later return frees what was made through
    // the destructor.
    std::unique_ptr<HeadlessGl> gl(new HeadlessGl);
    const EGLDisplay display = softwareDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        *error = eglFault("EGL could not start the software device") + kPackagesHint;
        return nullptr;
    }
    // Recorded only once eglInitialize has succeeded, so the destructor never touches an
    // uninitialised display.
    gl->display_ = display;
    // The bound API is per thread and decides what kind of context eglCreateContext below makes.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        *error = eglFault("EGL offers no OpenGL ES");
        return nullptr;
    }

    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // Asks for one config. The call can succeed while matching none, which configs < 1 catches.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        *error = eglFault("EGL offers no configuration for OpenGL ES 3");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    gl->context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (gl->context_ == EGL_NO_CONTEXT) {
        *error = eglFault("EGL could not create an OpenGL ES 3 context");
        return nullptr;
    }
    // The picture goes to a framebuffer object; a surface is only made
    // where the context cannot be current without one.
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        // The smallest surface there is: it exists only so the context can be made current.
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        gl->surface_ = eglCreatePbufferSurface(display, config, surfaceAttributes);
        if (gl->surface_ == EGL_NO_SURFACE) {
            *error = eglFault("EGL could not create a surface");
            return nullptr;
        }
    }
    // When surfaceless contexts are offered, surface_ is still null and the context is made
    // current with no surface.
    if (!eglMakeCurrent(display, gl->surface_, gl->surface_, gl->context_)) {
        *error = eglFault("EGL could not make the OpenGL ES context current");
        return nullptr;
    }
    return gl;
}

// Unbinds the context before destroying it and its surface, then releases the thread's EGL state.
HeadlessGl::~HeadlessGl() {
    if (display_ == nullptr) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != nullptr) eglDestroySurface(display_, surface_);
    if (context_ != nullptr) eglDestroyContext(display_, context_);
    // The display stays initialised for the process: EGL hands the same one
    // to the next preview, which then starts without loading the driver
    // again, and the driver's own memory is not lost at each unload.
    eglReleaseThread();
}

}  // namespace quarnel::preview
