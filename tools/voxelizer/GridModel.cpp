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

// The six faces' directions, as vectors and as steps between cells.
struct Faces {
  std::array<glm::vec3, CubeTemplate::FACE_COUNT> direction{};
  std::array<glm::ivec3, CubeTemplate::FACE_COUNT> step{};
  Faces() {
    for (int f = 0; f < CubeTemplate::FACE_COUNT; ++f) {
      direction[static_cast<size_t>(f)] = CubeTemplate::FaceDirection(f);
      step[static_cast<size_t>(f)] = glm::ivec3(glm::round(direction[static_cast<size_t>(f)]));
    }
  }
};

// One cube while the grid is worked on: its cell, its colour group and the faces found so far.
struct Cube {
  glm::ivec3 cell{0};
  uint32_t group = 0;
  uint8_t face = 0;      // the first face toward an empty cell, until the faces are worked out
  uint8_t seenFace = 0;  // bit of the face found in sight while the hidden cubes were sought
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
  // A byte of sight grid and a cube number a cell; a colour number and a flag a voxel.
  return box.x * box.y * box.z * 5.0 + static_cast<double>(grid.cells.size()) * 4.2;
}

namespace {

// Where the cubes sit: cells 0..span-1 on each axis, a cell's cube centred at
// origin + (cell + cellBase + 0.5) * cubeSize, and the plate's footprint before its margin.
struct Layout {
  glm::ivec3 span{0};
  glm::ivec3 cellBase{0};
  glm::vec3 origin{0.0f};
  float cubeSize = 1;
  float sizeX = 0;
  float sizeZ = 0;
};

// The cubes of a grid into a model asset. `voxels` gives, for each i below its size, the cell
// (within the layout's span; a cell given twice keeps its first), the shade (an entry of
// `shades`, the colour the cube takes) and the face shown first (-1: the first toward a cell no
// voxel fills).
template <typename Voxels>
engine::Result<tessera::ModelAsset> Assemble(const Voxels& voxels,
                                             const std::vector<engine::Color>& shades,
                                             const Layout& layout, const GridModelOptions& options,
                                             GridModelFault& why) {
  const std::string& name = options.modelName;
  const auto Cancelled = [&](const std::string& model) {
    why = GridModelFault::Cancelled;
    return engine::MakeError("model '" + model + "': cancelled");
  };
  const auto progress = [&](float fraction) {
    if (options.onProgress) options.onProgress("cubes", std::clamp(fraction, 0.0f, 1.0f));
    return !(options.cancel && options.cancel->load(std::memory_order_relaxed));
  };
  const size_t count = voxels.size();
  const float cubeSize = layout.cubeSize;
  const Faces faces;
  // Cells side by side in the box are this far apart in its arrays, face by face.
  const glm::ivec3 box = layout.span + 2;
  std::array<ptrdiff_t, CubeTemplate::FACE_COUNT> apart{};
  for (size_t f = 0; f < apart.size(); ++f)
    apart[f] = faces.step[f].x + (static_cast<ptrdiff_t>(faces.step[f].y) +
                                  static_cast<ptrdiff_t>(faces.step[f].z) * box.y) *
                                     box.x;
  const auto neighbour = [&](size_t at, size_t f) {
    return static_cast<size_t>(static_cast<ptrdiff_t>(at) + apart[f]);
  };

  // The cells as a box one wider on every side: the sight grid, and the voxel that makes each
  // cell's cube (the first of a cell; a later one's colour is ignored). Colour groups come in the
  // order their colours first come among those.
  SightGrid sight;
  sight.Reset(glm::ivec3(-1), box);
  std::vector<uint32_t> cubeAt(sight.cells.size(), NONE);
  std::vector<uint32_t> shadeGroup(shades.size(), NONE);
  std::vector<engine::Color> groupColors;
  for (size_t i = 0; i < count; ++i) {
    if (i % 65536 == 0 && !progress(0.4f * static_cast<float>(i) / static_cast<float>(count)))
      return Cancelled(name);
    const size_t at = sight.Index(voxels.Cell(i));
    uint32_t& slot = cubeAt[at];
    if (slot != NONE) continue;
    slot = static_cast<uint32_t>(i);
    sight.cells[at] = SightGrid::FILLED;
    uint32_t& group = shadeGroup[voxels.Shade(i)];
    if (group != NONE) continue;
    const engine::Color& color = shades[voxels.Shade(i)];
    const auto g = std::find(groupColors.begin(), groupColors.end(), color);
    group = static_cast<uint32_t>(g - groupColors.begin());
    if (g == groupColors.end()) groupColors.push_back(color);
  }

  // Cubes none of whose faces a player can look at go first; the faces around the cells they
  // leave are worked out after, so that what they uncover is closed too. Only the cubes kept
  // get a record, in the order of their voxels.
  sight.FloodOutside();
  if (!progress(0.5f)) return Cancelled(name);
  std::vector<Cube> cubes;
  std::vector<bool> kept(count, false);
  for (size_t i = 0; i < count; ++i) {
    if (i % 65536 == 0 &&
        !progress(0.5f + 0.2f * static_cast<float>(i) / static_cast<float>(count)))
      return Cancelled(name);
    const glm::ivec3 cell = voxels.Cell(i);
    const size_t at = sight.Index(cell);
    if (cubeAt[at] != i) continue;
    uint8_t seenFace = 0;
    for (size_t f = 0; f < faces.step.size() && seenFace == 0; ++f)
      if ((sight.cells[neighbour(at, f)] & SightGrid::OUTSIDE) &&
          sight.FaceSeen(cell, faces.direction[f]))
        seenFace = static_cast<uint8_t>(1u << f);
    if (seenFace == 0) continue;
    kept[i] = true;
    Cube cube;
    cube.cell = cell;
    cube.group = shadeGroup[voxels.Shade(i)];
    cube.seenFace = seenFace;
    // The face shown first: the voxel's own, or the first toward a cell no voxel fills.
    if (const int face = voxels.Face(i); face >= 0) {
      cube.face = static_cast<uint8_t>(face);
    } else {
      for (size_t f = 0; f < faces.step.size(); ++f)
        if (!(sight.cells[neighbour(at, f)] & SightGrid::FILLED)) {
          cube.face = static_cast<uint8_t>(f);
          break;
        }
    }
    cubes.push_back(cube);
  }
  size_t dropped = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = sight.Index(voxels.Cell(i));
    if (cubeAt[at] != i || kept[i]) continue;
    sight.cells[at] = static_cast<uint8_t>(sight.cells[at] & ~SightGrid::FILLED);
    cubeAt[at] = NONE;
    ++dropped;
  }
  kept = {};
  // From here on a cell names its cube's record.
  for (uint32_t c = 0; c < cubes.size(); ++c) cubeAt[sight.Index(cubes[c].cell)] = c;
  if (dropped > 0) sight.FloodOutside();
  if (options.maxCubes > 0 && cubes.size() > options.maxCubes) why = GridModelFault::TooBig;
  if (why == GridModelFault::TooBig)
    return engine::MakeError("about " + std::to_string(cubes.size()) + " cubes is more than the " +
                             std::to_string(options.maxCubes) + " allowed");
  if (!progress(0.75f)) return Cancelled(name);

