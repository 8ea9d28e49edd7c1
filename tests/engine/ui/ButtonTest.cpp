// Buttons: taps run the handlers in subscription order; no tap when not interactable, when the
// pointer leaves, or when the press turned into a drag of a list.
#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/CanvasGroup.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Presses and releases a pointer over one centred button and records which click handlers ran, and
// in what order. The fixture subscribes three handlers that append 1, 2 and 3 to `taps`, so one
// accepted tap shows as that whole sequence. Some tests replace, remove or destroy things from
// inside a handler to fix what a running tap still calls. Pointer events go straight to the UI
// layer except in the last test, which sends them through the engine's input.
class ButtonTest : public testing_support::UiFixture {
 protected:
  ButtonTest() {
    button = MakeButton("button", nullptr, {0.5f, 0.5f}, {200, 100});
    button->onClick.AddListener([this] { taps.push_back(1); });
    button->onClick.AddListener([this] { taps.push_back(2); });
    button->onClick.AddListener([this] { taps.push_back(3); });
  }
  void Tap(glm::vec2 down, glm::vec2 up) {
    ui().PointerDown(down);
    ui().PointerUp(up);
  }

  Button* button = nullptr;
  std::vector<int> taps;
  // At 720x1280 the button covers x 260 to 460 and y 590 to 690, so this is its centre, and
  // `outside` lies above its top edge.
  const glm::vec2 inside{360, 640};
  const glm::vec2 outside{360, 800};
};

}  // namespace

TEST_F(ButtonTest, TapRunsHandlersInSubscriptionOrder) {
  Tap(inside, inside + glm::vec2(5, 0));
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 3}));
}

// `taps` is not cleared between the attempts, so a stray tap from any of them would show in the
// checks. Click() obeys the same conditions as a pointer tap.
TEST_F(ButtonTest, NoTapWhenNotInteractableOrThePointerIsNotInsideAtBothEnds) {
  Tap(inside, outside);
  Tap(outside, inside);
  button->SetInteractable(false);
  Tap(inside, inside);
  button->SetInteractable(true);
  auto* group = canvasObject->AddComponent<CanvasGroup>();
  group->interactable = false;
  Tap(inside, inside);
  button->Click();
  EXPECT_TRUE(taps.empty());
  // The group is made interactable again first, so that the inactive object is the only thing left
  // to stop the tap.
  group->interactable = true;
  button->Owner()->SetActive(false);
  Tap(inside, inside);
  button->Click();
  EXPECT_TRUE(taps.empty());
}

TEST_F(ButtonTest, PressedLookFollowsThePointerAndDisabledLookIsTinted) {
  ui().PointerDown(inside);
  EXPECT_TRUE(button->IsPressed());
  ui().PointerMove(outside);
  EXPECT_FALSE(button->IsPressed());
  ui().PointerMove(inside);
  EXPECT_TRUE(button->IsPressed());
  ui().PointerUp(inside);
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(taps.size(), 3u) << "moving out and back in is still a tap";

  // Without a fade the disabled tint is reached at once, so the list can be built without stepping
  // any frames.
  button->colors.fadeDuration = 0;
  button->SetInteractable(false);
  const auto& list = ui().BuildDrawList();
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].color, button->colors.disabled);
}

// A tap works on the handlers present when it began: the first tap still runs the old second
// handler, and the newly added one waits for the next tap. The first handler also goes on using
// its capture after removing itself, so it must stay alive until it returns.
TEST_F(ButtonTest, HandlersMayReplaceTheHandlersDuringATap) {
  // A list cell placed again from inside its own tap removes and re-adds its handlers.
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener([this] {
    taps.push_back(1);
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([this] { taps.push_back(9); });
  });
  button->onClick.AddListener([this] { taps.push_back(2); });
  Tap(inside, inside);
  EXPECT_EQ(taps, (std::vector<int>{1, 2}));
  Tap(inside, inside);
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 9}));
}

TEST_F(ButtonTest, AHandlerRemovedDuringATapStillRunsInThatTapOnly) {
  button->onClick.RemoveAllListeners();
  // Captured by reference, because the first handler is added before the id of the second is
  // known.
  uint64_t later = 0;
  button->onClick.AddListener([&] {
    taps.push_back(1);
    button->onClick.RemoveListener(later);
  });
  later = button->onClick.AddListener([this] { taps.push_back(2); });
  EXPECT_EQ(button->onClick.ListenerCount(), 2u);
  Tap(inside, inside);
  // The second tap removes an id that is already gone, which changes nothing: one listener
  // remains.
  Tap(inside, inside);
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(button->onClick.ListenerCount(), 1u);
}

TEST_F(ButtonTest, AHandlerMayDestroyTheButton) {
  // Fourth in line after the three from the fixture. The handler after it still runs, although the
  // button is gone by then; from here on `button` must not be used.
  button->onClick.AddListener([this] { scene().DestroyImmediate(button->Owner()); });
  button->onClick.AddListener([this] { taps.push_back(4); });
  Tap(inside, inside);
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 3, 4}));
  Step();
  EXPECT_FALSE(ui().IsPointerOverUi(inside));
}

TEST_F(ButtonTest, TouchesAndTheMouseFromInputTapOnce) {
  ui().routeInput = true;
  ScriptedInput input(*engine);
  input.Tap(0, inside);
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 3})) << "a touch also drives the mouse: one tap only";
  taps.clear();
  input.MouseClick(inside);
  EXPECT_EQ(taps, (std::vector<int>{1, 2, 3}));
  taps.clear();
  // The drag ends at x = 660, well past the right edge at 460.
  input.DragPath(0, inside, inside + glm::vec2(300, 0), 5).Release(0);
  EXPECT_TRUE(taps.empty()) << "released outside";
  input.Press(0, inside).Cancel(0);
  EXPECT_TRUE(taps.empty()) << "a cancelled touch is no tap";
}
