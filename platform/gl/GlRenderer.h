// GlRenderer: the engine's render backend on OpenGL 3.3 core or OpenGL ES 3.0 — draws a camera's
// draw list (flat-lit voxels, numbered faces, particles) into the screen or a render texture,
// draws the UI layer on top, reads pixels back and counts draw calls. Meshes and textures are
// uploaded once per version and items that share a mesh and material are drawn instanced.
// Does not create contexts or windows: a context must be current for the renderer's whole life.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/base/Result.h"
#include "engine/image/Image.h"
#include "engine/render/RenderBackend.h"

namespace engine::ui {
struct UiDrawList;
}

namespace platform::gl {

enum class GlApi : uint8_t { DesktopCore, ES };

struct GlRendererStats {
  uint64_t drawCalls = 0;      // since BeginFrame, scene and UI
  uint64_t instances = 0;      // mesh items drawn
  uint64_t triangles = 0;
  uint64_t leanTriangles = 0;  // of those, drawn by the lean cells program
  uint64_t meshUploads = 0;    // since creation
  uint64_t textureUploads = 0;  // since creation
  uint64_t paintUploads = 0;    // whole paint buffers, since creation
  uint64_t paintVerticesUpdated = 0;  // painted in place, since creation
  uint64_t paintCellsUpdated = 0;     // cells of cell meshes painted in place, since creation
};

// How flat lighting shades a face: ambient + diffuse * max(n . toLight, 0). The light sits
// above, in front of and a little to the left of the camera, so that the three sides of a cube
// the camera sees get three clearly different shades whichever way the camera has turned.
struct GlLighting {
  glm::vec3 lightInCamera{-0.35f, 0.85f, 0.40f};  // x right, y up, z back toward the viewer
  float litAmbient = 0.55f;
  float litDiffuse = 0.45f;
  // Number faces stay light so that their digits read on every side.
  float numberedAmbient = 0.82f;
  float numberedDiffuse = 0.18f;
};

class GlRenderer final : public engine::IRenderBackend {
 public:
  // Needs the context current. `contextCurrent`, when given, tells the destructor whether the
  // context is still there to free GPU objects in (a lost context frees them itself).
  static engine::Result<std::unique_ptr<GlRenderer>> Create(
      std::function<bool()> contextCurrent = {});
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // --- IRenderBackend ----------------------------------------------------------------------
  void BeginFrame() override;
  void Render(const engine::DrawList& list, engine::RenderTexture* target) override;
  [[nodiscard]] engine::Result<engine::Image> ReadPixels(engine::RenderTexture* source,
                                                         const engine::PixelRect& rect) override;
  [[nodiscard]] uint64_t DrawCallCount() const override;

  // --- The screen ----------------------------------------------------------------------------
  // The window's framebuffer (0 for a window's default one) and its size in pixels.
  void SetScreen(unsigned framebuffer, glm::ivec2 size);
  // Makes the screen an off-screen framebuffer of this size that the renderer owns (headless).
  void UseOffscreenScreen(glm::ivec2 size);
  [[nodiscard]] glm::ivec2 ScreenSize() const;
  // Clears the whole screen (start of a frame, so that no camera leaves garbage behind).
  void ClearScreen(const engine::Color& color);
  // The UI layer, over whatever the cameras drew on the screen, with alpha blending.
  void RenderUi(const engine::ui::UiDrawList& list);

  // --- Settings and figures ----------------------------------------------------------------
  // Off: every item is its own draw call (the naive path, kept for comparisons).
  void SetInstancing(bool enabled);
  [[nodiscard]] bool Instancing() const;
  // Off: meshes whose triangles are kept by direction draw all six directions, not only those
  // that can face the camera (the old path, kept for comparisons).
  void SetDrawByDirection(bool enabled);
  [[nodiscard]] bool DrawByDirection() const;
  // Off: meshes of cell rectangles draw through the general mesh program, not the lean one
  // that takes placement, colour and light per direction (kept for comparisons).
  void SetLeanCells(bool enabled);
  [[nodiscard]] bool LeanCells() const;
  [[nodiscard]] GlLighting& Lighting();
  [[nodiscard]] const GlRendererStats& Stats() const;
  [[nodiscard]] size_t CachedMeshCount() const;
  [[nodiscard]] size_t CachedTextureCount() const;
  [[nodiscard]] size_t CachedTargetCount() const;
  [[nodiscard]] GlApi Api() const;
  // The driver's version and renderer strings, for logs.
  [[nodiscard]] const std::string& Description() const;
  // Waits for the GPU to finish (benchmarks, read-back timing).
  void Finish();

  // Cached meshes, textures and targets not used for this many frames are freed: the engine
  // object they came from is most likely gone.
  static constexpr uint64_t CACHE_KEEP_FRAMES = 300;

 private:
  struct Impl;
  explicit GlRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gl
