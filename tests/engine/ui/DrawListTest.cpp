// The draw list: hierarchy order, nothing from inactive parts, canvas order, tints, clipping and
// the geometry of images (sprites, rounded corners, fills, rotation).
#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RecyclingList.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Builds small UI trees and inspects the draw list made from them: which objects appear, in what
// order, with what colour, clip rectangle and vertices. Sources() rebuilds the list on every call
// and reduces it to object names, so a change to the tree shows in the next call without stepping
// a frame. The geometry tests read vertices through an item's firstVertex, where index 0 is the
// lower left corner and index 2 the upper right before any turning. Positions are in window pixels
// with y up.
class UiDrawListTest : public testing_support::UiFixture {
 protected:
  std::vector<std::string> Sources() {
    std::vector<std::string> names;
    for (const auto& item : ui().BuildDrawList().items) names.push_back(item.source->Name());
    return names;
  }
};

void ExpectNear(glm::vec2 got, glm::vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
}

}  // namespace

// Parents come before their children and siblings follow in order. "empty" has no graphic and "e"
// is disabled, so neither gives an item. Switching "b" off takes its child "c" with it, and moving
// "b" to the front brings "c" along.
TEST_F(UiDrawListTest, ItemsComeInHierarchyOrderWithoutInactiveParts) {
  MakeImage("a", nullptr, {0.5f, 0.5f}, {10, 10});
  auto* b = MakeImage("b", nullptr, {0.5f, 0.5f}, {10, 10})->Owner();
  MakeRect("c", b, {0.5f, 0.5f}, {50, 20})->AddComponent<Text>()->SetText("c");
  auto* d = MakeImage("d", nullptr, {0.5f, 0.5f}, {10, 10});
  MakeRect("empty", nullptr, {0.5f, 0.5f}, {10, 10});
  MakeImage("e", nullptr, {0.5f, 0.5f}, {10, 10})->SetEnabled(false);
  EXPECT_EQ(Sources(), (std::vector<std::string>{"a", "b", "c", "d"}));
  d->Owner()->SetActive(false);
  b->SetActive(false);
  EXPECT_EQ(Sources(), (std::vector<std::string>{"a"}));
  b->SetActive(true);
  b->SetAsFirstSibling();
  EXPECT_EQ(Sources(), (std::vector<std::string>{"b", "c", "a"}));

  auto* overlay = scene().CreateObject("overlay");
  // A lower sort order is drawn earlier, so this canvas comes before the main one although it was
  // created later.
  overlay->AddComponent<Canvas>()->sortOrder = -1;
  auto* under = scene().CreateObject("under", overlay);
  under->AddComponent<RectTransform>();
  under->AddComponent<ui::Image>();
  EXPECT_EQ(Sources(), (std::vector<std::string>{"under", "b", "c", "a"}));
  overlay->SetActive(false);
  EXPECT_EQ(Sources(), (std::vector<std::string>{"b", "c", "a"}));
}

// The image's own colour, the group's alpha and the button's tint are multiplied. The group
// touches only alpha: 0.8 * 0.5 = 0.4, while red, green and blue pass through.
TEST_F(UiDrawListTest, GroupAlphaAndButtonTintMultiplyTheColour) {
  auto* panel = MakeRect("panel", nullptr, {0.5f, 0.5f}, {400, 400});
  auto* group = panel->AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  auto* image = MakeImage("image", panel, {0.5f, 0.5f}, {100, 100});
  image->SetColor({1, 0.5f, 0.25f, 0.8f});
  auto* button = image->Owner()->AddComponent<Button>();
  button->colors.fadeDuration = 0;
  const auto& list = ui().BuildDrawList();
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_TRUE(ApproxEqual(list.items[0].color, {1, 0.5f, 0.25f, 0.4f}));
  // The button takes on its disabled tint through the group above it, with its own setting
  // unchanged.
  group->interactable = false;
  const auto& disabled = ui().BuildDrawList();
  const Color d = button->colors.disabled;
  EXPECT_TRUE(ApproxEqual(disabled.items[0].color, {d.r, 0.5f * d.g, 0.25f * d.b, 0.4f * d.a}));
  EXPECT_TRUE(ApproxEqual(image->GetColor(), {1, 0.5f, 0.25f, 0.8f})) << "own colour untouched";
  group->alpha = 0;
  EXPECT_TRUE(ui().BuildDrawList().items.empty()) << "fully transparent: nothing to draw";
}

