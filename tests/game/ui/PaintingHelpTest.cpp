// Help while painting on the real scene: progress per colour and overall, the palette following
// the selection, coins paid for a finished model and spent in the popups.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/io/Settings.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "game/economy/BombManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/MagnifierManager.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/NumberMaterials.h"
#include "game/painting/LastCubesOutline.h"
#include "game/ui/ColorButtonController.h"
#include "game/ui/ColourBlindMode.h"
#include "game/ui/ColourSymbols.h"
#include "game/ui/PaintProgress.h"
#include "support/GameHarness.h"

namespace {

using tessera::CharacterSelectManager;
using tessera::CoinManager;
using tessera::ColorButtonController;
using tessera::PlayerController;
using testing_support::GameHarness;

constexpr int ALL = CharacterSelectManager::ALL_LIST_KEY;

// Fixture for tests that paint. It has no SetUp, because the number of colour groups and the
// locked models differ from test to test; a test calls Open, or Build directly when it needs only
// the gallery.
class PaintingHelpTest : public GameHarness {
 protected:
  // Builds one pack of two models and opens the first one from the gallery. The harness gives a
  // colour group two cubes, so the default of 3 groups makes 6 cubes and 14 groups make 28. A
  // failed ASSERT here returns from this helper alone and the calling test runs on.
  void Open(int groups = 3, std::vector<std::pair<int, int>> locked = {}) {
    Build(Packs({2}, locked), groups);
    ASSERT_TRUE(OpenFromGallery(ALL, 0));
    Step();
  }
  // Collects the buttons in child order, so a position in the result is also the colour's index.
  // Children without the controller are skipped. The pointers go stale once the palette is
  // rebuilt, so call this again after reopening a model or calling CreateColorNumber.
  std::vector<ColorButtonController*> Buttons() {
    std::vector<ColorButtonController*> out;
    engine::SceneObject* content = Palette(false)->Owner();
    for (size_t i = 0; i < content->ChildCount(); ++i)
      if (auto* b = content->GetChild(i)->GetComponent<ColorButtonController>()) out.push_back(b);
    return out;
  }
  // Reads the model on screen through a static pointer, so a model must be open. The index counts
  // the model's children, where the colour groups come first.
  static tessera::ColorController* Group(int i) {
    return PlayerController::currentModel->GetChild(static_cast<size_t>(i))->GetComponent<tessera::ColorController>();
  }
  // The picture the cubes of colour `i` show their number with.
  static std::string NumberTextureName(int i) {
    // An absent renderer, material or texture gives an empty name, so a comparison against it
    // fails as an ordinary expectation instead of dereferencing null.
    auto* renderer = Group(i)->GetComponent<engine::MeshRenderer>();
    const auto material = renderer ? renderer->SharedMaterial() : nullptr;
    return material && material->MainTexture() ? material->MainTexture()->Name() : "";
  }
  tessera::PaintProgress* Overall() { return scene().FindObjectOfType<tessera::PaintProgress>(); }
  // The selected colour's button lies wholly inside the palette strip.
  bool SelectedButtonInView() {
    Step();  // lays the strip out
    const auto buttons = Buttons();
    const int selected = Player().currentColorIndex;
    // The parent of the scrolled content is the clipping viewport; its screen rectangle is the
    // visible part of the strip.
    engine::SceneObject* viewport = Palette(false)->Owner()->Parent();
    const auto view = viewport->GetComponent<engine::ui::RectTransform>()->ScreenRect();
    const auto cell =
        buttons[static_cast<size_t>(selected)]->Owner()->GetComponent<engine::ui::RectTransform>()->ScreenRect();
    // Compares the horizontal edges alone, since the strip scrolls sideways. Half a unit of slack
    // on both sides absorbs rounding in the layout.
    return cell.min.x >= view.min.x - 0.5f && cell.max.x <= view.max.x + 0.5f;
  }
  // Paints the selected colour to its end. Calling it repeatedly works through the model, because
  // finishing a colour moves the selection to another one.
  void PaintGroup() {
    // Remembered before painting: the last cube changes currentColorIndex, and the loop and the
    // final check must still look at the colour that was started.
    const int group = Player().currentColorIndex;
    // The guard stops the loop after 20 cubes, so a paint that has no effect ends in a failed
    // assertion rather than an endless loop.
    for (int guard = 0; guard < 20 && !Group(group)->listCubeRemains.empty(); ++guard) {
      PaintACube();
      // A fatal failure inside PaintACube leaves only that function, so it has to be passed on
      // here by hand.
      if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(Group(group)->listCubeRemains.empty());
  }
};

TEST_F(PaintingHelpTest, RingsCountPaintedCubesPerColourAndAFinishedColourShowsItsTick) {
  Open();
  // Taken once and reused for the whole test, which is possible because painting updates these
  // buttons in place.
  const auto buttons = Buttons();
  ASSERT_EQ(buttons.size(), 3u);
  for (auto* b : buttons) {
    EXPECT_EQ(b->paintedCount, 0);
    EXPECT_EQ(b->totalCount, 2);
    EXPECT_EQ(b->progressRing->fillAmount, 0.0f);
    EXPECT_FALSE(b->doneMark->ActiveSelf());
  }
  // Progress is brought up to date by a frame, so a Step comes before the values are read, here
  // and after each cube below.
  Step();
  EXPECT_EQ(Overall()->Percent(), 0);

  PaintACube();
  Step();
  EXPECT_EQ(buttons[0]->paintedCount, 1);
  EXPECT_FLOAT_EQ(buttons[0]->progressRing->fillAmount, 0.5f);
  EXPECT_FALSE(buttons[0]->IsDone());
  EXPECT_EQ(Overall()->Percent(), 16);  // 1 of 6, rounded down

  PaintACube();
  Step();
  EXPECT_TRUE(buttons[0]->IsDone());
  EXPECT_TRUE(buttons[0]->doneMark->ActiveSelf());
  EXPECT_FLOAT_EQ(buttons[0]->progressRing->fillAmount, 1.0f);
  // A finished colour's number is faded, which shows as an alpha below 1.
  EXPECT_LT(buttons[0]->indexText->GetColor().a, 1.0f);  // drawn as done
  EXPECT_FALSE(buttons[1]->doneMark->ActiveSelf());
  // 2 of 6 cubes is 33.3 %, again rounded down, and the label shows the same whole number.
  EXPECT_EQ(Overall()->Percent(), 33);
  EXPECT_EQ(Overall()->label->GetText(), "33%");
}

TEST_F(PaintingHelpTest, ARestoredModelShowsItsProgressOnReopening) {
  // With two cubes to a colour, the first two paints finish colour 0 and the third lands on colour
  // 1, so 3 of 6 cubes are done, or 50 %.
  Open();
  PaintACube();
  PaintACube();
  PaintACube();
  Player().HandleBackBtn();
  // Leaving takes several frames. The model may be opened again only after isPlay has cleared.
  ASSERT_TRUE(StepUntil([] { return !PlayerController::isPlay; }));
  ASSERT_TRUE(OpenFromGallery(ALL, 0));
  Step();
  // Fetched after reopening, so the values come from the restored model's palette and not from the
  // first visit.
  const auto buttons = Buttons();
  EXPECT_TRUE(buttons[0]->IsDone());
  EXPECT_EQ(buttons[1]->paintedCount, 1);
  EXPECT_EQ(Overall()->Percent(), 50);
}

TEST_F(PaintingHelpTest, ThePaletteScrollsToTheColourSelectedOutOfView) {
  Open(14);
  ASSERT_EQ(Buttons().size(), 14u);
  EXPECT_TRUE(SelectedButtonInView());
  auto* scroll = Palette(false)->Owner()->Parent()->GetComponent<engine::ui::ScrollView>();
  ASSERT_GT(scroll->MaxScroll(), 0.0f);  // the strip is wider than the screen

  // Index 13 is the last of the 14 buttons, the farthest the strip can be asked to scroll.
  Buttons()[13]->button->Click();
  EXPECT_EQ(Player().currentColorIndex, 13);
  EXPECT_TRUE(SelectedButtonInView());
  EXPECT_GT(scroll->ScrollPosition(), 0.0f);

  // Finishing the last colour moves the selection on by itself, back to the start of the strip.
  PaintGroup();
  // Gives the change of selection and the scroll that follows it time to take effect.
  Step(2);
  EXPECT_NE(Player().currentColorIndex, 13);
  EXPECT_TRUE(SelectedButtonInView());
}

TEST_F(PaintingHelpTest, TheLastFewCubesOfTheSelectedColourAreOutlinedThroughTheModel) {
  Open();
  auto* last = scene().FindObjectOfType<tessera::LastCubesOutline>();
  ASSERT_NE(last, nullptr);
  // A reference to the renderer's own list, so the later checks see its contents after each frame
  // without fetching it again.
  auto& outlines = engine->Get<engine::RenderWorld>().XrayOutlines();
  // The outline starts when the selected colour has this many cubes left or fewer. With two cubes
  // to a colour, a limit of 1 is reached after one paint.
  last->fewCubesLeft = 1;
  Step();
  EXPECT_EQ(last->Outlined(), 0);  // two left: not yet
  EXPECT_TRUE(outlines.empty());
  EXPECT_FALSE(last->showRemainingBtn->ActiveSelf());

  PaintACube();
  Step();
  // Fatal, together with the next line, because the code below indexes the first outline and takes
  // the front of the remaining cubes.
  ASSERT_EQ(last->Outlined(), 1);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_TRUE(last->showRemainingBtn->ActiveSelf());
  // Around the cube that is left, and pulsing.
  tessera::CubeController* left = Group(0)->listCubeRemains.front().Get();
  // The fourth column of the world matrix holds the translation, so this compares the outline's
  // position with the cube's own.
  EXPECT_LT(glm::distance(glm::vec3(outlines[0].world[3]), left->GetTransform().Position()), 0.2f);
  // Start values at the opposite ends of the alpha range, so the first sample replaces both.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 40; ++i) {
    Step();
    lowest = std::min(lowest, outlines[0].color.a);
    highest = std::max(highest, outlines[0].color.a);
  }
  // Over the 40 frames the alpha must swing by more than 0.2; a constant outline would give 0.
  EXPECT_GT(highest - lowest, 0.2f);

