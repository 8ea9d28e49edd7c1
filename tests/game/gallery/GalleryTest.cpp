// The gallery screen on the real scene: the lists it builds, the models its cells show as they are
// placed and recycled, picks, locked models and erasing a model's progress.
#include <gtest/gtest.h>

#include "engine/i18n/Localization.h"
#include "engine/io/Files.h"
#include "engine/ui/Text.h"
#include "game/core/InitOnStart.h"
#include "game/gallery/ModelPackCallBack.h"
#include "game/services/AdDisplayer.h"
#include "game/services/HouseAdProvider.h"
#include "game/ui/LoadingUIController.h"
#include "support/GameHarness.h"

namespace {

using tessera::CharacterSelectManager;
using tessera::ModelCallBack;
using tessera::PlayerController;
using testing_support::GameHarness;

constexpr int ALL = CharacterSelectManager::ALL_LIST_KEY;
constexpr int COLORED = CharacterSelectManager::COLORED_LIST_KEY;

class GalleryTest : public GameHarness {};

TEST_F(GalleryTest, ListsForThreePacksHandOutEveryModelInPackOrder) {
  Build(Packs({4, 2, 5}));
  auto& g = Gallery();
  ASSERT_EQ(g.modelScrollTab.size(), 4u);  // ALL + three packs
  EXPECT_EQ(ListOf(ALL)->totalCount, 11);
  EXPECT_TRUE(g.modelScrollTab.at(ALL)->ActiveSelf());
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(g.modelScrollTab.at(k)->ActiveSelf());
  EXPECT_EQ(g.coloredObjectTab->Name(), "ColoredObjectTab");
  EXPECT_FALSE(g.coloredObjectTab->ActiveSelf());

  // Item i of the ALL list is the i-th model with the packs laid end to end.
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1},
                                                     {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}};
  auto* all = ListOf(ALL);
  for (int item = 0; item < 11; ++item) {
    all->ScrollTo(item);
    ModelCallBack* cell = CellFor(all, item);
    ASSERT_NE(cell, nullptr) << item;
    EXPECT_EQ(std::make_pair(cell->thisPackIndex, cell->thisModelIndex), expected[static_cast<size_t>(item)])
        << "item " << item;
  }
  EXPECT_EQ(CellFor(all, 4)->thisPackIndex, 1);
  EXPECT_EQ(CellFor(all, 4)->thisModelIndex, 0);

  // A pack list shows its own pack's models, whatever pack the ALL list's cursor is on.
  g.modelScrollTab.at(2)->SetActive(true);
  Step();
  auto* pack2 = ListOf(2);
  EXPECT_EQ(pack2->totalCount, 5);
  for (int item = 0; item < 5; ++item) {
    ModelCallBack* cell = CellFor(pack2, item);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->packIndex, 2);
    EXPECT_EQ(cell->thisPackIndex, 2);
    EXPECT_EQ(cell->thisModelIndex, item);
  }
}

TEST_F(GalleryTest, RecyclingACellKeepsTheModelOfEachItem) {
  Build(Packs({4, 2, 5}));
  auto* all = ListOf(ALL);
  std::map<int, std::pair<int, int>> first;
  for (int item = 0; item < 11; ++item) {
    all->ScrollTo(item);
    auto* cell = CellFor(all, item);
    first[item] = {cell->thisPackIndex, cell->thisModelIndex};
  }
  // Back to the top with every cell placed again, then down once more.
  all->RefillCells(0);
  for (int item = 0; item < 11; ++item) {
    all->ScrollTo(item);
    auto* cell = CellFor(all, item);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(std::make_pair(cell->thisPackIndex, cell->thisModelIndex), first[item]) << item;
  }
  EXPECT_EQ(Gallery().allTabModelCells.size(), 11u);
}

TEST_F(GalleryTest, AJumpDownTheAllListShowsTheModelsOfThoseItemsAndAGrownPackIsFollowed) {
  // More items than the list has cells, so a jump places items that were never asked for.
  Build(Packs({20, 20, 20}));
  auto* all = ListOf(ALL);
  ASSERT_LT(all->Cells().size(), 50u);
  all->ScrollTo(50);
  ModelCallBack* cell = CellFor(all, 50);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(std::make_pair(cell->thisPackIndex, cell->thisModelIndex), std::make_pair(2, 10));
  all->ScrollTo(25);
  cell = CellFor(all, 25);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(std::make_pair(cell->thisPackIndex, cell->thisModelIndex), std::make_pair(1, 5));

  // The first pack grows by one: item 20 is now its last model, no longer pack 1's first.
  tessera::CharacterManager::Instance->characterPacks[0].charactersInPack.push_back({"P0M20", STOCK_PICTURE, true});
  Gallery().PacksChanged();
  all->totalCount = 61;
  all->RefillCells(20);
  cell = CellFor(all, 20);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(std::make_pair(cell->thisPackIndex, cell->thisModelIndex), std::make_pair(0, 20));
  EXPECT_EQ(CharacterSelectManager::AllListItem(21).packIndex, 1);
  EXPECT_EQ(CharacterSelectManager::AllListItem(999).modelIndex, 19);  // past the end: the last model
}

