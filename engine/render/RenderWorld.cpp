/*
 * Keeps registered components and turns them into one draw list per camera for the backend.
 * Renderers are copied into entries grouped by material; changes reach those entries through Sync
 * and MarkPlacementDirty, and stale matrices and bounds are recomputed during the next build that
 * needs them. BuildDrawList resolves levels of detail, sorts the materials, culls entries and then
 * appends particles and outlines. A frame is either prepared and drawn in two steps, or a single
 * camera is rendered at once through a separate list. Components are held by plain pointer, so
 * they must unregister before they are destroyed.
 */
#include "engine/render/RenderWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/Display.h"
#include "engine/render/LODGroup.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

// Leaves matrices, viewport and clear settings as they were, since BuildDrawList overwrites them.
// The null camera marks the list as unused, which DrawPreparedFrame relies on to skip it.
void DrawList::Clear() {
  camera = nullptr;
  items.clear();
  batches.clear();
  particles.clear();
  particleBatches.clear();
  outlines.clear();
  culledCount = 0;
}

// --- Culling -------------------------------------------------------------------------------

OrthoFrustum::OrthoFrustum(const OrthoProjection& proj, const glm::mat4& cameraWorld)
    : view_(ViewMatrix(cameraWorld)) {
  const glm::mat3 rotation(view_);
  // Absolute values let Intersects size a rotated box with one multiplication, and make the
  // negated z row of the view matrix irrelevant to extents.
  for (int c = 0; c < 3; ++c) absRotation_[c] = glm::abs(rotation[c]);
  // GL eye space looks down -z: the volume spans z in [-far, -near].
  center_ = {0.0f, 0.0f, -0.5f * (proj.nearClip + proj.farClip)};
  // The abs keeps the half depth positive even if the near and far distances are swapped.
  half_ = {proj.size * proj.aspect, proj.size, 0.5f * std::abs(proj.farClip - proj.nearClip)};
}

// Tests the eye-space box that encloses the rotated bounds along the three view axes. That box can
// be larger than the bounds, so something just outside a corner may pass, but bounds that overlap
// the view are not rejected.
bool OrthoFrustum::Intersects(const Bounds& worldBounds) const {
  const glm::vec3 center = glm::vec3(view_ * glm::vec4(worldBounds.center, 1.0f));
  // Extents of (1, 1, 1) turned 45 degrees about y become about (1.41, 1, 1.41).
  const glm::vec3 extents = absRotation_ * worldBounds.extents;
  // Per axis, the distance left between the two boxes. With a half width of 10 and an extent of 1,
  // a centre 10.5 away gives -0.5, which overlaps; 11 gives 0, which touches and still counts.
  const glm::vec3 gap = glm::abs(center - center_) - extents - half_;
  return gap.x <= 0 && gap.y <= 0 && gap.z <= 0;
}

// --- Life ----------------------------------------------------------------------------------

RenderWorld::RenderWorld(Engine& engine)
    : engine_(engine), backend_(std::make_unique<NullRenderBackend>()) {}

RenderWorld::~RenderWorld() {
  // Components outliving the world (they should not) must not call back into it.
  for (Bucket& bucket : buckets_)
    for (Entry& e : bucket.entries) e.renderer->world_ = nullptr;
  for (Camera* c : cameras_) c->world_ = nullptr;
  for (LODGroup* g : lodGroups_) g->world_ = nullptr;
  for (ParticleSystem* p : particleSystems_) p->world_ = nullptr;
}

void RenderWorld::SetBackend(std::unique_ptr<IRenderBackend> backend) {
  // Keeps backend_ non-null, so the other methods call through it without a check.
  backend_ = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
}

void RenderWorld::BeginFrame() {
  backend_->BeginFrame();
}

// --- Mesh renderers ------------------------------------------------------------------------

void RenderWorld::Fill(Entry& e, const MeshRenderer& r) {
  // The entry needs a mutable pointer because the world writes slot_ and world_ back through it;
  // Fill itself changes nothing in the renderer.
  e.renderer = const_cast<MeshRenderer*>(&r);
  e.color = r.colorOverride_;
  e.hasColorOverride = r.hasColorOverride_;
  e.castShadows = r.castShadows_;
  e.receiveShadows = r.receiveShadows_;
  e.lod = r.lodGroup_;
  e.lodMask = r.lodMask_;
  const Mesh* mesh = r.DrawnMesh();
  // Bounds depend on the mesh, so a swap makes them stale. The version check in BuildDrawList
  // could miss it if both meshes had the same version number.
  if (mesh != e.mesh) {
    e.mesh = mesh;
    e.placementDirty = true;
  }
}