  // Faces in the template's order, the first one a player can look at leading the list (the
  // hint turns the camera to it).
  const auto facesOf = [&](const Cube& cube) {
    const glm::vec3 first = glm::normalize(faces.direction[cube.face]);
    const auto open = [&](const glm::vec3& d) {
      return sight.Outside(cube.cell + glm::ivec3(glm::round(d)));
    };
    std::vector<glm::vec3> list;
    if (open(first)) list.push_back(first);
    for (const glm::vec3& d : faces.direction)
      if (d != first && open(d)) list.push_back(d);
    if (list.empty()) return std::vector<glm::vec3>{first};
    const auto seen = std::find_if(list.begin(), list.end(), [&](const glm::vec3& d) {
      const int f = CubeTemplate::FaceFromDirection(d);
      return (f >= 0 && (cube.seenFace & (1u << f))) || sight.FaceSeen(cube.cell, d);
    });
    if (seen != list.end()) std::rotate(list.begin(), seen, seen + 1);
    return list;
  };

  // Colour groups that kept a cube, numbered by their place.
  std::vector<std::vector<uint32_t>> members(groupColors.size());
  for (uint32_t i = 0; i < cubes.size(); ++i) members[cubes[i].group].push_back(i);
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
      a.position = layout.origin + (glm::vec3(cube.cell + layout.cellBase) + 0.5f) * cubeSize;
      a.scale = cubeSize;
      a.colorIndex = index;
      a.color = groupColors[g];
      a.visibleFaces = facesOf(cube);
      a.visibleFace = a.visibleFaces.front();
      for (const glm::vec3& d : a.visibleFaces)
        if (const int f = CubeTemplate::FaceFromDirection(d); f >= 0)
          a.faceMask = static_cast<uint8_t>(a.faceMask | (1u << f));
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
  // cubeAt still holds every cube left by its cell.
  const auto boxIndex = [&](const glm::ivec3& c) {
    return (static_cast<size_t>(c.z + 1) * static_cast<size_t>(box.y) +
            static_cast<size_t>(c.y + 1)) *
               static_cast<size_t>(box.x) +
           static_cast<size_t>(c.x + 1);
  };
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
            const uint32_t other = cubeAt[boxIndex(cell + glm::ivec3(dx, dy, dz))];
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
    for (size_t c = 0; c < group.cubes.size(); ++c)
      group.cubes[c].block = place[static_cast<size_t>(blockOf[c])];
  }
  if (!progress(0.9f)) return Cancelled(name);

  // The ground plate under the model, a margin wider than it.
  asset.groundPlate.name = "GroundPlate";
  asset.groundPlate.position = glm::vec3(0.0f, -0.002f, 0.0f);
  asset.groundPlate.material = tessera::MaterialRef::Color();
  asset.groundPlate.color = PLATE_COLOR;
  const glm::vec3 b = CubeTemplate::PlateMesh()->GetBounds().Size();
  float x = 1.0f / b.x * layout.sizeX;
  x = x + x * VoxelizationTest::PLATE_MARGIN;
  float z = 1.0f / b.z * layout.sizeZ;
  z = z + z * VoxelizationTest::PLATE_MARGIN;
  if (std::isfinite(x) && std::isfinite(z)) asset.groundPlate.scale = glm::vec3(x, 1.0f, z);

  if (options.setupDelay >= 0) {
    asset.numberOfCubeEachSetting = VoxelizationTest::SETUP_BATCH;
    asset.delayTime = options.setupDelay;
  } else {
    std::vector<size_t> childCounts;
    for (const tessera::GroupAsset& group : asset.groups)
      childCounts.push_back(group.cubes.size() + 2 + group.blocks.size());
    childCounts.push_back(0);  // the plate
    const VoxelizationTest::SetupPace pace = VoxelizationTest::PaceSetup(childCounts);
    asset.numberOfCubeEachSetting = pace.numberOfCubeEachSetting;
    asset.delayTime = pace.delayTime;
  }
  if (auto valid = asset.Validate(name); !valid) return engine::MakeError(valid.ErrorMessage());
  progress(1.0f);
  return asset;
}

