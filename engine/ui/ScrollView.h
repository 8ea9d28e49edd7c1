// ScrollView: a viewport that scrolls its first child (the content) by drag, with inertia and
// clamped ends; for lists whose children are made by hand (the palette). Does not lay them out.
//
// Pair the content with a LayoutGroup to arrange the children and size the content.
#pragma once

#include "engine/ui/ScrollArea.h"

namespace engine {
class SceneObject;
}

namespace engine::ui {

class ScrollView : public ScrollArea {
 public:
  bool vertical = true;  // false: scrolls sideways

  [[nodiscard]] SceneObject* Content() const;
  [[nodiscard]] float MaxScroll() const override;
  [[nodiscard]] bool ScrollsVertically() const override { return vertical; }

 protected:
  void OnScrolled() override;
};

}  // namespace engine::ui
