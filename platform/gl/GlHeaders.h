// The OpenGL entry points: through epoxy on the desktop (desktop GL or GLES, whichever context
// there is), straight from emscripten's GL ES 3.0 headers in the browser (WebGL2).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace platform::gl {

// True for a desktop OpenGL context, false for OpenGL ES (and WebGL).
inline bool ContextIsDesktopGl() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return epoxy_is_desktop_gl();
#endif
}

// The context's version, as major * 10 + minor.
inline int ContextGlVersion() {
#ifdef __EMSCRIPTEN__
  return 30;  // WebGL2 is GL ES 3.0
#else
  return epoxy_gl_version();
#endif
}

}  // namespace platform::gl
