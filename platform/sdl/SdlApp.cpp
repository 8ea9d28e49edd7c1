#include "platform/sdl/SdlApp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/device/DeviceServices.h"
#include "engine/render/Display.h"
#include "engine/render/RenderWorld.h"
#include "platform/QuitSignals.h"
#include "platform/gl/GlFrame.h"
#include "platform/gl/GlHeaders.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "platform/sdl/SdlPlatformServices.h"

namespace platform::sdl {
namespace {

constexpr Uint32 SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
// A frame that took longer than this (a modal alert, a stall in the debugger) advances the game
// by this much only, so that nothing jumps.
constexpr double MAX_FRAME_SECONDS = 0.25;

// The window in points: the asked size, shrunk to fit the usable screen with its shape kept.
glm::ivec2 FittedSize(const WindowOptions& options) {
  glm::ivec2 size{std::max(options.width, 1), std::max(options.height, 1)};
#ifdef __EMSCRIPTEN__
  return size;  // the page's size: nothing to leave room for
#endif
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return size;
  // Leave room for the window's title bar.
  const double fit = std::min({1.0, 0.95 * usable.w / size.x, 0.92 * usable.h / size.y});
  return glm::max(glm::ivec2(glm::round(glm::dvec2(size) * fit)), glm::ivec2(1));
}

}  // namespace

engine::Result<std::unique_ptr<SdlApp>> SdlApp::Open(engine::Engine& engine, const WindowOptions& options) {
  // The left button is turned into a touch here; SDL must not make fingers out of it as well.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Our own handlers turn SIGTERM and SIGINT into a quit, the same in the window and headless.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SUBSYSTEMS) != 0)
    return engine::MakeError(std::string("SDL video: ") + SDL_GetError());
  std::unique_ptr<SdlApp> app(new SdlApp(engine, options));

#ifdef __EMSCRIPTEN__
  // WebGL2.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  const glm::ivec2 size = FittedSize(options);
  for (int samples : {options.msaaSamples, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, std::max(samples, 0));
    app->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (app->window_) app->context_ = SDL_GL_CreateContext(app->window_);
    if (app->context_) break;
    if (app->window_) SDL_DestroyWindow(app->window_);
    app->window_ = nullptr;
    if (samples == 0) break;
  }
  if (!app->window_ || !app->context_)
    return engine::MakeError(std::string("SDL: no OpenGL 3.3 core / ES 3.0 window (") +
                             SDL_GetError() + ")");
  SDL_GL_MakeCurrent(app->window_, app->context_);
  if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
    engine::LogInfo("Window: no vertical sync; the frame-rate target paces the loop");

  const SDL_GLContext context = app->context_;
  auto renderer = gl::GlRenderer::Create([context] { return SDL_GL_GetCurrentContext() == context; });
  if (!renderer) return engine::Error{renderer.ErrorMessage()};
#ifndef __EMSCRIPTEN__
  // GL ES (WebGL) has no switch: a multisampled buffer always is.
  if (options.msaaSamples > 0) glEnable(GL_MULTISAMPLE);
#endif
  SDL_Window* window = app->window_;
  if (const char* trace = std::getenv("TESSERA_FRAME_TRACE")) app->frameSkip_.trace = *trace == '1';
  app->renderer_ = &gl::InstallRenderer(
      engine, std::move(*renderer), [window] { SDL_GL_SwapWindow(window); },
      options.skipUnchangedFrames ? &app->frameSkip_ : nullptr);
  engine::LogInfo("Window: ", app->renderer_->Description());

  app->UpdateSizes();
  if (options.audio) InstallSdlAudio(engine);
  engine.Install<engine::DeviceServices>(std::make_unique<SdlPlatformServices>(window));
  SDL_ShowWindow(window);
  app->UpdateSizes();  // the drawable may change once the window is shown
  return app;
}

SdlApp::SdlApp(engine::Engine& engine, const WindowOptions& options)
    : engine_(engine), options_(options), input_(engine) {}

SdlApp::~SdlApp() {
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    engine_.SetRenderCallback({});
    // The renderer frees its GPU objects while the context is still current.
    if (renderer_) engine_.Get<engine::RenderWorld>().SetBackend(nullptr);
    // Sources keep their ids; the silent device takes any id.
    if (options_.audio) engine_.Get<engine::Audio>().SetDevice(std::make_unique<engine::SilentAudioDevice>());
    engine_.Install(std::make_unique<engine::DeviceServices>());  // the null twin again
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SUBSYSTEMS);
}

