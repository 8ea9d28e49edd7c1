// Bvh: bounding volume hierarchy over boxes (binned SAH build, refit, ordered ray traversal, box
// queries) for the collider index and mesh triangles. Does not know what its primitives are.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/math/Ray.h"

namespace engine::physics_detail {

inline constexpr float INF = std::numeric_limits<float>::infinity();

// A ray with its reciprocal direction, for slab tests. Zero components get a huge finite
// reciprocal instead of infinity so that 0 × inf never turns a test into NaN.
struct RayData {
  glm::vec3 origin;
  glm::vec3 direction;
  glm::vec3 invDirection;

  explicit RayData(const Ray& ray) : origin(ray.origin), direction(ray.direction) {
    for (int i = 0; i < 3; ++i) {
      const float d = direction[i];
      invDirection[i] = std::fabs(d) > 1e-30f ? 1.0f / d : std::copysign(1e30f, d);
    }
  }
};

// Where the ray enters and leaves the box (tEnter may be negative: the origin is past the
// entering plane). axis is the axis of the entering plane.
struct SlabResult {
  float tEnter;
  float tExit;
  int axis;
};

inline SlabResult Slab(const RayData& r, const glm::vec3& min, const glm::vec3& max) {
  const glm::vec3 t1 = (min - r.origin) * r.invDirection;
  const glm::vec3 t2 = (max - r.origin) * r.invDirection;
  const glm::vec3 lo = glm::min(t1, t2);
  const glm::vec3 hi = glm::max(t1, t2);
  int axis = 0;
  float tEnter = lo.x;
  if (lo.y > tEnter) tEnter = lo.y, axis = 1;
  if (lo.z > tEnter) tEnter = lo.z, axis = 2;
  const float tExit = std::fmin(hi.x, std::fmin(hi.y, hi.z));
  return {tEnter, tExit, axis};
}

// A node test: does the ray meet the box between 0 and tLimit? Gives the entry distance.
// Runs at every node of every ray, so it is branch-free and avoids std::fmin/std::fmax (which
// GCC turns into library calls for their NaN rules). No NaN reaches it: origins and boxes are
// finite and invDirection has no infinities, so the slab distances are numbers or ±infinity.
inline bool NodeHit(const RayData& r, const glm::vec3& min, const glm::vec3& max, float tLimit,
                    float& tEnter) {
  const glm::vec3 t1 = (min - r.origin) * r.invDirection;
  const glm::vec3 t2 = (max - r.origin) * r.invDirection;
  const float enter = std::max(std::max(std::min(t1.x, t2.x), std::min(t1.y, t2.y)),
                               std::max(std::min(t1.z, t2.z), 0.0f));
  const float exit = std::min(std::min(std::max(t1.x, t2.x), std::max(t1.y, t2.y)),
                              std::max(t1.z, t2.z));
  tEnter = enter;
  return enter <= exit && enter <= tLimit;
}

// A solid box entered from outside within maxDistance. A ray starting inside (or on the surface
// going out) does not hit it.
inline bool RaycastSolidBox(const RayData& r, const glm::vec3& min, const glm::vec3& max,
                            float maxDistance, float& t, int& axis) {
  const SlabResult s = Slab(r, min, max);
  if (!(s.tEnter >= 0.0f) || s.tEnter > s.tExit || s.tEnter > maxDistance) return false;
  t = s.tEnter;
  axis = s.axis;
  return true;
}

struct BvhNode {
  glm::vec3 min{0.0f};
  uint32_t first = 0;  // inner node: index of the left child (the right one follows it);
                       // leaf: first primitive in leaf order
  glm::vec3 max{0.0f};
  uint32_t count = 0;  // primitives in a leaf; 0 for an inner node
  [[nodiscard]] bool IsLeaf() const { return count != 0; }
};

class Bvh {
 public:
  static constexpr uint32_t NONE = 0xffffffffu;
  static constexpr int MAX_DEPTH = 48;  // traversal stacks hold 64 entries

