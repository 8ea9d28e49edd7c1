#include "voxelizer/SightGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace voxelizer {

void SightGrid::Reset(const glm::ivec3& from, const glm::ivec3& extent) {
  lo = from;
  size = extent;
  cells.assign(
      static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * static_cast<size_t>(size.z), 0);
}

void SightGrid::FloodOutside() {
  for (uint8_t& c : cells) c &= static_cast<uint8_t>(~OUTSIDE);
  if (cells.empty()) return;
  const auto sx = static_cast<size_t>(size.x);
  const auto sy = static_cast<size_t>(size.y);
  const auto sz = static_cast<size_t>(size.z);
  const size_t plane = sx * sy;
  const auto border = [&](size_t y, size_t z) {
    return y == 0 || z == 0 || y + 1 == sy || z + 1 == sz;
  };
  // The box's outer layer is empty (it is a cell wider than the cubes), so all of it is outside
  // and the flood runs through the inner cells only, by index: every inner cell's six
  // neighbours are in the box.
  bool emptyLayer = sx >= 3 && sy >= 3 && sz >= 3;
  for (size_t z = 0; z < sz && emptyLayer; ++z)
    for (size_t y = 0; y < sy && emptyLayer; ++y)
      for (size_t x = 0; x < sx; x += border(y, z) ? 1 : sx - 1) {
        uint8_t& c = cells[z * plane + y * sx + x];
        if (c & FILLED) {
          emptyLayer = false;
          break;
        }
        c = OUTSIDE;
      }
  if (!emptyLayer) {
    // Cubes on the layer: from the first corner, cell by cell.
    for (uint8_t& c : cells) c &= static_cast<uint8_t>(~OUTSIDE);
    std::vector<glm::ivec3> stack{lo};
    cells[Index(lo)] |= OUTSIDE;
    static const std::array<glm::ivec3, 6> STEPS{glm::ivec3(1, 0, 0), glm::ivec3(-1, 0, 0),
                                                 glm::ivec3(0, 1, 0), glm::ivec3(0, -1, 0),
                                                 glm::ivec3(0, 0, 1), glm::ivec3(0, 0, -1)};
    while (!stack.empty()) {
      const glm::ivec3 cell = stack.back();
      stack.pop_back();
      for (const glm::ivec3& step : STEPS) {
        const glm::ivec3 next = cell + step;
        if (!Contains(next)) continue;
        uint8_t& c = cells[Index(next)];
        if (c != 0) continue;  // a cube, or flooded already
        c = OUTSIDE;
        stack.push_back(next);
      }
    }
    return;
  }
  std::vector<size_t> stack;
  const auto visit = [&](size_t i) {
    uint8_t& c = cells[i];
    if (c != 0) return;  // a cube, or flooded already
    c = OUTSIDE;
    stack.push_back(i);
  };
  // The inner cells next to the layer start it.
  const auto inner = [&](size_t y, size_t z) {
    return y == 1 || z == 1 || y + 2 == sy || z + 2 == sz;
  };
  for (size_t z = 1; z + 1 < sz; ++z)
    for (size_t y = 1; y + 1 < sy; ++y)
      for (size_t x = 1; x + 1 < sx; x += inner(y, z) ? 1 : std::max<size_t>(1, sx - 3))
        visit(z * plane + y * sx + x);
  while (!stack.empty()) {
    const size_t i = stack.back();
    stack.pop_back();
    visit(i + 1);
    visit(i - 1);
    visit(i + sx);
    visit(i - sx);
    visit(i + plane);
    visit(i - plane);
  }
}

const std::vector<glm::vec3>& SightGrid::ViewDirections() {
  // Where the camera can look from: every 15 degrees around, from 75 degrees below to 75 above,
  // and almost straight down and up.
  static const std::vector<glm::vec3> directions = [] {
    std::vector<glm::vec3> d;
    for (int pitch = -75; pitch <= 75; pitch += 15)
      for (int yaw = 0; yaw < 360; yaw += 15) {
        const float p = glm::radians(static_cast<float>(pitch));
        const float y = glm::radians(static_cast<float>(yaw));
        d.emplace_back(std::cos(p) * std::sin(y), std::sin(p), std::cos(p) * std::cos(y));
      }
    for (int pitch : {-85, 85})
      for (int yaw = 0; yaw < 360; yaw += 90) {
        const float p = glm::radians(static_cast<float>(pitch));
        const float y = glm::radians(static_cast<float>(yaw));
        d.emplace_back(std::cos(p) * std::sin(y), std::sin(p), std::cos(p) * std::cos(y));
      }
    return d;
  }();
  return directions;
}

