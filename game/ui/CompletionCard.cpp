/*
 * Drives what happens around the completion card while it is enabled. OnEnable starts the panel's
 * fade and gives the camera the free band of the screen, measured from the panel and the visible
 * top controls; OnDisable undoes both. The buttons forward to the painting controller, except that
 * PaintAgain goes through the popup, which receives this object as the one to act on. Each action
 * does nothing when the controller or popup it needs is absent.
 */
#include "game/ui/CompletionCard.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/i18n/Localization.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiSystem.h"
#include "game/camera/CameraMovement.h"
#include "game/gallery/PopUpController.h"
#include "game/painting/PlayerController.h"

namespace tessera {
namespace {

// Shown, or about to be: the card's own controls are framed for while the card is being shown,
// before the hierarchy has caught up with it.
bool Showing(const engine::SceneObject* object, const engine::SceneObject* card) {
  // Climbs from the control to the card and stops there, so an inactive parent above the card does
  // not count. A control outside the card never meets it and is judged by the full hierarchy
  // instead.
  for (const engine::SceneObject* o = object; o; o = o->Parent()) {
    if (!o->ActiveSelf()) return false;
    if (o == card) return true;
  }
  return object && object->ActiveInHierarchy();
}

// Lowest and highest screen y of an object's rectangle (pixels, y up).
bool ScreenSpan(engine::ui::UiSystem& ui, engine::SceneObject* object, float& low, float& high) {
  if (!object) return false;
  const engine::ui::Rect local = ui.LocalRectOf(object);
  const glm::mat4 m = ui.ScreenMatrixOf(object);
  // Inverted start values, so the first corner sets both ends.
  low = 1e30f;
  high = -1e30f;
  // Four corners are transformed because a rotated or flipped matrix can make any of them the
  // lowest or highest.
  for (const glm::vec2 corner : {local.min, local.max, glm::vec2(local.min.x, local.max.y),
                                 glm::vec2(local.max.x, local.min.y)}) {
    const float y = (m * glm::vec4(corner, 0.0f, 1.0f)).y;
    low = std::min(low, y);
    high = std::max(high, y);
  }
  return true;
}

}  // namespace

void CompletionCard::WatchAgain() {
  if (PlayerController* p = PlayerController::Current()) p->WatchAgain();
}

void CompletionCard::PaintAgain() {
  PopUpController* popup = PopUpController::Instance;
  if (!popup) return;
  popup->ShowPopUp(true, Owner(), Owner(), PopupType::Delete);
  popup->SetMassage(GetEngine().Get<engine::Localization>().GetTranslation(PAINT_AGAIN_CONFIRM_PHRASE));
}

void CompletionCard::BackToGallery() {
  if (PlayerController* p = PlayerController::Current()) p->BackToGallery();
}

// Reports false when there is no painting controller, as nothing was restarted then.
bool CompletionCard::Unlock() {
  PlayerController* p = PlayerController::Current();
  if (!p) return false;
  p->PaintAgain();
  return true;
}

void CompletionCard::FreeBand(float& bottom, float& top) const {
  bottom = 0;
  top = 1;
  auto* ui = GetEngine().Find<engine::ui::UiSystem>();
  if (!ui) return;
  const float height = ui->ScreenSize().y;
  if (height <= 0) return;
  float low = 0, high = 0;
  // With no visible top control the band reaches up to the screen's edge, less the gap.
  float lowest = height;
  for (const auto& control : topControls)
    if (Showing(control.Get(), Owner()) && ScreenSpan(*ui, control.Get(), low, high))
      lowest = std::min(lowest, low);
  float floor = 0;
  if (Showing(panel.Get(), Owner()) && ScreenSpan(*ui, panel.Get(), low, high)) floor = high;
  // On a screen 1000 pixels high, a panel top at 300 and a lowest control at 900 give 0.316 to
  // 0.884 with the 16 pixel gap.
  bottom = std::clamp((floor + bandGapPixels) / height, 0.0f, 1.0f);
  top = std::clamp((lowest - bandGapPixels) / height, 0.0f, 1.0f);
  // Controls that leave no room between them would give an empty or inverted band; the whole
  // screen is used instead.
  if (top <= bottom) bottom = 0, top = 1;
}

void CompletionCard::OnEnable() {
  if (entranceSeconds > 0 && panel.Get()) StartCoroutine(FadeIn());
  CameraMovement* camera = CameraMovement::Instance;
  if (!camera) return;
  float bottom = 0, top = 1;
  FreeBand(bottom, top);
  (void)camera->ShowFinishedModel(bottom, top, /*ease=*/true);
}

engine::Task CompletionCard::FadeIn() {
  // OnEnable starts this only with a panel set and entranceSeconds above zero; the lookup here and
  // the division below rely on that.
  engine::SceneObject* card = panel.Get();
  auto* group = card->GetComponent<engine::ui::CanvasGroup>();
  if (!group) group = card->AddComponent<engine::ui::CanvasGroup>();
  const double start = GetEngine().time.time;
  for (;;) {
    const double t = (GetEngine().time.time - start) / static_cast<double>(entranceSeconds);
    if (t >= 1) break;
    // Fast at first, then slowing: half the time already gives 0.75.
    group->alpha = static_cast<float>(t * (2 - t));  // eased out
    co_await engine::NextFrame{};
  }
  // The loop leaves before writing its last value, so full opacity is set here.
  group->alpha = 1;
}

void CompletionCard::OnDisable() {
  // Hidden half-way through its fade: never left half-clear.
  if (auto* card = panel.Get())
    if (auto* group = card->GetComponent<engine::ui::CanvasGroup>()) group->alpha = 1;
  // The card goes with the finished model's showing: the camera is the player's again.
  if (CameraMovement* camera = CameraMovement::Instance) camera->StopTurntable();
}

}  // namespace tessera
