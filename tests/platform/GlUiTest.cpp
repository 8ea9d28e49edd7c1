// The GL renderer's UI layer: panels with rounded corners and alpha over the 3D scene, radial
// fills, clipping, and text from the font atlas.
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "tests/platform/GlTestSupport.h"

namespace platform_tests {
namespace {

using engine::Color;

class GlUiTest : public HeadlessGlTest {
 protected:
  // Half the reference resolution: one canvas unit is half a pixel.
  void SetUp() override {
    Open({360, 640, platform::gl::GlApi::DesktopCore});
    engine->Get<engine::ui::UiSystem>().routeInput = false;
    canvasObject = scene().CreateObject("Canvas");
    canvasObject->AddComponent<engine::ui::Canvas>();
  }

  // A rectangle centred at `position` from the canvas centre, in canvas units.
  engine::SceneObject* MakeRect(const char* name, glm::vec2 size, glm::vec2 position = {},
                                engine::SceneObject* parent = nullptr) {
    auto* o = scene().CreateObject(name, parent ? parent : canvasObject);
    o->AddComponent<engine::ui::RectTransform>()->Pin(glm::vec2(0.5f), size, position);
    return o;
  }
  engine::ui::Image* MakePanel(const char* name, glm::vec2 size, Color color, glm::vec2 position = {},
                               engine::SceneObject* parent = nullptr) {
    auto* image = MakeRect(name, size, position, parent)->AddComponent<engine::ui::Image>();
    image->SetColor(color);
    return image;
  }

  engine::SceneObject* canvasObject = nullptr;
};

TEST_F(GlUiTest, RoundedPanelWithTextDrawsOverTheSceneWithItsCornersCut) {
  // A cube behind the panel, to show that the UI is on top.
  MakeCamera(2.0f);
  MakeRenderer(engine::MakeCubeMesh(),
               std::make_shared<engine::Material>("m", engine::MaterialKind::Lit, Color::Red()));
  const Color panelColor{0.95f, 0.93f, 0.85f, 1};
  auto* panel = MakePanel("Panel", {600, 400}, panelColor);
  panel->cornerRadius = 60;
  auto* label = MakeRect("Label", {560, 120}, {0, 100}, panel->Owner())->AddComponent<engine::ui::Text>();
  label->SetText("Tessera 42");
  label->fontSize = 80;
  label->horizontalAlign = engine::ui::HorizontalAlign::Center;
  label->verticalAlign = engine::ui::VerticalAlign::Middle;
  label->SetColor(Color{0.1f, 0.1f, 0.2f, 1});

  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
  KeepPicture(*image, "ui_panel_text.png");

  // The panel spans 300 x 200 pixels around the centre (180, 320); corners rounded by 30.
  EXPECT_TRUE(Near(*image, 180, 250, panelColor, 1)) << Describe(*image, 180, 250);  // over the cube
  EXPECT_TRUE(Near(*image, 40, 430, BACKGROUND, 1)) << Describe(*image, 40, 430);    // cut corner
  EXPECT_TRUE(Near(*image, 40, 320, panelColor, 1)) << Describe(*image, 40, 320);    // straight edge
  EXPECT_TRUE(Near(*image, 25, 320, BACKGROUND, 1)) << Describe(*image, 25, 320);
  // The label's band (y 340..400): dark glyph pixels, light panel between them, and edge pixels
  // in between the two (anti-aliased, not jagged).
  int dark = 0, light = 0, blended = 0;
  for (int y = 340; y < 400; ++y)
    for (int x = 40; x < 320; ++x) {
      const int r = Px(*image, x, y)[0];
      if (r < 60) ++dark;
      else if (r > 230) ++light;
      else ++blended;
    }
  EXPECT_GT(dark, 400);
  EXPECT_GT(light, 5000);
  EXPECT_GT(blended, 100);
  // Below the label the panel is plain.
  for (int x = 60; x < 300; x += 10) EXPECT_TRUE(Near(*image, x, 280, panelColor, 1)) << Describe(*image, x, 280);
}

TEST_F(GlUiTest, TranslucentImageBlendsAndRadialFillDrawsItsShare) {
  auto* veil = MakePanel("Veil", {200, 200}, Color{1, 1, 1, 0.5f}, {-150, 0});
  (void)veil;
  auto* timer = MakePanel("Timer", {200, 200}, Color{0.2f, 0.8f, 0.3f, 1}, {150, 0});
  timer->fillMethod = engine::ui::FillMethod::Radial;
  timer->fillAmount = 0.25f;
  MakeCamera(1.0f);  // clears to the background

  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
  KeepPicture(*image, "ui_blend_fill.png");
  // Half white over the background, alpha blended.
  EXPECT_TRUE(Near(*image, 105, 320, Lerp(BACKGROUND, Color::White(), 0.5f), 2)) << Describe(*image, 105, 320);
  // A quarter clockwise from the top: the upper right quadrant of the timer only.
  EXPECT_TRUE(Near(*image, 280, 360, Color{0.2f, 0.8f, 0.3f, 1}, 1)) << Describe(*image, 280, 360);
  EXPECT_TRUE(Near(*image, 220, 360, BACKGROUND, 1)) << Describe(*image, 220, 360);
  EXPECT_TRUE(Near(*image, 280, 280, BACKGROUND, 1)) << Describe(*image, 280, 280);
}

TEST_F(GlUiTest, MaskClipsChildrenToItsRectangle) {
  MakeCamera(1.0f);
  auto* mask = MakeRect("Mask", {200, 200});
  mask->AddComponent<engine::ui::RectMask>();
  MakePanel("Wide", {600, 100}, Color::Yellow(), {}, mask);

  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
  EXPECT_TRUE(Near(*image, 180, 320, Color::Yellow(), 1)) << Describe(*image, 180, 320);
  EXPECT_TRUE(Near(*image, 60, 320, BACKGROUND, 1)) << Describe(*image, 60, 320);  // clipped away
}

}  // namespace
}  // namespace platform_tests