void RenderWorld::Register(MeshRenderer& r) {
  // Registering twice is a no-op; otherwise the renderer would be counted twice and own two
  // entries.
  if (r.world_ == this) return;
  r.world_ = this;
  r.bucket_ = NO_BUCKET;
  ++rendererCount_;
  AddToBucket(r);
}

void RenderWorld::Unregister(MeshRenderer& r) {
  if (r.world_ != this) return;
  // Must precede the reset of world_ and relies on bucket_ and slot_ still naming the entry. A
  // renderer without a material has no entry but is still counted.
  RemoveFromBucket(r);
  r.world_ = nullptr;
  --rendererCount_;
}

// Expects a renderer that is in no bucket; an old entry would be left behind, pointing at it.
void RenderWorld::AddToBucket(MeshRenderer& r) {
  const Material* material = r.material_.get();
  if (!material) return;  // drawn by nobody until it gets a material
  uint32_t index;
  if (auto it = bucketOf_.find(material); it != bucketOf_.end()) {
    index = it->second;
  } else {
    // Emptied buckets are reused rather than erased, because renderers and bucketOf_ store bucket
    // indices that must not shift.
    if (!freeBuckets_.empty()) {
      index = freeBuckets_.back();
      freeBuckets_.pop_back();
    } else {
      index = static_cast<uint32_t>(buckets_.size());
      buckets_.emplace_back();
    }
    buckets_[index].material = material;
    bucketOf_.emplace(material, index);
  }
  // Taken only after the possible emplace_back above, which can reallocate buckets_ and invalidate
  // references.
  Bucket& bucket = buckets_[index];
  r.bucket_ = index;
  r.slot_ = static_cast<uint32_t>(bucket.entries.size());
  Entry& e = bucket.entries.emplace_back();
  Fill(e, r);
  e.placementDirty = true;
}

void RenderWorld::RemoveFromBucket(MeshRenderer& r) {
  if (r.bucket_ == NO_BUCKET) return;
  Bucket& bucket = buckets_[r.bucket_];
  assert(r.slot_ < bucket.entries.size() && bucket.entries[r.slot_].renderer == &r);
  // Removal in constant time: the last entry fills the hole and its renderer learns the new slot.
  // Removing slot 1 of 4 moves the entry at slot 3 to slot 1, so order within a bucket is not
  // registration order.
  if (r.slot_ + 1 != bucket.entries.size()) {
    bucket.entries[r.slot_] = bucket.entries.back();
    bucket.entries[r.slot_].renderer->slot_ = r.slot_;
  }
  bucket.entries.pop_back();
  if (bucket.entries.empty()) {
    // The material may be freed once no renderer holds it: forget its address.
    bucketOf_.erase(bucket.material);
    // Cleared after the erase, which needs it as the key. BuildDrawList skips empty buckets and so
    // does not read this null.
    bucket.material = nullptr;
    freeBuckets_.push_back(r.bucket_);
  }
  r.bucket_ = NO_BUCKET;
}

// Moves the renderer if its material changed, otherwise refreshes its entry in place. Materials
// are compared by address and the old one is not dereferenced here. No bucket and no material
// counts as unchanged.
void RenderWorld::Sync(MeshRenderer& r) {
  if (r.world_ != this) return;
  const Material* material = r.material_.get();
  const bool sameBucket =
      r.bucket_ == NO_BUCKET ? material == nullptr : buckets_[r.bucket_].material == material;
  if (!sameBucket) {
    RemoveFromBucket(r);
    AddToBucket(r);
    return;
  }
  if (r.bucket_ != NO_BUCKET) Fill(buckets_[r.bucket_].entries[r.slot_], r);
}

// Sets a flag and leaves the work to BuildDrawList, so many moves between builds cost one
// recompute. Without a bucket there is nothing to flag, and an entry made later starts out dirty.
void RenderWorld::MarkPlacementDirty(MeshRenderer& r) {
  if (r.world_ == this && r.bucket_ != NO_BUCKET)
    buckets_[r.bucket_].entries[r.slot_].placementDirty = true;
}

// --- Other components ----------------------------------------------------------------------

void RenderWorld::Register(Camera& c) {
  if (c.world_ == this) return;
  c.world_ = this;
  // Breaks ties between cameras of equal depth. The counter does not go back, so a camera
  // registered again sorts after its equals.
  c.order_ = nextCameraOrder_++;
  cameras_.push_back(&c);
}

void RenderWorld::Unregister(Camera& c) {
  if (c.world_ != this) return;
  // Kept in order: the main camera is the first enabled one.
  std::erase(cameras_, &c);
  c.world_ = nullptr;
}

