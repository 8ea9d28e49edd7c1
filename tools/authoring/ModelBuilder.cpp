/*
 * Collects coloured voxels in a hash map keyed by packed cell and turns them into a model asset.
 * Colours are added first, because voxels refer to them by palette number; the fill methods then
 * write through Set, where a later write to a cell replaces the earlier one. Build reads this
 * state without changing it, so a builder can be filled further and built again. It keeps the
 * exposed cells, sorts them, and derives groups, cubes, blocks and the plate in that order, each
 * step using the indexes of the one before. Grid runs the same path for simple test layouts.
 */
#include "authoring/ModelBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "game/model/CubeTemplate.h"

namespace tessera {
namespace {

// Moves signed coordinates into 0 to 2^21 - 1, so each axis holds -1048576 to 1048575 and three
// axes fit in 63 bits. Build also packs the neighbours of filled cells, so these must stay at
// least one cell inside that range.
constexpr int64_t OFFSET = 1 << 20;
constexpr uint64_t FIELD = (1ull << 21) - 1;

// The directions in the order the voxelizer's six passes reach a cube: front pass first (it sees
// the "back" side, facing -z), then right, left, top, bottom and back.
constexpr std::array<int, 6> PASS_ORDER = {5, 3, 2, 0, 1, 4};

// Indexed by face number, like the bits of a cube's face mask. The order must match
// CubeTemplate::FaceDirection, because Build finds exposed faces with this table and takes their
// directions from that function.
const glm::ivec3 FACE_STEP[6] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0},
                                 {1, 0, 0}, {0, 0, 1},  {0, 0, -1}};

std::string GroupName(size_t index) {
  return index == 0 ? "color" : "color" + std::to_string(index);
}

// The round trip through bytes drops what 8 bits cannot hold, so a palette colour equals its own
// saved and reloaded form.
engine::Color Quantized(const engine::Color& c) {
  const auto b = engine::ToRGBA8(c);
  return engine::FromRGBA8(b[0], b[1], b[2], b[3]);
}

// Disjoint sets over the indexes 0 to n - 1, used to gather touching cubes into blocks. Each index
// starts as its own set, and a root is its own parent.
struct UnionFind {
  explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  // Shortens the path while walking it: with the chain 3, 2, 1, 0, Find(3) hangs 3 under 1 and
  // goes on from there to 0.
  size_t Find(size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  void Join(size_t a, size_t b) {
    a = Find(a);
    b = Find(b);
    // The lower root wins, so a parent never has a higher index than its child and no cycle can
    // form.
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
  std::vector<size_t> parent;
};

}  // namespace

ModelBuilder::ModelBuilder(std::string name, float cubeSize)
    : name_(std::move(name)), cubeSize_(cubeSize) {}

// x takes the low 21 bits, y the next and z the top ones. Cell (1, 0, -1) is stored as the fields
// 1048577, 1048576 and 1048575.
uint64_t ModelBuilder::Pack(const glm::ivec3& c) {
  return static_cast<uint64_t>(c.x + OFFSET) | (static_cast<uint64_t>(c.y + OFFSET) << 21) |
         (static_cast<uint64_t>(c.z + OFFSET) << 42);
}

// The exact reverse of Pack: a field of 1048575 comes back as -1.
glm::ivec3 ModelBuilder::Unpack(uint64_t key) {
  return {static_cast<int>(static_cast<int64_t>(key & FIELD) - OFFSET),
          static_cast<int>(static_cast<int64_t>((key >> 21) & FIELD) - OFFSET),
          static_cast<int>(static_cast<int64_t>((key >> 42) & FIELD) - OFFSET)};
}

// Equal colours are not merged: each call makes its own entry, and so its own group if exposed
// voxels use it.
int ModelBuilder::AddColor(const engine::Color& color) {
  palette_.push_back(Quantized(color));
  return static_cast<int>(palette_.size()) - 1;
}

void ModelBuilder::Set(const glm::ivec3& cell, int color) {
  if (color < 0)
    voxels_.erase(Pack(cell));
  else
    voxels_[Pack(cell)] = color;
}

// An empty cell gives -1, the same value that clears a cell in Set.
int ModelBuilder::Get(const glm::ivec3& cell) const {
  const auto it = voxels_.find(Pack(cell));
  return it == voxels_.end() ? -1 : it->second;
}

// Both corners are filled; a max below min on any axis fills nothing.
void ModelBuilder::FillBox(const glm::ivec3& min, const glm::ivec3& max, int color) {
  for (int y = min.y; y <= max.y; ++y)
    for (int z = min.z; z <= max.z; ++z)
      for (int x = min.x; x <= max.x; ++x) Set({x, y, z}, color);
}

void ModelBuilder::FillEllipsoid(const glm::vec3& center, const glm::vec3& radii, int color) {
  const glm::ivec3 lo(glm::floor(center - radii));
  const glm::ivec3 hi(glm::ceil(center + radii));
  for (int y = lo.y; y <= hi.y; ++y)
    for (int z = lo.z; z <= hi.z; ++z)
      for (int x = lo.x; x <= hi.x; ++x) {
        // Measured from the cell's centre, half a step in from its corner, in units of the radii,
        // which must not be zero. With centre 0 and radii 1, cell 0 gives 3 * 0.25 = 0.75 and is
        // filled, while cell 1 is at 1.5 on each axis and stays empty.
        const glm::vec3 d = (glm::vec3(x, y, z) + 0.5f - center) / radii;
        if (glm::dot(d, d) <= 1.0f) Set({x, y, z}, color);
      }
}

void ModelBuilder::FillCylinder(const glm::vec2& centerXZ, float radius, int y0, int y1,
                                int color) {
  const int x0 = static_cast<int>(std::floor(centerXZ.x - radius));
  const int x1 = static_cast<int>(std::ceil(centerXZ.x + radius));
  const int z0 = static_cast<int>(std::floor(centerXZ.y - radius));
  const int z1 = static_cast<int>(std::ceil(centerXZ.y + radius));
  for (int y = y0; y <= y1; ++y)
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        // The y of centerXZ is the z axis here. Squared lengths are compared, which spares a
        // square root per cell.
        const glm::vec2 d = glm::vec2(x + 0.5f, z + 0.5f) - centerXZ;
        if (glm::dot(d, d) <= radius * radius) Set({x, y, z}, color);
      }
}

