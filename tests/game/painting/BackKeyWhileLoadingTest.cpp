// The device's back key while a picked model is still being set up: the loading overlay is modal,
// so the key does nothing until the model is on screen. It used to hide the half-built model,
// whose set-up then never finished, leaving the player on the overlay with every pick ignored.
#include <gtest/gtest.h>

#include "engine/device/DeviceServices.h"
#include "support/PaintingHarness.h"

namespace {

using tessera::PlayerController;
using testing_support::PaintingHarness;

class BackKeyWhileLoadingTest : public PaintingHarness {
 protected:
  void SetUp() override {
    // Seven set-up batches (six groups and the plate), one per frame: the key lands mid-load.
    Build({.models = {{"a", Grid({4, 4, 4, 4, 4, 4})}, {"b", Grid({4, 4, 4, 4, 4, 4})}}});
  }
  // What a gallery tap does, without waiting for the load.
  void StartLoading(int model) {
    Pick(model);
    tessera::CharacterSelectManager::hasSelect = true;
    gm->Loading();
    if (player->hasCreateModel)
      player->ChangeModel();
    else
      player->CreateModel();
  }
};

TEST_F(BackKeyWhileLoadingTest, WaitsUntilTheModelIsOnScreenThenLeavesAsUsual) {
  auto& device = engine->Get<engine::DeviceServices>();
  for (const int model : {0, 1}) {  // a first model is created, the second replaces it
    SCOPED_TRACE(model);
    device.record.clear();
    StartLoading(model);
    input.TapKey(engine::Key::Escape);
    ASSERT_FALSE(PlayerController::isPlay) << "the fixture must still be loading";
    // Still being read or built (nothing shown yet), or set up and on its way.
    if (Root()) {
      EXPECT_TRUE(Root()->ActiveSelf());
    }
    EXPECT_TRUE(StepUntil([] { return PlayerController::isPlay; }));
    EXPECT_FALSE(tessera::CharacterSelectManager::hasSelect) << "the gallery accepts picks again";
    EXPECT_TRUE(device.record.empty()) << "no quit alert over the loading overlay";

    input.TapKey(engine::Key::Escape);
    EXPECT_FALSE(PlayerController::isPlay);
    EXPECT_FALSE(Root()->ActiveSelf());
  }
}

}  // namespace