TEST_F(UiDrawListTest, ImagesCarrySpriteUvsRoundedCornersAndFills) {
  SetWindow(1440, 2560);  // scale 2
  // Both engine and engine::ui are opened in this file and each has an Image, so the pixel image
  // is written with its namespace.
  auto texture = std::make_shared<Texture>(engine::Image(64, 32, 4));
  // The pivot is the centre, so an offset of half the size puts the lower left corner exactly at
  // the window's origin.
  auto* image = MakeImage("thumb", nullptr, {0, 0}, {100, 50}, {50, 25});  // lower left corner
  // The sprite is the right half of a 64x32 texture, which gives u from 32/64 = 0.5 to 1 and v
  // from 0 to 1.
  image->SetSprite(Sprite::Create(texture, {{32, 0}, {64, 32}}));
  image->cornerRadius = 10;
  {
    const auto& list = ui().BuildDrawList();
    ASSERT_EQ(list.items.size(), 1u);
    const UiDrawItem& item = list.items[0];
    EXPECT_EQ(item.texture, texture.get());
    EXPECT_EQ(item.size, glm::vec2(200, 100));
    // Sizes and radii are in pixels here: 10 units at scale 2 make 20.
    EXPECT_EQ(item.cornerRadius, 20.0f);
    ASSERT_EQ(item.vertexCount, 4u);
    const UiVertex* v = &list.vertices[item.firstVertex];
    ExpectNear(v[0].position, {0, 0});
    ExpectNear(v[2].position, {200, 100});
    ExpectNear(v[0].uv, {0.5f, 0});
    ExpectNear(v[2].uv, {1, 1});
    ExpectNear(v[2].local, {200, 100});
  }
  image->cornerRadius = 500;     // never more than half the shorter side
  image->preserveAspect = true;  // the square sprite in a 2:1 box: centred square
  image->fillMethod = FillMethod::Horizontal;
  // The 200x100 pixel box holds a centred 100x100 square, from x = 50 to 150. Half of it is
  // filled, so the right edge moves to 100 and u stops at 0.5 + 0.5 * 0.5 = 0.75. The radius limit
  // follows the filled part, 50 wide, and is therefore 25 and not 50.
  image->fillAmount = 0.5f;
  {
    const auto& list = ui().BuildDrawList();
    const UiDrawItem& item = list.items[0];
    EXPECT_EQ(item.cornerRadius, 25.0f);
    const UiVertex* v = &list.vertices[item.firstVertex];
    ExpectNear(v[0].position, {50, 0});
    ExpectNear(v[2].position, {100, 100});
    ExpectNear(v[2].uv, {0.75f, 1});
  }
  image->fillMethod = FillMethod::Radial;
  image->fillAmount = 0.25f;
  EXPECT_EQ(ui().BuildDrawList().items[0].fill, UiFill::Radial);
  // An amount of 0 leaves nothing to draw, so the item is dropped altogether.
  image->fillAmount = 0;
  EXPECT_TRUE(ui().BuildDrawList().items.empty());
}

// A quarter turn takes an offset (x, y) from the centre to (-y, x). The lower left corner (-50,
// -10) becomes (10, -50), which is (370, 590) around the centre (360, 640). The item's size stays
// that of the unturned box.
TEST_F(UiDrawListTest, TurnedImagesHaveTurnedCorners) {
  auto* image = MakeImage("box", nullptr, {0.5f, 0.5f}, {100, 20});
  image->Owner()->GetTransform().SetLocalEulerAngles({0, 0, 90});
  const auto& list = ui().BuildDrawList();
  const UiVertex* v = &list.vertices[list.items[0].firstVertex];
  // Positive z turns counter-clockwise on screen: the lower left corner goes to the lower right.
  ExpectNear(v[0].position, {370, 590});
  ExpectNear(v[2].position, {350, 690});
  ExpectNear(list.items[0].size, {100, 20});
}

TEST_F(UiDrawListTest, ListCellsAreClippedToTheViewport) {
  auto* listObject = MakeRect("list", nullptr, {0.5f, 0.5f}, {300, 250});
  auto* list = listObject->AddComponent<RecyclingList>();
  list->cellSize = {300, 100};
  // The template supplies a cell with a rectangle and a graphic under the given parent; placing it
  // is left to the list.
  list->cellTemplate = [](Scene& s, SceneObject* parent) {
    auto* cell = s.CreateObject("cell", parent);
    cell->AddComponent<RectTransform>();
    cell->AddComponent<ui::Image>();
    return cell;
  };
  list->totalCount = 10;
  // The count, cell size and template must be set before this call, which creates the cells. A
  // height of 250 shows two and a half cells of 100, and one spare makes four out of the ten.
  list->RefillCells(0);
  const auto& items = ui().BuildDrawList().items;
  ASSERT_EQ(items.size(), 4u);  // three visible (the third in part) and one waiting below
  for (const auto& item : items) {
    EXPECT_TRUE(item.clipped);
    // The clip rectangle is the list's own area around (360, 640): 150 either side and 125 up and
    // down.
    EXPECT_EQ(item.clipRect, (Rect{{210, 515}, {510, 765}}));
  }
}
