// ModelAsset: a model asset in memory — the model root's settings, its colour groups with their
// cubes and blocks, and the ground plate — and its file format (docs/model-format.md): a JSON
// description followed by packed binary cube records. Meshes are not stored: they are rebuilt
// exactly from the cube template and the cube placements (see ModelLoader). Does not touch the
// scene.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Result.h"
#include "engine/math/Color.h"

namespace tessera {

// A reference to one of the scene's shared materials (see SharedMaterials).
struct MaterialRef {
  enum class Kind : uint8_t { Number, Lod, Color };
  static constexpr int MAX_INDEX = 4095;

  Kind kind = Kind::Number;
  int index = 0;

  [[nodiscard]] static MaterialRef Number(int i) { return {Kind::Number, i}; }
  [[nodiscard]] static MaterialRef Lod(int i = 0) { return {Kind::Lod, i}; }
  [[nodiscard]] static MaterialRef Color() { return {Kind::Color, 0}; }
  // "number 3", "lod 0", "color".
  [[nodiscard]] std::string ToString() const;
  [[nodiscard]] static std::optional<MaterialRef> Parse(std::string_view text);
  friend bool operator==(const MaterialRef&, const MaterialRef&) = default;
};

struct CubeAsset {
  glm::vec3 position{0.0f};  // local, under its colour group
  float scale = 1;           // uniform local scale: the cube's edge
  uint8_t faceMask = 0;      // bit f: face f of CubeTemplate::FACE_NAMES is present
  int colorIndex = 0;
  engine::Color color{0, 0, 0, 0};
  glm::vec3 visibleFace{0.0f};
  std::vector<glm::vec3> visibleFaces;  // axis directions only
  int block = -1;  // index into the group's blocks, or -1
  bool facesActive = false;
  bool bodyRendererEnabled = false;
  bool isCurrentRender = false;
  bool hasColored = false;
  bool hasActiveBlock = false;
  friend bool operator==(const CubeAsset&, const CubeAsset&) = default;
};

struct BlockAsset {
  std::string name;
  std::vector<int> cubes;  // cubeInBlock, as indexes into the group's cubes
  bool rendererEnabled = false;
  engine::Color color{0, 0, 0, 0};  // colour override of its merged mesh
  friend bool operator==(const BlockAsset&, const BlockAsset&) = default;
};

struct GroupAsset {
  std::string name;
  int colorIndex = 0;
  engine::Color originalColor{0, 0, 0, 0};
  engine::Color currentColor{0, 0, 0, 0};
  MaterialRef material;  // the group's renderer, "LODObjectOrg" and the cube bodies
  MaterialRef lodMaterial = MaterialRef::Lod(0);  // "LODObject"
  bool rendererEnabled = false;
  bool lodEnabled = true;
  std::vector<CubeAsset> cubes;
  std::vector<int> listCubeRemains;  // indexes into cubes
  std::vector<BlockAsset> blocks;
  friend bool operator==(const GroupAsset&, const GroupAsset&) = default;
};

struct PlateAsset {
  std::string name = "GroundPlate";
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  MaterialRef material = MaterialRef::Color();
  engine::Color color{1, 1, 1, 1};  // colour override
  friend bool operator==(const PlateAsset&, const PlateAsset&) = default;
};

class ModelAsset {
 public:
  static constexpr uint32_t VERSION = 1;
  static constexpr std::string_view EXTENSION = ".tmodel";
  static constexpr std::array<char, 8> MAGIC = {'T', 'S', 'M', 'O', 'D', 'E', 'L', '\0'};
  static constexpr size_t HEADER_BYTES = 20;
  static constexpr size_t CUBE_RECORD_BYTES = 24;
  static constexpr size_t OVERRIDE_RECORD_BYTES = 24;

  std::string name;
  int numberOfCubeEachSetting = 200;
  float delayTime = 0.1f;
  glm::vec3 colliderCenter{0.0f};  // the cube template's box collider, in cube units
  glm::vec3 colliderSize{1.0f};
  std::vector<GroupAsset> groups;
  PlateAsset groundPlate;

  [[nodiscard]] size_t CubeCount() const;
  // Highest number material index referred to, or -1.
  [[nodiscard]] int MaxNumberIndex() const;

  // Index ranges, layout rules and finite numbers; errors name `source` and the fault.
  engine::Result<void> Validate(const std::string& source) const;
  engine::Result<std::vector<uint8_t>> Encode() const;
  static engine::Result<ModelAsset> Decode(std::span<const uint8_t> bytes, const std::string& source);
  engine::Result<void> WriteFile(const std::string& path) const;  // atomic
  static engine::Result<ModelAsset> ReadFile(const std::string& path);
  // The cube count of each group, from the header and the description only (the cube data is
  // not read): what a model's size costs to learn without loading it.
  static engine::Result<std::vector<int>> ReadGroupCubeCounts(const std::string& path);

  friend bool operator==(const ModelAsset&, const ModelAsset&) = default;
};

}  // namespace tessera
