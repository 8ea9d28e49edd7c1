#include "voxelizer/GridModel.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <vector>

#include "game/model/CubeTemplate.h"
#include "voxelizer/ColorQuantizer.h"
#include "voxelizer/SightGrid.h"
#include "voxelizer/TextureSampler.h"
#include "voxelizer/VoxelizationTest.h"
#include "voxelizer/VoxelizerScene.h"

namespace voxelizer {
namespace {

using tessera::CubeTemplate;

constexpr uint32_t NONE = std::numeric_limits<uint32_t>::max();

uint32_t Key8(const engine::Color& c) {
  const auto b = To8Bit(c);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

glm::ivec3 Step(int face) { return glm::ivec3(glm::round(CubeTemplate::FaceDirection(face))); }

// One cube while the grid is worked on: its cell, its colour group and the faces found so far.
struct Cube {
  glm::ivec3 cell{0};
  uint32_t group = 0;
  uint8_t face = 0;      // the first face toward an empty cell, until the faces are worked out
  uint8_t seenFace = 0;  // bit of the face found in sight while the hidden cubes were sought
  bool hidden = false;
};

struct Block {
  std::string name;
  std::vector<int> cubes;
};

}  // namespace

double GridModelBytes(const VoxGrid& grid) {
  if (grid.cells.empty()) return 0;
  glm::ivec3 lo(std::numeric_limits<int>::max());
  glm::ivec3 hi(std::numeric_limits<int>::min());
  for (const VoxCell& c : grid.cells) {
    lo = glm::min(lo, c.cell);
    hi = glm::max(hi, c.cell);
  }
  const glm::dvec3 box(hi - lo + 3);
  // A byte of sight grid and a cube number a cell; a cube record for every voxel until the
  // hidden ones go.
  return box.x * box.y * box.z * 5.0 + static_cast<double>(grid.cells.size()) * sizeof(Cube);
}

engine::Result<tessera::ModelAsset> BuildGridModel(const VoxGrid& grid, const GridModelOptions& options,
                                                   GridModelFault* fault) {
  GridModelFault ignored = GridModelFault::None;
  GridModelFault& why = fault ? *fault : ignored;
  why = GridModelFault::None;
  const std::string& name = options.modelName;
  const auto Cancelled = [&](const std::string& model) {
    why = GridModelFault::Cancelled;
    return engine::MakeError("model '" + model + "': cancelled");
  };
  const auto progress = [&](float fraction) {
    if (options.onProgress) options.onProgress("cubes", std::clamp(fraction, 0.0f, 1.0f));
    return !(options.cancel && options.cancel->load(std::memory_order_relaxed));
  };
  if (grid.cells.empty()) why = GridModelFault::Empty;
  if (grid.cells.empty()) return engine::MakeError("model '" + name + "' has no cubes: nothing of the source was hit");
  if (options.maxBytes > 0 && GridModelBytes(grid) > options.maxBytes) why = GridModelFault::TooBig;
  if (why == GridModelFault::TooBig)
    return engine::MakeError("needs about " + std::to_string(static_cast<long long>(GridModelBytes(grid) / 1048576.0)) +
                             " MB, more than the " + std::to_string(static_cast<long long>(options.maxBytes / 1048576.0)) +
                             " MB allowed");

  // The same fit as the scanning tool's: x and z within -0.5..0.5, y from 0 up to 1.
  glm::ivec3 lo(std::numeric_limits<int>::max());
  glm::ivec3 hi(std::numeric_limits<int>::min());
  for (const VoxCell& v : grid.cells) {
    lo = glm::min(lo, v.cell);
    hi = glm::max(hi, v.cell);
  }
  const glm::vec3 n(hi - lo + 1);
  const float cubeSize = 1.0f / std::max({n.x, n.y, n.z});
  const glm::vec3 min(-n.x * cubeSize * 0.5f, 0.0f, -n.z * cubeSize * 0.5f);
  const float sizeX = n.x * cubeSize;
  const float sizeZ = n.z * cubeSize;

  // The colours, each distinct one worked out once: a file has few, its voxels are many.
  struct Shade {
    engine::Color quantized;
    double count = 0;
    engine::Color mapped;
  };
  std::unordered_map<uint32_t, Shade> shades;
  std::vector<uint32_t> shadeOf(grid.cells.size());
  for (size_t i = 0; i < grid.cells.size(); ++i) {
    const uint32_t key = Key8(grid.cells[i].color);
    Shade& s = shades[key];
    if (s.count == 0) s.quantized = Quantize8Bit(grid.cells[i].color);
    s.count += 1;
    shadeOf[i] = key;
  }
  std::vector<engine::Color> palette;
  if (options.maxColors > 0) {
    ColorQuantizer quantizer;
    for (const auto& [key, s] : shades) quantizer.Add(s.quantized, s.count);
    palette = quantizer.BuildPalette(options.maxColors);
  }
  for (auto& [key, s] : shades) s.mapped = palette.empty() ? s.quantized : ColorQuantizer::Nearest(palette, s.quantized);

  // The cells as a box one wider on every side: which cube holds each, and the sight grid.
  SightGrid sight;
  sight.Reset(glm::ivec3(-1), hi - lo + 3);
  std::vector<uint32_t> cubeAt(sight.cells.size(), NONE);
  for (const VoxCell& v : grid.cells) sight.cells[sight.Index(v.cell - lo)] = SightGrid::FILLED;

  // Cubes in the order of the voxels (the first colour of a cell stays), grouped by colour in
  // the order the colours first come.
  std::vector<Cube> cubes;
  cubes.reserve(grid.cells.size());
  std::vector<engine::Color> groupColors;
  for (size_t i = 0; i < grid.cells.size(); ++i) {
    if (i % 4096 == 0 && !progress(0.5f * static_cast<float>(i) / static_cast<float>(grid.cells.size())))
      return Cancelled(name);
    const glm::ivec3 cell = grid.cells[i].cell - lo;
    uint32_t& slot = cubeAt[sight.Index(cell)];
    if (slot != NONE) continue;
    slot = static_cast<uint32_t>(cubes.size());
    Cube cube;
    cube.cell = cell;
    for (int f = 0; f < CubeTemplate::FACE_COUNT; ++f)
      if (!(sight.cells[sight.Index(cell + Step(f))] & SightGrid::FILLED)) {
        cube.face = static_cast<uint8_t>(f);
        break;
      }
    const engine::Color& color = shades[shadeOf[i]].mapped;
    const auto g = std::find(groupColors.begin(), groupColors.end(), color);
    cube.group = static_cast<uint32_t>(g - groupColors.begin());
    if (g == groupColors.end()) groupColors.push_back(color);
    cubes.push_back(std::move(cube));
  }
  shadeOf = {};

  // Cubes none of whose faces a player can look at go first; the faces around the cells they
  // leave are worked out after, so that what they uncover is closed too.
  sight.FloodOutside();
  if (!progress(0.6f)) return Cancelled(name);
  size_t dropped = 0;
  for (Cube& cube : cubes) {
    bool seen = false;
    for (int f = 0; f < CubeTemplate::FACE_COUNT && !seen; ++f) {
      seen = sight.Outside(cube.cell + Step(f)) && sight.FaceSeen(cube.cell, CubeTemplate::FaceDirection(f));
      if (seen) cube.seenFace = static_cast<uint8_t>(1u << f);
    }
    cube.hidden = !seen;
  }
  for (Cube& cube : cubes)
    if (cube.hidden) {
      sight.SetFilled(cube.cell, false);
      cubeAt[sight.Index(cube.cell)] = NONE;
      ++dropped;
    }
  if (dropped > 0) sight.FloodOutside();
  const size_t kept = cubes.size() - dropped;
  if (options.maxCubes > 0 && kept > options.maxCubes) why = GridModelFault::TooBig;
  if (why == GridModelFault::TooBig)
    return engine::MakeError("about " + std::to_string(kept) + " cubes is more than the " +
                             std::to_string(options.maxCubes) + " allowed: use a lower resolution");
  if (!progress(0.7f)) return Cancelled(name);

  // Faces in the template's order, the first one a player can look at leading the list (the
  // hint turns the camera to it).
  const auto facesOf = [&](const Cube& cube) {
    const glm::vec3 first = glm::normalize(CubeTemplate::FaceDirection(cube.face));
    const auto open = [&](const glm::vec3& d) { return sight.Outside(cube.cell + glm::ivec3(glm::round(d))); };
    std::vector<glm::vec3> faces;
    if (open(first)) faces.push_back(first);
    for (int f = 0; f < CubeTemplate::FACE_COUNT; ++f) {
      const glm::vec3 d = CubeTemplate::FaceDirection(f);
      if (d != first && open(d)) faces.push_back(d);
    }
    if (faces.empty()) return std::vector<glm::vec3>{first};
    const auto seen = std::find_if(faces.begin(), faces.end(), [&](const glm::vec3& d) {
      const int f = CubeTemplate::FaceFromDirection(d);
      return (f >= 0 && (cube.seenFace & (1u << f))) || sight.FaceSeen(cube.cell, d);
    });
    if (seen != faces.end()) std::rotate(faces.begin(), seen, seen + 1);
    return faces;
  };

  // Colour groups that kept a cube, numbered by their place.
  std::vector<std::vector<uint32_t>> members(groupColors.size());
  for (uint32_t i = 0; i < cubes.size(); ++i)
    if (!cubes[i].hidden) members[cubes[i].group].push_back(i);
  tessera::ModelAsset asset;
  asset.name = name;
  std::vector<int> indexInGroup(cubes.size(), -1);
  for (size_t g = 0; g < groupColors.size(); ++g) {
    if (members[g].empty()) continue;
    const int index = static_cast<int>(asset.groups.size());
    tessera::GroupAsset group;
    group.name = index == 0 ? "color" : "color" + std::to_string(index);
    group.colorIndex = index;
    group.originalColor = groupColors[g];
    group.currentColor = engine::Color::Clear();
    group.material = tessera::MaterialRef::Number(index);
    group.lodMaterial = tessera::MaterialRef::Lod(0);
    group.rendererEnabled = false;
    group.lodEnabled = true;
    group.cubes.reserve(members[g].size());
    for (const uint32_t i : members[g]) {
      const Cube& cube = cubes[i];
      indexInGroup[i] = static_cast<int>(group.cubes.size());
      tessera::CubeAsset a;
      a.position = min + (glm::vec3(cube.cell) + 0.5f) * cubeSize;
      a.scale = cubeSize;
      a.colorIndex = index;
      a.color = groupColors[g];
      a.visibleFaces = facesOf(cube);
      a.visibleFace = a.visibleFaces.front();
      for (const glm::vec3& d : a.visibleFaces)
        if (const int f = CubeTemplate::FaceFromDirection(d); f >= 0) a.faceMask = static_cast<uint8_t>(a.faceMask | (1u << f));
      group.listCubeRemains.push_back(static_cast<int>(group.cubes.size()));
      group.cubes.push_back(std::move(a));
    }
    asset.groups.push_back(std::move(group));
  }
  sight = {};
  if (!progress(0.8f)) return Cancelled(name);

  // Blocks: each cube in turn joins the block of a same-coloured neighbour among the 26 around
  // it (a sphere of one cube's edge touches their colliders), merging the blocks it touches, or
  // starts one; the numbering runs on over the groups and steps back when two blocks merge.
  std::vector<uint32_t> cubeIndexAt;  // the sight box's cells: global cube number, or NONE
  {
    const glm::ivec3 box = hi - lo + 3;
    cubeIndexAt.assign(static_cast<size_t>(box.x) * static_cast<size_t>(box.y) * static_cast<size_t>(box.z), NONE);
  }
  const glm::ivec3 box = hi - lo + 3;
  const auto boxIndex = [&](const glm::ivec3& c) {
    return (static_cast<size_t>(c.z + 1) * static_cast<size_t>(box.y) + static_cast<size_t>(c.y + 1)) *
               static_cast<size_t>(box.x) +
           static_cast<size_t>(c.x + 1);
  };
  cubeAt = {};
  for (uint32_t i = 0; i < cubes.size(); ++i)
    if (!cubes[i].hidden) cubeIndexAt[boxIndex(cubes[i].cell)] = i;
  int blockCount = 0;
  size_t g = 0;
  for (size_t source = 0; source < groupColors.size(); ++source) {
    if (members[source].empty()) continue;
    tessera::GroupAsset& group = asset.groups[g++];
    std::vector<Block> blocks;
    std::vector<int> blockList;  // live blocks in the order they were made
    std::vector<int> blockOf(group.cubes.size(), -1);
    const auto join = [&](int cube, int block) {
      if (blockOf[static_cast<size_t>(cube)] == block) return;
      blockOf[static_cast<size_t>(cube)] = block;
      blocks[static_cast<size_t>(block)].cubes.push_back(cube);
    };
    std::vector<int> near;
    for (size_t c = 0; c < group.cubes.size(); ++c) {
      if (blockOf[c] >= 0) continue;
      const glm::ivec3 cell = cubes[members[source][c]].cell;
      near.clear();
      for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const uint32_t other = cubeIndexAt[boxIndex(cell + glm::ivec3(dx, dy, dz))];
            if (other != NONE && cubes[other].group == source) near.push_back(indexInGroup[other]);
          }
      std::sort(near.begin(), near.end());  // the colliders' order: the cubes'
      int found = -1;
      for (const int other : near) {
        const int block = blockOf[static_cast<size_t>(other)];
        if (block < 0) continue;
        if (found < 0) {
          found = block;
        } else if (block != found) {
          --blockCount;
          std::erase(blockList, block);
          for (const int moved : blocks[static_cast<size_t>(block)].cubes)
            if (blockOf[static_cast<size_t>(moved)] == block) join(moved, found);
          blocks[static_cast<size_t>(block)].cubes.clear();
        }
      }
      if (found < 0) {
        ++blockCount;
        found = static_cast<int>(blocks.size());
        blocks.push_back({"block" + std::to_string(blockCount), {}});
        blockList.push_back(found);
      }
      for (const int other : near) join(other, found);
    }
    std::vector<int> place(blocks.size(), -1);
    for (const int b : blockList) {
      place[static_cast<size_t>(b)] = static_cast<int>(group.blocks.size());
      tessera::BlockAsset block;
      block.name = std::move(blocks[static_cast<size_t>(b)].name);
      block.cubes = std::move(blocks[static_cast<size_t>(b)].cubes);
      block.rendererEnabled = false;
      block.color = engine::Color{0, 0, 0, 0};
      group.blocks.push_back(std::move(block));
    }
    for (size_t c = 0; c < group.cubes.size(); ++c) group.cubes[c].block = place[static_cast<size_t>(blockOf[c])];
  }
  if (!progress(0.9f)) return Cancelled(name);

