// Material (kind, colour, texture, draw order, depth bias; shared by its renderers) and the
// per-renderer colour override block. Does not hold shaders or GPU state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Texture.h"

namespace engine {

// The name of a material's main colour, the one property a renderer override can replace.
inline constexpr std::string_view COLOR_PROPERTY = "_Color";

enum class MaterialKind : uint8_t {
  Lit,       // flat directional light plus a strong ambient term, so every voxel face reads
  Unlit,     // colour (times texture) as is
  Numbered,  // texture holding a digit, tinted by the colour: unpainted cubes
};

// A polygon offset for the depth test: depth += factor * slope + units * smallest step. Negative
// values pull geometry toward the camera.
struct DepthBias {
  float factor = 0;
  float units = 0;
  friend bool operator==(const DepthBias&, const DepthBias&) = default;
};

// Painted geometry lies exactly on the unpainted number and far-view meshes; this pull keeps it
// in front of them at every angle (factor for slopes, units for rounding between the two meshes'
// transforms).
inline constexpr DepthBias PAINTED_DEPTH_BIAS{-1.0f, -4.0f};

class Material {
 public:
  explicit Material(std::string name = {}, MaterialKind kind = MaterialKind::Lit,
                    Color color = Color::White());
  // A copy is a new material (own id and version) with the same settings: recolouring it leaves
  // the original alone.
  Material(const Material& other);
  Material& operator=(const Material&) = delete;

  [[nodiscard]] const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  [[nodiscard]] MaterialKind Kind() const { return kind_; }
  void SetKind(MaterialKind kind);

  // The main colour ("_Color"). Every renderer without its own override draws with it, so a
  // change here recolours all of them at the next frame.
  [[nodiscard]] const Color& GetColor() const { return color_; }
  void SetColor(const Color& color);

  [[nodiscard]] const std::shared_ptr<Texture>& MainTexture() const { return mainTexture_; }
  void SetMainTexture(std::shared_ptr<Texture> texture);

  // Lower orders draw first; materials of equal order draw in order of creation.
  [[nodiscard]] int RenderOrder() const { return renderOrder_; }
  void SetRenderOrder(int order);

  [[nodiscard]] const DepthBias& GetDepthBias() const { return depthBias_; }
  void SetDepthBias(const DepthBias& bias);

  // Unique per material and increasing with creation: the tie-break for draw order, so runs
  // draw in the same order.
  [[nodiscard]] uint64_t Id() const { return id_; }
  // Changes whenever a setting above changes (not for the texture's own pixels: see
  // Texture::Version).
  [[nodiscard]] uint64_t Version() const { return version_; }

 private:
  void Touch() { ++version_; }

  std::string name_;
  MaterialKind kind_;
  Color color_;
  std::shared_ptr<Texture> mainTexture_;
  int renderOrder_ = 0;
  DepthBias depthBias_;
  uint64_t id_;
  uint64_t version_ = 1;
};

using MaterialPtr = std::shared_ptr<Material>;

// Colour overrides by property name, read from and written back to a mesh renderer. Only
// COLOR_PROPERTY reaches the renderer; see MeshRenderer::SetPropertyBlock.
class MaterialPropertyBlock {
 public:
  void SetColor(std::string_view name, const Color& color);
  // False (and `out` untouched) when the block has no colour of that name.
  bool GetColor(std::string_view name, Color& out) const;
  [[nodiscard]] bool HasColor(std::string_view name) const;
  [[nodiscard]] bool IsEmpty() const { return colors_.empty(); }
  void Clear() { colors_.clear(); }

 private:
  std::vector<std::pair<std::string, Color>> colors_;
};

}  // namespace engine