ModelBuilder& ModelBuilder::SetSetupBatch(int numberOfCubeEachSetting, float delayTime) {
  numberOfCubeEachSetting_ = numberOfCubeEachSetting;
  delayTime_ = delayTime;
  return *this;
}

ModelAsset ModelBuilder::Build() const {
  struct Cell {
    glm::ivec3 at;
    int color;
    uint8_t exposed;
  };
  std::vector<Cell> cells;
  cells.reserve(voxels_.size());
  for (const auto& [key, color] : voxels_) {
    const glm::ivec3 at = Unpack(key);
    // One bit per face with an empty neighbour cell. A neighbour of any colour hides the face, and
    // an empty cell counts even when it is sealed inside the model.
    uint8_t exposed = 0;
    for (int f = 0; f < 6; ++f)
      if (!voxels_.count(Pack(at + FACE_STEP[f])))
        exposed = static_cast<uint8_t>(exposed | (1u << f));
    // Cubes no ray from outside reaches are never made.
    if (exposed) cells.push_back({at, color, exposed});
  }
  // The hash map has no dependable order. No two cells compare equal here, so the same voxels give
  // the same cube numbers on every build.
  std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
    if (a.at.y != b.at.y) return a.at.y > b.at.y;
    if (a.at.z != b.at.z) return a.at.z < b.at.z;
    return a.at.x < b.at.x;
  });

  ModelAsset asset;
  asset.name = name_;
  asset.numberOfCubeEachSetting = numberOfCubeEachSetting_;
  asset.delayTime = delayTime_;

  // With no cells both corners stay at 0, and the plate is sized for a single cell.
  glm::ivec3 lo(0), hi(0);
  if (!cells.empty()) {
    lo = hi = cells.front().at;
    for (const Cell& c : cells) {
      lo = glm::min(lo, c.at);
      hi = glm::max(hi, c.at);
    }
  }
  const float cs = cubeSize_;
  // Cell x reaches from x to x + 1, hence the extra 1: cells 0 to 2 have their middle at 1.5,
  // which is the centre of cell 1.
  const float cx = static_cast<float>(lo.x + hi.x + 1) * 0.5f;
  const float cz = static_cast<float>(lo.z + hi.z + 1) * 0.5f;

  // Colour groups for the palette entries in use, in palette order.
  std::vector<int> groupOf(palette_.size(), -1);
  // The 0 only marks a colour as used; the next loop replaces it with the real group number. If
  // entries 0 and 2 of three are used, groupOf ends as 0, -1, 1. Colours found only on hidden
  // cubes are not marked.
  for (const Cell& c : cells)
    if (c.color >= 0 && static_cast<size_t>(c.color) < palette_.size())
      groupOf[static_cast<size_t>(c.color)] = 0;
  for (size_t p = 0; p < palette_.size(); ++p) {
    if (groupOf[p] < 0) continue;
    groupOf[p] = static_cast<int>(asset.groups.size());
    GroupAsset g;
    g.name = GroupName(asset.groups.size());
    g.colorIndex = groupOf[p];
    g.originalColor = palette_[p];
    g.material = MaterialRef::Number(g.colorIndex);
    g.lodMaterial = MaterialRef::Lod(0);
    asset.groups.push_back(std::move(g));
  }

  std::vector<std::vector<glm::ivec3>> groupCells(asset.groups.size());
  for (const Cell& c : cells) {
    // The same test as in the marking loop, so groupOf is never read for a number outside the
    // palette.
    if (c.color < 0 || static_cast<size_t>(c.color) >= palette_.size()) continue;
    GroupAsset& g = asset.groups[static_cast<size_t>(groupOf[static_cast<size_t>(c.color)])];
    CubeAsset cube;
    // x and z are centred on the footprint, while y counts from the lowest layer, so the model
    // stands on y = 0.
    cube.position = glm::vec3((static_cast<float>(c.at.x) + 0.5f - cx) * cs,
                              (static_cast<float>(c.at.y - lo.y) + 0.5f) * cs,
                              (static_cast<float>(c.at.z) + 0.5f - cz) * cs);
    cube.scale = cs;
    cube.faceMask = c.exposed;
    cube.colorIndex = g.colorIndex;
    cube.color = g.originalColor;
    // A cube open at the top and at -z has the mask 1 + 32 = 33 and lists -z first, as face 5
    // leads the pass order.
    for (const int f : PASS_ORDER)
      if (c.exposed & (1u << f)) cube.visibleFaces.push_back(CubeTemplate::FaceDirection(f));
    // The list cannot be empty, since cells without an exposed face were dropped above.
    cube.visibleFace = cube.visibleFaces.front();
    g.listCubeRemains.push_back(static_cast<int>(g.cubes.size()));
    g.cubes.push_back(std::move(cube));
    // Grows in step with g.cubes, so one index names the same cube in both lists.
    groupCells[static_cast<size_t>(g.colorIndex)].push_back(c.at);
  }

  // Blocks: the parts of each group whose cubes touch by a face, an edge or a corner.
  int blockNumber = 0;
  for (size_t gi = 0; gi < asset.groups.size(); ++gi) {
    GroupAsset& g = asset.groups[gi];
    const auto& at = groupCells[gi];
    std::unordered_map<uint64_t, size_t> index;
    index.reserve(at.size());
    // Holds this group's cells only, so cubes of another colour never join a block.
    for (size_t i = 0; i < at.size(); ++i) index[Pack(at[i])] = i;
    UnionFind parts(at.size());
    for (size_t i = 0; i < at.size(); ++i)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz)
          for (int dx = -1; dx <= 1; ++dx) {
            const auto it = index.find(Pack(at[i] + glm::ivec3(dx, dy, dz)));
            // Each touching pair is seen from both ends; taking only the higher index joins it
            // once and also skips the cube itself.
            if (it != index.end() && it->second > i) parts.Join(i, it->second);
          }
    std::unordered_map<size_t, int> blockOf;
    for (size_t i = 0; i < at.size(); ++i) {
      const size_t rootPart = parts.Find(i);
      // The next free block number is offered, but kept only if this part is new. Roots 0, 0, 2
      // give blocks 0, 0, 1.
      auto [it, isNew] = blockOf.emplace(rootPart, static_cast<int>(g.blocks.size()));
      if (isNew) {
        BlockAsset b;
        b.name = "block" + std::to_string(++blockNumber);
        g.blocks.push_back(std::move(b));
      }
      g.blocks[static_cast<size_t>(it->second)].cubes.push_back(static_cast<int>(i));
      // This number counts within the group, whereas the number in a block's name runs on through
      // the whole asset.
      g.cubes[i].block = it->second;
    }
  }

  PlateAsset& plate = asset.groundPlate;
  plate.name = "GroundPlate";
  // Both end cells count: cells 0 to 9 at size 0.04 make 0.4, and the margin widens the plate to
  // 0.48.
  const float sizeX = static_cast<float>(hi.x - lo.x + 1) * cs;
  const float sizeZ = static_cast<float>(hi.z - lo.z + 1) * cs;
  // A little below the cubes' bottom faces, so the two never share a plane; drawn with the
  // far-view material, which is not pulled toward the camera as painted geometry is.
  plate.position = glm::vec3(0.0f, -0.25f * cs, 0.0f);
  plate.scale = glm::vec3(sizeX * (1.0f + PLATE_MARGIN), 1.0f, sizeZ * (1.0f + PLATE_MARGIN));
  plate.material = MaterialRef::Lod(0);
  plate.color = engine::FromRGBA8(222, 226, 232);
  return asset;
}

