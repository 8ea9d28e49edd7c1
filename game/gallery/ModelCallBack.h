// ModelCallBack: a gallery model cell. Rebuilds its look each time the list places it, starts a
// pick when tapped, and in the coloured list offers erasing the model's progress.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ListCell.h"
#include "engine/ui/Text.h"
#include "game/core/UnlockAction.h"

namespace tessera {

class ModelCallBack : public engine::Component, public engine::ui::ListCell, public UnlockAction {
 public:
  engine::Ref<engine::ui::Image> modelImg;
  engine::Ref<engine::ui::Button> deleteBtn;
  engine::Ref<engine::ui::Image> lockImg;
  int packIndex = -1;
  int thisModelIndex = 0;
  int thisPackIndex = 0;
  bool hasUnlock = false;
  engine::Ref<engine::ui::Button> btnComponent;
  // A started model's progress: a bar with its percentage, or the completed mark once every cube
  // is painted. Neither shows for a model not started or whose figure is unknown.
  engine::Ref<engine::SceneObject> progressBadge;
  engine::Ref<engine::ui::Image> progressBar;   // filled by the share of cubes painted
  engine::Ref<engine::ui::Text> progressLabel;  // "42%"
  engine::Ref<engine::SceneObject> completedMark;
  // Shown instead of the model on the cell after the player's own models: it adds a model.
  engine::Ref<engine::SceneObject> addFace;

  void ScrollCellIndex(int btnIndex) override;
  void SelectModel();
  void DeleteThisModel();
  bool Unlock() override;
  void ChangeBtnTexture(const std::shared_ptr<engine::Texture>& currentTexture);
  void StartUpdateSprite();
  void UpdateSprite();
  void Reset();

  // Shows or hides the lock sign (and keeps hasUnlock in step).
  void SetUnlocked(bool unlocked);
  void ShowDeleteButton(bool show);
  // Reads the stored progress of the model the cell shows.
  void ShowProgress();

 protected:
  // Back from painting, the cells show what was painted meanwhile.
  void OnEnable() override { ShowProgress(); }

 private:
  engine::Task UpdateSpriteLater();
};

}  // namespace tessera
