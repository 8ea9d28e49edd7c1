/*
 * Plays keyframe states on a UI object and switches between them. Advance moves the state and
 * cross-fade clocks, writes sampled values through Apply, raises onStateFinished, then tests
 * transitions and discards triggers the current state cannot use. The controller is only read;
 * clocks, parameter values and resting values belong to the animator. state_ indexes the
 * controller's states and is -1 while none is entered, so it must be reset when the controller
 * changes. EnterState writes nothing to the object, so its callers follow it with Apply.
 */
#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

// Must match the number of AnimatedProperty values and the length of blendFrom_ and rest_, which
// are indexed by the enum value.
constexpr int PROPERTY_COUNT = 5;

// Four parabolas of equal steepness, each reaching 1 at its right end so that the pieces join. The
// shift centres an arc on its low point and the constant is its height there: the second arc at t
// = 2/2.75 gives 7.5625 * (0.5/2.75)^2 + 0.75 = 0.25 + 0.75 = 1.
float BounceOut(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Needs at least one key, in time order, because the first key at or after t is taken as the
// segment's end. Times outside the keys hold the nearest end value. With linear keys 10 at 0 s and
// 20 at 2 s, t = 0.5 gives u = 0.25 and 12.5.
glm::vec4 Evaluate(const AnimationTrack& track, float t) {
  const auto& keys = track.keys;
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const Keyframe& b = keys[i];
    if (t <= b.time) {
      const Keyframe& a = keys[i - 1];
      const float span = b.time - a.time;
      const float u = span > 0 ? (t - a.time) / span : 1.0f;
      return a.value + (b.value - a.value) * ApplyEase(b.ease, u);
    }
  }
  return keys.back().value;
}

bool Additive(AnimatedProperty p) {
  return p == AnimatedProperty::Position || p == AnimatedProperty::Rotation;
}

}  // namespace

float ApplyEase(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float c1 = 1.70158f;
  constexpr float c3 = c1 + 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::Step:
      return t < 1.0f ? 0.0f : 1.0f;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InBack:
      // Dips below 0 first: t = 0.5 gives 0.338 - 0.425, about -0.088. OutBack mirrors this by
      // passing 1, and Evaluate does not clamp either result.
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1.0f + c3 * std::pow(t - 1.0f, 3.0f) + c1 * std::pow(t - 1.0f, 2.0f);
    case Ease::OutBounce:
      return BounceOut(t);
  }
  return t;
}

AnimationTrack AnimationTrack::FromTo(AnimatedProperty property, glm::vec4 from, glm::vec4 to,
                                      float duration, Ease ease, bool relative) {
  AnimationTrack t;
  t.property = property;
  t.keys = {{0.0f, from, Ease::Linear}, {duration, to, ease}};
  t.relative = relative;
  return t;
}

// One defaultValue fills both typed defaults, so 2 means int 2 or bool true. SetController reads
// the one matching the type; triggers start unset whatever is passed.
AnimatorController& AnimatorController::AddParameter(std::string name, ParameterType type,
                                                     int defaultValue) {
  AnimatorParameter p;
  p.name = std::move(name);
  p.type = type;
  p.defaultInt = defaultValue;
  p.defaultBool = defaultValue != 0;
  parameters.push_back(std::move(p));
  return *this;
}

AnimatorController& AnimatorController::AddState(AnimationState state) {
  states.push_back(std::move(state));
  return *this;
}

AnimatorController& AnimatorController::AddTransition(AnimatorTransition transition) {
  transitions.push_back(std::move(transition));
  return *this;
}

// --- Animator ------------------------------------------------------------------------------

void Animator::Awake() {
  ResolveTargets();
}

void Animator::OnEnable() {
  // Shown again: start over from the default state, as a freshly shown widget should.
  ResolveTargets();
  // Ints and bools keep their values, so they can drive transitions out of the default state at
  // once.
  for (auto& p : parameters_)
    if (p.type == ParameterType::Trigger) p.intValue = 0;
  state_ = -1;
  if (controller_ && !controller_->states.empty()) {
    const int initial =
        controller_->defaultState.empty() ? 0 : StateIndex(controller_->defaultState);
    EnterState(initial < 0 ? 0 : initial, 0);
    Apply();
  }
}

void Animator::LateUpdate() {
  Advance(GetEngine().time.deltaTime);
}

