// RectTransform: a UI object's rectangle in its parent's (anchors, pivot, size, offsets); the UI
// system puts the pivot into the object's Transform. Does not draw or take input.
//
// Rotation and scale of the Transform turn the rectangle around its pivot.
#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class RectTransform : public Component {
 public:
  // Anchors are fractions of the parent's rectangle (0,0 bottom left, 1,1 top right). Equal
  // anchors pin a point; different ones stretch with the parent.
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  // The point, in fractions of this rectangle, that sits at anchoredPosition and that rotation
  // and scale turn around.
  glm::vec2 pivot{0.5f};
  // Canvas units. sizeDelta is the size beyond the anchors' span (the plain size for pinned
  // anchors); anchoredPosition moves the pivot away from its place between the anchors.
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};

  // Convenience setters for common layouts.
  void SetAnchors(glm::vec2 min, glm::vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Fills the parent, inset by the given offsets (canvas units).
  void Stretch(glm::vec2 insetMin = glm::vec2(0.0f), glm::vec2 insetMax = glm::vec2(0.0f));
  // Pins the pivot point to one anchor point with a fixed size.
  void Pin(glm::vec2 anchor, glm::vec2 size, glm::vec2 position = glm::vec2(0.0f),
           glm::vec2 pivotPoint = glm::vec2(0.5f));

  // The corners' distances from their anchors: offsetMin from anchorMin (lower left corner),
  // offsetMax from anchorMax (upper right corner). Setting them keeps the pivot.
  [[nodiscard]] glm::vec2 OffsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  [[nodiscard]] glm::vec2 OffsetMax() const {
    return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot);
  }
  void SetOffsetMin(glm::vec2 offset);
  void SetOffsetMax(glm::vec2 offset);

  // This rectangle in its own space (origin at the pivot), computed from the parents' now.
  [[nodiscard]] Rect LocalRect() const;
  [[nodiscard]] glm::vec2 Size() const { return LocalRect().Size(); }
  // Corners in screen pixels (y up): lower left, lower right, upper right, upper left, computed
  // from the layout now (the Transforms themselves are updated when the UI system walks).
  [[nodiscard]] std::array<glm::vec2, 4> ScreenCorners() const;
  // The axis-aligned bounds of the screen corners.
  [[nodiscard]] Rect ScreenRect() const;

  // Layout of a child of a rectangle `parent` (in the parent's own space): the child's own
  // rectangle (origin at its pivot) and where its pivot lies in the parent's space.
  struct Placement {
    Rect local;
    glm::vec2 pivotInParent{0.0f};
  };
  [[nodiscard]] Placement Place(const Rect& parent) const;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace engine::ui