bool SightGrid::FaceSeen(const glm::ivec3& cell, const glm::vec3& face) const {
  // Rays toward the viewer from the face's centre and from four points halfway to its edges,
  // walked cell by cell through the grid, must all leave the cubes' bounds without meeting
  // another cube: a window as wide as half the face, not a pinhole a finger could not find.
  const glm::ivec3 out = glm::ivec3(glm::round(face));
  int axis = 0;
  for (int a = 0; a < 3; ++a)
    if (out[a] != 0) axis = a;
  glm::vec3 u(0.0f);
  glm::vec3 v(0.0f);
  u[(axis + 1) % 3] = 0.25f;
  v[(axis + 2) % 3] = 0.25f;
  const glm::vec3 centre = glm::vec3(cell) + 0.5f + face * 0.5f;
  const std::array<glm::vec3, 5> origins{centre, centre + u, centre - u, centre + v, centre - v};
  // Per face direction, the view directions turned to it by more than a grazing angle (the
  // camera's painting needs that), most head-on first: an open face is usually seen at once.
  static const std::array<std::vector<glm::vec3>, 6> facing = [] {
    std::array<std::vector<glm::vec3>, 6> lists;
    for (int f = 0; f < 6; ++f) {
      glm::vec3 n(0.0f);
      n[f / 2] = f % 2 == 0 ? 1.0f : -1.0f;
      for (const glm::vec3& d : ViewDirections())
        if (glm::dot(d, n) >= 0.2f) lists[static_cast<size_t>(f)].push_back(d);
      std::stable_sort(
          lists[static_cast<size_t>(f)].begin(), lists[static_cast<size_t>(f)].end(),
          [&](const glm::vec3& a, const glm::vec3& b) { return glm::dot(a, n) > glm::dot(b, n); });
    }
    return lists;
  }();
  const size_t list = static_cast<size_t>(axis * 2 + (out[axis] > 0 ? 0 : 1));
  // The walk from every cell is the same sequence of steps (the origins sit at the same place in
  // each cell, in quarters that floats hold exactly), so each sequence is worked out once per run
  // and a sight line is then a run of index steps over the byte grid.
  const size_t maxSteps =
      std::min<size_t>(MAX_SIGHT_STEPS, static_cast<size_t>(size.x) + static_cast<size_t>(size.y) +
                                            static_cast<size_t>(size.z));
  if (sightSteps_ != maxSteps || sightGrid_ != size || sightWalks_.size() != 6) {
    sightWalks_.assign(6, {});
    sightSteps_ = maxSteps;
    sightGrid_ = size;
  }
  auto& walks = sightWalks_[list];
  if (walks.empty()) walks.resize(facing[list].size() * origins.size());
  const glm::ivec3 start = cell + out;
  const size_t base = Index(start);
  for (size_t j = 0; j < facing[list].size(); ++j) {
    const glm::vec3& d = facing[list][j];
    bool clear = true;
    for (size_t k = 0; k < origins.size() && clear; ++k) {
      SightWalk& walk = walks[j * origins.size() + k];
      if (walk.offsets.empty())
        walk = MakeSightWalk(out, origins[k] - glm::vec3(cell), d, maxSteps, size);
      clear = WalkLeavesGrid(walk, start, base);
    }
    if (clear) return true;
  }
  return false;
}

SightGrid::SightWalk SightGrid::MakeSightWalk(glm::ivec3 at, const glm::vec3& origin,
                                              const glm::vec3& d, size_t maxSteps,
                                              const glm::ivec3& gridSize) {
  // A cell walk (one step per boundary crossed, in cell units) from a cell at the grid's origin,
  // kept as the grid index each step reaches.
  SightWalk walk;
  glm::vec3 tMax;
  glm::vec3 tDelta;
  for (int a = 0; a < 3; ++a) {
    walk.step[a] = d[a] > 0 ? 1 : (d[a] < 0 ? -1 : 0);
    const float next = d[a] > 0 ? static_cast<float>(at[a] + 1) : static_cast<float>(at[a]);
    tDelta[a] = walk.step[a] != 0 ? 1.0f / std::abs(d[a]) : std::numeric_limits<float>::infinity();
    tMax[a] =
        walk.step[a] != 0 ? (next - origin[a]) / d[a] : std::numeric_limits<float>::infinity();
  }
  walk.offsets.resize(maxSteps);
  const std::array<int64_t, 3> stride{walk.step.x, static_cast<int64_t>(walk.step.y) * gridSize.x,
                                      static_cast<int64_t>(walk.step.z) * gridSize.x * gridSize.y};
  int64_t offset = 0;
  for (size_t i = 0; i < maxSteps; ++i) {
    const int a = tMax.x < tMax.y ? (tMax.x < tMax.z ? 0 : 2) : (tMax.y < tMax.z ? 1 : 2);
    tMax[a] += tDelta[a];
    offset += stride[static_cast<size_t>(a)];
    walk.offsets[i] = static_cast<int32_t>(offset);
    walk.nthStep[static_cast<size_t>(a)].push_back(static_cast<uint32_t>(i));
  }
  return walk;
}

bool SightGrid::WalkLeavesGrid(const SightWalk& walk, const glm::ivec3& start, size_t base) const {
  // Steps the walk can take along each axis before the next one leaves the grid.
  std::array<int, 3> left{};
  for (int a = 0; a < 3; ++a)
    left[static_cast<size_t>(a)] = walk.step[a] > 0   ? lo[a] + size[a] - 1 - start[a]
                                   : walk.step[a] < 0 ? start[a] - lo[a]
                                                      : std::numeric_limits<int>::max();
  // The walk leaves the grid at the step that takes it past the last cell on some axis; the
  // cells before that are looked at in one run.
  size_t end = walk.offsets.size();
  for (size_t a = 0; a < 3; ++a)
    if (walk.step[static_cast<int>(a)] != 0 &&
        static_cast<size_t>(left[a]) < walk.nthStep[a].size())
      end = std::min<size_t>(end, walk.nthStep[a][static_cast<size_t>(left[a])]);
  const uint8_t* from = cells.data() + base;
  const int32_t* offsets = walk.offsets.data();
  // Any cube on the way blocks the line, so the cells about where the last walk was stopped
  // are looked at first: a line blocked across a hollow costs a few looks, not the hollow.
  if (const size_t at = walk.blockedAt; at < end) {
    for (size_t k = 0; k <= NEAR_BLOCK; ++k) {
      if (at + k < end && (from[offsets[at + k]] & FILLED)) {
        walk.blockedAt = at + k;
        return false;
      }
      if (k > 0 && k <= at && (from[offsets[at - k]] & FILLED)) {
        walk.blockedAt = at - k;
        return false;
      }
    }
  }
  for (size_t i = 0; i < end; ++i)
    if (from[offsets[i]] & FILLED) {
      walk.blockedAt = i;
      return false;
    }
  return true;
}

}  // namespace voxelizer