  // Builds over primitive boxes; `order` receives the primitives in leaf order (leaves refer
  // to ranges of it). An empty input gives an empty tree.
  void Build(const std::vector<glm::vec3>& mins, const std::vector<glm::vec3>& maxs,
             std::vector<uint32_t>& order);
  void Clear();

  [[nodiscard]] bool Empty() const { return nodes_.empty(); }
  [[nodiscard]] const std::vector<BvhNode>& Nodes() const { return nodes_; }
  // The leaf that holds the primitive at leaf-order position i.
  [[nodiscard]] uint32_t LeafOf(uint32_t i) const { return leafOf_[i]; }

  // Refit after primitive boxes (indexed by leaf-order position) changed.
  void RefitLeaf(uint32_t leaf, const std::vector<glm::vec3>& mins,
                 const std::vector<glm::vec3>& maxs);
  void RefitAll(const std::vector<glm::vec3>& mins, const std::vector<glm::vec3>& maxs);
  // Sum of the node surface areas: what a ray pays, up to a constant. Refits that make it
  // grow much beyond the built tree's call for a rebuild.
  [[nodiscard]] double SurfaceCost() const;

  // Visits leaves the ray reaches within tLimit, nearer boxes first. leaf(first, count, tLimit)
  // may lower tLimit (nearest-hit search) to prune what lies beyond.
  template <typename LeafFn>
  void Traverse(const RayData& ray, float tLimit, LeafFn&& leaf) const {
    if (nodes_.empty()) return;
    float t;
    if (!NodeHit(ray, nodes_[0].min, nodes_[0].max, tLimit, t)) return;
    struct Entry {
      uint32_t node;
      float t;
    };
    Entry stack[64];
    int top = 0;
    stack[top++] = {0, t};
    while (top > 0) {
      const Entry e = stack[--top];
      if (e.t > tLimit) continue;
      const BvhNode* n = &nodes_[e.node];
      while (!n->IsLeaf()) {
        const BvhNode& a = nodes_[n->first];
        const BvhNode& b = nodes_[n->first + 1];
        float ta, tb;
        const bool ha = NodeHit(ray, a.min, a.max, tLimit, ta);
        const bool hb = NodeHit(ray, b.min, b.max, tLimit, tb);
        if (ha && hb) {
          const bool aFirst = ta <= tb;
          stack[top++] = aFirst ? Entry{n->first + 1, tb} : Entry{n->first, ta};
          n = aFirst ? &a : &b;
        } else if (ha) {
          n = &a;
        } else if (hb) {
          n = &b;
        } else {
          n = nullptr;
          break;
        }
      }
      if (n) leaf(n->first, n->count, tLimit);
    }
  }

  // Visits leaves whose box overlaps [min, max] (touching counts).
  template <typename LeafFn>
  void Query(const glm::vec3& min, const glm::vec3& max, LeafFn&& leaf) const {
    if (nodes_.empty()) return;
    uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const BvhNode& n = nodes_[stack[--top]];
      if (glm::any(glm::lessThan(n.max, min)) || glm::any(glm::greaterThan(n.min, max))) continue;
      if (n.IsLeaf()) {
        leaf(n.first, n.count);
      } else {
        stack[top++] = n.first;
        stack[top++] = n.first + 1;
      }
    }
  }

 private:
  void BuildNode(uint32_t node, uint32_t begin, uint32_t end, int depth,
                 const std::vector<glm::vec3>& mins, const std::vector<glm::vec3>& maxs,
                 std::vector<glm::vec3>& centroids, std::vector<uint32_t>& order);
  void SetLeafBounds(BvhNode& n, const std::vector<glm::vec3>& mins,
                     const std::vector<glm::vec3>& maxs) const;

  std::vector<BvhNode> nodes_;
  std::vector<uint32_t> parents_;
  std::vector<uint32_t> leafOf_;
};

}  // namespace engine::physics_detail
