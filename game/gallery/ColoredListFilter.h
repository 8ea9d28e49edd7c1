// ColoredListFilter: which started models the gallery's coloured list shows — all of them, those
// in progress, or the completed ones — chosen with three chips above the list. While the list is
// shown it follows the models and their stored progress, resizing and refilling itself when the
// set it shows changes. Does not order the models: the coloured list's own order is kept.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"
#include "engine/ui/Button.h"
#include "game/core/GameTypes.h"

namespace engine {
class Settings;
}

namespace tessera {

class ColoredListFilter : public engine::Component {
 public:
  enum class Show { All, InProgress, Completed };

  engine::Ref<engine::ui::Button> allChip;
  engine::Ref<engine::ui::Button> inProgressChip;
  engine::Ref<engine::ui::Button> completedChip;
  engine::Color chipColor{1, 1, 1, 1};  // the chosen chip's fill
  engine::Color chipInk{0, 0, 0, 1};    // its label
  engine::Color chipIdleInk{0.5f, 0.5f, 0.5f, 1};
  // The coloured list (set by the gallery when it builds its lists).
  engine::Ref<engine::SceneObject> list;
  // Shown while the list shows no model, so that an empty filter does not look like a fault.
  engine::Ref<engine::SceneObject> emptyNote;

  [[nodiscard]] Show Showing() const { return show_; }
  void SetShow(Show show);
  // The started models the list shows, in coloured-list order: a model whose progress is not
  // known counts as in progress. Every started model without a filter.
  [[nodiscard]] static std::vector<ModelColored> ItemsOf(const ColoredListFilter* filter,
                                                         engine::Settings& settings);

 protected:
  void Start() override { PaintChips(); }
  void LateUpdate() override { Sync(false); }

 private:
  // Resizes and refills the list when what it should show is not what it was filled with.
  void Sync(bool force);
  void PaintChips();
  Show show_ = Show::All;
  std::vector<ModelColored> shown_;
  bool synced_ = false;
};

}  // namespace tessera
