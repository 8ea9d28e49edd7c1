// "Is there UI under this point": what counts (visible images, texts, buttons) and what does not
// (empty containers, inactive or disabled parts, non-blocking groups, parts clipped away).
#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"

using namespace engine;
using namespace engine::ui;

namespace {

class UiHitTest : public testing_support::UiFixture {};

}  // namespace

TEST_F(UiHitTest, OnlyVisibleTargetsCount) {
  struct Case {
    const char* name;
    std::function<void(SceneObject* slot)> build;  // builds inside a 100x100 slot
    bool hit;
  };
  const Case cases[] = {
      {"image", [&](SceneObject* s) { s->AddComponent<Image>(); }, true},
      {"transparent image (a blocker)",
       [&](SceneObject* s) { s->AddComponent<Image>()->SetColor(Color::Clear()); }, true},
      {"text", [&](SceneObject* s) { s->AddComponent<Text>()->SetText("hi"); }, true},
      {"button without a graphic", [&](SceneObject* s) { s->AddComponent<Button>(); }, true},
      {"empty layout container", [&](SceneObject*) {}, false},
      {"image that ignores pointers",
       [&](SceneObject* s) { s->AddComponent<Image>()->raycastTarget = false; }, false},
      {"disabled image", [&](SceneObject* s) { s->AddComponent<Image>()->SetEnabled(false); },
       false},
      {"inactive image",
       [&](SceneObject* s) {
         s->AddComponent<Image>();
         s->SetActive(false);
       },
       false},
      {"image under an inactive parent",
       [&](SceneObject* s) {
         auto* child = scene().CreateObject("child", s);
         child->AddComponent<Image>();
         s->SetActive(false);
       },
       false},
      {"image in a group that lets pointers through",
       [&](SceneObject* s) {
         s->AddComponent<CanvasGroup>()->blocksRaycasts = false;
         s->AddComponent<Image>();
       },
       false},
      {"image wider than its mask",
       [&](SceneObject* s) {
         s->AddComponent<RectMask>();
         MakeImage("inner", s, {0.5f, 0.5f}, {300, 40});
       },
       true},
  };
  // One slot per case along a column; each probe at its slot's centre.
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto* slot = MakeRect(cases[i].name, nullptr, {0.5f, 0}, {100, 100},
                          {0, 60 + 110 * static_cast<float>(i)});
    cases[i].build(slot);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const glm::vec2 centre(360, 60 + 110 * static_cast<float>(i));
    EXPECT_EQ(ui().IsPointerOverUi(centre), cases[i].hit) << cases[i].name;
  }
  // Between the slots and beside them there is nothing.
  EXPECT_FALSE(ui().IsPointerOverUi({360, 115}));
  EXPECT_FALSE(ui().IsPointerOverUi({100, 60}));
  // The wide image counts only inside its mask (the slot, 50 units either side of the centre).
  const float y = 60 + 110 * static_cast<float>(std::size(cases) - 1);
  EXPECT_TRUE(ui().IsPointerOverUi({360 + 45, y}));
  EXPECT_FALSE(ui().IsPointerOverUi({360 + 55, y}));
  EXPECT_FALSE(ui().IsPointerOverUi({360 - 120, y}));
}

TEST_F(UiHitTest, TopmostIsTheLastInHierarchyAndCanvasOrder) {
  auto* back = MakeImage("back", nullptr, {0.5f, 0.5f}, {200, 200});
  auto* front = MakeImage("front", nullptr, {0.5f, 0.5f}, {100, 100});
  EXPECT_EQ(ui().Raycast({360, 640}), front->Owner());
  front->Owner()->SetAsFirstSibling();
  EXPECT_EQ(ui().Raycast({360, 640}), back->Owner());

  // A second canvas with a higher sort order is above, whatever the creation order.
  auto* overlayObject = scene().CreateObject("Overlay");
  overlayObject->AddComponent<Canvas>()->sortOrder = 5;
  auto* popup = scene().CreateObject("popup", overlayObject);
  popup->AddComponent<RectTransform>()->Pin({0.5f, 0.5f}, {50, 50});
  popup->AddComponent<Image>();
  EXPECT_EQ(ui().Raycast({360, 640}), popup);
  canvas->sortOrder = 10;
  EXPECT_EQ(ui().Raycast({360, 640}), back->Owner());
}

TEST_F(UiHitTest, TurnedAndScaledRectanglesAreHitWhereTheyAreDrawn) {
  auto* bar = MakeImage("bar", nullptr, {0.5f, 0.5f}, {200, 20});
  EXPECT_TRUE(ui().IsPointerOverUi({450, 640}));
  bar->GetTransform().SetLocalEulerAngles({0, 0, 90});
  EXPECT_FALSE(ui().IsPointerOverUi({450, 640}));
  EXPECT_TRUE(ui().IsPointerOverUi({360, 730}));
  bar->GetTransform().SetLocalScale({0, 1, 1});  // collapsed: nothing to hit
  EXPECT_FALSE(ui().IsPointerOverUi({360, 640}));
}

TEST_F(UiHitTest, InputAsksTheUiLayer) {
  MakeImage("palette", nullptr, {0.5f, 0}, {720, 200}, {0, 100});
  auto& input = engine->Get<Input>();
  EXPECT_TRUE(input.IsPointerOverUi({100, 150}));
  EXPECT_FALSE(input.IsPointerOverUi({100, 600}));
}
