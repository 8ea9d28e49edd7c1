// RenderWorld: registry of live renderers, LOD groups, particle systems and cameras, and the
// culled, material-bucketed draw list per camera. Does not draw, nor allocate per frame once warm.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Result.h"
#include "engine/image/Image.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Texture.h"

namespace engine {

class LODGroup;
class Mesh;
class MeshRenderer;
class ParticleSystem;

struct DrawItem {
  glm::mat4 world{1.0f};
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  const MeshRenderer* renderer = nullptr;
  Color color;  // "_Color": the renderer's override, else the material's colour
  DepthBias depthBias;
  bool hasColorOverride = false;
  bool castShadows = true;
  bool receiveShadows = true;
};

// A run of items with one material: items[first, first + count).
struct DrawBatch {
  const Material* material = nullptr;
  uint32_t first = 0;
  uint32_t count = 0;
};

// A camera-facing square of `size` world units centred on `position`.
struct ParticleQuad {
  glm::vec3 position{0.0f};
  float size = 0;
  Color color;
};

// A box outlined over everything in front of it (an x-ray view): the unit cube centred at the
// origin, placed by `world`.
struct OutlineBox {
  glm::mat4 world{1.0f};
  Color color;
};

// One edge of an outline as a flat ribbon facing the camera, in world space.
struct OutlineQuad {
  glm::vec3 corners[4]{};
  Color color;
};

struct ParticleBatch {
  const Material* material = nullptr;  // null: the renderer's plain unlit particle look
  uint32_t first = 0;
  uint32_t count = 0;
};

struct DrawList {
  const Camera* camera = nullptr;
  glm::mat4 view{1.0f};        // world to GL eye space
  glm::mat4 projection{1.0f};  // eye to clip space
  glm::vec3 cameraPosition{0.0f};
  glm::vec3 cameraForward{0.0f, 0.0f, 1.0f};
  glm::ivec2 targetSize{1, 1};  // pixels of the target (or screen)
  PixelRect viewport;           // where in the target to draw
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color clearColor;

  // Opaque geometry, grouped into batches in draw order (material order, then material id).
  std::vector<DrawItem> items;
  std::vector<DrawBatch> batches;
  std::vector<ParticleQuad> particles;
  std::vector<ParticleBatch> particleBatches;
  // Drawn last, over the scene and without depth test, by the main camera only.
  std::vector<OutlineQuad> outlines;
  uint32_t culledCount = 0;  // renderers that were eligible but outside the view box

  // Empties the lists and keeps their memory.
  void Clear();
};

// The orthographic view volume as a box in camera space, for culling world-space bounds.
class OrthoFrustum {
 public:
  OrthoFrustum(const OrthoProjection& proj, const glm::mat4& cameraWorld);
  // True when the box and the view volume overlap (touching counts).
  [[nodiscard]] bool Intersects(const Bounds& worldBounds) const;

 private:
  glm::mat4 view_;
  glm::mat3 absRotation_;
  glm::vec3 center_;  // of the view volume, in eye space
  glm::vec3 half_;
};

class RenderWorld final : public Service {
 public:
  explicit RenderWorld(Engine& engine);
  ~RenderWorld() override;
  RenderWorld(const RenderWorld&) = delete;
  RenderWorld& operator=(const RenderWorld&) = delete;

  // The renderer. A NullRenderBackend until a platform installs one; null puts that back.
  [[nodiscard]] IRenderBackend& Backend() { return *backend_; }
  void SetBackend(std::unique_ptr<IRenderBackend> backend);

  // What the camera sees of the scene, drawing into a target of `targetSize` pixels (by default
  // its own target texture or the screen). `out` is reused: pass the same list every frame.
  void BuildDrawList(const Camera& camera, DrawList& out);
  void BuildDrawList(const Camera& camera, glm::ivec2 targetSize, DrawList& out);

