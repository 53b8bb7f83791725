// The EGL and OpenGL ES functions the preview calls, looked up when the
// first preview is made rather than linked: a program that takes the
// preview library still starts, and does everything else, on a machine
// without EGL, where a preview is then a clear failure.
#pragma once

// With prototypes off, the headers give only types and the PFN typedefs, leaving each API name
// free for the pointer of the same name declared below.
#define EGL_EGL_PROTOTYPES 0
#define GL_GLES_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <string>

namespace quarnel::preview {

// X-macro list: each entry pairs a pointer type with the exact symbol name that gl_api.cpp defines
// and looks up in the EGL library. A new EGL call must be added here before code may use it, and a
// name the library lacks makes every preview fail to load.
#define QUARNEL_EGL_FUNCTIONS(X)                               \
    X(PFNEGLGETERRORPROC, eglGetError)                         \
    X(PFNEGLQUERYSTRINGPROC, eglQueryString)                   \
    X(PFNEGLGETPROCADDRESSPROC, eglGetProcAddress)             \
    X(PFNEGLGETPLATFORMDISPLAYPROC, eglGetPlatformDisplay)     \
    X(PFNEGLINITIALIZEPROC, eglInitialize)                     \
    X(PFNEGLBINDAPIPROC, eglBindAPI)                           \
    X(PFNEGLCHOOSECONFIGPROC, eglChooseConfig)                 \
    X(PFNEGLCREATECONTEXTPROC, eglCreateContext)               \
    X(PFNEGLCREATEPBUFFERSURFACEPROC, eglCreatePbufferSurface) \
    X(PFNEGLMAKECURRENTPROC, eglMakeCurrent)                   \
    X(PFNEGLDESTROYSURFACEPROC, eglDestroySurface)             \
    X(PFNEGLDESTROYCONTEXTPROC, eglDestroyContext)             \
    X(PFNEGLRELEASETHREADPROC, eglReleaseThread)

// The same kind of list for the OpenGL ES calls, looked up in the GLES library. It must name every
// gl function that the drawing code calls, because with prototypes off an unlisted name has no
// declaration and will not compile.
#define QUARNEL_GLES_FUNCTIONS(X)                                                \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                     \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                         \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                               \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                             \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                               \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                               \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                         \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                 \
    X(PFNGLCLEARPROC, glClear)                                                   \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                         \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                   \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                   \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                     \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                   \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                         \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                   \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                       \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                     \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                         \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                           \
    X(PFNGLDISABLEPROC, glDisable)                                               \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                         \
    X(PFNGLENABLEPROC, glEnable)                                                 \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)               \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)               \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                         \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                               \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                             \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                               \
    X(PFNGLGETERRORPROC, glGetError)                                             \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                       \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                     \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                             \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                         \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                       \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                       \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                         \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                       \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                     \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                           \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                         \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                             \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                         \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                       \
    X(PFNGLVIEWPORTPROC, glViewport)

// Each pointer has the same name as the API function, so the drawing code reads as plain GL calls;
// each stays null until loadGlFunctions succeeds.
#define QUARNEL_DECLARE_FUNCTION(type, name) extern type name;
QUARNEL_EGL_FUNCTIONS(QUARNEL_DECLARE_FUNCTION)
QUARNEL_GLES_FUNCTIONS(QUARNEL_DECLARE_FUNCTION)
#undef QUARNEL_DECLARE_FUNCTION

// Loads the EGL and OpenGL ES libraries (GLVND's, which hand the calls to
// Mesa) once for the process and fills in the functions above. Returns
// false, with the reason in *error, where a library or a function is missing;
// then no function above may be called.
bool loadGlFunctions(std::string *error);

}  // namespace quarnel::preview
