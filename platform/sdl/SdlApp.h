// SdlApp: the desktop game window — an SDL2 window (portrait 720 x 1280 points by default, fitted
// to the screen, resizable, high-DPI aware) with an OpenGL 3.3 core context, the GL renderer as
// the engine's backend, SDL_mixer audio (silent when there is no sound device), the desktop
// input mapping, the Display size, the platform services, and the frame loop at the engine's
// frame-rate target. RunWindowed does all of it in one call. Does not build the game scene: the
// caller does, after opening (so that audio sources are made on the real device).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/core/Result.h"
#include "platform/gl/GlFrame.h"
#include "platform/gl/GlRenderer.h"
#include "platform/sdl/SdlInput.h"

namespace platform::sdl {

struct WindowOptions {
  std::string title = "Tessera";
  int width = 720;   // points; shrunk (keeping the shape) when the screen is smaller
  int height = 1280;
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  int msaaSamples = 4;  // 0 for none; dropped when the driver has none
  bool audio = true;
  // Stops after this many frames (0: until the player quits); for smoke tests and batch runs.
  int64_t maxFrames = 0;
  // Frames that would look like the one on screen are neither drawn nor presented, so a game at
  // rest leaves the processor (and a phone's battery) alone.
  bool skipUnchangedFrames = true;
};

class SdlApp {
 public:
  static engine::Result<std::unique_ptr<SdlApp>> Open(engine::Engine& engine,
                                                      const WindowOptions& options = {});
  ~SdlApp();
  SdlApp(const SdlApp&) = delete;
  SdlApp& operator=(const SdlApp&) = delete;

  // Frames until the player closes the window or the game quits (or maxFrames).
  void Run();
  // One frame: events, the engine's step (which draws), the buffer swap, the wait for the
  // frame-rate target. False once the engine has quit.
  bool RunFrame();

  [[nodiscard]] SDL_Window* Window() const { return window_; }
  [[nodiscard]] gl::GlRenderer& Renderer() { return *renderer_; }
  [[nodiscard]] SdlInputMapper& InputMapper() { return input_; }
  [[nodiscard]] int64_t FramesRun() const { return frames_; }
  // Frames drawn and left out (see WindowOptions::skipUnchangedFrames).
  [[nodiscard]] const gl::FrameSkip& FrameSkipping() const { return frameSkip_; }

 private:
  SdlApp(engine::Engine& engine, const WindowOptions& options);
  void HandleEvent(const SDL_Event& event);
  void UpdateSizes();

  engine::Engine& engine_;
  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  gl::GlRenderer* renderer_ = nullptr;  // owned by the engine's render world
  SdlInputMapper input_;
  uint64_t lastCounter_ = 0;
  double startSeconds_ = 0;
  int64_t frames_ = 0;
  gl::FrameSkip frameSkip_;
};

// Opens the window, calls `buildScene` (if any) with everything installed, and runs the frame
// loop until quit. The error says what could not be opened.
engine::Result<void> RunWindowed(engine::Engine& engine, const WindowOptions& options = {},
                                 const std::function<void(engine::Engine&)>& buildScene = {});

}  // namespace platform::sdl