// A .vox grid's voxels: cells from the grid's lowest corner, shades worked out per voxel.
struct VoxVoxels {
  const VoxGrid& grid;
  glm::ivec3 lo;
  const std::vector<uint32_t>& shadeOf;
  [[nodiscard]] size_t size() const { return grid.cells.size(); }
  [[nodiscard]] glm::ivec3 Cell(size_t i) const { return grid.cells[i].cell - lo; }
  [[nodiscard]] uint32_t Shade(size_t i) const { return shadeOf[i]; }
  [[nodiscard]] static int Face(size_t) { return -1; }
};

struct ScannedVoxels {
  const ScannedGrid& grid;
  glm::ivec3 lo;
  [[nodiscard]] size_t size() const { return grid.cubes.size(); }
  [[nodiscard]] glm::ivec3 Cell(size_t i) const { return grid.cubes[i].cell - lo; }
  [[nodiscard]] uint32_t Shade(size_t i) const { return grid.cubes[i].color; }
  [[nodiscard]] int Face(size_t i) const { return grid.cubes[i].face; }
};

}  // namespace

engine::Result<tessera::ModelAsset> BuildGridModel(const VoxGrid& grid,
                                                   const GridModelOptions& options,
                                                   GridModelFault* fault) {
  GridModelFault ignored = GridModelFault::None;
  GridModelFault& why = fault ? *fault : ignored;
  why = GridModelFault::None;
  const std::string& name = options.modelName;
  if (grid.cells.empty()) why = GridModelFault::Empty;
  if (grid.cells.empty())
    return engine::MakeError("model '" + name + "' has no cubes: nothing of the source was hit");
  if (options.maxBytes > 0 && GridModelBytes(grid) > options.maxBytes) why = GridModelFault::TooBig;
  if (why == GridModelFault::TooBig)
    return engine::MakeError(
        "needs about " + std::to_string(static_cast<long long>(GridModelBytes(grid) / 1048576.0)) +
        " MB, more than the " +
        std::to_string(static_cast<long long>(options.maxBytes / 1048576.0)) + " MB allowed");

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
  };
  std::vector<Shade> shades;
  std::unordered_map<uint32_t, uint32_t> shadeIndex;
  std::vector<uint32_t> shadeOf(grid.cells.size());
  {
    const engine::Color* lastColor = nullptr;
    uint32_t last = NONE;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
      const engine::Color& color = grid.cells[i].color;
      if (!lastColor || !(color == *lastColor)) {
        const auto [it, added] =
            shadeIndex.try_emplace(Key8(color), static_cast<uint32_t>(shades.size()));
        if (added) shades.push_back({Quantize8Bit(color), 0});
        last = it->second;
        lastColor = &color;
      }
      shades[last].count += 1;
      shadeOf[i] = last;
    }
  }
  std::vector<engine::Color> palette;
  if (options.maxColors > 0) {
    ColorQuantizer quantizer;
    for (const Shade& shade : shades) quantizer.Add(shade.quantized, shade.count);
    palette = quantizer.BuildPalette(options.maxColors);
  }
  std::vector<engine::Color> mapped;
  mapped.reserve(shades.size());
  for (const Shade& shade : shades)
    mapped.push_back(palette.empty() ? shade.quantized
                                     : ColorQuantizer::Nearest(palette, shade.quantized));
  Layout layout;
  layout.span = hi - lo + 1;
  layout.origin = min;
  layout.cubeSize = cubeSize;
  layout.sizeX = sizeX;
  layout.sizeZ = sizeZ;
  return Assemble(VoxVoxels{grid, lo, shadeOf}, mapped, layout, options, why);
}

engine::Result<tessera::ModelAsset> BuildScannedModel(const ScannedGrid& grid,
                                                      const GridModelOptions& options,
                                                      GridModelFault* fault) {
  GridModelFault ignored = GridModelFault::None;
  GridModelFault& why = fault ? *fault : ignored;
  why = GridModelFault::None;
  if (grid.cubes.empty()) {
    why = GridModelFault::Empty;
    return engine::MakeError("model '" + options.modelName +
                             "' has no cubes: nothing of the source was hit");
  }
  glm::ivec3 lo(std::numeric_limits<int>::max());
  glm::ivec3 hi(std::numeric_limits<int>::min());
  for (const ScannedGrid::Cube& c : grid.cubes) {
    lo = glm::min(lo, c.cell);
    hi = glm::max(hi, c.cell);
  }
  Layout layout;
  layout.span = hi - lo + 1;
  layout.cellBase = lo;
  layout.origin = grid.min;
  layout.cubeSize = grid.cubeSize;
  layout.sizeX = grid.sizeX;
  layout.sizeZ = grid.sizeZ;
  return Assemble(ScannedVoxels{grid, lo}, grid.colors, layout, options, why);
}

}  // namespace voxelizer