  // The free turn costs no magnifier.
  const int magnifiers = tessera::MagnifierManager::Instance->Magnifiers();
  EXPECT_TRUE(Player().ShowRemaining());
  EXPECT_EQ(tessera::MagnifierManager::Instance->Magnifiers(), magnifiers);

  // Finishing the colour moves on to one with two left: no outline.
  PaintACube();
  Step(2);
  EXPECT_EQ(last->Outlined(), 0);
  EXPECT_TRUE(outlines.empty());
  EXPECT_FALSE(last->showRemainingBtn->ActiveSelf());

  // Leaving the painting screen takes them away too.
  last->fewCubesLeft = 10;
  // The limit of 10 is above the group's size, so both cubes of the newly selected colour are
  // outlined at once, without painting any of them.
  Step();
  EXPECT_EQ(last->Outlined(), 2);
  Player().HandleBackBtn();
  ASSERT_TRUE(StepUntil([] { return !PlayerController::isPlay; }));
  Step();
  EXPECT_TRUE(outlines.empty());
}

TEST_F(PaintingHelpTest, AFinishedModelPaysCoinsOnceByItsCubeCount) {
  Open();
  auto* coins = CoinManager::Instance;
  const int before = coins->Coins();
  // No colour is picked by hand: each call finishes the selected one, and the selection has then
  // moved on to an unfinished one.
  for (int g = 0; g < 3; ++g) PaintGroup();
  // The rebuild runs over several frames after the last cube, so the balance is read once it has
  // been flagged as done.
  ASSERT_TRUE(StepUntil([] { return PlayerController::Current()->hasRebuild; }));
  // Six cubes pay the minimum.
  EXPECT_EQ(coins->Coins(), before + tessera::GameManager::Instance->minCompletionCoins);
  // The paid mark is stored under a key ending in the model's name, which keeps the payment once
  // per model and not once per session.
  EXPECT_EQ(settings().GetInt(std::string(PlayerController::PPK_COMPLETION_PAID) + ModelName(0, 0)), 1);
  EXPECT_EQ(Player().PayCompletion(), 0);  // never twice for one model
  EXPECT_EQ(coins->Coins(), before + tessera::GameManager::Instance->minCompletionCoins);
}

TEST_F(PaintingHelpTest, ALargerModelPaysByItsCubes) {
  Open(30);  // 60 cubes
  // 60 cubes at one coin per 4 cubes make 15 coins. The minimum is lowered to 1 so that it cannot
  // decide the result.
  tessera::GameManager::Instance->cubesPerCompletionCoin = 4;
  tessera::GameManager::Instance->minCompletionCoins = 1;
  const int before = CoinManager::Instance->Coins();
  // Called directly, without painting, since the amount depends on the model's cube count.
  EXPECT_EQ(Player().PayCompletion(), 15);
  EXPECT_EQ(CoinManager::Instance->Coins(), before + 15);
}

TEST_F(PaintingHelpTest, CoinsBuyALockedModelOnlyWhenTheyCoverItsPrice) {
  // The locked pair is pack 0, model 1: the gallery's second cell, whose unlocked state is stored
  // under P0M1.
  Build(Packs({2}, {{0, 1}}));
  auto* coins = CoinManager::Instance;
  // Empties the starting balance, so the refusal below does not depend on how many coins a new
  // player is given.
  coins->RemoveCoins(coins->Coins());
  CellFor(ListOf(ALL), 1)->btnComponent->Click();
  auto& popup = Popup();
  ASSERT_TRUE(popup.IsOpen());
  const int price = tessera::GameManager::Instance->unlockModelPrice;
  EXPECT_EQ(popup.Price(), price);
  EXPECT_TRUE(popup.btnBuy->ActiveSelf());
  EXPECT_TRUE(popup.btnUnlock->ActiveSelf());  // the advertisement stays on offer beside it
  EXPECT_EQ(popup.buyPriceText->GetText(), std::to_string(price));
  // The buy button's interactable state follows the balance on the next frame, so a Step is needed
  // here and again after the coins are added.
  Step();
  EXPECT_FALSE(popup.btnBuy->GetComponent<engine::ui::Button>()->Interactable());
  // Calls the handler past the disabled button, to show that the purchase itself checks the
  // balance. A refusal leaves the popup open and changes neither coins nor unlock state.
  popup.Buy();  // refused: not enough coins
  EXPECT_TRUE(popup.IsOpen());
  EXPECT_EQ(settings().GetInt("P0M1"), 0);
  EXPECT_EQ(coins->Coins(), 0);

  // Seven coins over the price, so the remaining balance of 7 proves that exactly the price was
  // taken.
  coins->AddCoins(price + 7);
  Step();
  EXPECT_TRUE(popup.btnBuy->GetComponent<engine::ui::Button>()->Interactable());
  popup.btnBuy->GetComponent<engine::ui::Button>()->Click();
  EXPECT_FALSE(popup.IsOpen());
  EXPECT_EQ(coins->Coins(), 7);
  EXPECT_EQ(settings().GetInt("P0M1"), 1);
  EXPECT_TRUE(CellFor(ListOf(ALL), 1)->hasUnlock);
  // Written through, not only held in memory.
  engine::Settings reread(std::filesystem::path(settings().FilePath()).parent_path().string());
  // A second Settings object on the same folder has nothing but the file to read from, so these
  // values must already have been saved.
  EXPECT_EQ(reread.GetInt(CoinManager::PPK_COINS), 7);
  EXPECT_EQ(reread.GetInt("P0M1"), 1);
}

TEST_F(PaintingHelpTest, CoinsBuyOneBoosterFromItsEmptyStockPopup) {
  Open();
  auto* coins = CoinManager::Instance;
  auto* bombs = tessera::BombManager::Instance;
  auto* magnifiers = tessera::MagnifierManager::Instance;
  // Using a booster leads to the popup only when its stock is empty, so both stocks are cleared
  // first.
  bombs->RemoveBombs(bombs->Bombs());
  magnifiers->RemoveMagnifiers(magnifiers->Magnifiers());
  coins->RemoveCoins(coins->Coins());
  // 45 coins cover the bomb and leave 15, which is too little for the magnifier at 20. One balance
  // thus gives both an accepted and a refused purchase.
  coins->AddCoins(45);

  // With no bombs left, this opens the purchase popup, priced for a bomb.
  Player().ActiveBlock();
  auto& popup = Popup();
  ASSERT_TRUE(popup.IsOpen());
  EXPECT_EQ(popup.Price(), tessera::GameManager::Instance->bombPrice);
  popup.Buy();
  EXPECT_EQ(bombs->Bombs(), 1);
  EXPECT_EQ(coins->Coins(), 45 - tessera::GameManager::Instance->bombPrice);
  EXPECT_FALSE(popup.IsOpen());

  // The same popup object is reused, so its price must now be the magnifier's and not the bomb's
  // from before.
  Player().FindCubeRemain();
  ASSERT_TRUE(popup.IsOpen());
  EXPECT_EQ(popup.Price(), tessera::GameManager::Instance->magnifierPrice);
  popup.Buy();  // 15 left, 20 needed: refused
  EXPECT_EQ(magnifiers->Magnifiers(), 0);
  EXPECT_EQ(coins->Coins(), 45 - tessera::GameManager::Instance->bombPrice);

  // The delete popup sells nothing.
  popup.ShowPopUp(true, nullptr, nullptr, tessera::PopupType::Delete);
  EXPECT_FALSE(popup.btnBuy->ActiveSelf());
}

TEST_F(PaintingHelpTest, ColourBlindModeIsStoredAndPutsAShapeOnEveryPaletteButton) {
  Open();
  auto* mode = scene().FindObjectOfType<tessera::ColourBlindMode>(true);
  ASSERT_NE(mode, nullptr);
  const auto buttons = Buttons();
  Step();
  // The symbol sits in a holder object, and it is this parent that is switched on and off, not the
  // text itself.
  for (auto* b : buttons) EXPECT_FALSE(b->symbolText->Owner()->Parent()->ActiveSelf());

  // The setting and the two toggle buttons change immediately; the palette and the cubes follow on
  // the next frame.
  mode->Toggle();
  EXPECT_EQ(settings().GetInt(tessera::ColourBlindMode::PPK_COLOUR_BLIND), 1);
  EXPECT_TRUE(mode->onBtn->ActiveSelf());
  EXPECT_FALSE(mode->offBtn->ActiveSelf());
  Step();
  const auto& shapes = tessera::colour_symbols::Shapes();
  // Texture names carry a position in this list, so the number of shapes the materials are made
  // for must equal its length.
  ASSERT_EQ(static_cast<int>(shapes.size()), tessera::NumberMaterials::SHAPE_COUNT);
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto* b = buttons[i];
    EXPECT_TRUE(b->symbolText->Owner()->Parent()->ActiveSelf());
    // Turns the button's symbol back into its position in the list. If the selected first colour
    // had the symbol at position 0, its cubes would use Number1/shape0/hatched.
    const auto shape = std::find(shapes.begin(), shapes.end(), b->symbolText->GetText());
    ASSERT_NE(shape, shapes.end());
    // The colour's unpainted cubes carry the palette's shape beside their number, and the
    // selected colour's are striped as well.
    EXPECT_EQ(NumberTextureName(static_cast<int>(i)),
              "Number" + std::to_string(i + 1) + "/shape" + std::to_string(shape - shapes.begin()) +
                  (static_cast<int>(i) == Player().currentColorIndex ? "/hatched" : ""));
  }
  EXPECT_TRUE(tessera::NumberMaterials::withShapes);
  ASSERT_EQ(Player().currentColorIndex, 0);
  // Selecting another colour must move the stripes: they leave colour 0 and appear on colour 2.
  buttons[2]->button->Click();
  Step();
  EXPECT_EQ(NumberTextureName(0).find("/hatched"), std::string::npos);
  EXPECT_NE(NumberTextureName(2).find("/hatched"), std::string::npos);

