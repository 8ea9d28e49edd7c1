// MeshRenderer: draws its MeshFilter's mesh with a shared material and an optional own "_Color";
// listed in the RenderWorld while enabled and active. Does not own or copy mesh or material.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"

namespace engine {

class LODGroup;
class Mesh;
class MeshFilter;
class RenderWorld;

class MeshRenderer final : public Component {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(MaterialPtr material) : material_(std::move(material)) {}
  ~MeshRenderer() override;

  // Shared: recolouring the material recolours every renderer that uses it (unless overridden).
  // Without a material the renderer draws nothing.
  [[nodiscard]] const MaterialPtr& SharedMaterial() const { return material_; }
  void SetSharedMaterial(MaterialPtr material);

  // The per-renderer colour override. Only COLOR_PROPERTY ("_Color") is drawn; another name is
  // refused with a warning rather than kept where nothing would ever read it.
  void SetPropertyBlockColor(std::string_view property, const Color& color);
  void ClearPropertyBlock();
  [[nodiscard]] bool HasColorOverride() const { return hasColorOverride_; }
  // The override; white when there is none.
  [[nodiscard]] const Color& ColorOverride() const { return colorOverride_; }
  // Block form, for read-modify-write: GetPropertyBlock replaces `out` with this renderer's
  // overrides; SetPropertyBlock replaces the renderer's overrides with the block's (an empty
  // block clears them).
  void GetPropertyBlock(MaterialPropertyBlock& out) const;
  void SetPropertyBlock(const MaterialPropertyBlock& block);
  // What "_Color" is drawn as: the override, else the material's colour, else white.
  [[nodiscard]] Color DrawColor() const;

  [[nodiscard]] bool CastShadows() const { return castShadows_; }
  void SetCastShadows(bool cast);
  [[nodiscard]] bool ReceiveShadows() const { return receiveShadows_; }
  void SetReceiveShadows(bool receive);

  // The mesh's bounds under the object's world matrix; a point at the object's position when
  // there is no mesh.
  [[nodiscard]] Bounds WorldBounds() const;
  // The MeshFilter on the same object, once both have woken; nullptr otherwise.
  [[nodiscard]] MeshFilter* Filter() const { return filter_; }
  [[nodiscard]] const Mesh* DrawnMesh() const;
  // The level-of-detail group that lists this renderer (the last to do so), or nullptr.
  [[nodiscard]] LODGroup* GetLODGroup() const { return lodGroup_; }
  // In the render world's list: enabled and active in the hierarchy.
  [[nodiscard]] bool IsRegistered() const { return world_ != nullptr; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTransformChanged() override;

 private:
  friend class MeshFilter;
  friend class LODGroup;
  friend class RenderWorld;

  // Pushes a changed setting into the render world's copy.
  void Sync();

  MaterialPtr material_;
  MeshFilter* filter_ = nullptr;
  LODGroup* lodGroup_ = nullptr;
  uint32_t lodMask_ = 0;  // bit i: listed in level i of lodGroup_
  Color colorOverride_ = Color::White();
  bool hasColorOverride_ = false;
  bool castShadows_ = true;
  bool receiveShadows_ = true;

  // Where the render world keeps this renderer's entry; world_ is null while unregistered.
  RenderWorld* world_ = nullptr;
  uint32_t bucket_ = 0;
  uint32_t slot_ = 0;
};

}  // namespace engine