// Discards all parameter values, so set them after this call. Resting values stay as first
// captured, which gives a new controller's relative tracks the same base. An inactive animator
// enters its state later, in OnEnable or Advance.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  parameters_.clear();
  warned_.clear();
  state_ = -1;
  if (!controller_) return;
  for (const auto& p : controller_->parameters) {
    Parameter own{p.name, p.type, 0};
    if (p.type == ParameterType::Int) own.intValue = p.defaultInt;
    if (p.type == ParameterType::Bool) own.intValue = p.defaultBool ? 1 : 0;
    parameters_.push_back(std::move(own));
  }
  if (IsActiveAndEnabled()) OnEnable();
}

// Matches by name alone; type matters only on creation. The returned pointer is valid only until
// parameters_ next grows or is cleared.
Animator::Parameter* Animator::FindParameter(std::string_view name, ParameterType type,
                                             bool create) {
  for (auto& p : parameters_)
    if (p.name == name) return &p;
  if (!create) return nullptr;
  // Undeclared names still work (a scene may drive several controllers with one script), but a
  // typo should not go unnoticed.
  if (controller_ && std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.emplace_back(name);
    LogWarning("Animator on '", Owner() ? Owner()->Name() : std::string("?"), "': parameter '",
               name, "' is not declared by its controller");
  }
  parameters_.push_back({std::string(name), type, 0});
  return &parameters_.back();
}

const Animator::Parameter* Animator::FindParameter(std::string_view name) const {
  for (const auto& p : parameters_)
    if (p.name == name) return &p;
  return nullptr;
}

void Animator::SetTrigger(std::string_view name) {
  FindParameter(name, ParameterType::Trigger, true)->intValue = 1;
}
void Animator::ResetTrigger(std::string_view name) {
  if (auto* p = FindParameter(name, ParameterType::Trigger, false)) p->intValue = 0;
}
void Animator::SetInteger(std::string_view name, int value) {
  FindParameter(name, ParameterType::Int, true)->intValue = value;
}
int Animator::GetInteger(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p ? p->intValue : 0;
}
void Animator::SetBool(std::string_view name, bool value) {
  FindParameter(name, ParameterType::Bool, true)->intValue = value ? 1 : 0;
}
bool Animator::GetBool(std::string_view name) const {
  const Parameter* p = FindParameter(name);
  return p && p->intValue != 0;
}

