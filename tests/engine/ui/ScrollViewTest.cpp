// Scroll views over hand-made children (the palette and the colour picker): the layout group
// arranges and sizes the content, drags scroll it, taps still reach the children.
#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using namespace engine::ui;

namespace {

class ScrollViewTest : public testing_support::UiFixture {
 protected:
  ScrollViewTest() {
    auto* viewport = MakeRect("palette", nullptr, {0.5f, 0}, {600, 100}, {0, 100});
    viewport->AddComponent<ui::Image>();
    view = viewport->AddComponent<ScrollView>();
    view->vertical = false;
    content = MakeRect("content", viewport, {0, 0.5f}, {0, 100}, {0, 0}, {0, 0.5f});
    layout = content->AddComponent<LayoutGroup>();
    layout->cellSize = {80, 80};
    layout->spacing = {10, 0};
    layout->padding.left = 10;
    layout->padding.top = 10;
    for (int i = 0; i < 20; ++i) AddButton(i);
  }
  void AddButton(int i) {
    auto* b = MakeButton("number " + std::to_string(i + 1), content, {0, 0}, {1, 1});
    b->onClick.AddListener([this, i] { taps.push_back(i); });
  }

  ScrollView* view = nullptr;
  SceneObject* content = nullptr;
  LayoutGroup* layout = nullptr;
  std::vector<int> taps;
};

}  // namespace

TEST_F(ScrollViewTest, LayoutSizesTheContentAndTapsReachTheChildren) {
  EXPECT_FLOAT_EQ(view->MaxScroll(), 10 + 20 * 80 + 19 * 10 - 600);
  // The viewport starts at x = 60; button 3 spans 10 + 3 * 90 = 280 to 360 from there.
  const glm::vec2 third(60 + 320, 100);
  ui().PointerDown(third);
  ui().PointerUp(third);
  EXPECT_EQ(taps, (std::vector<int>{3}));

  ui().PointerDown(third);
  Step();
  ui().PointerMove(third - glm::vec2(180, 0));  // two buttons to the left
  ui().PointerUp(third - glm::vec2(180, 0));
  EXPECT_EQ(taps, (std::vector<int>{3})) << "a drag is no tap";
  EXPECT_FLOAT_EQ(view->ScrollPosition(), 180);
  view->StopMovement();
  ui().PointerDown(third);
  ui().PointerUp(third);
  EXPECT_EQ(taps, (std::vector<int>{3, 5}));

  ui().Scroll(third, -2);  // wheel toward the user: further along
  EXPECT_FLOAT_EQ(view->ScrollPosition(), 180 + 120);
  view->SetScrollPosition(5000);
  EXPECT_FLOAT_EQ(view->ScrollPosition(), view->MaxScroll());
}

TEST_F(ScrollViewTest, RebuiltChildrenAreArrangedAgain) {
  // Like rebuilding the palette for a new model: old buttons destroyed, new ones made.
  for (size_t i = 0; i < content->ChildCount(); ++i) scene().Destroy(content->GetChild(i));
  Step();
  for (int i = 0; i < 5; ++i) AddButton(i);
  content->GetChild(1)->SetActive(false);  // inactive children take no place
  EXPECT_EQ(view->MaxScroll(), 0.0f);
  (void)ui().BuildDrawList();
  EXPECT_EQ(content->GetChild(2)->GetComponent<RectTransform>()->anchoredPosition,
            glm::vec2(10 + 90, -10));
  EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->Size().x, 10 + 4 * 80 + 3 * 10);
}

TEST_F(ScrollViewTest, GridFitsColumnsToTheWidthAndGrowsDown) {
  auto* viewport = MakeRect("picker", nullptr, {0.5f, 0.5f}, {600, 400});
  auto* picker = viewport->AddComponent<ScrollView>();
  auto* swatches = MakeRect("swatches", viewport, {0, 1}, {600, 0}, {0, 0}, {0, 1});
  auto* grid = swatches->AddComponent<LayoutGroup>();
  grid->axis = LayoutAxis::Grid;
  grid->cellSize = {60, 60};
  for (int i = 0; i < 124; ++i) MakeImage("swatch", swatches, {0, 0}, {1, 1});
  EXPECT_FLOAT_EQ(picker->MaxScroll(), 13 * 60 - 400);  // 10 columns, 13 rows
  (void)ui().BuildDrawList();
  EXPECT_EQ(swatches->GetChild(123)->GetComponent<RectTransform>()->anchoredPosition,
            glm::vec2(3 * 60, -12 * 60));
}
