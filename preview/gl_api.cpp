/*
 * Defines one null function pointer per entry in the two lists and fills them on the first
 * loadGlFunctions call; the outcome and its reason are kept for the process, so later calls repeat
 * a failure without retrying.
 */
#include "preview/gl_api.h"

#include <dlfcn.h>

#include <mutex>

namespace quarnel::preview {

#define QUARNEL_DEFINE_FUNCTION(type, name) type name = nullptr;
QUARNEL_EGL_FUNCTIONS(QUARNEL_DEFINE_FUNCTION)
QUARNEL_GLES_FUNCTIONS(QUARNEL_DEFINE_FUNCTION)
#undef QUARNEL_DEFINE_FUNCTION

namespace {

constexpr const char *kEglLibrary = "libEGL.so.1";
constexpr const char *kGlesLibrary = "libGLESv2.so.2";

// The libraries stay loaded for the process, like the display made with them.
bool load(std::string *error) {
    void *egl = dlopen(kEglLibrary, RTLD_NOW | RTLD_LOCAL);
    // The GLES library is tried only once EGL has loaded, so the error names the first library
    // missing.
    void *gles = egl == nullptr ? nullptr : dlopen(kGlesLibrary, RTLD_NOW | RTLD_LOCAL);
    if (egl == nullptr || gles == nullptr) {
        const char *reason = dlerror();
        *error = std::string("cannot load ") + (egl == nullptr ? kEglLibrary : kGlesLibrary) + ": " +
                 (reason != nullptr ? reason : "not found");
        return false;
    }
    const char *missing = nullptr;
    const auto find = [&](void *library, const char *name) {
        void *function = dlsym(library, name);
        // Every lookup still runs; only the first missing name is reported.
        if (function == nullptr && missing == nullptr) missing = name;
        return function;
    };
#define QUARNEL_FIND_EGL(type, name) name = reinterpret_cast<type>(find(egl, #name));
#define QUARNEL_FIND_GLES(type, name) name = reinterpret_cast<type>(find(gles, #name));
    QUARNEL_EGL_FUNCTIONS(QUARNEL_FIND_EGL)
    QUARNEL_GLES_FUNCTIONS(QUARNEL_FIND_GLES)
#undef QUARNEL_FIND_EGL
#undef QUARNEL_FIND_GLES
    if (missing != nullptr) {
        *error = std::string("the EGL or OpenGL ES library lacks ") + missing;
        return false;
    }
    return true;
}

}  // namespace

bool loadGlFunctions(std::string *error) {
    static std::once_flag once;
    static bool loaded = false;
    static std::string reason;
    // call_once runs load once even with concurrent callers, and each caller then sees the
    // finished result.
    std::call_once(once, [] { loaded = load(&reason); });
    if (!loaded) *error = reason;
    return loaded;
}

}  // namespace quarnel::preview