  // A later start reads it back from the stored settings.
  tessera::ColourBlindMode::enabled = false;
  // Rebuilding the palette reads the stored setting again and overrides the cleared flag. It also
  // replaces the buttons collected above, which is why the last loop calls Buttons afresh.
  Palette(false)->CreateColorNumber();
  EXPECT_TRUE(tessera::ColourBlindMode::enabled);

  mode->Toggle();
  Step(2);
  EXPECT_EQ(settings().GetInt(tessera::ColourBlindMode::PPK_COLOUR_BLIND), 0);
  for (auto* b : Buttons()) EXPECT_FALSE(b->symbolText->Owner()->Parent()->ActiveSelf());
  // With the mode off the names are plain again, even for the selected colour: the stripes belong
  // to this mode too.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NumberTextureName(i), "Number" + std::to_string(i + 1));
  EXPECT_FALSE(tessera::NumberMaterials::withShapes);
}

TEST_F(PaintingHelpTest, TheBalanceNeverGoesBelowZero) {
  Build(Packs({1}));
  auto* coins = CoinManager::Instance;
  coins->AddCoins(5);
  // Removes 50 more than there is, so the balance must stop at 0 instead of reaching -50.
  coins->RemoveCoins(coins->Coins() + 50);
  EXPECT_EQ(coins->Coins(), 0);
  EXPECT_FALSE(coins->TrySpend(1));
  // A negative price is refused; subtracting it would add 10 coins.
  EXPECT_FALSE(coins->TrySpend(-10));
  EXPECT_EQ(coins->Coins(), 0);
  EXPECT_EQ(settings().GetInt(CoinManager::PPK_COINS), 0);
}

}  // namespace
