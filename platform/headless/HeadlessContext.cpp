/*
 * Draws engine frames off screen through an EGL context that has neither window nor surface, and
 * hands the pixels back as images. Create takes a share of the process-wide display, makes a
 * context current, builds the renderer on it, gives that to the engine's RenderWorld and registers
 * the drawing callback. Frames are drawn either by a whole engine step or by a direct DrawFrame,
 * and both ways end in ReadScreen. Teardown runs in reverse: the renderer goes while its context
 * is current, then the context, then the display share.
 */
#include "platform/headless/HeadlessContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "engine/input/Input.h"
#include "engine/render/RenderWorld.h"
#include "platform/gl/GlFrame.h"

namespace platform {
namespace {

std::string EglErrorText(const char* what) {
  char code[16];
  // eglGetError reports on the latest EGL call and resets the code, so this must run before any
  // other EGL call follows the failed one.
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  return std::string("headless GL: ") + what + " failed (EGL error " + code + ")";
}

// eglTerminate ends a display for every user at once, so the process shares one and counts;
// a background import draws its picture on a thread of its own.
EGLDisplay g_display = EGL_NO_DISPLAY;
// Guarded by g_displayMutex, as is g_display, which is an initialised display exactly while this
// is above zero.
int g_displayUsers = 0;
std::mutex g_displayMutex;

// The lock is held through initialisation, so a second thread waits and then shares the finished
// display. A failure leaves the count at zero, and the next caller tries afresh.
engine::Result<EGLDisplay> AcquireDisplay() {
  std::lock_guard lock(g_displayMutex);
  if (g_displayUsers > 0) {
    ++g_displayUsers;
    return g_display;
  }
  EGLDisplay display = EGL_NO_DISPLAY;
  // Asking with EGL_NO_DISPLAY lists the client extensions, which can be read before any display
  // exists.
  if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY)
    return engine::MakeError("headless GL: EGL has no surfaceless platform (Mesa's "
                             "EGL_MESA_platform_surfaceless)");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return engine::MakeError(EglErrorText("eglInitialize"));
  g_display = display;
  g_displayUsers = 1;
  return display;
}

void ReleaseDisplay() {
  std::lock_guard lock(g_displayMutex);
  // Two users: the first release leaves 1 and returns, the second reaches 0 and terminates the
  // display. The zero test keeps an unmatched release from making the count negative.
  if (g_displayUsers == 0 || --g_displayUsers > 0) return;
  eglTerminate(g_display);
  g_display = EGL_NO_DISPLAY;
}

}  // namespace

// Owns one context and one share of the display, so each early return in Create cleans up through
// the destructor. The display is stored only after AcquireDisplay succeeds; a failed acquire
// therefore releases nothing.
struct HeadlessContext::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;

  ~Egl() {
    if (context != EGL_NO_CONTEXT) {
      // EGL only marks a context for deletion while it is current, so it is unbound first. Another
      // context that is current on this thread is left alone.
      if (eglGetCurrentContext() == context)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, context);
    }
    if (display != EGL_NO_DISPLAY) ReleaseDisplay();
  }
};

engine::Result<std::unique_ptr<HeadlessContext>> HeadlessContext::Create(engine::Engine& engine,
                                                                         const HeadlessOptions& options) {
  auto egl = std::make_unique<Egl>();
  auto display = AcquireDisplay();
  if (!display) return engine::Error{display.ErrorMessage()};
  egl->display = *display;

  const bool es = options.api == gl::GlApi::ES;
  // The bound API is per-thread state and decides which kind of context eglCreateContext makes, so
  // it has to be set before that call.
  if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) return engine::MakeError(EglErrorText("eglBindAPI"));
  const EGLint desktopAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                                      EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  // Surfaceless: no config and no surface; the renderer draws into framebuffer objects.
  egl->context = eglCreateContext(egl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                  es ? esAttributes : desktopAttributes);
  if (egl->context == EGL_NO_CONTEXT) return engine::MakeError(EglErrorText("eglCreateContext"));
  if (!eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context))
    return engine::MakeError(EglErrorText("eglMakeCurrent"));

  const EGLContext c = egl->context;
  // The check captures the handle by value because egl itself is moved into the HeadlessContext
  // below.
  auto renderer = gl::GlRenderer::Create([c] { return eglGetCurrentContext() == c; });
  if (!renderer) return engine::Error{renderer.ErrorMessage()};

  std::unique_ptr<HeadlessContext> context(new HeadlessContext(engine, std::move(egl), options.api));
  // The raw pointer is taken before ownership moves to the RenderWorld; it stays usable only while
  // that backend is installed.
  context->renderer_ = renderer->get();
  engine.Get<engine::RenderWorld>().SetBackend(std::move(*renderer));
  HeadlessContext* self = context.get();
  // The callback holds a bare pointer. The object sits on the heap, so its address survives the
  // return, and the destructor removes the callback.
  engine.SetRenderCallback([self] {
    self->MakeCurrent();
    gl::DrawFrame(self->engine_, *self->renderer_);
  });
  // Resize uses renderer_, so it can run only after the pointer is set.
  context->Resize(options.width, options.height);
  return context;
}

HeadlessContext::HeadlessContext(engine::Engine& engine, std::unique_ptr<Egl> egl, gl::GlApi api)
    : engine_(engine), egl_(std::move(egl)), api_(api) {}

// The callback goes first because it points at this object. egl_ is a member and is destroyed
// after this body, which keeps the context alive while the backend is released.
HeadlessContext::~HeadlessContext() {
  MakeCurrent();
  engine_.SetRenderCallback({});
  // The renderer frees its GPU objects while its context is still current.
  engine_.Get<engine::RenderWorld>().SetBackend(nullptr);
}

void HeadlessContext::MakeCurrent() {
  if (eglGetCurrentContext() != egl_->context)
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context);
}

void HeadlessContext::Resize(int width, int height) {
  MakeCurrent();
  // Each side is at least one pixel: 0 x 480 becomes 1 x 480.
  size_ = glm::max(glm::ivec2(width, height), glm::ivec2(1));
  renderer_->UseOffscreenScreen(size_);
  engine_.Get<engine::Display>().SetSize(size_.x, size_.y);
  engine_.Get<engine::Input>().SetScreenSize(glm::vec2(size_));
}

engine::Result<engine::Image> HeadlessContext::RenderFrameToImage(int channels) {
  MakeCurrent();
  // The step invokes the render callback, so the drawing happens inside this call.
  engine_.Step(engine_.time.FixedStep());
  return ReadScreen(channels);
}

engine::Result<engine::Image> HeadlessContext::DrawToImage(int channels) {
  MakeCurrent();
  renderer_->BeginFrame();
  gl::DrawFrame(engine_, *renderer_);
  return ReadScreen(channels);
}

engine::Result<engine::Image> HeadlessContext::ReadScreen(int channels) {
  MakeCurrent();
  if (channels != 3 && channels != 4)
    return engine::MakeError("ReadScreen: " + std::to_string(channels) + " channels asked, 3 or 4 expected");
  auto image = renderer_->ReadPixels(nullptr, {0, 0, size_.x, size_.y});
  // A failed read and a request for 4 channels both return the result as it came; only a request
  // for 3 needs converting.
  if (!image || channels == 4) return image;
  return image->ConvertTo(3);
}

}  // namespace platform