void RenderWorld::Register(LODGroup& g) {
  if (g.world_ == this) return;
  g.world_ = this;
  g.slot_ = static_cast<uint32_t>(lodGroups_.size());
  lodGroups_.push_back(&g);
}

void RenderWorld::Unregister(LODGroup& g) {
  if (g.world_ != this) return;
  // Swap with the last, as for renderers. If g is the last, these two writes change nothing and
  // pop_back does the work.
  lodGroups_[g.slot_] = lodGroups_.back();
  lodGroups_[g.slot_]->slot_ = g.slot_;
  lodGroups_.pop_back();
  g.world_ = nullptr;
}

void RenderWorld::Register(ParticleSystem& p) {
  if (p.world_ == this) return;
  p.world_ = this;
  p.slot_ = static_cast<uint32_t>(particleSystems_.size());
  particleSystems_.push_back(&p);
}

void RenderWorld::Unregister(ParticleSystem& p) {
  if (p.world_ != this) return;
  // The swap can change the order in which the remaining systems' particles are listed, since
  // BuildDrawList follows this vector.
  particleSystems_[p.slot_] = particleSystems_.back();
  particleSystems_[p.slot_]->slot_ = p.slot_;
  particleSystems_.pop_back();
  p.world_ = nullptr;
}

Camera* RenderWorld::MainCamera() const {
  for (Camera* c : cameras_)
    if (c->Owner()->CompareTag(MAIN_CAMERA_TAG)) return c;
  return nullptr;
}

// --- Draw lists ----------------------------------------------------------------------------

void RenderWorld::BuildDrawList(const Camera& camera, DrawList& out) {
  BuildDrawList(camera, camera.TargetSize(), out);
}

void RenderWorld::BuildDrawList(const Camera& camera, glm::ivec2 targetSize, DrawList& out) {
  out.Clear();
  // At least 1 x 1, so that a window or target of size 0 does not pass a zero dimension on to the
  // projection.
  targetSize = glm::max(targetSize, glm::ivec2(1));
  const OrthoProjection proj = camera.GetProjection(targetSize);
  const glm::mat4& cameraWorld = camera.GetTransform().LocalToWorld();
  out.camera = &camera;
  out.view = ViewMatrix(cameraWorld);
  out.projection = ProjectionMatrix(proj);
  out.cameraPosition = glm::vec3(cameraWorld[3]);
  const glm::vec3 forward(cameraWorld[2]);
  // A camera scaled to zero along z has no direction to normalize; world +z is used, the same
  // fallback as in ViewMatrix.
  out.cameraForward = glm::dot(forward, forward) > 0 ? glm::normalize(forward) : glm::vec3(0, 0, 1);
  out.targetSize = targetSize;
  out.viewport = camera.GetPixelRect(targetSize);
  out.clearFlags = camera.ClearFlags();
  out.clearColor = camera.BackgroundColor();

  // Levels of detail first: each group decides once per camera.
  const float viewHeight = 2.0f * proj.size;
  // The result is stored in the group and overwritten by the next camera's build, so the entries
  // below must read it within this same call.
  for (LODGroup* g : lodGroups_) g->resolved_ = g->LevelForViewHeight(viewHeight);

  // Materials in draw order; the bucket count is small, so a sort per build is cheap.
  bucketOrder_.clear();
  // Skipping empty buckets is required, not just faster: their material is null and the sort below
  // dereferences it.
  for (uint32_t i = 0; i < buckets_.size(); ++i)
    if (!buckets_[i].entries.empty()) bucketOrder_.push_back(i);
  std::sort(bucketOrder_.begin(), bucketOrder_.end(), [this](uint32_t a, uint32_t b) {
    const Material* ma = buckets_[a].material;
    const Material* mb = buckets_[b].material;
    if (ma->RenderOrder() != mb->RenderOrder()) return ma->RenderOrder() < mb->RenderOrder();
    // The id settles equal render orders, so that the order does not depend on which bucket index
    // a material received.
    return ma->Id() < mb->Id();
  });

  const OrthoFrustum frustum(proj, cameraWorld);
  for (uint32_t index : bucketOrder_) {
    Bucket& bucket = buckets_[index];
    const Material* material = bucket.material;
    const Color materialColor = material->GetColor();
    const DepthBias bias = material->GetDepthBias();
    const auto first = static_cast<uint32_t>(out.items.size());
    for (Entry& e : bucket.entries) {
      if (!e.mesh) continue;
      // A group that is not claiming has no say, and its renderers are drawn whatever their mask.
      if (e.lod && e.lod->claiming_) {
        const int level = e.lod->resolved_;
        // Bit n of the mask means the renderer belongs to level n: mask 6 is drawn at levels 1 and
        // 2 but not 0. A negative level hides it, and is tested first because shifting by a
        // negative count is undefined.
        if (level < 0 || ((e.lodMask >> level) & 1u) == 0) continue;
      }
      // Refreshes the cached matrix and bounds after a move or a mesh edit. Entries skipped above
      // stay dirty until a build reaches them.
      if (e.placementDirty || e.meshVersion != e.mesh->Version()) {
        e.world = e.renderer->GetTransform().LocalToWorld();
        e.bounds = e.mesh->GetBounds().TransformBounds(e.world);
        e.meshVersion = e.mesh->Version();
        e.placementDirty = false;
      }
      // A mesh without indices draws nothing and is not counted as culled.
      if (e.mesh->IndexCount() == 0) continue;
      if (!frustum.Intersects(e.bounds)) {
        ++out.culledCount;
        continue;
      }
      DrawItem& item = out.items.emplace_back();
      item.world = e.world;
      item.mesh = e.mesh;
      item.material = material;
      item.renderer = e.renderer;
      item.color = e.hasColorOverride ? e.color : materialColor;
      item.depthBias = bias;
      item.hasColorOverride = e.hasColorOverride;
      item.castShadows = e.castShadows;
      item.receiveShadows = e.receiveShadows;
    }
    // Items of one material are contiguous, so a start and a length describe them. If 4 items came
    // before and 3 survive here, the batch is {material, 4, 3}; a material with no visible items
    // gets no batch.
    const auto count = static_cast<uint32_t>(out.items.size()) - first;
    if (count > 0) out.batches.push_back({material, first, count});
  }

  // Particles are neither culled nor sorted by depth; they go out in system order.
  for (const ParticleSystem* system : particleSystems_) {
    if (system->particles_.empty()) continue;
    const Material* material = system->material.get();
    const auto first = static_cast<uint32_t>(out.particles.size());
    for (const Particle& p : system->particles_)
      out.particles.push_back({p.position, system->SizeOf(p), system->ColorOf(p)});
    const auto count = static_cast<uint32_t>(out.particles.size()) - first;
    // Neighbouring systems with the same material share a batch: 10 and then 5 particles give one
    // batch of 15. Only the last batch is checked, so materials A, B, A make three.
    if (!out.particleBatches.empty() && out.particleBatches.back().material == material)
      out.particleBatches.back().count += count;
    else
      out.particleBatches.push_back({material, first, count});
  }
  // The cheap emptiness test comes first and spares the tag search in MainCamera.
  if (!xrayOutlines_.empty() && &camera == MainCamera()) BuildOutlines(camera, out);
}

