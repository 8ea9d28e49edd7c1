// CharacterSelectManager: the gallery screen. Builds the ALL list, one list per pack and the
// coloured list, hands (pack, model) pairs to the ALL list's cells and updates placed cells.
#pragma once

#include <map>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"
#include "game/core/GameTypes.h"
#include "game/ui/ObjectTemplate.h"

namespace tessera {

class ColoredListFilter;
class ModelCallBack;

class CharacterSelectManager : public engine::Component {
 public:
  // List keys of InitOnStart.packIndex and ModelCallBack.packIndex.
  static constexpr int ALL_LIST_KEY = -1;
  static constexpr int COLORED_LIST_KEY = -2;

  static inline CharacterSelectManager* Instance = nullptr;
  static inline engine::Event<> ChangeCurrentTab{engine::kNoOpListener};
  static inline engine::Ref<engine::SceneObject> currentButton;
  static inline engine::Ref<engine::SceneObject> currentModelTabObject;
  engine::Ref<engine::SceneObject> packCroll;
  static inline int currentPackIndex = 0;
  static inline int currentModeIndex = 0;
  // A model was picked and is loading: further picks are ignored until it has loaded.
  static inline bool hasSelect = false;
  std::shared_ptr<engine::Texture> currentTexture;
  engine::Ref<engine::SceneObject> currentModelBtn;
  int currentModelCount = 0;
  int currentPackCount = 0;
  ObjectTemplate modelListTemplate;
  ObjectTemplate coloredListTemplate;
  std::map<int, engine::Ref<engine::SceneObject>> modelScrollTab;
  engine::Ref<engine::SceneObject> coloredObjectTab;
  engine::Ref<engine::SceneObject> selectBar;
  std::map<int, ModelColored> allTabModelCells;
  engine::Ref<engine::SceneObject> allModelScroll;
  // The chips that filter the coloured list; shown with it.
  engine::Ref<ColoredListFilter> coloredFilter;

  void CreateCell(ModelCallBack& modelComponent, int btnIndex);
  // The (pack, model) of item `btnIndex` of the ALL list, from the packs' sizes.
  [[nodiscard]] static ModelColored AllListItem(int btnIndex);
  // The packs changed size (the player's own models): forget the items bound so far.
  void PacksChanged();
  void ShowColoredObject(bool isShow);
  void ChangeSpriteRelativeModelCell(int packIndex, int modelIndex, const engine::ui::Sprite& newSprite);
  void UnlockRelativeModelCell(int packIndex, int modelIndex);
  void UpdateCurrentBtnTexture();
  void ActiveEventChangeTab();

  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics();

 protected:
  // The pick of a previous gallery back to its start values (a scene reload builds a new one).
  static void ForgetPreviousGallery();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void BuildLists();
  // The first placed cell of (pack, model) in `list`, or null.
  static ModelCallBack* FindCell(engine::SceneObject* list, int packIndex, int modelIndex);
};

}  // namespace tessera
