// UiSystem: lays out the canvases, routes pointers to buttons and lists, answers "is there UI under
// this point" and builds the renderer's flat draw list. Does not draw or read devices itself.
//
// Only objects under an enabled Canvas are laid out, drawn and hit.
// The hit test reuses the last walk within a frame while nothing it depends on changed: the
// scene's change count (activity, parents, components, transforms), the UI's own registrations and
// the layout and hit fields of every walked UI object are compared first.
// Tap: a press and a release over the same interactable button. A pointer that moves further than
// dragThreshold before its release is a drag: it goes to the scroll list under it (if any), and
// the button does not fire.
#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class Scene;
class SceneObject;
class Input;
class Display;
}  // namespace engine

namespace engine::ui {

class RectTransform;
class Canvas;
class CanvasGroup;
class RectMask;
class Graphic;
class Button;
class ScrollArea;
class LayoutGroup;
class FontLibrary;

inline constexpr int MOUSE_POINTER_ID = -1;

class UiSystem final : public Service {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // Canvas units a pointer may move before a press becomes a drag.
  float dragThreshold = 12.0f;
  // Read the Input service every frame (off for tests that drive the pointer calls directly).
  bool routeInput = true;

  // The window size in pixels (the Display service's).
  [[nodiscard]] glm::vec2 ScreenSize() const;

  // --- Hit testing (screen pixels, y up) ----------------------------------------------------
  // A visible Image or Text with raycastTarget, or a Button, lies under the point. Inactive
  // objects, disabled components, groups that do not block raycasts and parts clipped away by a
  // mask do not count; nor do layout containers that draw nothing.
  [[nodiscard]] bool IsPointerOverUi(glm::vec2 screenPoint);
  // The topmost such object, or nullptr.
  [[nodiscard]] SceneObject* Raycast(glm::vec2 screenPoint);
  // Something the hit test cannot see changed (none of the engine's own changes need this).
  void MarkChanged() { ++generation_; }
  // Walks made for hit tests and pointers so far (the draw list's are not counted).
  [[nodiscard]] uint64_t HitWalks() const { return hitWalks_; }

  // --- Pointer routing (what BeginFrame feeds from Input; tests may call these directly) ------
  void PointerDown(glm::vec2 screenPoint, int pointerId = 0);
  void PointerMove(glm::vec2 screenPoint, int pointerId = 0);
  void PointerUp(glm::vec2 screenPoint, int pointerId = 0);
  // The pointer went away without a release (a cancelled touch): no tap.
  void PointerCancel(int pointerId = 0);
  // Wheel steps (positive: away from the user) over the scroll list under the point.
  void Scroll(glm::vec2 screenPoint, float steps);

  // --- Drawing ---------------------------------------------------------------------------
  // Lays out and collects every active canvas; valid until the next call.
  const UiDrawList& BuildDrawList();

  // Fonts for Text (DejaVu Sans regular and bold, from the assets folder or the system).
  [[nodiscard]] FontLibrary& Fonts();

  void BeginFrame() override;

  // --- Registration by the UI components (at Awake / OnDestroy) ----------------------------
  void Register(RectTransform* c);
  void Register(Canvas* c);
  void Register(CanvasGroup* c);
  void Register(RectMask* c);
  void Register(Graphic* c);
  void Register(Button* c);
  void Register(ScrollArea* c);
  void Register(LayoutGroup* c);
  void Unregister(const SceneObject* owner, const void* component);
  void CanvasEnabled(Canvas* c, bool enabled);

  // The rectangle, in the object's parent's own space, that the object is laid out in.
  [[nodiscard]] Rect ParentRectOf(const SceneObject* object) const;
  // The rectangle of an object in its own space (origin at its pivot), computed on demand.
  [[nodiscard]] Rect LocalRectOf(const SceneObject* object) const;
  // Pixels per canvas unit for an object (its canvas's scale factor; 1 outside any canvas).
  [[nodiscard]] float CanvasScaleOf(const SceneObject* object) const;
  // Own-space to screen-pixel matrix of an object, as the layout will place it.
  [[nodiscard]] glm::mat4 ScreenMatrixOf(const SceneObject* object) const;

