#include "app/scene/TutorialShareUi.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/scene/GameUi.h"
#include "app/scene/UiKit.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/camera/CameraMovement.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/painting/PlayerController.h"
#include "game/services/ScreenshotSharer.h"
#include "game/services/Timelapse.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/CompletionCard.h"
#include "game/ui/UIManager.h"

namespace tessera {
namespace {

using engine::Color;
using engine::Scene;
using engine::SceneObject;
using engine::ui::AnimatedProperty;
using engine::ui::AnimationState;
using engine::ui::AnimationTrack;
using engine::ui::Animator;
using engine::ui::AnimatorController;
using engine::ui::Button;
using engine::ui::Text;
using namespace uikit;

constexpr float FINGER = 76;
constexpr float DEMO_SECONDS = 1.4f;
const Color FINGER_COLOR{1, 1, 1, 0.85f};

// The second finger plays whatever demonstration the tutorial picked for the first.
class AniIndexFollower : public engine::Component {
 public:
  engine::Ref<Animator> source;

 protected:
  void Update() override {
    Animator* from = source.Get();
    Animator* own = Owner()->GetComponent<Animator>();
    if (from && own) own->SetInteger(TutorialManager::ANI_INDEX, from->GetInteger(TutorialManager::ANI_INDEX));
  }
};

// Leaving the model (the back key works while the tutorial hides the back button) must not leave
// the overlay over the gallery; the next model load offers the tutorial again.
class OverlayLeavesWithTheModel : public engine::Component {
 public:
  engine::Ref<SceneObject> gallery;

 protected:
  void Update() override {
    if (SceneObject* g = gallery.Get(); g && g->ActiveSelf()) Owner()->SetActive(false);
  }
};

// Where the paint demonstration's finger goes down, from the demonstration's centre.
constexpr glm::vec2 PAINT_PRESS{-90, -50};
constexpr glm::vec2 DEMO_PLACE{0, 40};

// During the paint step the finger shows the hold on a cube the player can paint: the hinted
// cube when nothing hides it, else the first cube of the selected colour that the pointer would
// hit there. Other steps show the demonstration in its own place.
class DemonstrationOnAPaintableCube : public engine::Component {
 protected:
  void LateUpdate() override {
    auto* rect = GetComponent<engine::ui::RectTransform>();
    if (!rect) return;
    glm::vec2 place = DEMO_PLACE;
    if (TutorialManager::Step() == TutorialStep::Paint)
      if (auto screen = PaintableCubeOnScreen()) {
        auto& ui = GetEngine().Get<engine::ui::UiSystem>();
        const float scale = std::max(ui.CanvasScaleOf(Owner()), 1e-6f);
        place = (*screen - ui.ScreenSize() * 0.5f) / scale - PAINT_PRESS;
      }
    rect->anchoredPosition = place;
  }

