/*
 * Builds a binary tree of bounding boxes over a set of primitives and keeps those boxes current as
 * the primitives move. Build arranges primitive indices in order, where each leaf owns a
 * consecutive run, and fills leafOf_ and parents_ so that a leaf can be found from its slot and
 * its ancestors from the leaf. RefitLeaf and RefitAll then update boxes without changing the
 * tree's structure. Build reads mins and maxs through order, whereas the refits index them by
 * slot, so the refits need arrays already arranged in that order.
 */
#include "engine/physics/Bvh.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine::physics_detail {
namespace {

constexpr int BIN_COUNT = 16;
constexpr uint32_t MAX_LEAF_SIZE = 4;

float HalfArea(const glm::vec3& min, const glm::vec3& max) {
  // Clamping makes an empty box, with min at INF and max at -INF, count as zero area. Half the
  // area is enough for comparing costs: a 1 by 2 by 3 box gives 11.
  const glm::vec3 d = glm::max(max - min, 0.0f);
  return d.x * d.y + d.y * d.z + d.z * d.x;
}

}  // namespace

void Bvh::Clear() {
  nodes_.clear();
  parents_.clear();
  leafOf_.clear();
}

void Bvh::Build(const std::vector<glm::vec3>& mins, const std::vector<glm::vec3>& maxs,
                std::vector<uint32_t>& order) {
  Clear();
  const auto n = static_cast<uint32_t>(mins.size());
  order.resize(n);
  std::iota(order.begin(), order.end(), 0u);
  if (n == 0) return;
  std::vector<glm::vec3> centroids(n);
  for (uint32_t i = 0; i < n; ++i) centroids[i] = (mins[i] + maxs[i]) * 0.5f;
  // A binary tree over n leaves has at most 2n - 1 nodes: reserving keeps indices and
  // references stable while building.
  nodes_.reserve(2 * static_cast<size_t>(n));
  parents_.reserve(2 * static_cast<size_t>(n));
  nodes_.emplace_back();
  parents_.push_back(NONE);
  BuildNode(0, 0, n, 0, mins, maxs, centroids, order);
  // leafOf_ is indexed by slot in order, not by the primitive's original index.
  leafOf_.assign(n, NONE);
  for (uint32_t i = 0; i < nodes_.size(); ++i) {
    const BvhNode& node = nodes_[i];
    if (node.IsLeaf())
      for (uint32_t k = 0; k < node.count; ++k) leafOf_[node.first + k] = i;
  }
}

