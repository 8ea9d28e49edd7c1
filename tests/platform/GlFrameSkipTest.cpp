// Leaving out frames that would look like the one on screen: nothing is drawn while nothing
// changes; any change to what the cameras or the UI show is drawn at once; motion that never
// stops (outline pulse, looping UI animations) is drawn at a low rate for a while, then rests.
#include <gtest/gtest.h>

#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "platform/gl/GlFrame.h"
#include "tests/platform/GlTestSupport.h"

namespace platform_tests {
namespace {

using engine::Color;

class GlFrameSkipTest : public HeadlessGlTest {
 protected:
  // One frame at real time `seconds`; true when it was drawn.
  bool Frame(double seconds) {
    engine->time.realtimeSinceStartup = seconds;
    renderer().BeginFrame();
    return platform::gl::DrawFrameIfChanged(*engine, renderer(), skip);
  }
  platform::gl::FrameSkip skip;
};

TEST_F(GlFrameSkipTest, OnlyFramesThatChangeSomethingAreDrawn) {
  auto* camera = MakeCamera(2.0f);
  auto material = std::make_shared<engine::Material>("m", engine::MaterialKind::Lit, Color::Red());
  auto mesh = engine::MakeCubeMesh();
  auto* cube = MakeRenderer(mesh, material);
  engine->StepFrames(1);
  EXPECT_TRUE(Frame(0.0)) << "a new window draws its first frame";
  EXPECT_GT(renderer().Stats().drawCalls, 0u);
  EXPECT_FALSE(Frame(0.1));
  EXPECT_EQ(renderer().Stats().drawCalls, 0u) << "nothing drawn for a frame left out";

  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"camera turned",
       [&] {
         camera->GetTransform().SetRotation(engine::QuatFromEuler({25, 45, 0}));
       }},
      {"zoomed", [&] { camera->SetOrthographicSize(2.5f); }},
      {"cube moved",
       [&] {
         cube->GetTransform().SetPosition({0.1f, 0, 0});
       }},
      {"recoloured", [&] { cube->SetPropertyBlockColor(engine::COLOR_PROPERTY, Color::Green()); }},
      {"material changed", [&] { material->SetColor(Color::Blue()); }},
      {"painted", [&] { mesh->SetPaint(0, 4, Color::White()); }},
      {"hidden", [&] { cube->SetEnabled(false); }},
      {"window exposed", [&] { skip.redraw = true; }},
  };
  double t = 1;
  for (const Change& c : changes) {
    c.apply();
    EXPECT_TRUE(Frame(t += 0.1)) << c.what;
    EXPECT_FALSE(Frame(t += 0.1)) << c.what << ", then at rest";
  }
  EXPECT_EQ(skip.drawn, 1u + std::size(changes));
}

TEST_F(GlFrameSkipTest, AmbientMotionIsDrawnAtALowRateForAWhileAfterARealChange) {
  MakeCamera(2.0f);
  engine->Get<engine::ui::UiSystem>().routeInput = false;
  auto* canvas = scene().CreateObject("Canvas");
  canvas->AddComponent<engine::ui::Canvas>();
  auto* button = scene().CreateObject("Pulsing", canvas);
  button->AddComponent<engine::ui::RectTransform>()->Pin(glm::vec2(0.5f), {100, 60}, {});
  button->AddComponent<engine::ui::Image>()->SetColor(Color::White());
  auto pulse = std::make_shared<engine::ui::AnimatorController>();
  engine::ui::AnimationState state{
      "Pulse",
      {engine::ui::AnimationTrack::FromTo(engine::ui::AnimatedProperty::Scale, glm::vec4(1),
                                          glm::vec4(1.5f), 0.5f)}};
  state.loop = true;
  pulse->AddState(state);
  button->AddComponent<engine::ui::Animator>()->SetController(pulse);
  ASSERT_TRUE(Frame(0.0));
  const auto& items = engine->Get<engine::ui::UiSystem>().BuildDrawList().items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].ambient);

  // The pulse moves every frame (60 a second): drawn ten times a second, for five seconds.
  int drawn = 0;
  for (int i = 1; i <= 60 * 8; ++i) {
    engine->StepFrames(1);
    const bool d = Frame(i / 60.0);
    drawn += d ? 1 : 0;
    if (i / 60.0 > skip.ambientSeconds + 0.2) {
      EXPECT_FALSE(d) << "at rest after " << i / 60.0 << " s";
    }
  }
  EXPECT_GE(drawn, 45);
  EXPECT_LE(drawn, 52);
  // A real change elsewhere wakes it again.
  MakeRenderer(engine::MakeCubeMesh(),
               std::make_shared<engine::Material>("m", engine::MaterialKind::Lit, Color::Red()));
  engine->StepFrames(1);
  EXPECT_TRUE(Frame(9.0));
  engine->StepFrames(1);
  EXPECT_FALSE(Frame(9.05));
  engine->StepFrames(1);
  EXPECT_TRUE(Frame(9.12)) << "the pulse again";
}

// A countdown beside a pulsing button (the gallery once the daily reward is taken): each tick is
// drawn, but ticks are not activity, so the pulse still rests after its seconds.
TEST_F(GlFrameSkipTest, AClockIsDrawnWhenItTicksWithoutKeepingAmbientMotionGoing) {
  MakeCamera(2.0f);
  engine->Get<engine::ui::UiSystem>().routeInput = false;
  auto* canvas = scene().CreateObject("Canvas");
  canvas->AddComponent<engine::ui::Canvas>();
  auto* button = scene().CreateObject("Pulsing", canvas);
  button->AddComponent<engine::ui::RectTransform>()->Pin(glm::vec2(0.5f), {100, 60}, {});
  button->AddComponent<engine::ui::Image>()->SetColor(Color::White());
  auto pulse = std::make_shared<engine::ui::AnimatorController>();
  engine::ui::AnimationState state{
      "Pulse",
      {engine::ui::AnimationTrack::FromTo(engine::ui::AnimatedProperty::Scale, glm::vec4(1),
                                          glm::vec4(1.5f), 0.5f)}};
  state.loop = true;
  pulse->AddState(state);
  button->AddComponent<engine::ui::Animator>()->SetController(pulse);
  auto* clockObject = scene().CreateObject("Countdown", canvas);
  clockObject->AddComponent<engine::ui::RectTransform>()->Pin({0.5f, 0.2f}, {100, 40}, {});
  auto* clock = clockObject->AddComponent<engine::ui::Image>();
  clock->ticking = true;
  ASSERT_TRUE(Frame(0.0));
  {
    const auto& items = engine->Get<engine::ui::UiSystem>().BuildDrawList().items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[1].ticking);
    EXPECT_FALSE(items[1].ambient);
  }

  // Twenty seconds at 60 frames a second, the clock changing once a second.
  int drawnAtRest = 0, ticksDrawn = 0;
  for (int i = 1; i <= 60 * 20; ++i) {
    const double t = i / 60.0;
    const bool tick = i % 60 == 0;
    if (tick) clock->SetColor(Color{static_cast<float>(i % 7) / 7, 0.5f, 0.5f, 1});
    engine->StepFrames(1);
    const bool d = Frame(t);
    if (tick) {
      EXPECT_TRUE(d) << "the tick at " << t << " s";
      ticksDrawn += d ? 1 : 0;
    } else if (d && t > skip.ambientSeconds + 0.2) {
      ++drawnAtRest;
    }
  }
  EXPECT_EQ(ticksDrawn, 20);
  EXPECT_EQ(drawnAtRest, 0) << "the pulse kept going between the ticks";
}

}  // namespace
}  // namespace platform_tests
