/*
 * Animates a coin with coroutines that advance once per frame. Bounce and Rotate run from Start;
 * GoUp ends the first through the shared stop flag and starts Up, which lifts the coin and then
 * parks it. Heights follow elapsed time, so they take equally long at any frame rate.
 */
#include "game/economy/CoinController.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/MeshCollider.h"
#include "game/economy/CoinManager.h"

namespace tessera {
namespace {
constexpr float HALF_BOUNCE = 0.5f;  // seconds up, and again down
constexpr float BOUNCE_HEIGHT = 0.5f;
constexpr float UP_TIME = 0.5f;
constexpr float UP_HEIGHT = 10.0f;

void SetHeight(engine::Transform& transform, float y) {
  glm::vec3 p = transform.Position();
  p.y = y;
  transform.SetPosition(p);
}
}  // namespace

void CoinController::Start() {
  StartCoroutine(Bounce());
  StartCoroutine(Rotate());
}

void CoinController::GoUp() {
  // Set before Up starts, since Bounce and Up both write the height and would otherwise pull
  // against each other.
  stop = true;
  StartCoroutine(Up());
}

engine::Task CoinController::Bounce() {
  for (;;) {
    // Read again for each bounce. The second leg ends exactly on y0, so the coin does not drift.
    const float y0 = GetTransform().Position().y;
    for (int leg = 0; leg < 2; ++leg) {
      const float from = leg == 0 ? y0 : y0 + BOUNCE_HEIGHT;
      const float to = leg == 0 ? y0 + BOUNCE_HEIGHT : y0;
      float t = 0;
      while (t < HALF_BOUNCE) {
        // Checked before the height is touched, so a stopped bounce leaves the coin where it is
        // and Up rises from there.
        if (stop) co_return;
        t += GetEngine().time.deltaTime;
        // The cap keeps a long frame from overshooting: at 0.2 s per frame t reaches 0.6, the
        // ratio 1.2 becomes 1, and the leg ends exactly at `to`.
        SetHeight(GetTransform(), glm::mix(from, to, std::min(1.0f, t / HALF_BOUNCE)));
        co_await engine::NextFrame{};
      }
    }
  }
}

engine::Task CoinController::Rotate() {
  for (;;) {
    // A fixed step per frame, not scaled by deltaTime. It ignores stop, so the coin keeps spinning
    // as it flies up.
    GetTransform().Rotate(glm::vec3(0, 2, 0));
    co_await engine::NextFrame{};
  }
}

engine::Task CoinController::Up() {
  const float y0 = GetTransform().Position().y;
  float t = 0;
  while (t < UP_TIME) {
    t += GetEngine().time.deltaTime;
    SetHeight(GetTransform(), glm::mix(y0, y0 + UP_HEIGHT, std::min(1.0f, t / UP_TIME)));
    co_await engine::NextFrame{};
  }
  engine::SceneObject* self = Owner();
  // Deactivating stops this task's object, so it comes last.
  if (auto* collider = self->GetComponent<engine::MeshCollider>()) collider->SetEnabled(true);
  self->GetTransform().SetPosition(glm::vec3(0.0f));
  // Without a keeper the coin stays under its present parent and is only deactivated.
  if (auto* keeper = CoinManager::Instance) self->SetParent(keeper->Owner(), true);
  self->SetActive(false);
}

}  // namespace tessera