void SdlApp::UpdateSizes() {
  glm::ivec2 points{1, 1}, pixels{1, 1};
  SDL_GetWindowSize(window_, &points.x, &points.y);
  SDL_GL_GetDrawableSize(window_, &pixels.x, &pixels.y);
  pixels = glm::max(pixels, glm::ivec2(1));
  renderer_->SetScreen(0, pixels);
  engine_.Get<engine::Display>().SetSize(pixels.x, pixels.y);
  input_.SetWindowSize(points, pixels);
}

void SdlApp::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      engine_.Quit();
      return;
    // A phone may stop or kill the game once it is in the background: save before that.
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      input_.ReleaseAll();
      engine_.NotifyApplicationFocus(false);
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      engine_.NotifyApplicationFocus(true);
      return;
    default:
      break;
  }
  if (event.type == SDL_WINDOWEVENT) {
    // Shown, exposed, resized, restored: the window system may have lost what was on screen.
    frameSkip_.redraw = true;
    switch (event.window.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        UpdateSizes();
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
      case SDL_WINDOWEVENT_MINIMIZED:
        input_.ReleaseAll();
        engine_.NotifyApplicationFocus(false);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_RESTORED:
        engine_.NotifyApplicationFocus(true);
        break;
      default:
        break;
    }
    return;
  }
  input_.HandleEvent(event);
}

bool SdlApp::RunFrame() {
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t frameStart = SDL_GetPerformanceCounter();
  if (lastCounter_ == 0) {
    lastCounter_ = frameStart;
    startSeconds_ = static_cast<double>(frameStart) / static_cast<double>(frequency);
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  (void)QuitOnSignal(engine_);
  input_.BeginFrame();

  double dt = static_cast<double>(frameStart - lastCounter_) / static_cast<double>(frequency);
  if (frames_ == 0 || dt <= 0) dt = engine_.time.FixedStep();
  dt = std::min(dt, MAX_FRAME_SECONDS);
  lastCounter_ = frameStart;
  engine_.time.realtimeSinceStartup =
      static_cast<double>(frameStart) / static_cast<double>(frequency) - startSeconds_;
  // The last frame asked for quits within itself, so that OnApplicationQuit runs in it.
  if (options_.maxFrames > 0 && frames_ + 1 >= options_.maxFrames) engine_.Quit();
  SDL_GL_MakeCurrent(window_, context_);
  const uint64_t drawnBefore = frameSkip_.drawn;
  engine_.Step(static_cast<float>(dt));
  ++frames_;

  // Keep the frame-rate target by sleeping; a frame left out has no buffer swap to wait on
  // vertical sync, so without a target it waits one of 60 a second. The browser paces its own
  // main loop (a wait here would stall the page).
  double target = engine_.time.targetFrameRate > 0 ? 1.0 / engine_.time.targetFrameRate : 0.0;
  if (target <= 0 && options_.skipUnchangedFrames && frameSkip_.drawn == drawnBefore)
    target = 1.0 / 60.0;
  if (!options_.externalPacing && target > 0) {
    for (;;) {
      const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) /
                             static_cast<double>(frequency);
      const double left = target - elapsed;
      // Whole milliseconds only, rounded up: spinning out the rest would cost a core's worth of
      // waiting, and rounding down would run every frame short of the target.
      if (left <= 0.0) break;
      SDL_Delay(static_cast<Uint32>(std::ceil(left * 1000.0)));
    }
  }
  return !engine_.QuitRequested();
}

void SdlApp::Run() {
  while (RunFrame()) {
  }
}

engine::Result<void> RunWindowed(engine::Engine& engine, const WindowOptions& options,
                                 const std::function<void(engine::Engine&)>& buildScene) {
  InstallQuitSignals();
  auto app = SdlApp::Open(engine, options);
  if (!app) return engine::Error{app.ErrorMessage()};
  if (buildScene) buildScene(engine);
  (*app)->Run();
  return {};
}

}  // namespace platform::sdl