TEST_F(GalleryTest, PackTabsSwitchTheListOnScreen) {
  Build(Packs({4, 2, 5}));
  auto& g = Gallery();
  auto* strip = g.packCroll->GetComponent<engine::ui::RecyclingList>();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->totalCount, 4);
  auto tab = [&](int item) {
    for (size_t i = 0; i < strip->Cells().size(); ++i)
      if (strip->ItemOfCell(i) == item) return strip->Cells()[i]->GetComponent<tessera::ModelPackCallBack>();
    return static_cast<tessera::ModelPackCallBack*>(nullptr);
  };
  ASSERT_NE(tab(0), nullptr);
  EXPECT_EQ(tab(0)->Owner()->Name(), "Pack -1");
  EXPECT_EQ(tab(0)->text->GetText(), tessera::CharacterManager::Instance->allTabName);
  EXPECT_EQ(tab(2)->text->GetText(), "Pack1");

  tab(2)->btnComponent->Click();
  EXPECT_EQ(CharacterSelectManager::currentModelTabObject.Get(), g.modelScrollTab.at(1).Get());
  EXPECT_FALSE(g.modelScrollTab.at(ALL)->ActiveSelf());
  EXPECT_TRUE(tab(2)->highlightImg->Owner()->ActiveSelf());
  tab(0)->btnComponent->Click();
  EXPECT_TRUE(g.modelScrollTab.at(ALL)->ActiveSelf());
  EXPECT_FALSE(tab(2)->highlightImg->Owner()->ActiveSelf());

  g.ShowColoredObject(true);
  EXPECT_TRUE(g.coloredObjectTab->ActiveSelf());
  EXPECT_FALSE(g.packCroll->ActiveSelf());
  EXPECT_FALSE(g.modelScrollTab.at(ALL)->ActiveSelf());

  // The tabs speak the player's language, also after a change made while they were hidden, and
  // the highlight still finds its tab: tabs are matched by what they stand for.
  auto& phrases = engine->Get<engine::Localization>();
  ASSERT_TRUE(phrases.SetCurrentLanguage("German"));
  g.ShowColoredObject(false);
  Step();
  EXPECT_EQ(tab(0)->text->GetText(), phrases.GetTranslation("MainMenu/ALL"));
  EXPECT_NE(tab(0)->text->GetText(), tessera::CharacterManager::Instance->allTabName);
  EXPECT_EQ(tab(0)->LabelName(), tessera::CharacterManager::Instance->allTabName);
  EXPECT_EQ(tab(2)->text->GetText(), "Pack1") << "a pack without a phrase shows its name";
  tab(2)->btnComponent->Click();
  tab(0)->btnComponent->Click();
  EXPECT_TRUE(tab(0)->highlightImg->Owner()->ActiveSelf());
  EXPECT_FALSE(tab(2)->highlightImg->Owner()->ActiveSelf());
  ASSERT_TRUE(phrases.SetCurrentLanguage("Russian"));
  EXPECT_EQ(tab(0)->text->GetText(), phrases.GetTranslation("MainMenu/ALL"));
}

TEST_F(GalleryTest, ALockedModelOpensTheUnlockPopupAndItsFlagUnlocksIt) {
  Build(Packs({2}, {{0, 1}}));
  auto* locked = CellFor(ListOf(ALL), 1);
  ASSERT_NE(locked, nullptr);
  EXPECT_FALSE(locked->hasUnlock);
  EXPECT_TRUE(locked->lockImg->Owner()->ActiveSelf());
  EXPECT_FALSE(CellFor(ListOf(ALL), 0)->lockImg->Owner()->ActiveSelf());

  locked->btnComponent->Click();
  auto& popup = Popup();
  EXPECT_TRUE(popup.IsOpen());
  EXPECT_TRUE(popup.isUnlockModel);
  EXPECT_EQ(popup.objectPopUpName, "P0M1");
  EXPECT_TRUE(popup.btnUnlock->ActiveSelf());
  EXPECT_FALSE(popup.delteBtn->ActiveSelf());
  EXPECT_EQ(popup.messageText->GetText(), engine->Get<engine::Localization>().GetTranslation("ADS/watchToUnlock"));
  EXPECT_FALSE(CharacterSelectManager::hasSelect);  // nothing is loading

  // No advertisement is ready: the button shows but does not take taps; closing still works.
  settings().SetInt(tessera::HouseAdProvider::PPK_ADS_READY, 0);
  Step();
  auto* watch = popup.btnUnlock->GetComponent<engine::ui::Button>();
  EXPECT_FALSE(watch->Interactable());
  popup.HidePopUp();
  EXPECT_FALSE(popup.IsOpen());

  settings().SetInt("P0M1", 1);
  ListOf(ALL)->RefillCells(0);
  EXPECT_TRUE(CellFor(ListOf(ALL), 1)->hasUnlock);
  EXPECT_FALSE(CellFor(ListOf(ALL), 1)->lockImg->Owner()->ActiveSelf());
}

