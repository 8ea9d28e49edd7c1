#include "engine/physics/MeshCollider.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Transform.h"
#include "engine/math/Intersect.h"
#include "engine/physics/Bvh.h"

namespace engine {
namespace physics_detail {

// The triangles of one mesh version in local space, in the tree's leaf order. Copies what it
// needs, so later edits of the mesh cannot tear it.
class TriangleTree {
 public:
  explicit TriangleTree(const Mesh& mesh);

  // Mesh versions are unique across meshes, so the tree of a version can be shared.
  static std::shared_ptr<const TriangleTree> For(const Mesh& mesh);

  struct Hit {
    float t = 0;
    float u = 0;
    float v = 0;
    uint32_t slot = 0;  // leaf-order position
  };
  // ray may have any direction length; t is in units of it.
  bool Raycast(const Ray& ray, float maxT, Hit& hit) const;

  template <typename Fn>
  void Query(const glm::vec3& min, const glm::vec3& max, Fn&& fn) const {
    bvh_.Query(min, max, [&](uint32_t first, uint32_t count) {
      for (uint32_t k = first; k < first + count; ++k) fn(k);
    });
  }

  [[nodiscard]] bool Empty() const { return triangleIndex_.empty(); }
  [[nodiscard]] uint64_t Version() const { return version_; }
  [[nodiscard]] const glm::vec3& Min() const { return min_; }
  [[nodiscard]] const glm::vec3& Max() const { return max_; }
  [[nodiscard]] const glm::vec3* Corners(uint32_t slot) const { return &corners_[3 * slot]; }
  [[nodiscard]] glm::vec2 Uv(uint32_t slot, float u, float v) const {
    if (uvs_.empty()) return glm::vec2(0.0f);
    const glm::vec2* t = &uvs_[3 * slot];
    return t[0] * (1.0f - u - v) + t[1] * u + t[2] * v;
  }
  [[nodiscard]] uint32_t TriangleIndex(uint32_t slot) const { return triangleIndex_[slot]; }