  // The frame's drawing, for the platform's render callback: every enabled camera by depth.
  void RenderFrame();
  // The same in two steps, so that a platform can leave out a frame that would look like the
  // last one: every enabled camera's list by depth (and its target), then their drawing.
  struct PreparedCamera {
    RenderTexture* target = nullptr;  // null: the screen
    DrawList list;
  };
  const std::vector<PreparedCamera>& PrepareFrame();
  void DrawPreparedFrame();
  // One camera now, into its target texture (or the screen), or into `target`.
  void Render(const Camera& camera);
  void Render(const Camera& camera, RenderTexture* target);
  // Read-back through the backend, as 3 (RGB) or 4 (RGBA) channels.
  [[nodiscard]] Result<Image> ReadPixels(RenderTexture* source, const PixelRect& rect,
                                         int channels = 3);
  // Renders the camera into `target` and reads the whole of it back.
  [[nodiscard]] Result<Image> Capture(const Camera& camera, RenderTexture& target,
                                      int channels = 3);

  // The first enabled camera tagged MAIN_CAMERA_TAG, in the order they were enabled.
  [[nodiscard]] Camera* MainCamera() const;
  // Enabled cameras, in the order they were enabled.
  [[nodiscard]] const std::vector<Camera*>& Cameras() const { return cameras_; }
  [[nodiscard]] size_t RendererCount() const { return rendererCount_; }
  [[nodiscard]] size_t LODGroupCount() const { return lodGroups_.size(); }
  [[nodiscard]] size_t ParticleSystemCount() const { return particleSystems_.size(); }

  // Boxes the main camera outlines through everything, set by the game each frame (kept until
  // changed); and the width of their edges on screen.
  [[nodiscard]] std::vector<OutlineBox>& XrayOutlines() { return xrayOutlines_; }
  float xrayOutlinePixels = 3.0f;

  void BeginFrame() override;

 private:
  friend class Camera;
  friend class LODGroup;
  friend class MeshRenderer;
  friend class ParticleSystem;

  // The render world's copy of a registered renderer: what the per-frame walk reads, packed so
  // that it does not chase pointers into scene objects.
  struct Entry {
    glm::mat4 world{1.0f};
    Bounds bounds;
    Color color;
    const Mesh* mesh = nullptr;
    uint64_t meshVersion = 0;
    MeshRenderer* renderer = nullptr;
    const LODGroup* lod = nullptr;
    uint32_t lodMask = 0;
    bool hasColorOverride = false;
    bool castShadows = true;
    bool receiveShadows = true;
    bool placementDirty = true;  // world matrix and bounds to recompute
  };
  struct Bucket {
    const Material* material = nullptr;
    std::vector<Entry> entries;
  };
  static constexpr uint32_t NO_BUCKET = UINT32_MAX;

  void Register(MeshRenderer& r);
  void Unregister(MeshRenderer& r);
  // The renderer's material, colour, flags, mesh or level-of-detail link changed.
  void Sync(MeshRenderer& r);
  void MarkPlacementDirty(MeshRenderer& r);
  void AddToBucket(MeshRenderer& r);
  void RemoveFromBucket(MeshRenderer& r);
  static void Fill(Entry& e, const MeshRenderer& r);

  void Register(Camera& c);
  void Unregister(Camera& c);
  void Register(LODGroup& g);
  void Unregister(LODGroup& g);
  void Register(ParticleSystem& p);
  void Unregister(ParticleSystem& p);

  Engine& engine_;
  std::unique_ptr<IRenderBackend> backend_;
  std::vector<Bucket> buckets_;
  std::vector<uint32_t> freeBuckets_;
  std::unordered_map<const Material*, uint32_t> bucketOf_;
  std::vector<uint32_t> bucketOrder_;  // reused by every build
  size_t rendererCount_ = 0;

  std::vector<Camera*> cameras_;
  std::vector<Camera*> cameraOrder_;  // reused by RenderFrame
  uint64_t nextCameraOrder_ = 0;
  std::vector<LODGroup*> lodGroups_;
  std::vector<ParticleSystem*> particleSystems_;
  DrawList frameList_;
  std::vector<PreparedCamera> prepared_;
  size_t preparedCount_ = 0;
  std::vector<OutlineBox> xrayOutlines_;

  void BuildOutlines(const Camera& camera, DrawList& out) const;
};

}  // namespace engine
