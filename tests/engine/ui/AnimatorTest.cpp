// The animation controller: triggers and integer parameters change states, states animate
// properties over time with easing, and finished states are reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Animator.h"
#include "engine/ui/CanvasGroup.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Drives an animator on one UI image through small controllers built in code, then checks which
// state is current and what the animated properties read after a counted number of frames. The
// fixture owns the image, its animator and the list of finished state names. A controller is
// filled with parameters, states and transitions, then handed over with SetController, and only
// then are triggers, integers or bools set and frames stepped. Parameter changes take effect
// during a step, so the tests step once to enter a state and count its time from there. The easing
// curves are checked at the end without any scene.
class AnimatorTest : public testing_support::UiFixture {
 protected:
  AnimatorTest() {
    // An eighth of a second is exact in binary, so four steps make exactly 0.5 s and eight make
    // exactly 1.0 s. With an inexact step the end of a one second state could fall a frame early
    // or late.
    engine->time.targetFrameRate = 8;  // 0.125 s steps add up exactly
    image = MakeImage("reward", nullptr, {0.5f, 0.5f}, {100, 100});
    animator = image->Owner()->AddComponent<Animator>();
    animator->onStateFinished.ConnectForever(
        [this](const std::string& s) { finished.push_back(s); });
  }
  glm::vec3 Scale() { return image->Owner()->GetTransform().LocalScale(); }

  Image* image = nullptr;
  Animator* animator = nullptr;
  std::vector<std::string> finished;
};

AnimationState State(std::string name, std::vector<AnimationTrack> tracks, bool loop = false) {
  AnimationState s;
  s.name = std::move(name);
  s.tracks = std::move(tracks);
  s.loop = loop;
  return s;
}

// An empty `from` matches whatever state is current, and an empty `when` lets the transition fire
// once the `from` state has played to its end. `duration` is the length of the cross fade in
// seconds; 0 switches at once.
AnimatorTransition On(std::string from, std::string to, std::vector<AnimatorCondition> when,
                      float duration = 0) {
  AnimatorTransition t;
  t.from = std::move(from);
  t.to = std::move(to);
  t.conditions = std::move(when);
  t.duration = duration;
  return t;
}

}  // namespace

TEST_F(AnimatorTest, TriggerStartsAStateThatAnimatesOverTimeAndReportsItsEnd) {
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("Reward", ParameterType::Trigger)
      .AddState(State("Idle", {}, true))
      .AddState(State(
          "Pop",
          {AnimationTrack::FromTo(AnimatedProperty::Scale, glm::vec4(1.0f), glm::vec4(2.0f), 1.0f),
           AnimationTrack::FromTo(AnimatedProperty::Color, {1, 1, 1, 0}, {1, 0, 0, 1}, 1.0f)}))
      .AddTransition(On("", "Pop", {{"Reward", ConditionMode::Trigger}}))
      .AddTransition(On("Pop", "Idle", {}));  // no conditions: after the state has played
  animator->SetController(c);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  Step(3);
  EXPECT_EQ(Scale(), glm::vec3(1.0f));

  animator->SetTrigger("Reward");
  Step();  // the change happens in this frame's late update; the state starts at time 0
  EXPECT_EQ(animator->CurrentStateName(), "Pop");
  EXPECT_NEAR(Scale().x, 1.0f, 1e-5f);
  Step(4);
  EXPECT_NEAR(Scale().x, 1.5f, 1e-4f);
  EXPECT_NEAR(image->GetColor().a, 0.5f, 1e-4f);
  EXPECT_NEAR(image->GetColor().g, 0.5f, 1e-4f);
  EXPECT_TRUE(finished.empty());
  // The eighth step brings Pop to 1.0 s. In that same frame the end value is applied, the end is
  // reported and the unconditional transition returns to Idle.
  Step(4);
  EXPECT_NEAR(Scale().x, 2.0f, 1e-4f);
  EXPECT_EQ(finished, (std::vector<std::string>{"Pop"}));
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_NEAR(Scale().x, 2.0f, 1e-4f) << "Idle animates nothing: values stay";
}

// Both transitions start from any state, so the one to Move still holds while Move is playing. The
// slide reaching its half way value shows that a state is not entered again each frame; if it
// were, x would stay at 10.
TEST_F(AnimatorTest, IntegerParametersSelectStatesAndEasingShapesTheCurve) {
  auto c = std::make_shared<AnimatorController>();
  AnimationTrack slide;
  slide.property = AnimatedProperty::Position;
  slide.relative = true;
  // The ease of a key shapes the stretch that leads up to it, so InQuad on the second key governs
  // the whole slide and Linear on the first has no effect here.
  slide.keys = {{0.0f, glm::vec4(0.0f), Ease::Linear}, {1.0f, {100, 0, 0, 0}, Ease::InQuad}};
  c->AddParameter("AniIndex", ParameterType::Int, 0)
      .AddState(State("Zoom", {}))
      .AddState(State("Move", {slide}))
      .AddTransition(On("", "Zoom", {{"AniIndex", ConditionMode::Equals, 0}}))
      .AddTransition(On("", "Move", {{"AniIndex", ConditionMode::Equals, 1}}));
  auto* rect = image->Owner()->GetComponent<RectTransform>();
  // The track is relative, so its values are added to this resting position: x goes from 10
  // towards 110 while y keeps its 20.
  rect->anchoredPosition = {10, 20};
  animator->SetController(c);
  animator->SetInteger("AniIndex", 1);
  EXPECT_EQ(animator->GetInteger("AniIndex"), 1);
  Step();
  EXPECT_EQ(animator->CurrentStateName(), "Move");
  Step(4);
  EXPECT_NEAR(rect->anchoredPosition.x, 10 + 100 * 0.25f, 1e-3f);  // in-quad at half time
  EXPECT_NEAR(rect->anchoredPosition.y, 20, 1e-5f);
  animator->SetInteger("AniIndex", 0);
  Step();
  EXPECT_EQ(animator->CurrentStateName(), "Zoom");
  // Reading a parameter that was never declared gives 0.
  EXPECT_EQ(animator->GetInteger("Unknown"), 0);
}

