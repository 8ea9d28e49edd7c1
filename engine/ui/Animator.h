// Animator: a state machine animating a UI object's position, scale, rotation, colour or alpha with
// easing, switched by triggers, int and bool parameters. Does not skin meshes or mix 3+ states.
//
// States also change when they have played (exit time); onStateFinished reports finished states.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine::ui {

class RectTransform;
class Graphic;
class CanvasGroup;

enum class Ease : uint8_t {
  Linear,
  Step,  // holds the previous key's value until the key's time
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  OutBounce,
};
// Eased progress for t in [0, 1] (t is clamped).
[[nodiscard]] float ApplyEase(Ease ease, float t);

// Position: the RectTransform's anchoredPosition (x, y) when there is one, else the Transform's
// local position. Scale: the Transform's local scale. Rotation: local Euler angles in degrees
// (z turns in the screen plane). Color: the Image or Text colour. Alpha (x): the CanvasGroup's
// alpha when the object has one, else the graphic colour's alpha.
enum class AnimatedProperty : uint8_t { Position, Scale, Rotation, Color, Alpha };

struct Keyframe {
  float time = 0;  // seconds from the start of the state
  glm::vec4 value{0.0f};
  Ease ease = Ease::Linear;  // of the segment that ends at this key
};

struct AnimationTrack {
  AnimatedProperty property = AnimatedProperty::Position;
  std::vector<Keyframe> keys;  // in time order
  // Relative tracks add to the object's resting position or rotation, and multiply its resting
  // scale, colour or alpha (the values it had when the animator first touched it).
  bool relative = false;

  // A two-key track.
  static AnimationTrack FromTo(AnimatedProperty property, glm::vec4 from, glm::vec4 to,
                               float duration, Ease ease = Ease::Linear, bool relative = false);
};

struct AnimationState {
  std::string name;
  std::vector<AnimationTrack> tracks;
  float duration = -1;  // seconds; below 0 means "the last key of any track"
  bool loop = false;
  float speed = 1;
};

enum class ConditionMode : uint8_t { Trigger, IfTrue, IfFalse, Equals, NotEqual, Greater, Less };

struct AnimatorCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::Trigger;
  int threshold = 0;  // for the integer modes
};

struct AnimatorTransition {
  std::string from;  // empty: from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold
  // With exit time the transition waits until the state has played exitTime of its length
  // (1 = to its end); a transition without conditions always waits for it.
  bool hasExitTime = false;
  float exitTime = 1;
  float duration = 0;  // seconds of cross-fade from the values at the moment of the change
  bool canTransitionToSelf = false;  // for transitions from any state
};

enum class ParameterType : uint8_t { Trigger, Int, Bool };

struct AnimatorParameter {
  std::string name;
  ParameterType type = ParameterType::Trigger;
  int defaultInt = 0;
  bool defaultBool = false;
};

// Shared, immutable description; one controller can drive many animators.
struct AnimatorController {
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimationState> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;  // empty: the first state

  AnimatorController& AddParameter(std::string name, ParameterType type, int defaultValue = 0);
  AnimatorController& AddState(AnimationState state);
  AnimatorController& AddTransition(AnimatorTransition transition);
};

class Animator : public Component {
 public:
  float speed = 1;
  // Raised with the state's name when a non-looping state has played to its end.
  Event<const std::string&> onStateFinished;

  void SetController(std::shared_ptr<const AnimatorController> controller);
  [[nodiscard]] const std::shared_ptr<const AnimatorController>& Controller() const {
    return controller_;
  }

  // A trigger stays set until a transition uses it; the current state drops a trigger that none
  // of its transitions can use, so a trigger set every frame does not pile up for later states.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetInteger(std::string_view name, int value);
  [[nodiscard]] int GetInteger(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  [[nodiscard]] bool GetBool(std::string_view name) const;

  // Jumps to a state at once (no cross-fade); unknown names log a warning and change nothing.
  void Play(std::string_view stateName);
  [[nodiscard]] const std::string& CurrentStateName() const;
  [[nodiscard]] bool IsInState(std::string_view name) const { return CurrentStateName() == name; }
  [[nodiscard]] float StateTime() const { return stateTime_; }  // seconds in the current state
  [[nodiscard]] bool IsInTransition() const { return blendTime_ < blendDuration_; }
  // Playing a looping state (a pulse, a spinner), enabled and not cross-fading: what it moves
  // goes on moving whatever happens.
  [[nodiscard]] bool IsLooping() const;

  // Advances by dt seconds and applies the values (LateUpdate does this every frame).
  void Advance(float dt);

 protected:
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  struct Parameter {
    std::string name;
    ParameterType type;
    int intValue = 0;  // bools and triggers as 0/1
  };
  Parameter* FindParameter(std::string_view name, ParameterType type, bool create);
  [[nodiscard]] const Parameter* FindParameter(std::string_view name) const;
  [[nodiscard]] int StateIndex(std::string_view name) const;
  [[nodiscard]] float StateLength(int state) const;
  void EnterState(int state, float blend);
  bool TryTransitions();
  [[nodiscard]] bool ConditionsHold(const AnimatorTransition& t) const;
  void ConsumeTriggers(const AnimatorTransition& t);
  void DropUnusableTriggers();
  void Apply();
  [[nodiscard]] glm::vec4 Read(AnimatedProperty property);
  void Write(AnimatedProperty property, const glm::vec4& value);
  void CaptureRest();
  void ResolveTargets();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Parameter> parameters_;
  std::vector<std::string> warned_;
  int state_ = -1;
  float stateTime_ = 0;
  bool finishedRaised_ = false;
  float blendTime_ = 0;
  float blendDuration_ = 0;
  glm::vec4 blendFrom_[5]{};
  bool restCaptured_ = false;
  glm::vec4 rest_[5]{};
  Ref<RectTransform> rect_;
  Ref<Graphic> graphic_;
  Ref<CanvasGroup> group_;
};

}  // namespace engine::ui
