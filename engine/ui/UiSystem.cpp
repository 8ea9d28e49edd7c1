/*
 * Records UI components by owner object, walks the enabled root canvases into a flat list of
 * nodes, and uses that list both to fill the draw list and to find what a pointer hits. Parents
 * come before their children in the list, so later nodes lie on top. A finished walk is kept and
 * reused by hit queries until a check shows that something changed. BeginFrame routes touches or
 * the mouse into the pointer methods, which press buttons and drag scroll areas. Rectangle and
 * matrix queries for one object bypass the walk and climb its ancestors instead.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/base/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Display.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollArea.h"

namespace engine::ui {

namespace {

float Cross(glm::vec2 a, glm::vec2 b) {
  return a.x * b.y - a.y * b.x;
}

// Inside a convex quad (either winding; mirrored objects flip it). A degenerate quad holds nothing.
bool InsideQuad(const std::array<glm::vec2, 4>& q, glm::vec2 p) {
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const float c = Cross(q[(i + 1) % 4] - q[i], p - q[i]);
    // A zero means that the point is on this edge's line or that the edge has no length, so it
    // decides nothing. Points on the border therefore count as inside.
    if (c == 0) continue;
    const int s = c > 0 ? 1 : -1;
    if (sign == 0)
      sign = s;
    else if (s != sign)
      return false;
  }
  return sign != 0;
}

Rect Bounds(const std::array<glm::vec2, 4>& q) {
  Rect r{q[0], q[0]};
  for (const auto& p : q) {
    r.min = glm::min(r.min, p);
    r.max = glm::max(r.max, p);
  }
  return r;
}

// A clipped node wholly outside its clip rectangle shows nothing (a list cell scrolled out of
// view): its quads need not be made. The margin of its own size keeps text that overflows its
// rectangle.
bool ClippedAwayNode(bool clipped, const Rect& clip, const std::array<glm::vec2, 4>& corners) {
  if (!clipped) return false;
  const Rect b = Bounds(corners);
  // A cell 100 wide and 20 high is dropped only when it lies more than 100 beyond the clip
  // sideways, or more than 20 above or below it.
  const glm::vec2 margin = b.max - b.min;
  return b.max.x + margin.x < clip.min.x || b.min.x - margin.x > clip.max.x ||
         b.max.y + margin.y < clip.min.y || b.min.y - margin.y > clip.max.y;
}

// The search starts at the parent and counts enabled canvases only, so a canvas under a disabled
// one is treated as a root.
bool IsNestedCanvas(const Canvas* canvas) {
  for (SceneObject* p = canvas->Owner()->Parent(); p; p = p->Parent())
    if (auto* c = p->GetComponent<Canvas>(); c && c->Enabled()) return true;
  return false;
}

// Sibling indices from the root: orders canvases as the hierarchy does.
std::vector<int> HierarchyPath(const SceneObject* o) {
  // Vectors compare element by element, so {0, 2} sorts before {0, 2, 1}, and that before {0, 3}:
  // parents first, then siblings in order.
  std::vector<int> path;
  for (; o; o = o->Parent()) path.push_back(o->SiblingIndex());
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine), hook_(std::make_shared<HookState>()) {
  // The callback given to Input holds this shared state instead of the system itself, so it may
  // outlive the system. The destructor clears the pointer, and the callback then answers false.
  hook_->ui = this;
  // Created first, so that the input state is polled before pointers are routed each frame.
  (void)engine.Get<Input>();
  (void)engine.Get<Display>();
  InstallHitTest();
}

UiSystem::~UiSystem() {
  hook_->ui = nullptr;
}

void UiSystem::InstallHitTest() {
  // A callback that is already set is left in place. BeginFrame repeats this call, so an Input
  // created later gets the callback too.
  if (Input* input = engine_.Find<Input>(); input && !input->pointerOverUi)
    input->pointerOverUi = [state = hook_](glm::vec2 p) {
      return state->ui ? state->ui->IsPointerOverUi(p) : false;
    };
}

glm::vec2 UiSystem::ScreenSize() const {
  const Display* d = engine_.Find<Display>();
  if (!d) return {Display::DEFAULT_WIDTH, Display::DEFAULT_HEIGHT};
  return {static_cast<float>(d->Width()), static_cast<float>(d->Height())};
}

FontLibrary& UiSystem::Fonts() {
  if (!fonts_) fonts_ = std::make_unique<FontLibrary>();
  return *fonts_;
}

// --- Registration ------------------------------------------------------------------------

UiSystem::Parts& UiSystem::PartsFor(const SceneObject* owner) {
  // Creates an empty entry when the owner has none, unlike FindParts, which returns null.
  return parts_[owner];
}

const UiSystem::Parts* UiSystem::FindParts(const SceneObject* owner) const {
  auto it = parts_.find(owner);
  return it == parts_.end() ? nullptr : &it->second;
}

// A registration changes what a walk finds, and an unregistration may drop parts that the kept
// walk's nodes point to: either way the next question walks again.
void UiSystem::Register(RectTransform* c) {
  PartsFor(c->Owner()).rect = c;
  MarkChanged();
}
void UiSystem::Register(Canvas* c) {
  PartsFor(c->Owner()).canvas = c;
  MarkChanged();
}
void UiSystem::Register(CanvasGroup* c) {
  PartsFor(c->Owner()).group = c;
  MarkChanged();
}
void UiSystem::Register(RectMask* c) {
  PartsFor(c->Owner()).mask = c;
  MarkChanged();
}
void UiSystem::Register(Button* c) {
  PartsFor(c->Owner()).button = c;
  MarkChanged();
}
void UiSystem::Register(ScrollArea* c) {
  PartsFor(c->Owner()).scroller = c;
  MarkChanged();
}
void UiSystem::Register(LayoutGroup* c) {
  PartsFor(c->Owner()).layout = c;
  MarkChanged();
}
void UiSystem::Register(Graphic* c) {
  MarkChanged();
  Parts& p = PartsFor(c->Owner());
  if (p.graphic && p.graphic != c) {
    LogWarning("UI object '", c->Owner()->Name(), "' has two graphics; only the first is drawn");
    return;
  }
  p.graphic = c;
}

void UiSystem::Unregister(const SceneObject* owner, const void* component) {
  MarkChanged();
  auto it = parts_.find(owner);
  if (it == parts_.end()) return;
  Parts& p = it->second;
  if (p.rect == component) p.rect = nullptr;
  if (p.canvas == component) p.canvas = nullptr;
  if (p.group == component) p.group = nullptr;
  if (p.mask == component) p.mask = nullptr;
  if (p.graphic == component) p.graphic = nullptr;
  if (p.button == component) p.button = nullptr;
  if (p.scroller == component) p.scroller = nullptr;
  if (p.layout == component) p.layout = nullptr;
  // The address is only compared, not read through, so a component of another kind simply matches
  // no canvas.
  std::erase(canvases_, static_cast<const Canvas*>(component));
  // The entry goes with its last component, so objects without UI components do not pile up in the
  // map.
  if (!p.rect && !p.canvas && !p.group && !p.mask && !p.graphic && !p.button && !p.scroller &&
      !p.layout)
    parts_.erase(it);
}

void UiSystem::CanvasEnabled(Canvas* c, bool enabled) {
  MarkChanged();
  // Erasing first keeps a canvas from being listed twice when it is enabled again.
  std::erase(canvases_, c);
  if (enabled) canvases_.push_back(c);
}

// --- Layout on demand --------------------------------------------------------------------

Rect UiSystem::ParentRectOf(const SceneObject* object) const {
  const SceneObject* parent = object->Parent();
  if (!parent) return {glm::vec2(0.0f), ScreenSize()};
  return LocalRectOf(parent);
}

// Recurses up to the root canvas, or to the top of the hierarchy, then places each object inside
// its parent's rectangle on the way back. A null world skips the matrix work for callers that need
// only the rectangle. The computed position stays in a local variable here, whereas the walk
// writes it to the transform.
void UiSystem::Resolve(const SceneObject* object, Rect& local, glm::mat4* world) const {
  // The same rules as the walk, for one object and its ancestors only.
  if (auto* canvas = object->GetComponent<Canvas>();
      canvas && canvas->Enabled() && !IsNestedCanvas(canvas)) {
    const glm::vec2 screen = ScreenSize();
    const float scale = canvas->ScaleFactorFor(screen);
    // A 1920 by 1080 window at scale 1.5 gives a canvas of 1280 by 720 units, which the matrix
    // below scales back up to pixels.
    local = {glm::vec2(0.0f), screen / scale};
    if (world) *world = glm::scale(glm::mat4(1.0f), glm::vec3(scale, scale, 1.0f));
    return;
  }
  Rect parentRect{glm::vec2(0.0f), ScreenSize()};
  glm::mat4 parentWorld(1.0f);
  if (const SceneObject* parent = object->Parent())
    Resolve(parent, parentRect, world ? &parentWorld : nullptr);
  const Transform& t = object->GetTransform();
  glm::vec3 position = t.LocalPosition();
  if (auto* rect = object->GetComponent<RectTransform>()) {
    // The layout runs before Place, so that a size it sets on this rectangle is already counted.
    if (auto* layout = object->GetComponent<LayoutGroup>()) layout->Arrange(parentRect);
    const RectTransform::Placement placement = rect->Place(parentRect);
    local = placement.local;
    position.x = placement.pivotInParent.x;
    position.y = placement.pivotInParent.y;
  } else {
    const glm::vec2 offset(position);
    // An object without a RectTransform passes on its parent's rectangle, seen from its own
    // position: a parent spanning 0 to 100 with the object at 30 gives -30 to 70.
    local = {parentRect.min - offset, parentRect.max - offset};
  }
  if (world) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m *= glm::mat4_cast(t.LocalRotation());
    *world = parentWorld * glm::scale(m, t.LocalScale());
  }
}

Rect UiSystem::LocalRectOf(const SceneObject* object) const {
  Rect local;
  Resolve(object, local, nullptr);
  return local;
}

glm::mat4 UiSystem::ScreenMatrixOf(const SceneObject* object) const {
  Rect local;
  glm::mat4 world(1.0f);
  Resolve(object, local, &world);
  return world;
}

float UiSystem::CanvasScaleOf(const SceneObject* object) const {
  // Each enabled canvas met on the way up replaces the last, so the topmost one sets the scale.
  // Without any, one unit is one pixel.
  const Canvas* root = nullptr;
  for (const SceneObject* o = object; o; o = o->Parent())
    if (auto* c = o->GetComponent<Canvas>(); c && c->Enabled()) root = c;
  return root ? root->ScaleFactorFor(ScreenSize()) : 1.0f;
}

// --- The walk ----------------------------------------------------------------------------

void UiSystem::Walk(bool draw) {
  // The nodes are about to be replaced, so the kept walk is void until KeepWalk records the new
  // one.
  walkKept_ = false;
  nodes_.clear();
  ambient_ = false;
  ambientRoot_ = nullptr;
  if (draw) drawList_.Clear();
  const glm::vec2 screen = ScreenSize();

  std::vector<std::pair<Canvas*, std::vector<int>>> roots;
  for (Canvas* c : canvases_)
    if (c->IsActiveAndEnabled() && !IsNestedCanvas(c))
      roots.emplace_back(c, HierarchyPath(c->Owner()));
  // Canvases are walked from the lowest sortOrder up, with the hierarchy breaking ties, so a
  // higher sortOrder is drawn later and hit first.
  std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) {
    if (a.first->sortOrder != b.first->sortOrder) return a.first->sortOrder < b.first->sortOrder;
    return a.second < b.second;
  });

  for (auto& [canvas, path] : roots) {
    const float scale = canvas->ScaleFactorFor(screen);
    // The canvas maps canvas units to pixels with its origin at the window's lower left corner.
    Transform& t = canvas->GetTransform();
    const glm::vec3 wantScale(scale, scale, 1.0f);
    // Each write is guarded by a comparison, so a canvas that is already in place is left
    // untouched.
    if (t.LocalPosition() != glm::vec3(0.0f)) t.SetLocalPosition(glm::vec3(0.0f));
    if (t.LocalRotation() != glm::quat(1, 0, 0, 0)) t.SetLocalRotation(glm::quat(1, 0, 0, 0));
    if (t.LocalScale() != wantScale) t.SetLocalScale(wantScale);
    // A canvas under a placed parent still maps to the window: undo the parent's placement.
    useCanvasFix_ = canvas->Owner()->Parent() != nullptr;
    // Multiplied with a descendant's world matrix, this cancels the canvas's real placement and
    // puts the plain scale in its stead. For the canvas itself the product is just the scale.
    if (useCanvasFix_)
      canvasFix_ = glm::scale(glm::mat4(1.0f), wantScale) * glm::inverse(t.LocalToWorld());
    const Rect canvasRect{glm::vec2(0.0f), screen / scale};
    // The root starts with no parent node, full alpha, input allowed and no clipping; groups and
    // masks narrow this on the way down.
    WalkObject(canvas->Owner(), -1, canvasRect, scale, 1.0f, true, true, false, Rect{}, draw);
  }
}

void UiSystem::WalkObject(SceneObject* object, int parentNode, const Rect& parentRect,
                          float canvasScale, float alpha, bool interactable, bool blocks,
                          bool clipped, const Rect& clip, bool draw) {
  // An inactive object drops its whole subtree, from drawing and hit testing alike.
  if (!object->ActiveSelf()) return;
  const Parts* parts = FindParts(object);
  Transform& transform = object->GetTransform();

  Rect local;
  // Only the root arrives without a parent node. A nested canvas has one, so it is placed by its
  // RectTransform like other objects.
  if (parts && parts->canvas && parentNode < 0 && parts->canvas->IsActiveAndEnabled()) {
    local = parentRect;  // a root canvas: its rectangle is the window
  } else if (parts && parts->rect) {
    if (parts->layout) parts->layout->Arrange(parentRect);
    const RectTransform::Placement placement = parts->rect->Place(parentRect);
    local = placement.local;
    // Placement decides x and y only, and z stays as it was set. The write must come before
    // LocalToWorld is read below, or the node would use the old position.
    const glm::vec3 current = transform.LocalPosition();
    if (current.x != placement.pivotInParent.x || current.y != placement.pivotInParent.y)
      transform.SetLocalPosition({placement.pivotInParent, current.z});
  } else {
    const glm::vec2 offset(transform.LocalPosition());
    local = {parentRect.min - offset, parentRect.max - offset};
  }

  // An object without UI parts adds no node, so its children link to the nearest ancestor that has
  // one.
  int self = parentNode;
  if (parts) {
    if (CanvasGroup* g = parts->group; g && g->IsActiveAndEnabled()) {
      // Nested groups combine: alpha 0.5 inside 0.5 shows at 0.25, and one group that refuses
      // input refuses it for everything below. Ignoring the parent groups starts again from this
      // group's own values.
      if (g->ignoreParentGroups) {
        alpha = g->alpha;
        interactable = g->interactable;
        blocks = g->blocksRaycasts;
      } else {
        alpha *= g->alpha;
        interactable = interactable && g->interactable;
        blocks = blocks && g->blocksRaycasts;
      }
    }
    const glm::mat4 m =
        useCanvasFix_ ? canvasFix_ * transform.LocalToWorld() : transform.LocalToWorld();
    GraphicPlacement placement;
    placement.local = local;
    // The matrix columns give the screen step for one local unit along x and along y, and the last
    // column gives where the local origin lands.
    placement.axisX = glm::vec2(m[0]);
    placement.axisY = glm::vec2(m[1]);
    placement.origin = glm::vec2(m[3]);
    placement.canvasScale = canvasScale;
    placement.clipped = clipped;
    placement.clipRect = clip;

    Node node;
    node.object = object;
    node.parts = parts;
    node.parent = parentNode;
    node.corners = {placement.ToScreen(local.min), placement.ToScreen({local.max.x, local.min.y}),
                    placement.ToScreen(local.max), placement.ToScreen({local.min.x, local.max.y})};
    node.interactable = interactable;
    node.clipped = clipped;
    node.clip = clip;
    Graphic* graphic =
        parts->graphic && parts->graphic->IsActiveAndEnabled() ? parts->graphic : nullptr;
    Button* button = parts->button && parts->button->IsActiveAndEnabled() ? parts->button : nullptr;
    // An active button can be hit even without a graphic that takes raycasts, but a group that
    // does not block raycasts removes both.
    node.hittable = blocks && ((graphic && graphic->raycastTarget) || button);
    self = static_cast<int>(nodes_.size());
    nodes_.push_back(node);

    if (draw) {
      // The tint is refreshed before Populate, because graphics such as Text multiply it into
      // their colour.
      if (button) button->RefreshTint(interactable, engine_.time.time);
      if (!ambient_)
        if (const auto* animator = object->GetComponent<Animator>();
            animator && animator->IsLooping()) {
          // The mark covers this object and its subtree. Remembering the root means that only
          // leaving that object ends it, so a looping animator further down cannot cut it short.
          ambient_ = true;
          ambientRoot_ = object;
        }
      if (graphic && alpha > 0 && !ClippedAwayNode(node.clipped, node.clip, node.corners)) {
        placement.tint = Color{1, 1, 1, alpha};
        // Populate may add any number of items, or none, so the new ones are found by comparing
        // the list's size before and after.
        const size_t first = drawList_.items.size();
        graphic->Populate(drawList_, placement);
        for (size_t i = first; i < drawList_.items.size(); ++i) {
          drawList_.items[i].ambient = ambient_;
          drawList_.items[i].ticking = graphic->ticking;
        }
      }
    }
    const bool clips = (parts->mask && parts->mask->IsActiveAndEnabled()) ||
                       (parts->scroller && parts->scroller->IsActiveAndEnabled());
    if (clips) {
      // Clipping uses the upright bounding box on screen, so a rotated mask clips to its bounds,
      // not to its slanted edges. The mask's own node keeps the outer clip, and only its children
      // get the narrower one.
      const Rect own = Bounds(nodes_[static_cast<size_t>(self)].corners);
      const Rect childClip = clipped ? clip.Intersect(own) : own;
      for (const auto& child : object->Children())
        WalkObject(child.get(), self, local, canvasScale, alpha, interactable, blocks, true,
                   childClip, draw);
      if (ambientRoot_ == object) ambient_ = false, ambientRoot_ = nullptr;
      return;
    }
  }
  for (const auto& child : object->Children())
    WalkObject(child.get(), self, local, canvasScale, alpha, interactable, blocks, clipped, clip,
               draw);
  if (ambientRoot_ == object) ambient_ = false, ambientRoot_ = nullptr;
}

const UiDrawList& UiSystem::BuildDrawList() {
  Walk(true);
  // Keeping the drawing walk lets hit queries later in the same frame reuse its nodes.
  KeepWalk();
  return drawList_;
}

// --- Hit testing -------------------------------------------------------------------------

int UiSystem::HitNode(glm::vec2 p) const {
  // Reading backwards meets the topmost node first, since later nodes are drawn over earlier ones.
  for (int i = static_cast<int>(nodes_.size()) - 1; i >= 0; --i) {
    const Node& n = nodes_[static_cast<size_t>(i)];
    if (!n.hittable) continue;
    if (n.clipped && !n.clip.Contains(p)) continue;
    if (InsideQuad(n.corners, p)) return i;
  }
  return -1;
}

UiSystem::NodeStamp UiSystem::StampOf(const Parts& p) {
  // The fields that game code sets directly (no setter to tell us): layout, groups, hit flags.
  NodeStamp stamp;
  if (const RectTransform* r = p.rect) {
    stamp.anchorMin = r->anchorMin;
    stamp.anchorMax = r->anchorMax;
    stamp.pivot = r->pivot;
    stamp.anchoredPosition = r->anchoredPosition;
    stamp.sizeDelta = r->sizeDelta;
  }
  if (const CanvasGroup* g = p.group) {
    stamp.alpha = g->alpha;
    // Bit 1 is interactable, 2 blocks raycasts, 4 ignores parent groups and 8 is a graphic that
    // takes raycasts. A group with the first two set gives 3.
    stamp.flags |= (g->interactable ? 1u : 0u) | (g->blocksRaycasts ? 2u : 0u) |
                   (g->ignoreParentGroups ? 4u : 0u);
  }
  if (const Graphic* g = p.graphic; g && g->raycastTarget) stamp.flags |= 8u;
  return stamp;
}

UiSystem::RareStamp UiSystem::RareStampOf(size_t node, const Parts& p) {
  RareStamp stamp;
  // Few nodes have a canvas or a layout, so their fields sit in a separate list, and the index
  // tells StampsHold which node to compare again.
  stamp.node = node;
  if (const Canvas* c = p.canvas) {
    stamp.referenceResolution = c->referenceResolution;
    stamp.matchWidthOrHeight = c->matchWidthOrHeight;
    stamp.sortOrder = c->sortOrder;
  }
  if (const LayoutGroup* l = p.layout) {
    stamp.axis = static_cast<int>(l->axis);
    stamp.cellSize = l->cellSize;
    stamp.spacing = l->spacing;
    stamp.padding = {l->padding.left, l->padding.right, l->padding.top, l->padding.bottom};
    stamp.columns = l->columns;
    stamp.fitContent = l->fitContent;
  }
  return stamp;
}

bool UiSystem::StampsHold() const {
  if (stamps_.size() != nodes_.size()) return false;
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (!(StampOf(*nodes_[i].parts) == stamps_[i])) return false;
  for (const RareStamp& r : rareStamps_)
    if (!(RareStampOf(r.node, *nodes_[r.node].parts) == r)) return false;
  return true;
}

void UiSystem::KeepWalk() {
  // Taken after the walk: its own layout writes are part of what it saw.
  walkKept_ = true;
  walkedFrame_ = engine_.time.frameCount;
  walkedScene_ = &engine_.GetScene();
  walkedChanges_ = walkedScene_->Changes();
  walkedGeneration_ = generation_;
  walkedScreen_ = ScreenSize();
  stamps_.resize(nodes_.size());
  rareStamps_.clear();
  for (size_t i = 0; i < nodes_.size(); ++i) {
    // The stamps follow the order of the nodes, which is how StampsHold pairs them up.
    const Parts& p = *nodes_[i].parts;
    stamps_[i] = StampOf(p);
    if (p.canvas || p.layout) rareStamps_.push_back(RareStampOf(i, p));
  }
}

void UiSystem::EnsureHitNodes() {
  // StampsHold has to stay last: it reads through the nodes' pointers to their parts, which
  // Unregister may have erased, so the change checks must pass first.
  if (walkKept_ && walkedFrame_ == engine_.time.frameCount && walkedScene_ == &engine_.GetScene() &&
      walkedChanges_ == walkedScene_->Changes() && walkedGeneration_ == generation_ &&
      walkedScreen_ == ScreenSize() && StampsHold())
    return;
  // Counts only the walks made for hit queries, not those made for drawing.
  ++hitWalks_;
  Walk(false);
  KeepWalk();
}

bool UiSystem::IsPointerOverUi(glm::vec2 screenPoint) {
  EnsureHitNodes();
  return HitNode(screenPoint) >= 0;
}

SceneObject* UiSystem::Raycast(glm::vec2 screenPoint) {
  EnsureHitNodes();
  const int n = HitNode(screenPoint);
  return n >= 0 ? nodes_[static_cast<size_t>(n)].object : nullptr;
}

// --- Pointer routing ---------------------------------------------------------------------

UiSystem::Pointer* UiSystem::FindPointer(int id) {
  for (auto& p : pointers_)
    if (p.id == id) return &p;
  return nullptr;
}

Button* UiSystem::ButtonFor(int node) const {
  // Like a tap bubbling up: the nearest button at or above what was hit takes it.
  for (int i = node; i >= 0; i = nodes_[static_cast<size_t>(i)].parent)
    if (Button* b = nodes_[static_cast<size_t>(i)].parts->button; b && b->IsActiveAndEnabled())
      return b;
  return nullptr;
}

ScrollArea* UiSystem::ScrollerFor(int node, glm::vec2 direction) const {
  // The nearest list that scrolls along the drag wins; otherwise the nearest list at all.
  const bool vertical = std::fabs(direction.y) >= std::fabs(direction.x);
  // A drag of (3, -10) counts as vertical, and so does an exact diagonal. This remembers the first
  // list met that scrolls the other way, for use if none matches.
  ScrollArea* any = nullptr;
  for (int i = node; i >= 0; i = nodes_[static_cast<size_t>(i)].parent) {
    ScrollArea* l = nodes_[static_cast<size_t>(i)].parts->scroller;
    if (!l || !l->IsActiveAndEnabled()) continue;
    if (l->ScrollsVertically() == vertical) return l;
    if (!any) any = l;
  }
  return any;
}

void UiSystem::PointerDown(glm::vec2 screenPoint, int pointerId) {
  // Ending an earlier press with the same id keeps one entry per id, and releases its button or
  // drag.
  PointerCancel(pointerId);
  EnsureHitNodes();
  Pointer p;
  p.id = pointerId;
  p.pressPosition = p.lastPosition = screenPoint;
  p.lastTime = engine_.time.time;
  const int node = HitNode(screenPoint);
  if (node >= 0) {
    p.target = nodes_[static_cast<size_t>(node)].object;
    Button* b = ButtonFor(node);
    // A button that cannot be tapped still takes the press, so it does not reach a button behind.
    if (b) {
      int bn = node;
      // The flag inherited from groups is stored on the button's own node, so the climb finds that
      // node again. It must end, because ButtonFor found the button on this same chain.
      while (nodes_[static_cast<size_t>(bn)].parts->button != b)
        bn = nodes_[static_cast<size_t>(bn)].parent;
      if (b->Interactable() && nodes_[static_cast<size_t>(bn)].interactable) {
        p.button = b;
        b->pressed_ = true;
      }
    }
  }
  // A press on nothing is recorded too; without a target or a button, its moves and release have
  // no effect on the UI.
  pointers_.push_back(p);
}

void UiSystem::PointerMove(glm::vec2 screenPoint, int pointerId) {
  Pointer* p = FindPointer(pointerId);
  if (!p) return;
  const double now = engine_.time.time;
  const float dt = static_cast<float>(now - p->lastTime);
  if (!p->dragging) {
    const glm::vec2 moved = screenPoint - p->pressPosition;
    const float scale = p->target ? CanvasScaleOf(p->target.Get()) : 1.0f;
    // The threshold is in canvas units, so at canvas scale 2 the pointer must travel twice as many
    // pixels.
    if (glm::length(moved) > dragThreshold * scale) {
      // Set whether or not a list is found, so the search for one runs once per press.
      p->dragging = true;
      EnsureHitNodes();
      int node = -1;
      // Indices from the press may be out of date after a new walk, so the target is looked up by
      // object. If it has left the walk, no list takes the drag.
      for (size_t i = 0; i < nodes_.size() && p->target; ++i)
        if (nodes_[i].object == p->target.Get()) node = static_cast<int>(i);
      if (ScrollArea* scroller = node >= 0 ? ScrollerFor(node, moved) : nullptr) {
        p->scroller = scroller;
        // Once a list takes the drag, the button is let go, so the release cannot click it.
        if (Button* b = p->button.Get()) b->pressed_ = false;
        p->button.Reset();
        scroller->BeginDrag();
      }
    }
  }
  if (ScrollArea* scroller = p->scroller.Get()) {
    // Measured from the last move, not from the press, so slow travel below the threshold does not
    // make the list jump when the drag starts.
    const glm::vec2 delta = screenPoint - p->lastPosition;
    p->lastPosition = screenPoint;
    p->lastTime = now;
    scroller->Drag(delta, dt);
    return;
  }
  p->lastPosition = screenPoint;
  p->lastTime = now;
  if (Button* b = p->button.Get()) {
    // The pressed look follows the pointer in and out of the button.
    EnsureHitNodes();
    const int node = HitNode(screenPoint);
    b->pressed_ = node >= 0 && ButtonFor(node) == b;
  }
}

void UiSystem::PointerUp(glm::vec2 screenPoint, int pointerId) {
  Pointer* found = FindPointer(pointerId);
  if (!found) return;
  // A copy is needed because the erase invalidates the found pointer. The entry is also gone
  // before EndDrag or Click runs.
  const Pointer p = *found;
  std::erase_if(pointers_, [pointerId](const Pointer& q) { return q.id == pointerId; });
  if (ScrollArea* scroller = p.scroller.Get()) {
    scroller->EndDrag();
    return;
  }
  Button* b = p.button.Get();
  if (!b) return;
  b->pressed_ = false;
  EnsureHitNodes();
  const int node = HitNode(screenPoint);
  // A click needs the release to land on the button that took the press; sliding off and letting
  // go elsewhere does nothing.
  if (node < 0 || ButtonFor(node) != b) return;
  int bn = node;
  while (nodes_[static_cast<size_t>(bn)].parts->button != b)
    bn = nodes_[static_cast<size_t>(bn)].parent;
  // Checked again at release, because the button or a group above it may have been disabled since
  // the press.
  if (b->Interactable() && nodes_[static_cast<size_t>(bn)].interactable) b->Click();
}

void UiSystem::PointerCancel(int pointerId) {
  Pointer* p = FindPointer(pointerId);
  if (!p) return;
  // The button is released without a click, and a running drag is ended as in a normal release.
  if (Button* b = p->button.Get()) b->pressed_ = false;
  if (ScrollArea* s = p->scroller.Get()) s->EndDrag();
  std::erase_if(pointers_, [pointerId](const Pointer& q) { return q.id == pointerId; });
}

void UiSystem::Scroll(glm::vec2 screenPoint, float steps) {
  if (steps == 0) return;
  EnsureHitNodes();
  const int node = HitNode(screenPoint);
  if (node < 0) return;
  // The wheel asks for a vertical list first, but a sideways one takes it when no vertical list is
  // found above the hit.
  if (ScrollArea* scroller = ScrollerFor(node, {0.0f, 1.0f})) scroller->ScrollWheel(steps);
}

void UiSystem::BeginFrame() {
  InstallHitTest();
  if (routeInput) RouteInput();
}

void UiSystem::RouteInput() {
  Input* input = engine_.Find<Input>();
  if (!input) return;
  // Touches first: while any is listed the mouse is ignored, because platforms (and Input itself)
  // report the first finger as the mouse too.
  const int touchCount = input->TouchCount();
  std::vector<int> seen;
  for (int i = 0; i < touchCount; ++i) {
    const Touch t = input->GetTouch(i);
    seen.push_back(t.fingerId);
    switch (t.phase) {
      case TouchPhase::Began:
        PointerDown(t.position, t.fingerId);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        PointerMove(t.position, t.fingerId);
        break;
      case TouchPhase::Ended:
        PointerUp(t.position, t.fingerId);
        break;
      case TouchPhase::Canceled:
        PointerCancel(t.fingerId);
        break;
    }
  }
  // A finger that vanished without an end (a replaced Input, a lost event) must not stay pressed.
  for (int id : touchIds_)
    if (std::find(seen.begin(), seen.end(), id) == seen.end()) PointerCancel(id);
  // The fingers seen now are what the next call compares against to find those that vanished.
  touchIds_ = std::move(seen);

  if (touchCount == 0) {
    const glm::vec2 mouse = input->MousePosition();
    if (input->GetMouseButtonDown(MOUSE_BUTTON_LEFT)) {
      PointerDown(mouse, MOUSE_POINTER_ID);
      mouseDown_ = true;
    } else if (mouseDown_ && input->GetMouseButton(MOUSE_BUTTON_LEFT)) {
      PointerMove(mouse, MOUSE_POINTER_ID);
    }
    // Kept apart from the branch above, so that a press and release within one frame run both
    // steps and still click. A button no longer held also ends the press, even if its release was
    // not reported.
    if (mouseDown_ &&
        (input->GetMouseButtonUp(MOUSE_BUTTON_LEFT) || !input->GetMouseButton(MOUSE_BUTTON_LEFT))) {
      PointerUp(mouse, MOUSE_POINTER_ID);
      mouseDown_ = false;
    }
  } else if (mouseDown_) {
    // Touches have taken over while the mouse was pressed, so its press is cancelled without a
    // click.
    PointerCancel(MOUSE_POINTER_ID);
    mouseDown_ = false;
  }
  // The wheel is handled whether or not touches are listed.
  if (input->ScrollDelta() != 0) Scroll(input->MousePosition(), input->ScrollDelta());
}

}  // namespace engine::ui
