// ModelBuilder: makes model assets from voxels, as the voxelizer would leave them — only the cubes
// seen from outside, each with its visible faces and directions, one colour group per colour in
// use, blocks of touching same-coloured cubes (face, edge or corner), and a ground plate.
// Serves tests, benchmarks and the sample models. Does not touch the scene.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/math/Color.h"
#include "game/model/ModelAsset.h"

namespace tessera {

class ModelBuilder {
 public:
  static constexpr float DEFAULT_CUBE_SIZE = 0.04f;
  static constexpr float PLATE_MARGIN = 0.2f;  // the plate covers 120 % of the model's footprint

  explicit ModelBuilder(std::string name, float cubeSize = DEFAULT_CUBE_SIZE);

  // Adds a palette entry and returns its number. Colours are kept at 8 bits per channel, as the
  // voxelizer samples them.
  int AddColor(const engine::Color& color);
  int AddColor(uint8_t r, uint8_t g, uint8_t b) { return AddColor(engine::FromRGBA8(r, g, b)); }
  [[nodiscard]] int ColorCount() const { return static_cast<int>(palette_.size()); }

  // Voxels by integer cell; colour -1 clears.
  void Set(const glm::ivec3& cell, int color);
  [[nodiscard]] int Get(const glm::ivec3& cell) const;
  [[nodiscard]] size_t VoxelCount() const { return voxels_.size(); }
  // Inclusive box.
  void FillBox(const glm::ivec3& min, const glm::ivec3& max, int color);
  // Cells whose centre lies inside the ellipsoid.
  void FillEllipsoid(const glm::vec3& center, const glm::vec3& radii, int color);
  // Upright cylinder from y0 to y1 inclusive.
  void FillCylinder(const glm::vec2& centerXZ, float radius, int y0, int y1, int color);
  // Recolours filled cells for which `pick` returns a colour (>= 0).
  template <typename Pick>
  void Recolor(Pick pick) {
    for (auto& [key, color] : voxels_) {
      const int c = pick(Unpack(key), color);
      if (c >= 0) color = c;
    }
  }

  ModelBuilder& SetSetupBatch(int numberOfCubeEachSetting, float delayTime);

  // The asset: palette order gives colour indexes (unused colours are dropped); cubes come in
  // scan order, top layer first, then front to back, then left to right.
  [[nodiscard]] ModelAsset Build() const;

  // Test fixture: group g holds cubesPerGroup[g] cubes, laid in rows of ten in one flat layer,
  // each group in its own rows, so every group is one block and its cubes come in row order.
  [[nodiscard]] static ModelAsset Grid(const std::vector<int>& cubesPerGroup,
                                       float cubeSize = DEFAULT_CUBE_SIZE);
  [[nodiscard]] static ModelAsset Grid(int groups, int cubesPerGroup,
                                       float cubeSize = DEFAULT_CUBE_SIZE);

 private:
  static uint64_t Pack(const glm::ivec3& c);
  static glm::ivec3 Unpack(uint64_t key);

  std::string name_;
  float cubeSize_;
  int numberOfCubeEachSetting_ = 200;
  float delayTime_ = 0.1f;
  std::vector<engine::Color> palette_;
  std::unordered_map<uint64_t, int> voxels_;
};

}  // namespace tessera