ModelAsset ModelBuilder::Grid(const std::vector<int>& cubesPerGroup, float cubeSize) {
  constexpr int ROW = 10;
  ModelBuilder builder("Grid", cubeSize);
  int z = 0;
  const auto groups = static_cast<float>(std::max<size_t>(cubesPerGroup.size(), 1));
  for (size_t g = 0; g < cubesPerGroup.size(); ++g) {
    const int color =
        builder.AddColor(engine::HSVToRGB(static_cast<float>(g) / groups, 0.65f, 0.9f));
    const int n = cubesPerGroup[g];
    // Cube 23 of a group goes to column 3 of its third row.
    for (int k = 0; k < n; ++k) builder.Set({k % ROW, 0, z + k / ROW}, color);
    // Rounds up to whole rows: 23 cubes take 3, so the next group starts 4 further on. A count of
    // 0 adds a colour but no cube, so Build makes no group for it and later groups move up by one.
    z += (n + ROW - 1) / ROW + 1;  // a free row between groups
  }
  return builder.Build();
}

ModelAsset ModelBuilder::Grid(int groups, int cubesPerGroup, float cubeSize) {
  // A negative number of groups is treated as none.
  return Grid(std::vector<int>(static_cast<size_t>(std::max(groups, 0)), cubesPerGroup), cubeSize);
}

}  // namespace tessera