 private:
  struct Parts {
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectMask* mask = nullptr;
    Graphic* graphic = nullptr;
    Button* button = nullptr;
    ScrollArea* scroller = nullptr;
    LayoutGroup* layout = nullptr;
  };
  // One visited UI object of the last walk, in drawing order.
  struct Node {
    SceneObject* object = nullptr;
    const Parts* parts = nullptr;
    int parent = -1;                     // index of the nearest visited ancestor node
    std::array<glm::vec2, 4> corners{};  // screen pixels: ll, lr, ur, ul
    bool hittable = false;               // counts for the hit test
    bool interactable = true;            // no CanvasGroup above says otherwise
    bool clipped = false;
    Rect clip;
  };
  struct Pointer {
    int id = 0;
    glm::vec2 pressPosition{0.0f};
    glm::vec2 lastPosition{0.0f};
    double lastTime = 0;
    Ref<Button> button;
    Ref<ScrollArea> scroller;  // the list being dragged
    Ref<SceneObject> target;   // what was hit at the press
    bool dragging = false;
  };

  void Resolve(const SceneObject* object, Rect& local, glm::mat4* world) const;
  Parts& PartsFor(const SceneObject* owner);
  [[nodiscard]] const Parts* FindParts(const SceneObject* owner) const;
  // Lays out and walks every root canvas; with `draw`, fills drawList_ as well.
  void Walk(bool draw);
  void WalkObject(SceneObject* object, int parentNode, const Rect& parentRect, float canvasScale,
                  float alpha, bool interactable, bool blocks, bool clipped, const Rect& clip,
                  bool draw);
  [[nodiscard]] int HitNode(glm::vec2 screenPoint) const;
  // The walked nodes, walked again unless the last walk still holds.
  void EnsureHitNodes();
  // What a walk read that no change count covers, node by node (canvases and layout groups,
  // which are few, apart).
  struct NodeStamp {
    glm::vec2 anchorMin{0.0f}, anchorMax{0.0f}, pivot{0.0f}, anchoredPosition{0.0f},
        sizeDelta{0.0f};
    float alpha = 0;
    uint32_t flags = 0;
    bool operator==(const NodeStamp&) const = default;
  };
  struct RareStamp {
    size_t node = 0;
    glm::vec2 referenceResolution{0.0f};
    float matchWidthOrHeight = 0;
    int sortOrder = 0;
    int axis = 0;
    glm::vec2 cellSize{0.0f}, spacing{0.0f};
    glm::vec4 padding{0.0f};
    int columns = 0;
    bool fitContent = false;
    bool operator==(const RareStamp&) const = default;
  };
  [[nodiscard]] static NodeStamp StampOf(const Parts& parts);
  [[nodiscard]] static RareStamp RareStampOf(size_t node, const Parts& parts);
  [[nodiscard]] bool StampsHold() const;
  void KeepWalk();
  Pointer* FindPointer(int id);
  [[nodiscard]] Button* ButtonFor(int node) const;
  [[nodiscard]] ScrollArea* ScrollerFor(int node, glm::vec2 dragDirection) const;
  void RouteInput();
  void InstallHitTest();

  // Input may outlive this service (or be replaced): its hook reaches us through this.
  struct HookState {
    UiSystem* ui = nullptr;
  };

  Engine& engine_;
  std::shared_ptr<HookState> hook_;
  std::unordered_map<const SceneObject*, Parts> parts_;
  std::vector<Canvas*> canvases_;  // enabled canvases, in order of enabling
  std::vector<Node> nodes_;
  std::vector<Pointer> pointers_;
  UiDrawList drawList_;
  std::unique_ptr<FontLibrary> fonts_;
  std::vector<int> touchIds_;  // touches currently routed
  glm::mat4 canvasFix_{1.0f};  // maps the walked canvas's world space to pixels
  bool useCanvasFix_ = false;
  bool mouseDown_ = false;
  // What the last walk was made of (EnsureHitNodes).
  uint64_t generation_ = 0;
  uint64_t hitWalks_ = 0;
  bool walkKept_ = false;
  int64_t walkedFrame_ = -1;
  uint64_t walkedChanges_ = 0;
  uint64_t walkedGeneration_ = 0;
  const Scene* walkedScene_ = nullptr;
  glm::vec2 walkedScreen_{0.0f};
  std::vector<NodeStamp> stamps_;
  std::vector<RareStamp> rareStamps_;
  // The walk is under a looping animator (ambientRoot_) and marks the items it draws so.
  bool ambient_ = false;
  const SceneObject* ambientRoot_ = nullptr;
};

}  // namespace engine::ui