int Animator::StateIndex(std::string_view name) const {
  if (!controller_) return -1;
  const auto& states = controller_->states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

const std::string& Animator::CurrentStateName() const {
  static const std::string none;
  if (!controller_ || state_ < 0) return none;
  return controller_->states[static_cast<size_t>(state_)].name;
}

bool Animator::IsLooping() const {
  if (!controller_ || state_ < 0 || IsInTransition() || !IsActiveAndEnabled()) return false;
  return controller_->states[static_cast<size_t>(state_)].loop;
}

// A duration of 0 is taken as given; only a negative one is derived, so tracks ending at 0.3 s and
// 0.5 s give 0.5. Needs a controller and a valid index.
float Animator::StateLength(int state) const {
  const AnimationState& s = controller_->states[static_cast<size_t>(state)];
  if (s.duration >= 0) return s.duration;
  float length = 0;
  for (const auto& t : s.tracks)
    if (!t.keys.empty()) length = std::max(length, t.keys.back().time);
  return length;
}

void Animator::Play(std::string_view stateName) {
  const int index = StateIndex(stateName);
  if (index < 0) {
    LogWarning("Animator on '", Owner() ? Owner()->Name() : std::string("?"), "': no state '",
               stateName, "'");
    return;
  }
  EnterState(index, 0);
  Apply();
}

void Animator::EnterState(int state, float blend) {
  if (blend > 0 && state_ >= 0) {
    // Starts from what the object shows now, so a fade interrupted by another transition continues
    // without a jump. The new state may animate properties the old one did not, hence all are
    // read.
    for (int p = 0; p < PROPERTY_COUNT; ++p) blendFrom_[p] = Read(static_cast<AnimatedProperty>(p));
    blendDuration_ = blend;
  } else {
    blendDuration_ = 0;
  }
  blendTime_ = 0;
  state_ = state;
  stateTime_ = 0;
  finishedRaised_ = false;
}

void Animator::Advance(float dt) {
  if (!controller_ || controller_->states.empty()) return;
  if (state_ < 0) OnEnable();
  if (state_ < 0) return;
  dt *= speed;
  const AnimationState& state = controller_->states[static_cast<size_t>(state_)];
  stateTime_ += dt * state.speed;
  // The cross-fade follows the animator's speed but not the state's: with speed 2, state speed 0.5
  // and dt 0.1, stateTime_ grows by 0.1 and blendTime_ by 0.2.
  if (blendTime_ < blendDuration_) blendTime_ += dt;
  Apply();
  if (!state.loop && !finishedRaised_ && stateTime_ >= StateLength(state_)) {
    // Set before raising: if the listener enters a state, EnterState clears the flag, and setting
    // it afterwards would suppress that state's own finish.
    finishedRaised_ = true;
    const std::string name = state.name;  // the listener may change the state
    const int before = state_;
    onStateFinished.Raise(name);
    // A state chosen by the listener is not tested for transitions in this step, and triggers stay
    // set until the next Advance.
    if (IsDestroyed() || state_ != before) return;
  }
  TryTransitions();
  DropUnusableTriggers();
}

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const auto& c : t.conditions) {
    const Parameter* p = FindParameter(c.parameter);
    const int v = p ? p->intValue : 0;
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::Trigger:
      case ConditionMode::IfTrue:
        ok = v != 0;
        break;
      case ConditionMode::IfFalse:
        ok = v == 0;
        break;
      case ConditionMode::Equals:
        ok = v == c.threshold;
        break;
      case ConditionMode::NotEqual:
        ok = v != c.threshold;
        break;
      case ConditionMode::Greater:
        ok = v > c.threshold;
        break;
      case ConditionMode::Less:
        ok = v < c.threshold;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// Called only once a transition is taken, so a trigger survives while its transition still waits
// for exit time or another condition.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
  for (const auto& c : t.conditions)
    if (c.mode == ConditionMode::Trigger)
      if (auto* p = FindParameter(c.parameter, ParameterType::Trigger, false)) p->intValue = 0;
}

bool Animator::TryTransitions() {
  const float length = StateLength(state_);
  // stateTime_ is not wrapped for loops, so this can pass 1: 0.6 s into a 0.5 s loop gives 1.2,
  // and an exitTime of 1.5 waits one and a half rounds. A zero-length state counts as played once.
  const float normalized = length > 0 ? stateTime_ / length : 1.0f;
  const std::string& current = CurrentStateName();
  // Transitions from any state come first, then the current state's, each in declared order.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& t : controller_->transitions) {
      if ((pass == 0) != t.from.empty()) continue;
      if (pass == 1 && t.from != current) continue;
      const int target = StateIndex(t.to);
      if (target < 0) {
        if (std::find(warned_.begin(), warned_.end(), t.to) == warned_.end()) {
          warned_.push_back(t.to);
          LogWarning("Animator on '", Owner() ? Owner()->Name() : std::string("?"),
                     "': transition to unknown state '", t.to, "'");
        }
        continue;
      }
      // Without this, an any-state transition whose bool stays true would restart its own state on
      // every step.
      if (pass == 0 && target == state_ && !t.canTransitionToSelf) continue;
      if ((t.hasExitTime || t.conditions.empty()) && normalized < t.exitTime) continue;
      if (!ConditionsHold(t)) continue;
      ConsumeTriggers(t);
      EnterState(target, t.duration);
      Apply();
      return true;
    }
  }
  return false;
}

// Runs after TryTransitions, so triggers are judged against the state just entered. Only the
// presence of a Trigger condition counts, not exit time or other conditions, so a trigger that is
// merely early stays set.
void Animator::DropUnusableTriggers() {
  const std::string& current = CurrentStateName();
  for (auto& p : parameters_) {
    if (p.type != ParameterType::Trigger || p.intValue == 0) continue;
    bool usable = false;
    for (const auto& t : controller_->transitions) {
      if (t.from.empty()) {
        if (t.to == current && !t.canTransitionToSelf) continue;
      } else if (t.from != current) {
        continue;
      }
      for (const auto& c : t.conditions)
        if (c.mode == ConditionMode::Trigger && c.parameter == p.name) usable = true;
      if (usable) break;
    }
    if (!usable) p.intValue = 0;
  }
}