TEST_F(GalleryTest, ACompletedAdvertisementUnlocksTheModelOnceAndRemembersIt) {
  Build(Packs({2}, {{0, 1}}));
  auto* house = dynamic_cast<tessera::HouseAdProvider*>(tessera::AdDisplayer::GetAdService());
  ASSERT_NE(house, nullptr);
  settings().SetInt(tessera::HouseAdProvider::PPK_ADS_READY, 0);
  CellFor(ListOf(ALL), 1)->btnComponent->Click();
  auto& popup = Popup();
  // Taps while no advertisement is ready play nothing and must not pile up listeners.
  for (int i = 0; i < 3; ++i) popup.Unlock();
  EXPECT_FALSE(house->ShowingRewarded());
  EXPECT_EQ(tessera::AdDisplayer::CompleteRewardedAdToUnlock.ListenerCount(), 1u);
  settings().SetInt(tessera::HouseAdProvider::PPK_ADS_READY, 1);
  popup.Unlock();
  EXPECT_TRUE(house->ShowingRewarded());
  // Watched to the end.
  ASSERT_TRUE(StepUntil([&] { return !house->ShowingRewarded(); }));
  EXPECT_FALSE(popup.IsOpen());
  EXPECT_EQ(settings().GetInt("P0M1"), 1);
  EXPECT_TRUE(CellFor(ListOf(ALL), 1)->hasUnlock);
  EXPECT_FALSE(CellFor(ListOf(ALL), 1)->lockImg->Owner()->ActiveSelf());
  EXPECT_FALSE(popup.WaitingForAd());
}

TEST_F(GalleryTest, ASkippedAdvertisementClosesWithoutUnlocking) {
  Build(Packs({2}, {{0, 1}}));
  CellFor(ListOf(ALL), 1)->btnComponent->Click();
  Popup().Unlock();
  dynamic_cast<tessera::HouseAdProvider*>(tessera::AdDisplayer::GetAdService())->CloseRewarded();
  EXPECT_FALSE(Popup().IsOpen());
  EXPECT_EQ(settings().GetInt("P0M1"), 0);
  EXPECT_FALSE(CellFor(ListOf(ALL), 1)->hasUnlock);
  // A later completion (of some other advertisement) reaches nothing.
  tessera::AdDisplayer::CompleteRewardedAdToUnlock.Raise();
  EXPECT_EQ(settings().GetInt("P0M1"), 0);
}

// A booster stock as the popup sees it: counts its unlocks.
class CountingStock : public engine::Component, public tessera::UnlockAction {
 public:
  bool Unlock() override {
    ++unlocks;
    return true;
  }
  int unlocks = 0;
};

TEST_F(GalleryTest, OneCompletedAdvertisementPaysABoosterOnceHoweverOftenTheButtonWasTapped) {
  Build(Packs({1}));
  auto* stock = scene().CreateObject("Stock")->AddComponent<CountingStock>();
  auto& popup = Popup();
  popup.ShowPopUp(true, stock->Owner(), nullptr, tessera::PopupType::Unlock);
  for (int i = 0; i < 4; ++i) popup.Unlock();
  tessera::AdDisplayer::CompleteRewardedAdToUnlock.Raise();
  EXPECT_EQ(stock->unlocks, 1);
  EXPECT_FALSE(popup.IsOpen());
  // Opening again starts afresh: one more completed advertisement pays once more.
  popup.ShowPopUp(true, stock->Owner(), nullptr, tessera::PopupType::Unlock);
  popup.Unlock();
  tessera::AdDisplayer::CompleteRewardedAdToUnlock.Raise();
  EXPECT_EQ(stock->unlocks, 2);
}

