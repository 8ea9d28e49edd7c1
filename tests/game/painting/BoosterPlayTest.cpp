// The bomb and the hint in play: arming, refusal, use on a touch, the popups for an empty stock,
// and the hint marker.
#include <gtest/gtest.h>

#include "engine/i18n/Localization.h"
#include "game/gallery/PopUpController.h"
#include "support/PaintingHarness.h"

namespace {

using testing_support::PaintingHarness;
using tessera::PlayerController;

class BoosterPlayTest : public PaintingHarness {
 protected:
  void SetUp() override {
    Build({.models = {{"grid", Grid({12, 6, 4})}}});
    auto* popupObject = scene().CreateObject("PopUp");
    popup = popupObject->AddComponent<tessera::PopUpController>();
    popup->container = scene().CreateObject("PopUpContainer", popupObject);
    popup->messageText = scene().CreateObject("Message", popup->container.Get())->AddComponent<engine::ui::Text>();
    ASSERT_TRUE(Open(0)) << player->LastLoadError();
  }
  bool PopupOpen() const { return popup->container->ActiveSelf(); }
  std::string Phrase(const char* name) { return engine->Get<engine::Localization>().GetTranslation(name); }
  const engine::Color& NumberColor(int i) const { return player->numberMaterials[static_cast<size_t>(i)]->GetColor(); }

