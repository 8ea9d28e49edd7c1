/*
 * Stores material settings and moves the version when a setter here receives a different value, so
 * repeated equal writes do not look like changes. Ids come from one shared counter. The property
 * block is a flat list of name and colour pairs, searched from the front.
 */
#include "engine/render/Material.h"

#include <atomic>

namespace engine {
namespace {
uint64_t NextMaterialId() {
  static std::atomic<uint64_t> counter{0};
  // Incrementing first makes 1 the lowest id, and the atomic counter keeps ids unique across
  // threads.
  return ++counter;
}
}  // namespace

Material::Material(std::string name, MaterialKind kind, Color color)
    : name_(std::move(name)), kind_(kind), color_(color), id_(NextMaterialId()) {}

// The version is not in the list, so a copy starts again at 1.
Material::Material(const Material& other)
    : name_(other.name_),
      kind_(other.kind_),
      color_(other.color_),
      mainTexture_(other.mainTexture_),
      renderOrder_(other.renderOrder_),
      depthBias_(other.depthBias_),
      id_(NextMaterialId()) {}

void Material::SetKind(MaterialKind kind) {
  if (kind_ == kind) return;
  kind_ = kind;
  Touch();
}

void Material::SetColor(const Color& color) {
  if (color_ == color) return;
  color_ = color;
  Touch();
}

void Material::SetMainTexture(std::shared_ptr<Texture> texture) {
  if (mainTexture_ == texture) return;
  mainTexture_ = std::move(texture);
  Touch();
}

void Material::SetRenderOrder(int order) {
  if (renderOrder_ == order) return;
  renderOrder_ = order;
  Touch();
}

void Material::SetDepthBias(const DepthBias& bias) {
  if (depthBias_ == bias) return;
  depthBias_ = bias;
  Touch();
}

void MaterialPropertyBlock::SetColor(std::string_view name, const Color& color) {
  // Overwriting a match keeps one entry per name, which lets GetColor stop at the first hit.
  for (auto& [key, value] : colors_)
    if (key == name) {
      value = color;
      return;
    }
  colors_.emplace_back(std::string(name), color);
}

bool MaterialPropertyBlock::GetColor(std::string_view name, Color& out) const {
  for (const auto& [key, value] : colors_)
    if (key == name) {
      out = value;
      return true;
    }
  return false;
}

bool MaterialPropertyBlock::HasColor(std::string_view name) const {
  Color ignored;
  return GetColor(name, ignored);
}

}  // namespace engine