void Bvh::BuildNode(uint32_t node, uint32_t begin, uint32_t end, int depth,
                    const std::vector<glm::vec3>& mins, const std::vector<glm::vec3>& maxs,
                    std::vector<glm::vec3>& centroids, std::vector<uint32_t>& order) {
  glm::vec3 bmin(INF), bmax(-INF), cmin(INF), cmax(-INF);
  for (uint32_t i = begin; i < end; ++i) {
    const uint32_t p = order[i];
    bmin = glm::min(bmin, mins[p]);
    bmax = glm::max(bmax, maxs[p]);
    cmin = glm::min(cmin, centroids[p]);
    cmax = glm::max(cmax, centroids[p]);
  }
  nodes_[node].min = bmin;
  nodes_[node].max = bmax;
  const uint32_t count = end - begin;
  auto makeLeaf = [&] {
    nodes_[node].first = begin;
    nodes_[node].count = count;
  };
  // At the depth limit a leaf takes whatever is left, so it can hold more than MAX_LEAF_SIZE
  // primitives.
  if (count <= MAX_LEAF_SIZE || depth >= MAX_DEPTH) return makeLeaf();

  const glm::vec3 extent = cmax - cmin;
  int axis = 0;
  if (extent.y > extent[axis]) axis = 1;
  if (extent.z > extent[axis]) axis = 2;

  uint32_t mid = begin;
  if (extent[axis] > 0.0f && std::isfinite(extent[axis])) {
    // Binned surface-area heuristic along the widest centroid axis.
    struct Bin {
      glm::vec3 min{INF};
      glm::vec3 max{-INF};
      uint32_t count = 0;
    };
    Bin bins[BIN_COUNT];
    const float scale = static_cast<float>(BIN_COUNT) / extent[axis];
    auto binOf = [&](uint32_t p) {
      const int b = static_cast<int>((centroids[p][axis] - cmin[axis]) * scale);
      // With an extent of 8 the scale is 2, so a centroid 3 from the low end lands in bin 6. The
      // farthest one computes 16 and is clamped to 15.
      return std::clamp(b, 0, BIN_COUNT - 1);
    };
    for (uint32_t i = begin; i < end; ++i) {
      const uint32_t p = order[i];
      Bin& bin = bins[binOf(p)];
      bin.min = glm::min(bin.min, mins[p]);
      bin.max = glm::max(bin.max, maxs[p]);
      ++bin.count;
    }
    float rightArea[BIN_COUNT];
    uint32_t rightCount[BIN_COUNT];
    glm::vec3 rmin(INF), rmax(-INF);
    uint32_t rc = 0;
    // Sweeping from the right first stores the area and count of bins i to 15, so the left sweep
    // can price each split in one pass.
    for (int i = BIN_COUNT - 1; i > 0; --i) {
      rmin = glm::min(rmin, bins[i].min);
      rmax = glm::max(rmax, bins[i].max);
      rc += bins[i].count;
      rightArea[i] = rc ? HalfArea(rmin, rmax) : 0.0f;
      rightCount[i] = rc;
    }
    glm::vec3 lmin(INF), lmax(-INF);
    uint32_t lc = 0;
    float bestCost = INF;
    int bestSplit = -1;
    for (int i = 0; i < BIN_COUNT - 1; ++i) {
      lmin = glm::min(lmin, bins[i].min);
      lmax = glm::max(lmax, bins[i].max);
      lc += bins[i].count;
      if (lc == 0 || rightCount[i + 1] == 0) continue;
      // Cost is area times count, summed over both sides: 3 with 4 primitives and 5 with 2 cost 12
      // + 10 = 22.
      const float cost = HalfArea(lmin, lmax) * static_cast<float>(lc) +
                         rightArea[i + 1] * static_cast<float>(rightCount[i + 1]);
      if (cost < bestCost) {
        bestCost = cost;
        bestSplit = i;
      }
    }
    if (bestSplit >= 0) {
      // Using the same binOf as the counting keeps both sides non-empty, as splits with an empty
      // side were skipped.
      auto it = std::partition(order.begin() + begin, order.begin() + end,
                               [&](uint32_t p) { return binOf(p) <= bestSplit; });
      mid = static_cast<uint32_t>(it - order.begin());
    }
  }
  if (mid == begin || mid == end) {
    // All centroids in one place (or one bin): split the range in half so depth stays bounded.
    mid = begin + count / 2;
    std::nth_element(
        order.begin() + begin, order.begin() + mid, order.begin() + end,
        [&](uint32_t a, uint32_t b) { return centroids[a][axis] < centroids[b][axis]; });
  }

  // The children are adjacent, so first alone locates both. Adding them before recursing keeps the
  // pair together and gives them higher indices than their parent, which RefitAll depends on.
  const auto left = static_cast<uint32_t>(nodes_.size());
  nodes_.emplace_back();
  nodes_.emplace_back();
  parents_.push_back(node);
  parents_.push_back(node);
  nodes_[node].first = left;
  nodes_[node].count = 0;
  BuildNode(left, begin, mid, depth + 1, mins, maxs, centroids, order);
  BuildNode(left + 1, mid, end, depth + 1, mins, maxs, centroids, order);
}

void Bvh::SetLeafBounds(BvhNode& n, const std::vector<glm::vec3>& mins,
                        const std::vector<glm::vec3>& maxs) const {
  glm::vec3 bmin(INF), bmax(-INF);
  for (uint32_t k = 0; k < n.count; ++k) {
    bmin = glm::min(bmin, mins[n.first + k]);
    bmax = glm::max(bmax, maxs[n.first + k]);
  }
  n.min = bmin;
  n.max = bmax;
}

void Bvh::RefitLeaf(uint32_t leaf, const std::vector<glm::vec3>& mins,
                    const std::vector<glm::vec3>& maxs) {
  SetLeafBounds(nodes_[leaf], mins, maxs);
  // Climbs until a parent's box stays the same. Stopping early relies on the ancestors having
  // matched their children before this leaf changed.
  for (uint32_t p = parents_[leaf]; p != NONE; p = parents_[p]) {
    BvhNode& n = nodes_[p];
    const BvhNode& a = nodes_[n.first];
    const BvhNode& b = nodes_[n.first + 1];
    const glm::vec3 nmin = glm::min(a.min, b.min);
    const glm::vec3 nmax = glm::max(a.max, b.max);
    if (nmin == n.min && nmax == n.max) break;  // nothing above changes either
    n.min = nmin;
    n.max = nmax;
  }
}

void Bvh::RefitAll(const std::vector<glm::vec3>& mins, const std::vector<glm::vec3>& maxs) {
  // Children always come after their parent, so a backward sweep sees children first.
  for (size_t i = nodes_.size(); i-- > 0;) {
    BvhNode& n = nodes_[i];
    if (n.IsLeaf()) {
      SetLeafBounds(n, mins, maxs);
    } else {
      n.min = glm::min(nodes_[n.first].min, nodes_[n.first + 1].min);
      n.max = glm::max(nodes_[n.first].max, nodes_[n.first + 1].max);
    }
  }
}

double Bvh::SurfaceCost() const {
  // Refits keep the structure, so this sum can grow as primitives drift apart. An empty tree gives
  // 0.
  double sum = 0;
  for (const BvhNode& n : nodes_) sum += static_cast<double>(HalfArea(n.min, n.max));
  return sum;
}

}  // namespace engine::physics_detail