void Animator::ResolveTargets() {
  if (!Owner()) return;
  rect_ = Owner()->GetComponent<RectTransform>();
  graphic_ = Owner()->GetComponent<Graphic>();
  group_ = Owner()->GetComponent<CanvasGroup>();
}

// Packs each property the way Write unpacks it. Without a graphic or group, colour and alpha read
// as 1, which is neutral for relative tracks that multiply.
glm::vec4 Animator::Read(AnimatedProperty property) {
  Transform& tr = GetTransform();
  switch (property) {
    case AnimatedProperty::Position:
      if (auto* r = rect_.Get()) return {r->anchoredPosition, 0.0f, 0.0f};
      return {tr.LocalPosition(), 0.0f};
    case AnimatedProperty::Scale:
      return {tr.LocalScale(), 0.0f};
    case AnimatedProperty::Rotation:
      return {tr.LocalEulerAngles(), 0.0f};
    case AnimatedProperty::Color:
      if (auto* g = graphic_.Get()) {
        const Color& c = g->GetColor();
        return {c.r, c.g, c.b, c.a};
      }
      return glm::vec4(1.0f);
    case AnimatedProperty::Alpha:
      if (auto* cg = group_.Get()) return glm::vec4(cg->alpha);
      if (auto* g = graphic_.Get()) return glm::vec4(g->GetColor().a);
      return glm::vec4(1.0f);
  }
  return glm::vec4(0.0f);
}

void Animator::Write(AnimatedProperty property, const glm::vec4& v) {
  Transform& tr = GetTransform();
  switch (property) {
    case AnimatedProperty::Position:
      if (auto* r = rect_.Get()) {
        r->anchoredPosition = glm::vec2(v);
      } else if (tr.LocalPosition() != glm::vec3(v)) {
        tr.SetLocalPosition(glm::vec3(v));
      }
      break;
    case AnimatedProperty::Scale:
      if (tr.LocalScale() != glm::vec3(v)) tr.SetLocalScale(glm::vec3(v));
      break;
    case AnimatedProperty::Rotation:
      tr.SetLocalEulerAngles(glm::vec3(v));
      break;
    case AnimatedProperty::Color:
      if (auto* g = graphic_.Get()) g->SetColor({v.x, v.y, v.z, v.w});
      break;
    case AnimatedProperty::Alpha:
      if (auto* cg = group_.Get()) {
        cg->alpha = v.x;
      } else if (auto* g = graphic_.Get()) {
        // Without a CanvasGroup, Color and Alpha tracks in one state both set this alpha, and the
        // later track wins.
        Color c = g->GetColor();
        c.a = v.x;
        g->SetColor(c);
      }
      break;
  }
}

// Must run before the first Write and only once: reading again later would make relative tracks
// build on their own output and drift.
void Animator::CaptureRest() {
  for (int p = 0; p < PROPERTY_COUNT; ++p) rest_[p] = Read(static_cast<AnimatedProperty>(p));
  restCaptured_ = true;
}

void Animator::Apply() {
  if (!controller_ || state_ < 0) return;
  // Parts added after the animator are picked up when they appear.
  if (!rect_ || !graphic_ || !group_) ResolveTargets();
  if (!restCaptured_) CaptureRest();
  const AnimationState& state = controller_->states[static_cast<size_t>(state_)];
  const float length = StateLength(state_);
  float t = stateTime_;
  // Wraps the sampling time only: 1.3 s in a 0.5 s loop samples at 0.3 s.
  if (state.loop && length > 0) t = std::fmod(stateTime_, length);
  const float w = blendDuration_ > 0 ? std::clamp(blendTime_ / blendDuration_, 0.0f, 1.0f) : 1.0f;
  for (const auto& track : state.tracks) {
    if (track.keys.empty()) continue;
    const int p = static_cast<int>(track.property);
    glm::vec4 v = Evaluate(track, t);
    // An offset of -20 at rest position 100 gives 80; a factor of 1.2 at rest scale 1.5 gives 1.8.
    // This precedes the blend because blendFrom_ holds absolute values.
    if (track.relative) v = Additive(track.property) ? rest_[p] + v : rest_[p] * v;
    // At 0.1 s of a 0.4 s fade w is 0.25, so 10 fading to 30 shows 15.
    if (w < 1.0f) v = blendFrom_[p] + (v - blendFrom_[p]) * w;
    Write(track.property, v);
  }
}

}  // namespace engine::ui