  tessera::PopUpController* popup = nullptr;
};

TEST_F(BoosterPlayTest, ArmingTwiceDisarmsWithoutUsingABomb) {
  player->ActiveBlock();
  EXPECT_TRUE(PlayerController::activeBlock);
  EXPECT_TRUE(bombHighlight->Enabled());
  EXPECT_EQ(NumberColor(0), engine::Color::White());  // no colour highlighted while armed
  player->ActiveBlock();
  EXPECT_FALSE(PlayerController::activeBlock);
  EXPECT_FALSE(bombHighlight->Enabled());
  EXPECT_EQ(NumberColor(0), player->selectColor);
  EXPECT_EQ(bombs->Bombs(), 5);
}

TEST_F(BoosterPlayTest, ArmedBombPaintsTheBlockOfTheNextValidCubeTouched) {
  HoldAndDrag({Cube(0, 0)});
  player->ActiveBlock();
  TapCube(Cube(0, 0));  // painted already: refused, still armed
  EXPECT_TRUE(PlayerController::activeBlock);
  EXPECT_EQ(bombs->Bombs(), 5);

  TapCube(Cube(1, 2));  // any colour; no hold needed while armed
  EXPECT_FALSE(PlayerController::activeBlock);
  EXPECT_EQ(bombs->Bombs(), 4);
  EXPECT_EQ(engine->GetSettings().GetInt(tessera::BombManager::PPK_BOMBS), 4);
  EXPECT_TRUE(Cube(1, 2)->hasActiveBlock);
  Step(3);
  for (int c = 0; c < 6; ++c) EXPECT_TRUE(Cube(1, c)->hasColored) << c;

  player->ActiveBlock();
  TapCube(Cube(1, 0));  // bombed already: refused
  EXPECT_TRUE(PlayerController::activeBlock);
  EXPECT_EQ(bombs->Bombs(), 4);
}

TEST_F(BoosterPlayTest, EmptyStocksOpenTheirPopupInsteadOfActing) {
  bombs->RemoveBombs(5);
  magnifiers->RemoveMagnifiers(5);
  player->ActiveBlock();
  EXPECT_FALSE(PlayerController::activeBlock);
  EXPECT_TRUE(PopupOpen());
  EXPECT_EQ(popup->messageText->GetText(), Phrase("ADS/MoreBomb"));
  EXPECT_EQ(popup->objectPopUp.Get(), bombs->Owner());

  popup->HidePopUp();
  const glm::quat before = rig.camera->GetTransform().Rotation();
  player->FindCubeRemain();
  EXPECT_TRUE(PopupOpen());
  EXPECT_EQ(popup->messageText->GetText(), Phrase("ADS/MoreHint"));
  EXPECT_EQ(popup->objectPopUp.Get(), magnifiers->Owner());
  EXPECT_EQ(player->cubeFound.Get(), nullptr);
  EXPECT_FALSE(player->hasEffect);
  EXPECT_EQ(rig.camera->GetTransform().Rotation(), before);
}

TEST_F(BoosterPlayTest, HintMarksTheFirstRemainingCubeOnceUntilPaintingOrBack) {
  HoldAndDrag({Cube(0, 0)});
  player->FindCubeRemain();
  EXPECT_EQ(player->cubeFound.Get(), Cube(0, 1)->Owner());
  EXPECT_TRUE(player->hasEffect);
  EXPECT_TRUE(hintMarker->Owner()->ActiveSelf());
  EXPECT_EQ(magnifiers->Magnifiers(), 4);
  // The marker floats in front of the cube, on the camera's side.
  const glm::vec3 cube = Cube(0, 1)->GetTransform().Position();
  const glm::vec3 toCamera = glm::normalize(rig.camera->GetTransform().Position() - cube);
  EXPECT_GT(glm::dot(hintMarker->GetTransform().Position() - cube, toCamera), 0.0f);

  player->FindCubeRemain();  // same cube: nothing, free
  EXPECT_EQ(magnifiers->Magnifiers(), 4);

  input.HoldSeconds(0.6);  // the camera arrives
  HoldAndDrag({Cube(0, 5)});  // painting around it keeps the marker on its cube
  EXPECT_TRUE(player->hasEffect);
  HoldAndDrag({Cube(0, 1)});  // painting the marked cube takes it away
  EXPECT_FALSE(player->hasEffect);
  EXPECT_FALSE(hintMarker->Owner()->ActiveSelf());

  player->ActiveBlock();  // arming hides it too
  player->ActiveBlock();
  player->HandleBackBtn();  // leaving clears the last hinted cube
  EXPECT_EQ(player->cubeFound.Get(), nullptr);
}

TEST_F(BoosterPlayTest, TurningAwayTakesTheMarkerAndTheNextPressShowsTheSameCubeFree) {
  player->FindCubeRemain();
  input.HoldSeconds(0.6);
  ASSERT_TRUE(player->hasEffect);
  EXPECT_EQ(magnifiers->Magnifiers(), 4);
  input.Hold(10);
  EXPECT_TRUE(player->hasEffect) << "the marker lasts while the view stays";
  // A long drag away from the painted area turns the view well past the hint's.
  input.DragPath(0, {40, 700}, {40, 1000}, 10).Release(0).Hold(1);
  EXPECT_FALSE(player->hasEffect);
  EXPECT_FALSE(hintMarker->Owner()->ActiveSelf());
  player->FindCubeRemain();
  EXPECT_TRUE(player->hasEffect);
  EXPECT_EQ(player->cubeFound.Get(), Cube(0, 0)->Owner());
  EXPECT_EQ(magnifiers->Magnifiers(), 4) << "the same cube again costs nothing";
}

TEST_F(BoosterPlayTest, TheFirstHintAfterTheTutorialsFreeOneWorks) {
  ASSERT_TRUE(player->FindCubeRemainTutorial());
  HoldAndDrag({Cube(0, 3)});  // the tutorial's painting, not on the marked cube
  // The tutorial's rotate step turns the view away.
  input.DragPath(0, {40, 700}, {40, 1000}, 10).Release(0).Hold(1);
  ASSERT_FALSE(player->hasEffect);
  player->FindCubeRemain();
  EXPECT_TRUE(player->hasEffect) << "the press shows the cube again";
  EXPECT_EQ(player->cubeFound.Get(), Cube(0, 0)->Owner());
}

TEST_F(BoosterPlayTest, TutorialHintIsFreeAndHintsDoNothingDuringRebuild) {
  EXPECT_TRUE(player->FindCubeRemainTutorial());
  EXPECT_FALSE(player->FindCubeRemainTutorial());  // same cube again
  EXPECT_EQ(magnifiers->Magnifiers(), 5);

  player->cubeFound.Reset();
  player->hasRebuild = true;
  player->FindCubeRemain();
  EXPECT_EQ(player->cubeFound.Get(), nullptr);
  EXPECT_EQ(magnifiers->Magnifiers(), 5);
  player->hasRebuild = false;
}

}  // namespace
