// Rect layout: anchors, pivots, sizes and offsets inside a canvas scaled to the window.
#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Places rectangles by anchors, pivots, sizes and offsets and compares them with screen rectangles
// worked out by hand. A canvas maps a 720x1280 reference to the window, so expected pixels are
// canvas units times the scale factor. ScreenRect() answers on demand, while building the draw
// list writes positions into the Transforms; the tests check that both routes agree. Resizing the
// window must move existing objects without building them again.
class RectLayoutTest : public testing_support::UiFixture {};

void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.min.x, want.min.x, 0.01f) << what;
  EXPECT_NEAR(got.min.y, want.min.y, 0.01f) << what;
  EXPECT_NEAR(got.max.x, want.max.x, 0.01f) << what;
  EXPECT_NEAR(got.max.y, want.max.y, 0.01f) << what;
}

}  // namespace

// The two ratios for 1080x1600 are 1080/720 = 1.5 and 1600/1280 = 1.25. Match 0 takes the width
// ratio, 1 the height ratio, and 0.5 their geometric mean, about 1.37, not the plain average
// 1.375. The window is passed as an argument, so the real one stays as it is.
TEST_F(RectLayoutTest, CanvasScalesTheReferenceResolutionToTheWindow) {
  struct Case {
    glm::vec2 window;
    float match;
    float scale;
  } cases[] = {
      {{720, 1280}, 0.0f, 1.0f},
      {{1440, 2560}, 0.5f, 2.0f},
      {{1080, 1600}, 0.0f, 1.5f},
      {{1080, 1600}, 1.0f, 1.25f},
      {{1080, 1600}, 0.5f, std::sqrt(1.5f * 1.25f)},
      {{360, 1280}, 0.0f, 0.5f},
  };
  for (const auto& c : cases) {
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->ScaleFactorFor(c.window), c.scale, 1e-5f)
        << c.window.x << "x" << c.window.y << " match " << c.match;
  }
}

TEST_F(RectLayoutTest, AnchorsPivotsAndOffsetsPlaceRectanglesAtTwoWindowSizes) {
  // Expected screen rectangles (pixels, y up) at 720x1280 (scale 1) and 1080x1600 (scale 1.5,
  // matching width, so the canvas is 720 x 1066.67 units).
  struct Case {
    const char* name;
    std::function<SceneObject*()> build;
    Rect small, large;
  };
  // Filled in by the "top left" case and used as parent by the "nested" case, so the builders have
  // to run in the order listed.
  SceneObject* topLeft = nullptr;
  std::vector<Case> cases = {
      {"pinned centre",
       [&] {
         return MakeRect("c", nullptr, {0.5f, 0.5f}, {100, 50});
       },
       {{310, 615}, {410, 665}},
       {{465, 762.5f}, {615, 837.5f}}},
      {"stretched with insets",
       [&] {
         // The anchors passed here are replaced by Stretch, which leaves 10 units on each side: 10
         // pixels at scale 1 and 15 at scale 1.5.
         auto* o = MakeRect("s", nullptr, {0, 0}, {0, 0});
         o->GetComponent<RectTransform>()->Stretch({10, 10}, {10, 10});
         return o;
       },
       {{10, 10}, {710, 1270}},
       {{15, 15}, {1065, 1585}}},
      {"top left, pivot at its top left",
       [&] {
         // The pivot hangs from the window's top left corner: at 1080x1600 the top edge is 1600 -
         // 30 * 1.5 = 1555 and the bottom is 150 pixels lower, 1405.
         topLeft = MakeRect("tl", nullptr, {0, 1}, {200, 100}, {20, -30}, {0, 1});
         return topLeft;
       },
       {{20, 1150}, {220, 1250}},
       {{30, 1405}, {330, 1555}}},
      {"bottom strip by offsets",
       [&] {
         auto* o = MakeRect("b", nullptr, {0, 0}, {0, 0});
         auto* r = o->GetComponent<RectTransform>();
         // Anchors and pivot are set before the offsets, since the offsets are stored as a
         // position and size relative to them; changing the pivot afterwards would shift the
         // rectangle.
         r->SetAnchors({0, 0}, {1, 0});
         r->pivot = {0.5f, 0};
         r->SetOffsetMin({20, 10});
         r->SetOffsetMax({-20, 130});
         return o;
       },
       {{20, 10}, {700, 130}},
       {{30, 15}, {1050, 195}}},
      {"nested in the top-left box, at its lower right corner",
       [&] {
         // The parent's lower right corner is (220, 1150). The offset moves it to (215, 1155),
         // which is this box's own lower right corner because of its pivot.
         return MakeRect("n", topLeft, {1, 0}, {50, 50}, {-5, 5}, {1, 0});
       },
       {{165, 1155}, {215, 1205}},
       {{247.5f, 1412.5f}, {322.5f, 1487.5f}}},
  };
  std::vector<SceneObject*> built;
  for (auto& c : cases) built.push_back(c.build());

  for (int size = 0; size < 2; ++size) {
    // The second pass keeps the objects of the first and changes only the window.
    if (size == 1) SetWindow(1080, 1600);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Rect want = size == 0 ? cases[i].small : cases[i].large;
      ExpectRect(built[i]->GetComponent<RectTransform>()->ScreenRect(), want,
                 std::string(cases[i].name) + (size ? " (1080x1600)" : " (720x1280)"));
    }
    // The walk that draws places the Transforms the same way.
    (void)ui().BuildDrawList();
    for (size_t i = 0; i < cases.size(); ++i) {
      const Rect want = size == 0 ? cases[i].small : cases[i].large;
      // After the walk a Transform sits at the pivot and not at the centre: for the top left box
      // at 720x1280 that is (20, 1250).
      const glm::vec3 pivot = built[i]->GetTransform().Position();
      const glm::vec2 p = built[i]->GetComponent<RectTransform>()->pivot;
      EXPECT_NEAR(pivot.x, want.min.x + (want.max.x - want.min.x) * p.x, 0.01f) << cases[i].name;
      EXPECT_NEAR(pivot.y, want.min.y + (want.max.y - want.min.y) * p.y, 0.01f) << cases[i].name;
    }
  }
}