 private:
  uint64_t version_;
  std::vector<glm::vec3> corners_;  // three per triangle
  std::vector<glm::vec2> uvs_;      // three per triangle, or empty
  std::vector<uint32_t> triangleIndex_;
  // |b - a|² |c - a|² per triangle, for the grazing-ray threshold of IntersectRayTriangle.
  std::vector<float> edgeScale_;
  glm::vec3 min_{0.0f};
  glm::vec3 max_{0.0f};
  Bvh bvh_;
};

namespace {
bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

TriangleTree::TriangleTree(const Mesh& mesh) : version_(mesh.Version()) {
  const auto& positions = mesh.Positions();
  const auto& indices = mesh.Indices();
  const auto& uvs = mesh.Uvs();
  const bool hasUv = !uvs.empty() && uvs.size() == positions.size();
  const size_t triangles = indices.size() / 3;
  std::vector<glm::vec3> corners;
  std::vector<glm::vec2> uvCorners;
  std::vector<uint32_t> source;
  std::vector<glm::vec3> mins, maxs;
  corners.reserve(triangles * 3);
  source.reserve(triangles);
  for (size_t t = 0; t < triangles; ++t) {
    const uint32_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
    // Bad indices and non-finite corners would poison the tree: such triangles are left out.
    if (i0 >= positions.size() || i1 >= positions.size() || i2 >= positions.size()) continue;
    const glm::vec3 &a = positions[i0], &b = positions[i1], &c = positions[i2];
    if (!Finite(a) || !Finite(b) || !Finite(c)) continue;
    corners.insert(corners.end(), {a, b, c});
    if (hasUv) uvCorners.insert(uvCorners.end(), {uvs[i0], uvs[i1], uvs[i2]});
    source.push_back(static_cast<uint32_t>(t));
    mins.push_back(glm::min(a, glm::min(b, c)));
    maxs.push_back(glm::max(a, glm::max(b, c)));
  }
  std::vector<uint32_t> order;
  bvh_.Build(mins, maxs, order);
  corners_.resize(corners.size());
  if (hasUv) uvs_.resize(uvCorners.size());
  triangleIndex_.resize(source.size());
  edgeScale_.resize(source.size());
  glm::vec3 lo(INF), hi(-INF);
  for (size_t k = 0; k < order.size(); ++k) {
    const uint32_t p = order[k];
    for (int j = 0; j < 3; ++j) {
      corners_[3 * k + j] = corners[3 * p + j];
      if (hasUv) uvs_[3 * k + j] = uvCorners[3 * p + j];
    }
    const glm::vec3 e1 = corners_[3 * k + 1] - corners_[3 * k];
    const glm::vec3 e2 = corners_[3 * k + 2] - corners_[3 * k];
    edgeScale_[k] = glm::dot(e1, e1) * glm::dot(e2, e2);
    triangleIndex_[k] = source[p];
    lo = glm::min(lo, mins[p]);
    hi = glm::max(hi, maxs[p]);
  }
  if (!order.empty()) {
    min_ = lo;
    max_ = hi;
  }
}

std::shared_ptr<const TriangleTree> TriangleTree::For(const Mesh& mesh) {
  // One per thread, as engines are. Expired entries are swept as the map grows.
  thread_local std::unordered_map<uint64_t, std::weak_ptr<const TriangleTree>> cache;
  thread_local size_t sweepAt = 64;
  auto& slot = cache[mesh.Version()];
  if (auto tree = slot.lock()) return tree;
  auto tree = std::make_shared<const TriangleTree>(mesh);
  slot = tree;
  if (cache.size() >= sweepAt) {
    std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
    sweepAt = std::max<size_t>(64, cache.size() * 2);
  }
  return tree;
}

bool TriangleTree::Raycast(const Ray& ray, float maxT, Hit& hit) const {
  const RayData r(ray);
  const float directionScale = glm::dot(ray.direction, ray.direction);
  bool found = false;
  bvh_.Traverse(r, maxT, [&](uint32_t first, uint32_t count, float& tLimit) {
    for (uint32_t k = first; k < first + count; ++k) {
      // IntersectRayTriangle(ray, a, b, c, frontFaceOnly = true), step for step, inlined with
      // its edge lengths kept from the build: this loop is where mesh ray casts spend their time.
      const glm::vec3* c = &corners_[3 * k];
      const glm::vec3 e1 = c[1] - c[0];
      const glm::vec3 e2 = c[2] - c[0];
      const glm::vec3 p = glm::cross(ray.direction, e2);
      const float det = glm::dot(e1, p);
      if (!(det > 0.0f)) continue;  // back face, or in the triangle's plane
      if (det * det <= 1e-14f * (edgeScale_[k] * directionScale)) continue;
      const float invDet = 1.0f / det;
      const glm::vec3 sa = ray.origin - c[0];
      const float u = glm::dot(sa, p) * invDet;
      if (u < 0.0f || u > 1.0f) continue;
      const glm::vec3 q = glm::cross(sa, e1);
      const float v = glm::dot(ray.direction, q) * invDet;
      if (v < 0.0f || u + v > 1.0f) continue;
      const float t = glm::dot(e2, q) * invDet;
      if (t < 0.0f || t > tLimit) continue;
      // Equal distances (a shared edge) go to the lower triangle index, whatever the tree order.
      if (found && t == hit.t && triangleIndex_[k] > triangleIndex_[hit.slot]) continue;
      hit = {t, u, v, k};
      found = true;
      tLimit = t;
    }
  });
  return found;
}

}  // namespace physics_detail

namespace {

bool FiniteMatrix(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection, 5.1.5).
glm::vec3 ClosestPointOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b,
                                 const glm::vec3& c) {
  const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const glm::vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const glm::vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = va + vb + vc;
  if (denom == 0.0f) return a;  // degenerate triangle
  const float v = vb / denom, w = vc / denom;
  return a + ab * v + ac * w;
}

}  // namespace

MeshCollider::MeshCollider(std::shared_ptr<const Mesh> mesh) : mesh_(std::move(mesh)) {}

MeshCollider::~MeshCollider() = default;

void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh) {
  mesh_ = std::move(mesh);
  tree_.reset();
  ShapeChanged();
}