  // The ground plate under the model, a margin wider than it.
  asset.groundPlate.name = "GroundPlate";
  asset.groundPlate.position = glm::vec3(0.0f, -0.002f, 0.0f);
  asset.groundPlate.material = tessera::MaterialRef::Color();
  asset.groundPlate.color = PLATE_COLOR;
  const glm::vec3 b = CubeTemplate::PlateMesh()->GetBounds().Size();
  float x = 1.0f / b.x * sizeX;
  x = x + x * VoxelizationTest::PLATE_MARGIN;
  float z = 1.0f / b.z * sizeZ;
  z = z + z * VoxelizationTest::PLATE_MARGIN;
  if (std::isfinite(x) && std::isfinite(z)) asset.groundPlate.scale = glm::vec3(x, 1.0f, z);

  if (options.setupDelay >= 0) {
    asset.numberOfCubeEachSetting = VoxelizationTest::SETUP_BATCH;
    asset.delayTime = options.setupDelay;
  } else {
    std::vector<size_t> childCounts;
    for (const tessera::GroupAsset& group : asset.groups) childCounts.push_back(group.cubes.size() + 2 + group.blocks.size());
    childCounts.push_back(0);  // the plate
    const VoxelizationTest::SetupPace pace = VoxelizationTest::PaceSetup(childCounts);
    asset.numberOfCubeEachSetting = pace.numberOfCubeEachSetting;
    asset.delayTime = pace.delayTime;
  }
  if (auto valid = asset.Validate(name); !valid) return engine::MakeError(valid.ErrorMessage());
  progress(1.0f);
  return asset;
}

}  // namespace voxelizer