void RenderWorld::BuildOutlines(const Camera& camera, DrawList& out) const {
  // Ribbons of a fixed width on screen: world units per pixel of the orthographic view.
  const float height = static_cast<float>(std::max(1, out.viewport.height));
  // Half the ribbon width, treating OrthographicSize as half the view height. For 3 pixels, size 5
  // and a viewport 600 high, it is 3 * 5 / 600 = 0.025, so the ribbon is 0.05 units wide.
  const float half = xrayOutlinePixels * camera.OrthographicSize() / height;
  const glm::vec3 forward = glm::length(out.cameraForward) > 0 ? glm::normalize(out.cameraForward)
                                                                : glm::vec3(0, 0, 1);
  // Pairs of corner indices that differ in a single bit: the first four edges run along x, the
  // next four along y, the last four along z. This must match the bit order used for the corners
  // below.
  static constexpr int EDGES[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                       {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  out.outlines.reserve(out.outlines.size() + xrayOutlines_.size() * 12);
  for (const OutlineBox& box : xrayOutlines_) {
    glm::vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
      // Bits 0, 1 and 2 of the index choose the side in x, y and z: corner 5 is (0.5, -0.5, 0.5).
      const glm::vec3 local((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
      corner[i] = glm::vec3(box.world * glm::vec4(local, 1.0f));
    }
    for (const auto& edge : EDGES) {
      const glm::vec3 a = corner[edge[0]], b = corner[edge[1]];
      const glm::vec3 along = b - a;
      const float length = glm::length(along);
      // A box flattened along an axis has edges of length zero, which would divide by zero below.
      if (length <= 0) continue;
      const glm::vec3 dir = along / length;
      // Perpendicular to both the edge and the view direction, so the ribbon faces the camera. Its
      // length is the sine of the angle between them, near 0 for an edge pointing along the view.
      glm::vec3 side = glm::cross(dir, forward);
      if (glm::length(side) < 1e-4f) continue;  // seen end on: the other edges draw it
      side = glm::normalize(side) * half;
      // Extended by half a width at both ends, so that the corners close.
      const glm::vec3 a2 = a - dir * half, b2 = b + dir * half;
      OutlineQuad& q = out.outlines.emplace_back();
      // Corners run around the outline of the quad, so that neighbours in the array share a side.
      q.corners[0] = a2 - side;
      q.corners[1] = b2 - side;
      q.corners[2] = b2 + side;
      q.corners[3] = a2 + side;
      q.color = box.color;
    }
  }
}

// --- Rendering -----------------------------------------------------------------------------

void RenderWorld::RenderFrame() {
  PrepareFrame();
  DrawPreparedFrame();
}

const std::vector<RenderWorld::PreparedCamera>& RenderWorld::PrepareFrame() {
  // Sorts a copy, because MainCamera relies on cameras_ staying in the order of enabling.
  cameraOrder_.assign(cameras_.begin(), cameras_.end());
  std::sort(cameraOrder_.begin(), cameraOrder_.end(), [](const Camera* a, const Camera* b) {
    // Lower depth comes first, so cameras of higher depth draw over it where they share a target.
    if (a->Depth() != b->Depth()) return a->Depth() < b->Depth();
    return a->order_ < b->order_;
  });
  const Display& display = engine_.Get<Display>();
  // Lists are kept between frames, so that a warm frame allocates nothing.
  if (prepared_.size() < cameraOrder_.size()) prepared_.resize(cameraOrder_.size());
  preparedCount_ = cameraOrder_.size();
  for (size_t i = 0; i < cameraOrder_.size(); ++i) {
    const Camera& camera = *cameraOrder_[i];
    RenderTexture* target = camera.TargetTexture().get();
    const glm::ivec2 size = target ? glm::ivec2(target->Width(), target->Height())
                                   : glm::ivec2(display.Width(), display.Height());
    prepared_[i].target = target;
    BuildDrawList(camera, size, prepared_[i].list);
  }
  // The returned vector may be longer than the number of cameras. The spare lists are emptied and
  // have a null camera, by which a reader can tell them apart.
  for (size_t i = preparedCount_; i < prepared_.size(); ++i) prepared_[i].list.Clear();
  prepared_.resize(std::max(preparedCount_, prepared_.size()));
  return prepared_;
}

// Needs PrepareFrame first, and draws nothing without it. The lists hold plain pointers to meshes,
// materials and targets, which must stay alive between the two calls.
void RenderWorld::DrawPreparedFrame() {
  for (size_t i = 0; i < preparedCount_ && i < prepared_.size(); ++i) {
    PreparedCamera& p = prepared_[i];
    // A camera gone since the lists were made (it should not happen) is skipped, not read.
    if (!p.list.camera ||
        std::find(cameras_.begin(), cameras_.end(), p.list.camera) == cameras_.end())
      continue;
    backend_->Render(p.list, p.target);
    if (p.target) p.target->MarkChanged();
  }
}

void RenderWorld::Render(const Camera& camera) {
  Render(camera, camera.TargetTexture().get());
}

// The given target wins over the camera's own texture, and null means the screen even if the
// camera has one. Building into frameList_ leaves lists from PrepareFrame untouched.
void RenderWorld::Render(const Camera& camera, RenderTexture* target) {
  const Display& display = engine_.Get<Display>();
  const glm::ivec2 size = target ? glm::ivec2(target->Width(), target->Height())
                                 : glm::ivec2(display.Width(), display.Height());
  BuildDrawList(camera, size, frameList_);
  backend_->Render(frameList_, target);
  if (target) target->MarkChanged();
}

Result<Image> RenderWorld::ReadPixels(RenderTexture* source, const PixelRect& rect, int channels) {
  if (channels != 3 && channels != 4)
    return MakeError("ReadPixels: " + std::to_string(channels) +
                     " channels asked, 3 or 4 expected");
  Result<Image> read = backend_->ReadPixels(source, rect);
  // Errors and images that already have the right channel count pass through; four-channel data
  // asked for as 3 is converted below.
  if (!read.Ok() || read->Channels() == channels) return read;
  return read->ConvertTo(channels);
}

Result<Image> RenderWorld::Capture(const Camera& camera, RenderTexture& target, int channels) {
  // Render takes the picture size from the target, so the full rectangle read back matches what
  // was drawn.
  Render(camera, &target);
  return ReadPixels(&target, target.FullRect(), channels);
}

}  // namespace engine
