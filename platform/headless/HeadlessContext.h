// HeadlessContext: the GL renderer without a window or an X server — an EGL surfaceless context
// on Mesa (OpenGL 3.3 core, or OpenGL ES 3.0 to prove the mobile path), an off-screen "screen"
// of the Display's size, and the engine's render callback drawing into it — for pixel tests,
// thumbnails and batch runs. Audio stays the engine's silent device and input is fed with
// engine::ScriptedInput. Does not present anything; pixels are read back.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/base/Result.h"
#include "engine/core/Engine.h"
#include "engine/image/Image.h"
#include "engine/render/Display.h"
#include "platform/gl/GlRenderer.h"

namespace platform {

struct HeadlessOptions {
  int width = engine::Display::DEFAULT_WIDTH;
  int height = engine::Display::DEFAULT_HEIGHT;
  gl::GlApi api = gl::GlApi::DesktopCore;
};

class HeadlessContext {
 public:
  // Fails with the EGL or GL error when no such context can be had. The engine must outlive
  // the context.
  static engine::Result<std::unique_ptr<HeadlessContext>> Create(engine::Engine& engine,
                                                                 const HeadlessOptions& options = {});
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  [[nodiscard]] gl::GlRenderer& Renderer() { return *renderer_; }
  [[nodiscard]] engine::Engine& GetEngine() { return engine_; }
  [[nodiscard]] glm::ivec2 Size() const { return size_; }
  [[nodiscard]] gl::GlApi Api() const { return api_; }

  // Several contexts may live at once; each call below makes its own current first.
  void MakeCurrent();
  // A new screen size for the renderer, the Display and the input state.
  void Resize(int width, int height);

  // Runs one engine frame (the fixed step), which draws it, and reads the screen back.
  [[nodiscard]] engine::Result<engine::Image> RenderFrameToImage(int channels = 3);
  // Draws the scene as it is now, without advancing the game, and reads the screen back.
  [[nodiscard]] engine::Result<engine::Image> DrawToImage(int channels = 3);
  // The screen as last drawn.
  [[nodiscard]] engine::Result<engine::Image> ReadScreen(int channels = 3);

 private:
  struct Egl;
  HeadlessContext(engine::Engine& engine, std::unique_ptr<Egl> egl, gl::GlApi api);

  engine::Engine& engine_;
  std::unique_ptr<Egl> egl_;
  gl::GlApi api_;
  gl::GlRenderer* renderer_ = nullptr;  // owned by the engine's render world
  glm::ivec2 size_{1, 1};
};

}  // namespace platform