 private:
  // The screen point of a cube of the selected colour that a press there would paint.
  std::optional<glm::vec2> PaintableCubeOnScreen() {
    PlayerController* player = PlayerController::Current();
    engine::Camera* camera = engine::Camera::Main();
    if (!player || !camera) return std::nullopt;
    engine::SceneObject* groupObject = player->currentColorObject.Get();
    auto* group = groupObject ? groupObject->GetComponent<ColorController>() : nullptr;
    if (!group) return std::nullopt;
    const glm::vec2 screen = GetEngine().Get<engine::ui::UiSystem>().ScreenSize();
    auto paintableAt = [&](CubeController* cube) -> std::optional<glm::vec2> {
      if (!cube || cube->hasColored || !cube->Owner()->ActiveInHierarchy()) return std::nullopt;
      const glm::vec3 p = camera->WorldToScreenPoint(cube->GetTransform().Position());
      const glm::vec2 point(p);
      if (p.z < 0 || point.x < 0 || point.y < 0 || point.x > screen.x || point.y > screen.y) return std::nullopt;
      // A press on a control never paints.
      if (GetEngine().Get<engine::Input>().IsPointerOverUi(point)) return std::nullopt;
      engine::RaycastHit hit;
      if (!GetEngine().Get<engine::Physics>().Raycast(camera->ScreenPointToRay(point), hit,
                                                      PlayerController::PAINT_RAY_DISTANCE) ||
          hit.object != cube->Owner())
        return std::nullopt;
      return point;
    };
    if (engine::SceneObject* hinted = player->cubeFound.Get())
      if (auto point = paintableAt(hinted->GetComponent<CubeController>())) return point;
    for (const auto& ref : group->listCubeRemains)
      if (auto point = paintableAt(ref.Get())) return point;
    return std::nullopt;
  }
};

template <typename F>
Button* PhraseButton(Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 anchor, glm::vec2 size,
                     glm::vec2 position, const Color& color, const std::string& phrase, const Color& ink, F onTap) {
  auto* o = Pinned(scene, name, parent, anchor, size, position);
  auto* b = MakeButton(o, color, size.y * 0.5f);
  // One line on a pill: a long word shrinks to fit instead of breaking.
  PhraseLabel(Stretched(scene, "Label", o, {0, 0}, {1, 1}, {12, 0}, {-12, 0}), phrase, 30, ink, true)->wrap = false;
  b->onClick.AddListener([] {
    if (UIManager::Instance) UIManager::Instance->ButtonClickSound();
  });
  b->onClick.AddListener(std::move(onTap));
  return b;
}

// A share button stretched between anchors, its label on one line.
template <typename F>
Button* ShareChoice(Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 anchorMin,
                    glm::vec2 anchorMax, glm::vec2 offsetMin, glm::vec2 offsetMax,
                    const Color& color, const std::string& phrase, const Color& ink, F onTap) {
  auto* o = Stretched(scene, name, parent, anchorMin, anchorMax, offsetMin, offsetMax);
  auto* b = MakeButton(o, color, 0.5f * (offsetMax.y - offsetMin.y));
  auto* label = PhraseLabel(Stretched(scene, "Label", o, {0, 0}, {1, 1}, {16, 0}, {-16, 0}), phrase,
                            30, ink, true);
  label->wrap = false;
  b->onClick.AddListener([] {
    if (UIManager::Instance) UIManager::Instance->ButtonClickSound();
  });
  b->onClick.AddListener(std::move(onTap));
  return b;
}

template <typename Fn>
auto OnTutorial(Fn fn) {
  return [fn] {
    if (TutorialManager* t = TutorialManager::Instance) fn(*t);
  };
}

// One finger's four demonstrations, switched by "AniIndex"; `second` is the other finger of the
// two-finger gestures, invisible in the one-finger ones.
std::shared_ptr<const AnimatorController> FingerDemos(bool second) {
  auto controller = std::make_shared<AnimatorController>();
  controller->AddParameter(TutorialManager::ANI_INDEX, engine::ui::ParameterType::Int, TutorialManager::ANI_ROTATE);
  auto state = [&](const char* name, glm::vec2 from, glm::vec2 to, bool visible, bool press) {
    AnimationState s;
    s.name = name;
    s.loop = true;
    s.duration = DEMO_SECONDS;
    AnimationTrack move;
    move.property = AnimatedProperty::Position;
    // A pause at the start: where the finger goes down reads before it moves.
    move.keys = {{0, glm::vec4(from, 0, 0)}, {0.35f, glm::vec4(from, 0, 0)},
                 {DEMO_SECONDS - 0.15f, glm::vec4(to, 0, 0), engine::ui::Ease::InOutQuad}};
    s.tracks.push_back(move);
    const float alpha = visible ? FINGER_COLOR.a : 0.0f;
    s.tracks.push_back(AnimationTrack::FromTo(AnimatedProperty::Alpha, glm::vec4(alpha), glm::vec4(alpha), DEMO_SECONDS));
    AnimationTrack scale;
    scale.property = AnimatedProperty::Scale;
    const float down = press ? 0.8f : 1.0f;
    scale.keys = {{0, glm::vec4(1)}, {0.3f, glm::vec4(down, down, 1, 0)}, {DEMO_SECONDS, glm::vec4(down, down, 1, 0)}};
    s.tracks.push_back(scale);
    controller->AddState(std::move(s));
  };
  const float sign = second ? -1.0f : 1.0f;
  state("Rotate", {-130, 0}, {130, 0}, !second, false);
  state("Zoom", {-35 * sign, 35 * sign}, {-130 * sign, 130 * sign}, true, false);
  state("MoveCam", {-55 * sign, -110}, {-55 * sign, 110}, true, false);
  state("Paint", PAINT_PRESS, PAINT_PRESS + glm::vec2(180, 100), !second, true);
  const std::pair<const char*, int> indexes[] = {{"Rotate", TutorialManager::ANI_ROTATE},
                                                 {"Zoom", TutorialManager::ANI_ZOOM},
                                                 {"MoveCam", TutorialManager::ANI_MOVE_CAM},
                                                 {"Paint", TutorialManager::ANI_PAINT}};
  for (const auto& [name, index] : indexes) {
    engine::ui::AnimatorTransition t;
    t.to = name;
    t.conditions.push_back({TutorialManager::ANI_INDEX, engine::ui::ConditionMode::Equals, index});
    controller->AddTransition(std::move(t));
  }
  controller->defaultState = "Rotate";
  return controller;
}

// A full-screen shade holding a centred card; the shade keeps taps off the game below.
SceneObject* PopupCard(Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 size) {
  auto* root = Stretched(scene, name, parent);
  Fill(root, colors::SHADE);
  auto* card = Pinned(scene, "Card", root, {0.5f, 0.5f}, size);
  Fill(card, colors::SURFACE, 32);
  return card;
}

Text* CardText(Scene& scene, SceneObject* card, const char* name, glm::vec2 offsetMin, glm::vec2 offsetMax, int size,
               const Color& color) {
  auto* text = Label(Stretched(scene, name, card, {0, 0}, {1, 1}, offsetMin, offsetMax), "", size, color, true);
  text->bestFit = true;
  text->maxSize = size;
  text->minSize = 18;
  return text;
}

void BuildTutorial(Scene& scene, const GameUi& ui, CameraMovement* camera, bool enabled) {
  auto* tutorial = scene.FindObjectOfType<TutorialManager>(/*includeInactive=*/true);
  if (!tutorial) tutorial = scene.CreateObject("TutorialManager")->AddComponent<TutorialManager>();
  tutorial->enableTuroial = enabled;
  tutorial->tutorialOrderList = {TutorialStep::Zoom,  TutorialStep::Waiting, TutorialStep::MoveCam,
                                 TutorialStep::Waiting, TutorialStep::Paint, TutorialStep::Waiting,
                                 TutorialStep::Rotate};
  tutorial->camMovement = camera;
  tutorial->gameplayUI = ui.gameplayUi;

  // The overlay itself catches no pointers, so the taught gesture reaches the camera.
  auto* container = Stretched(scene, "TutorialUI", ui.canvas);
  tutorial->container = container;
  container->AddComponent<OverlayLeavesWithTheModel>()->gallery = ui.selectionUi;

  auto* demo = Pinned(scene, "Demonstration", container, {0.5f, 0.5f}, {420, 420}, DEMO_PLACE);
  demo->AddComponent<DemonstrationOnAPaintableCube>();
  tutorial->animationContainer = demo;
  auto* first = Circle(scene, "Finger", demo, {0.5f, 0.5f}, FINGER, FINGER_COLOR);
  first->raycastTarget = false;
  auto* firstAnimator = first->Owner()->AddComponent<Animator>();
  firstAnimator->SetController(FingerDemos(false));
  tutorial->animator = firstAnimator;
  auto* second = Circle(scene, "SecondFinger", demo, {0.5f, 0.5f}, FINGER, FINGER_COLOR);
  second->raycastTarget = false;
  second->Owner()->AddComponent<Animator>()->SetController(FingerDemos(true));
  second->Owner()->AddComponent<AniIndexFollower>()->source = firstAnimator;

  auto* board = Stretched(scene, "InstructionBoard", container, {0, 1}, {1, 1}, {24, -250}, {-24, -140});
  Fill(board, colors::SURFACE, 28)->raycastTarget = false;
  // The hint has the board's whole width, so it keeps to two lines in every language. Skip
  // goes with the board, above it at the top right, where the hidden painting controls were.
  tutorial->instructionText =
      CardText(scene, board, "Instruction", {28, 10}, {-28, -10}, 36, colors::INK);
  PhraseButton(scene, "SkipBtn", board, {1, 1}, {260, 64}, {-130, 70}, colors::SURFACE,
               "Tutorial/skipButton", colors::MUTED,
               OnTutorial([](TutorialManager& t) { t.Skip(); }));
  tutorial->instructionBoard = board;

  auto* welcome = PopupCard(scene, "WelcomePopup", container, {600, 440});
  tutorial->notificationPopup = welcome->Parent();
  tutorial->notificationText = CardText(scene, welcome, "Message", {44, 190}, {-44, -50}, 42, colors::INK);
  tutorial->startTutorialBtn =
      PhraseButton(scene, "StartBtn", welcome, {0.5f, 0}, {400, 92}, {0, 140}, colors::ACCENT, "Tutorial/startButton",
                   colors::SURFACE, OnTutorial([](TutorialManager& t) { t.StartTutorial(); }))
          ->Owner();
  PhraseButton(scene, "SkipBtn", welcome, {0.5f, 0}, {400, 72}, {0, 56}, colors::SURFACE, "Tutorial/skipButton",
               colors::MUTED, OnTutorial([](TutorialManager& t) { t.Skip(); }));

  auto* finish = PopupCard(scene, "FinishPopup", container, {600, 400});
  tutorial->notificationPopupFinish = finish->Parent();
  tutorial->notificationTextFinish = CardText(scene, finish, "Message", {44, 150}, {-44, -50}, 40, colors::INK);
  tutorial->finishTutorialBtn =
      PhraseButton(scene, "FinishBtn", finish, {0.5f, 0}, {400, 92}, {0, 80}, colors::ACCENT, "Tutorial/finishButton",
                   colors::SURFACE, OnTutorial([](TutorialManager& t) { t.EndTutorial(); }))
          ->Owner();
  container->SetActive(false);
}

void BuildShare(Scene& scene, const GameUi& ui) {
  scene.CreateObject("ScreenshotSharer")->AddComponent<ScreenshotSharer>();
  scene.CreateObject("Timelapse")->AddComponent<TimelapseRecorder>();

  auto* screen = Stretched(scene, "ShareUI", ui.canvas);
  Fill(screen, colors::SHADE);
  auto* controller = screen->AddComponent<ShareUIController>();
  auto* card = Stretched(scene, "Card", screen, {0, 0}, {1, 1}, {32, 120}, {-32, -120});
  Fill(card, colors::SURFACE, 32);
  // One line, clear of the close button, where the import sheet has its title.
  auto* title =
      PhraseLabel(Stretched(scene, "Title", card, {0, 1}, {1, 1}, {40, -100}, {-128, -20}),
                  "Share/title", 44, colors::ACCENT, true);
  title->wrap = false;
  title->horizontalAlign = engine::ui::HorizontalAlign::Left;
  auto* preview = Stretched(scene, "Preview", card, {0, 0}, {1, 1}, {32, 330}, {-32, -120});
  auto* picture = Fill(preview, colors::BACKGROUND, 16);
  picture->preserveAspect = true;
  picture->raycastTarget = false;
  controller->preview = picture;
  // The message goes in the band between the picture and the status line.
  auto* message = Label(Stretched(scene, "Message", card, {0, 0}, {1, 0}, {32, 246}, {-32, 326}), "", 30, colors::INK, true);
  message->bestFit = true;
  message->maxSize = 30;
  message->minSize = 18;
  controller->messageText = message;
  auto* status = Label(Stretched(scene, "Status", card, {0, 0}, {1, 0}, {32, 150}, {-32, 240}), "", 24,
                       colors::MUTED);
  controller->statusText = status;
  // The picture and the timelapse side by side, each half of the card's width.
  const engine::Ref<ShareUIController> ref(controller);
  ShareChoice(scene, "ShareBtn", card, {0, 0}, {0.5f, 0}, {32, 38}, {-8, 130}, colors::ACCENT,
              "Share/pictureButton", colors::SURFACE, [ref] {
                if (auto* c = ref.Get()) (void)c->SharePNG();
              });
  ShareChoice(scene, "TimelapseBtn", card, {0.5f, 0}, {1, 0}, {8, 38}, {-32, 130},
              colors::BACKGROUND, "Share/timelapseButton", colors::ACCENT, [ref] {
                if (auto* c = ref.Get()) (void)c->ShareTimelapse();
              });
  auto* close = Pinned(scene, "CloseBtn", card, {1, 1}, {64, 64}, {-50, -50});
  MakeButton(close, colors::BACKGROUND, 32)->onClick.AddListener([] {
    if (UIManager::Instance) UIManager::Instance->HideShareUI();
  });
  Glyph(scene, close, "\xE2\x9C\x95", 30, colors::INK);  // ✕
  screen->SetActive(false);

  // The completion screen offers the share screen at its top right, clear of the model.
  if (SceneObject* complete = ui.completeUI) {
    // Wide enough for the longest translation of "Share" at the label's full size.
    auto* share = PhraseButton(scene, "ShareBtn", complete, {1, 1}, {270, 80}, {-155, -70},
                               colors::SURFACE, "Share/button", colors::ACCENT, [] {
                                 if (UIManager::Instance) UIManager::Instance->ShowShareUI();
                               });
    // The finished model is framed below it.
    if (auto* actions = complete->GetComponent<CompletionCard>())
      actions->topControls.emplace_back(share->Owner());
  }

  UIManager& m = *ui.uiManager;
  m.shareUI = screen;
  m.shareUIController = controller;
}

}  // namespace

void BuildTutorialShareUi(Scene& scene, const GameUi& ui, CameraMovement* camera, bool tutorial) {
  BuildTutorial(scene, ui, camera, tutorial);
  BuildShare(scene, ui);
}

}  // namespace tessera