bool MeshCollider::TreeOutdated() const {
  if (!mesh_) return tree_ != nullptr;
  return !tree_ || tree_->Version() != mesh_->Version();
}

const physics_detail::TriangleTree* MeshCollider::Tree() const {
  if (!mesh_) {
    tree_.reset();
    return nullptr;
  }
  if (TreeOutdated()) tree_ = physics_detail::TriangleTree::For(*mesh_);
  return tree_.get();
}

Collider::WorldShape MeshCollider::ComputeWorldShape() const {
  WorldShape shape;
  const physics_detail::TriangleTree* tree = Tree();
  localToWorld_ = GetTransform().LocalToWorld();
  const float det = glm::determinant(glm::mat3(localToWorld_));
  if (!tree || tree->Empty() || !FiniteMatrix(localToWorld_) || det == 0.0f || !std::isfinite(det))
    return shape;
  worldToLocal_ = glm::inverse(localToWorld_);
  const Bounds world = Bounds::FromMinMax(tree->Min(), tree->Max()).TransformBounds(localToWorld_);
  shape.min = world.Min();
  shape.max = world.Max();
  shape.valid =
      FiniteMatrix(worldToLocal_) && std::isfinite(shape.min.x + shape.min.y + shape.min.z +
                                                   shape.max.x + shape.max.y + shape.max.z);
  return shape;
}

bool MeshCollider::RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  const physics_detail::TriangleTree* tree = tree_.get();
  if (!tree) return false;
  // The local direction keeps its length, so the ray parameter stays the world distance.
  Ray local;
  local.origin = glm::vec3(worldToLocal_ * glm::vec4(ray.origin, 1.0f));
  local.direction = glm::mat3(worldToLocal_) * ray.direction;
  physics_detail::TriangleTree::Hit h;
  if (!tree->Raycast(local, maxDistance, h)) return false;
  const glm::vec3* c = tree->Corners(h.slot);
  hit.distance = h.t;
  hit.point = ray.origin + ray.direction * h.t;
  hit.normal =
      glm::normalize(glm::transpose(glm::mat3(worldToLocal_)) * TriangleNormal(c[0], c[1], c[2]));
  hit.textureCoord = tree->Uv(h.slot, h.u, h.v);
  hit.triangleIndex = tree->TriangleIndex(h.slot);
  return true;
}

bool MeshCollider::OverlapsSphereShape(const glm::vec3& center, float radius) const {
  const physics_detail::TriangleTree* tree = tree_.get();
  if (!tree) return false;
  // The sphere's box in local space: along local axis i it reaches radius × |row i| of the
  // world-to-local matrix.
  const glm::vec3 localCenter(worldToLocal_ * glm::vec4(center, 1.0f));
  const glm::mat3 w(worldToLocal_);
  glm::vec3 reach;
  for (int i = 0; i < 3; ++i) reach[i] = radius * glm::length(glm::vec3(w[0][i], w[1][i], w[2][i]));
  bool found = false;
  const float r2 = radius * radius;
  tree->Query(localCenter - reach, localCenter + reach, [&](uint32_t slot) {
    if (found) return;
    const glm::vec3* c = tree->Corners(slot);
    const glm::vec3 a(localToWorld_ * glm::vec4(c[0], 1.0f));
    const glm::vec3 b(localToWorld_ * glm::vec4(c[1], 1.0f));
    const glm::vec3 d(localToWorld_ * glm::vec4(c[2], 1.0f));
    const glm::vec3 gap = center - ClosestPointOnTriangle(center, a, b, d);
    found = glm::dot(gap, gap) <= r2;
  });
  return found;
}

}  // namespace engine
