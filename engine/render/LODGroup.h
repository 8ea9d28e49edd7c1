// LODGroup: levels of renderers; while enabled only the current level (forced, or by size on
// screen) draws, while disabled each renderer follows its own flag. Does not touch those flags.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Bounds.h"

namespace engine {

class Camera;
class MeshRenderer;
class RenderWorld;

struct LOD {
  // Level i is used while the object's size on screen (a fraction of the view height) is above
  // this and no lower level claims it; below the last level's value nothing is drawn.
  float screenRelativeTransitionHeight = 0.5f;
  std::vector<Ref<MeshRenderer>> renderers;

  LOD() = default;
  LOD(float height, std::vector<Ref<MeshRenderer>> levelRenderers)
      : screenRelativeTransitionHeight(height), renderers(std::move(levelRenderers)) {}
};

class LODGroup final : public Component {
 public:
  static constexpr int AUTOMATIC = -1;
  static constexpr int MAX_LEVELS = 32;

  // Starts with three empty levels (transition heights 0.5, 0.25, 0.125), ready to be filled.
  LODGroup();
  ~LODGroup() override;

  [[nodiscard]] const std::vector<LOD>& GetLODs() const { return lods_; }
  [[nodiscard]] int LodCount() const { return static_cast<int>(lods_.size()); }
  // Replaces the levels. A renderer belongs to one group: listing it here takes it from any
  // other. Levels past MAX_LEVELS are dropped with a warning.
  void SetLODs(std::vector<LOD> lods);

  // A level to show whatever the size on screen, or AUTOMATIC. A level past the last shows the
  // last one.
  void ForceLOD(int index);
  [[nodiscard]] int ForcedLOD() const { return forced_; }

  // The level this camera would show while the group is enabled: -1 when none (too small, or no
  // levels).
  [[nodiscard]] int CurrentLOD(const Camera& camera) const;
  // Around the world bounds of every renderer of every level.
  [[nodiscard]] Bounds WorldBounds() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class RenderWorld;

  // Level for a view `viewHeight` world units high.
  [[nodiscard]] int LevelForViewHeight(float viewHeight) const;
  void Link();
  void Unlink();

  std::vector<LOD> lods_;
  int forced_ = AUTOMATIC;
  // Set by the render world while building a draw list: the level being drawn.
  int resolved_ = -1;
  bool claiming_ = false;  // enabled and active: its levels decide what its renderers draw
  RenderWorld* world_ = nullptr;
  uint32_t slot_ = 0;
};

}  // namespace engine