// The size delta is the upper offset minus the lower one: 30 + 10 = 40 and 40 + 20 = 60. In x the
// anchors are half the canvas apart and that span is added to the size; in y they coincide, so the
// size is the delta alone.
TEST_F(RectLayoutTest, OffsetsAndSizeDeltaAreTwoViewsOfTheSameRectangle) {
  auto* r = MakeRect("r", nullptr, {0, 0}, {0, 0})->GetComponent<RectTransform>();
  r->SetAnchors({0.25f, 0.5f}, {0.75f, 0.5f});
  r->pivot = {0.2f, 0.7f};
  r->SetOffsetMin({-10, -20});
  r->SetOffsetMax({30, 40});
  EXPECT_EQ(r->sizeDelta, glm::vec2(40, 60));
  EXPECT_NEAR(r->OffsetMin().x, -10, 1e-4f);
  EXPECT_NEAR(r->OffsetMax().y, 40, 1e-4f);
  EXPECT_NEAR(r->Size().x, 360 + 40, 1e-3f);  // half the 720 canvas plus the offsets
  EXPECT_NEAR(r->Size().y, 60, 1e-3f);
}

// ScreenRect gives the upright bounds. Scaled by two around (360, 640), the box reaches 100 and 50
// units out; turned by 90 degrees, its width and height change places.
TEST_F(RectLayoutTest, TransformScaleAndRotationTurnAroundThePivot) {
  auto* o = MakeRect("o", nullptr, {0.5f, 0.5f}, {100, 50});
  o->GetTransform().SetLocalScale({2, 2, 1});
  ExpectRect(o->GetComponent<RectTransform>()->ScreenRect(), {{260, 590}, {460, 690}}, "scaled");
  o->GetTransform().SetLocalScale({1, 1, 1});
  o->GetTransform().SetLocalEulerAngles({0, 0, 90});
  ExpectRect(o->GetComponent<RectTransform>()->ScreenRect(), {{335, 590}, {385, 690}}, "turned");
}

// The holder's position and its scale of 3 must not reach the canvas. The image keeps the
// rectangle it would have under an unparented canvas, whether asked for directly, read from the
// drawn vertices or found by the hit test.
TEST_F(RectLayoutTest, ACanvasUnderAPlacedParentStillCoversTheWindow) {
  auto* holder = scene().CreateObject("holder");
  holder->GetTransform().SetLocalPosition({500, -40, 3});
  holder->GetTransform().SetLocalScale({3, 3, 3});
  canvasObject->SetParent(holder, false);
  auto* image = MakeImage("image", nullptr, {0.5f, 0.5f}, {100, 50});
  ExpectRect(image->Owner()->GetComponent<RectTransform>()->ScreenRect(), {{310, 615}, {410, 665}},
             "on demand");
  const auto& list = ui().BuildDrawList();
  ASSERT_EQ(list.items.size(), 1u);
  const UiVertex* v = &list.vertices[list.items[0].firstVertex];
  EXPECT_NEAR(v[0].position.x, 310, 1e-3f);
  EXPECT_NEAR(v[2].position.y, 665, 1e-3f);
  EXPECT_TRUE(ui().IsPointerOverUi({360, 640}));
}