// Frames 1 and 2 set "activate" while already in On, where no transition uses it. If it stayed
// pending, frame 3 would go to Off and frame 4 straight back to On, instead of the three Off
// results expected.
TEST_F(AnimatorTest, ATriggerSetEveryFrameDoesNotPileUpForLaterStates) {
  // The daily reward button sets "activate" or "deactivate" every frame.
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("activate", ParameterType::Trigger)
      .AddParameter("deactivate", ParameterType::Trigger)
      .AddState(State("Off", {}))
      .AddState(State("On", {}))
      .AddTransition(On("Off", "On", {{"activate", ConditionMode::Trigger}}))
      .AddTransition(On("On", "Off", {{"deactivate", ConditionMode::Trigger}}));
  animator->SetController(c);
  std::vector<std::string> states;
  for (int frame = 0; frame < 6; ++frame) {
    animator->SetTrigger(frame < 3 ? "activate" : "deactivate");
    Step();
    states.push_back(animator->CurrentStateName());
  }
  EXPECT_EQ(states, (std::vector<std::string>{"On", "On", "On", "Off", "Off", "Off"}));
}

// The fade to Shown lasts 0.5 s, which is four steps after the one that starts it. Two steps in,
// the alphas 0 and 1 are mixed half and half to 0.5. The way back has duration 0 and is complete
// within a single step.
TEST_F(AnimatorTest, CrossFadeAndAlphaOnACanvasGroup) {
  auto* group = image->Owner()->AddComponent<CanvasGroup>();
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("show", ParameterType::Bool)
      .AddState(State("Hidden", {AnimationTrack::FromTo(AnimatedProperty::Alpha, glm::vec4(0.0f),
                                                        glm::vec4(0.0f), 0.0f)}))
      .AddState(State(
          "Shown",
          {AnimationTrack::FromTo(AnimatedProperty::Alpha, glm::vec4(1.0f), glm::vec4(1.0f), 0.0f)},
          true))
      .AddTransition(On("Hidden", "Shown", {{"show", ConditionMode::IfTrue}}, 0.5f))
      .AddTransition(On("Shown", "Hidden", {{"show", ConditionMode::IfFalse}}, 0.0f));
  animator->SetController(c);
  // No frame has run yet: setting the controller applies the values of the first state at once.
  EXPECT_EQ(group->alpha, 0.0f);
  EXPECT_EQ(image->GetColor().a, 1.0f) << "alpha goes to the group when there is one";
  animator->SetBool("show", true);
  Step();
  Step(2);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
  EXPECT_TRUE(animator->IsInTransition());
  Step(2);
  EXPECT_NEAR(group->alpha, 1.0f, 1e-4f);
  EXPECT_FALSE(animator->IsInTransition());
  animator->SetBool("show", false);
  Step();
  EXPECT_EQ(group->alpha, 0.0f);
}

TEST_F(AnimatorTest, ShownAgainStartsFromTheDefaultStateAndPlayJumps) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState(State("Idle", {}, true))
      .AddState(State("Spin",
                      {AnimationTrack::FromTo(AnimatedProperty::Rotation, glm::vec4(0.0f),
                                              {0, 0, 90, 0}, 1.0f)},
                      true));
  animator->SetController(c);
  animator->Play("Spin");
  // Play enters the state immediately, without the extra step a transition needs, so four steps
  // give 90 * 0.5 = 45 degrees.
  Step(4);
  EXPECT_NEAR(image->Owner()->GetTransform().LocalEulerAngles().z, 45.0f, 1e-2f);
  // Switching the object off and on drops the state that was playing and begins again at the first
  // one.
  image->Owner()->SetActive(false);
  image->Owner()->SetActive(true);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  // An unknown name logs a warning and leaves the current state as it was.
  animator->Play("Missing");
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "Missing"));
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST(EaseTest, CurvesStartAtZeroEndAtOneAndClamp) {
  // Ease::Step is left out of the loop and checked below, since it holds 0 until the very end
  // instead of following a curve. An input of 2 has to give the same result as 1.
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic,
                 Ease::OutCubic, Ease::InOutCubic, Ease::InBack, Ease::OutBack, Ease::OutBounce}) {
    EXPECT_NEAR(ApplyEase(e, 0.0f), 0.0f, 1e-5f) << static_cast<int>(e);
    EXPECT_NEAR(ApplyEase(e, 1.0f), 1.0f, 1e-5f) << static_cast<int>(e);
    EXPECT_NEAR(ApplyEase(e, 2.0f), 1.0f, 1e-5f) << static_cast<int>(e);
  }
  EXPECT_EQ(ApplyEase(Ease::Step, 0.99f), 0.0f);
  // Out-quad is 1 - (1 - t)^2, so half time gives 1 - 0.25 = 0.75.
  EXPECT_NEAR(ApplyEase(Ease::OutQuad, 0.5f), 0.75f, 1e-6f);
  EXPECT_LT(ApplyEase(Ease::InBack, 0.2f), 0.0f) << "backs up before it goes";
}