TEST_F(GalleryTest, PickingAModelShowsTheLoadingOverlayAndIgnoresTapsWhileItLoads) {
  Build(Packs({2}));
  auto* cell = CellFor(ListOf(ALL), 1);
  cell->btnComponent->Click();
  EXPECT_TRUE(CharacterSelectManager::hasSelect);
  EXPECT_TRUE(tessera::LoadingUIController::instance->isShowing);
  EXPECT_EQ(Gallery().currentModelBtn.Get(), cell->Owner());
  EXPECT_EQ(tessera::CharacterManager::Instance->CurrentCharacterIndex(), 1);
  // A second tap meanwhile changes nothing.
  CellFor(ListOf(ALL), 0)->btnComponent->Click();
  EXPECT_EQ(tessera::CharacterManager::Instance->CurrentCharacterIndex(), 1);
  ASSERT_TRUE(StepUntil([] { return PlayerController::isPlay; }));
  EXPECT_FALSE(CharacterSelectManager::hasSelect);
  EXPECT_FALSE(tessera::LoadingUIController::instance->isShowing);
  EXPECT_TRUE(Screens().gameplayUi->ActiveSelf());
  EXPECT_FALSE(Screens().selectionUi->ActiveSelf());
}

TEST_F(GalleryTest, LeavingAModelWritesItsThumbnailAndListsItAsColouredOnce) {
  Build(Packs({3}));
  const std::string thumbnail = PlayerController::ThumbnailPath(0, 2);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(OpenFromGallery(ALL, 2)) << round;
    if (round == 0) PaintACube();  // started; the second visit has painted cubes already
    Player().HandleBackBtn();
    Step(3);
    EXPECT_TRUE(Screens().selectionUi->ActiveSelf());
    EXPECT_TRUE(engine::files::Exists(thumbnail));
    ASSERT_EQ(Player().modelColoreds.size(), 1u) << round;
    EXPECT_EQ(Player().modelColoreds[0], (tessera::ModelColored{0, 2}));
  }
  // The coloured list offers it, with its delete button.
  Gallery().ShowColoredObject(true);
  Step();
  auto* colored = ListOf(COLORED);
  EXPECT_EQ(colored->totalCount, 1);
  auto* cell = CellFor(colored, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->thisModelIndex, 2);
  EXPECT_TRUE(cell->deleteBtn->Owner()->ActiveSelf());
}

TEST_F(GalleryTest, DeletingProgressRemovesTheFilesTheColouredEntryAndThePicture) {
  Build(Packs({3}));
  ASSERT_TRUE(OpenFromGallery(ALL, 1));
  PaintACube();
  Player().HandleBackBtn();
  Step(3);
  const std::string thumbnail = PlayerController::ThumbnailPath(0, 1);
  const std::string save = engine::paths::PersistentDataPath() + "/Resources/Data/savedata2PACK1.json";
  ASSERT_TRUE(engine::files::Exists(thumbnail));
  ASSERT_TRUE(engine::files::Exists(save));
  ASSERT_NE(PlayerController::currentModel.Get(), nullptr);  // kept for a quick return

  Gallery().ShowColoredObject(true);
  Step();
  auto* cell = CellFor(ListOf(COLORED), 0);
  ASSERT_NE(cell, nullptr);
  cell->deleteBtn->Click();
  auto& popup = Popup();
  EXPECT_TRUE(popup.IsOpen());
  EXPECT_TRUE(popup.delteBtn->ActiveSelf());
  EXPECT_FALSE(popup.btnUnlock->ActiveSelf());
  EXPECT_EQ(popup.messageText->GetText(),
            engine->Get<engine::Localization>().GetTranslation("MainMenu/DeleteInGallery"));
  popup.delteBtn->GetComponent<engine::ui::Button>()->Click();

  EXPECT_FALSE(popup.IsOpen());
  EXPECT_FALSE(engine::files::Exists(thumbnail));
  EXPECT_FALSE(engine::files::Exists(save));
  EXPECT_TRUE(Player().modelColoreds.empty());
  EXPECT_EQ(PlayerController::currentModel.Get(), nullptr);
  EXPECT_FALSE(Player().hasCreateModel);
  EXPECT_TRUE(Player().hasDelete);
  // The ALL list's cell of the model shows the stock picture again.
  auto* allCell = CellFor(ListOf(ALL), 1);
  ASSERT_NE(allCell, nullptr);
  const auto& texture = allCell->modelImg->GetSprite().GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_NE(texture->Name().find("stock.png"), std::string::npos) << texture->Name();
}

TEST_F(GalleryTest, DeletingAModelWithoutFilesOnlyResetsItsPicture) {
  Build(Packs({2}));
  auto* cell = CellFor(ListOf(ALL), 0);
  EXPECT_TRUE(cell->Unlock());
  EXPECT_TRUE(Player().modelColoreds.empty());
  ASSERT_NE(cell->modelImg->GetSprite().GetTexture(), nullptr);
}

}  // namespace
