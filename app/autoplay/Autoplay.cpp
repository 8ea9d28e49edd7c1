#include "app/autoplay/Autoplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/io/Settings.h"
#include "engine/math/Euler.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/RecyclingList.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/painting/PlayerController.h"
#include "game/services/HouseAdProvider.h"
#include "game/ui/UIManager.h"

namespace tessera {

namespace {

constexpr int FINGER = 0;
// Two touches closer than this in time make a double tap, which zooms; every touch waits it out.
constexpr double TOUCH_GAP_SECONDS = 0.3;
// A turn moves the finger at most this far per frame (the camera ignores steps under 5 pixels).
constexpr float TURN_STEP_PIXELS = 10;
// A cube face counts as turned to the camera above this cosine.
constexpr float FACING_COSINE = 0.2f;
constexpr int HOLD_FRAMES_MAX = 120;

// Views to try, as yaw and pitch offsets from the opening view: around the equator first, then
// from above and below.
std::vector<std::pair<double, double>> ViewSchedule() {
  std::vector<std::pair<double, double>> views;
  for (double pitch : {0.0, 30.0, -30.0}) {
    for (int k = 0; k < 8; ++k) views.emplace_back(45.0 * k, pitch);
  }
  for (double pitch : {60.0, -60.0}) {
    for (int k = 0; k < 4; ++k) views.emplace_back(45.0 + 90.0 * k, pitch);
  }
  views.emplace_back(0.0, 85.0);
  views.emplace_back(0.0, -85.0);
  return views;
}

}  // namespace

engine::Input& Autoplay::GetInput() const { return GetEngine().Get<engine::Input>(); }

void Autoplay::Touch(engine::Input& input, glm::vec2 at, engine::TouchPhase phase) {
  input.PushTouch(FINGER, at, phase);
  // A platform that reports the mouse itself does not turn touches into mouse events; the game
  // reads the pointer, so the autoplayer moves it too.
  if (input.simulateMouseWithTouches) return;
  input.PushMouseMove(at, at - lastTouch_);
  lastTouch_ = at;
  if (phase == engine::TouchPhase::Began) input.PushMouseButton(engine::MOUSE_BUTTON_LEFT, true);
  if (phase == engine::TouchPhase::Ended) input.PushMouseButton(engine::MOUSE_BUTTON_LEFT, false);
}

void Autoplay::Start() {
  completeRebuild_ = PlayerController::CompleteRebuild.Connect([this] { rebuilt_ = true; });
  StartCoroutine(Run());
}

void Autoplay::Finish(bool completed, std::string failure) {
  if (report_.finished) return;
  report_.finished = true;
  report_.completed = completed;
  report_.failure = std::move(failure);
  report_.frames = GetEngine().time.frameCount - startFrame_;
  report_.gameSeconds = GetEngine().time.time - startTime_;
  if (!completed && !report_.stoppedAtLimit) engine::LogWarning("Autoplay gave up: ", report_.failure);
  finished.Raise(report_);
}

engine::Task Autoplay::Run() {
  if (!wholePack) {
    co_await PlayOne();
    reports_.push_back(report_);
    done_ = true;
    co_return;
  }
  // The whole pack, one model after another.
  for (;;) {
    co_await PlayOne();
    reports_.push_back(report_);
    const int next = report_.modelIndex + 1;
    CharacterManager* packs = CharacterManager::Instance;
    if (!report_.completed || !packs || next >= packs->ModelCount(report_.packIndex)) break;
    co_await BackToGallery();
    if (!report_.completed) {  // the card would not let go
      reports_.back() = report_;
      break;
    }
    packIndex = report_.packIndex;
    modelIndex = next;
    report_ = AutoplayReport{};
    rebuilt_ = false;
  }
  // The last report stands for the run: completed only when every model was.
  for (const AutoplayReport& r : reports_)
    if (!r.completed) {
      report_.completed = false;
      if (report_.failure.empty()) report_.failure = r.modelName + ": " + r.failure;
    }
  done_ = true;
}

engine::Task Autoplay::PlayOne() {
  co_await Pick();
  if (report_.finished) co_return;
  co_await PaintAll();
  if (report_.finished) co_return;
  if (report_.alreadyCompleted) {
    Finish(true, "");
    co_return;
  }
  // The game replays the model cube by cube, then shows the completion screen.
  const int64_t patience = GetEngine().time.frameCount + stallFrames;
  while (!rebuilt_ && GetEngine().time.frameCount < patience) co_await engine::NextFrame{};
  if (!rebuilt_) {
    Finish(false, "the model was painted but the rebuild never ended");
    co_return;
  }
  co_await engine::WaitForSeconds{completionViewSeconds};
  Finish(true, "");
}

// The completion card's "back to gallery", tapped as a player would.
engine::Task Autoplay::BackToGallery() {
  engine::ui::Button* back = nullptr;
  if (UIManager* screens = UIManager::Instance)
    if (engine::SceneObject* card = screens->completeUI.Get(); card && card->ActiveInHierarchy())
      for (engine::ui::Button* b : card->GetComponentsInChildren<engine::ui::Button>())
        if (b->Owner()->Name() == "BackToGallery" && b->Owner()->ActiveInHierarchy()) back = b;
  if (!back) {
    report_.completed = false;
    report_.failure = "the completion card offers no way back to the gallery";
    co_return;
  }
  back->Click();
  co_await engine::NextFrame{};
}

// An interstitial shown on the way back to the gallery covers the next model: the back key
// closes it.
engine::Task Autoplay::DismissAdvertisement() {
  // Before the search of the whole scene, which runs before every stroke.
  if (CharacterSelectManager::hasSelect) co_return;
  bool showing = false;
  for (HouseAdProvider* house : GetScene().FindObjectsOfType<HouseAdProvider>(false))
    showing = showing || house->ShowingInterstitial();
  if (!showing) co_return;
  GetInput().PushKey(engine::Key::Escape, true);
  co_await engine::NextFrame{};
  GetInput().PushKey(engine::Key::Escape, false);
  co_await engine::NextFrame{};
}

// --- Picking -------------------------------------------------------------------------------------

engine::Task Autoplay::Pick() {
  // The gallery is up once its screen shows with its lists built.
  for (int frames = 0;; ++frames) {
    auto* gallery = CharacterSelectManager::Instance;
    engine::SceneObject* screen = UIManager::Instance ? UIManager::Instance->selectionUi.Get() : nullptr;
    if (gallery && CharacterManager::Instance && screen && screen->ActiveInHierarchy() &&
        !CharacterSelectManager::hasSelect && gallery->modelScrollTab.count(CharacterSelectManager::ALL_LIST_KEY))
      break;
    if (frames > 600) {
      Finish(false, "the gallery never came up");
      co_return;
    }
    co_await engine::NextFrame{};
  }
  CharacterManager& packs = *CharacterManager::Instance;
  const int pack = packIndex >= 0 ? packIndex : packs.ValidPackIndex();
  const int model = modelIndex >= 0 ? modelIndex : packs.ValidModelIndex();
  const ModelInPack* entry = packs.Model(pack, model);
  if (!entry) {
    Finish(false, "there is no model " + std::to_string(model + 1) + " in pack " + std::to_string(pack + 1));
    co_return;
  }
  report_.packIndex = pack;
  report_.modelIndex = model;
  report_.packName = packs.characterPacks[static_cast<size_t>(pack)].packName;
  report_.modelName = entry->modelName;

  // The all-models list holds the packs one after the other.
  int item = model;
  for (int p = 0; p < pack; ++p) item += packs.ModelCount(p);
  engine::SceneObject* listObject =
      CharacterSelectManager::Instance->modelScrollTab.at(CharacterSelectManager::ALL_LIST_KEY).Get();
  auto* list = listObject ? listObject->GetComponent<engine::ui::RecyclingList>() : nullptr;
  if (!list) {
    Finish(false, "the gallery has no model list");
    co_return;
  }
  // The list may not know its viewport in the gallery's first frames (it cannot scroll then):
  // ask again until the item's cell is placed.
  ModelCallBack* cell = nullptr;
  for (int attempt = 0; attempt < 30 && !cell; ++attempt) {
    list->ScrollTo(item);
    co_await engine::NextFrame{};
    for (size_t i = 0; i < list->Cells().size() && !cell; ++i)
      if (engine::SceneObject* o = list->Cells()[i].Get())
        if (auto* c = o->GetComponent<ModelCallBack>(); c && c->thisPackIndex == pack && c->thisModelIndex == model)
          cell = c;
  }
  if (!cell || !cell->btnComponent.Get()) {
    Finish(false, "the gallery shows no cell for " + report_.modelName);
    co_return;
  }
  if (!cell->hasUnlock) {
    // Autoplay plays what it is asked to; the unlock is kept like one bought with an advertisement.
    GetEngine().GetSettings().SetInt(entry->modelName, 1);
    cell->SetUnlocked(true);
  }
  startFrame_ = GetEngine().time.frameCount;
  startTime_ = GetEngine().time.time;
  cell->btnComponent->Click();
  for (int frames = 0; !PlayerController::isPlay; ++frames) {
    if (frames > 3000) {
      PlayerController* pc = PlayerController::Current();
      Finish(false, "the model did not open" + (pc && !pc->LastLoadError().empty() ? ": " + pc->LastLoadError() : ""));
      co_return;
    }
    co_await engine::NextFrame{};
  }
  co_await engine::WaitForSeconds{0.5f};  // the loading screen fades out
}

// --- Painting ------------------------------------------------------------------------------------

std::vector<CubeController*> Autoplay::Remaining(const ColorController& group) const {
  std::vector<CubeController*> cubes;
  for (const auto& ref : group.listCubeRemains)
    if (CubeController* cube = ref.Get(); cube && !cube->hasColored) cubes.push_back(cube);
  return cubes;
}

int Autoplay::RemainingCubes() const {
  int remaining = 0;
  if (engine::SceneObject* root = PlayerController::currentModel.Get())
    for (const auto& child : root->Children())
      if (auto* group = child->GetComponent<ColorController>()) remaining += static_cast<int>(Remaining(*group).size());
  return remaining;
}

std::vector<Autoplay::VisibleCube> Autoplay::FindVisible(engine::Engine& engine, const engine::Camera& camera,
                                                         const std::vector<CubeController*>& cubes, float maxDistance) {
  std::vector<VisibleCube> visible;
  const engine::Input& input = engine.Get<engine::Input>();
  const glm::vec2 screen = input.ScreenSize();
  const glm::vec3 towardCamera = -camera.ScreenPointToRay(screen * 0.5f).direction;
  engine::Physics& physics = engine.Get<engine::Physics>();
  for (CubeController* cube : cubes) {
    const engine::Transform& t = cube->GetTransform();
    const glm::vec3 centre = t.Position();
    const glm::vec3 half = t.LossyScale() * 0.49f;
    std::array<std::pair<float, size_t>, 6> faces{};
    const std::array<glm::vec3, 3> axes{glm::normalize(t.Right()), glm::normalize(t.Up()), glm::normalize(t.Forward())};
    for (size_t f = 0; f < 6; ++f) faces[f] = {glm::dot(axes[f / 2], towardCamera) * (f % 2 == 0 ? 1.0f : -1.0f), f};
    std::sort(faces.begin(), faces.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
    // The centre of each face turned to the camera, then points around it.
    std::vector<glm::vec3> points;
    for (const auto& [facing, f] : faces) {
      if (facing < FACING_COSINE) break;
      const size_t a = f / 2;
      const glm::vec3 n = axes[a] * (f % 2 == 0 ? 1.0f : -1.0f);
      const glm::vec3 u = axes[(a + 1) % 3] * half[static_cast<glm::length_t>((a + 1) % 3)];
      const glm::vec3 v = axes[(a + 2) % 3] * half[static_cast<glm::length_t>((a + 2) % 3)];
      const glm::vec3 c = centre + n * half[static_cast<glm::length_t>(a)];
      for (const glm::vec2 o : {glm::vec2(0), glm::vec2(0.5f, 0), glm::vec2(-0.5f, 0), glm::vec2(0, 0.5f), glm::vec2(0, -0.5f)})
        points.push_back(c + u * o.x + v * o.y);
    }
    for (const glm::vec3& point : points) {
      const glm::vec2 at = glm::vec2(camera.WorldToScreenPoint(point));
      if (at.x < 2 || at.y < 2 || at.x > screen.x - 2 || at.y > screen.y - 2) continue;
      // The ray before the UI: asking the UI lays out every screen, a ray is a lookup in the
      // tree, and most points fail on the ray. The same point wins either way.
      engine::RaycastHit hit;
      if (physics.Raycast(camera.ScreenPointToRay(at), hit, maxDistance) &&
          hit.object == cube->Owner() && !input.IsPointerOverUi(at)) {
        visible.push_back({cube, at});
        break;
      }
    }
  }
  return visible;
}

engine::Task Autoplay::PaintAll() {
  PlayerController* pc = PlayerController::Current();
  engine::SceneObject* root = PlayerController::currentModel.Get();
  if (!pc || !root) {
    Finish(false, "no model on screen");
    co_return;
  }
  for (const auto& child : root->Children())
    for (const auto& cube : child->Children())
      if (cube->GetComponent<CubeController>()) ++report_.cubesTotal;
  const int remainingAtStart = RemainingCubes();
  if (remainingAtStart == 0) {
    // Progress kept from an earlier game: the model opens finished.
    report_.alreadyCompleted = true;
    co_return;
  }

  const std::vector<std::pair<double, double>> views = ViewSchedule();
  const double yaw0 = pc->cameraMovement.Get() ? pc->cameraMovement->x : 0;
  const double pitch0 = pc->cameraMovement.Get() ? pc->cameraMovement->y : 0;
  size_t nextView = 1;  // the opening view is views[0]
  size_t viewsWithoutPaint = 0;
  int64_t lastProgressFrame = GetEngine().time.frameCount;
  int lastRemaining = remainingAtStart;
  std::set<std::pair<int, int>> searched;  // views the search turned to since the last paint

  while (true) {
    co_await DismissAdvertisement();
    const int remaining = RemainingCubes();
    report_.cubesPainted = remainingAtStart - remaining;
    if (remaining == 0) co_return;
    if (paintLimit >= 0 && report_.cubesPainted >= paintLimit) {
      report_.stoppedAtLimit = true;
      Finish(false, "");
      co_return;
    }
    if (remaining != lastRemaining) {
      lastRemaining = remaining;
      lastProgressFrame = GetEngine().time.frameCount;
    } else if (GetEngine().time.frameCount - lastProgressFrame > stallFrames) {
      Finish(false, std::to_string(remaining) + " cubes left unpainted: no progress for " + std::to_string(stallFrames) + " frames");
      co_return;
    }
    engine::Camera* camera = engine::Camera::Main();
    if (!camera || !PlayerController::isPlay) {
      Finish(false, "painting stopped before the model was done");
      co_return;
    }

    // The selected colour first, then the others in palette order.
    std::vector<int> order;
    order.push_back(pc->currentColorIndex);
    for (size_t i = 0; i < root->ChildCount(); ++i)
      if (static_cast<int>(i) != pc->currentColorIndex) order.push_back(static_cast<int>(i));
    std::vector<VisibleCube> visible;
    int colour = -1;
    for (int c : order) {
      if (c < 0 || static_cast<size_t>(c) >= root->ChildCount()) continue;
      auto* group = root->GetChild(static_cast<size_t>(c))->GetComponent<ColorController>();
      if (!group) continue;
      std::vector<CubeController*> cubes = Remaining(*group);
      if (cubes.empty()) continue;
      visible = FindVisible(GetEngine(), *camera, cubes, PlayerController::PAINT_RAY_DISTANCE);
      if (!visible.empty()) {
        colour = c;
        break;
      }
    }

    if (colour < 0) {
      if (viewsWithoutPaint < views.size()) {
        const auto& [yaw, pitch] = views[nextView++ % views.size()];
        ++viewsWithoutPaint;
        co_await TurnTo(yaw0 + yaw, pitch0 + pitch);
        continue;
      }
      // The round of views is done and cubes are left: look for a view that shows one of them.
      double yaw = 0;
      double pitch = 0;
      if (!FindViewOfRemaining(yaw, pitch, searched)) {
        Finish(false, std::to_string(remaining) + " cubes cannot be seen from any view");
        co_return;
      }
      co_await TurnTo(yaw, pitch);
      continue;
    }
    viewsWithoutPaint = 0;
    searched.clear();
    if (colour != pc->currentColorIndex) {
      // What a tap on the palette's button does.
      pc->ChangeColorIndex(colour, true, false);
      co_await engine::NextFrame{};
    }
    // Rows from the top, alternating direction, so the finger sweeps the model like a brush.
    constexpr float ROW_PIXELS = 24;
    std::sort(visible.begin(), visible.end(), [](const VisibleCube& a, const VisibleCube& b) {
      const int ra = static_cast<int>(std::floor(a.screen.y / ROW_PIXELS));
      const int rb = static_cast<int>(std::floor(b.screen.y / ROW_PIXELS));
      if (ra != rb) return ra > rb;
      return (ra % 2 == 0) ? a.screen.x < b.screen.x : a.screen.x > b.screen.x;
    });
    if (paintLimit >= 0) visible.resize(std::min(visible.size(), static_cast<size_t>(paintLimit - report_.cubesPainted)));
    std::vector<glm::vec2> points;
    points.reserve(visible.size());
    for (const VisibleCube& v : visible) points.push_back(v.screen);
    co_await Stroke(std::move(points));
  }
}

engine::Task Autoplay::Stroke(std::vector<glm::vec2> points) {
  engine::Input& input = GetInput();
  Touch(input, points.front(), engine::TouchPhase::Began);
  co_await engine::NextFrame{};
  // The camera hands the touch to painting after its hold time.
  for (int frames = 0; PlayerController::canMove && frames < HOLD_FRAMES_MAX; ++frames) co_await engine::NextFrame{};
  for (size_t i = 1; i < points.size(); ++i) {
    Touch(input, points[i], engine::TouchPhase::Moved);
    co_await engine::NextFrame{};
  }
  Touch(input, points.back(), engine::TouchPhase::Ended);
  ++report_.strokes;
  co_await engine::WaitForSeconds{static_cast<float>(TOUCH_GAP_SECONDS)};
}

bool Autoplay::ShowsToward(engine::Physics& physics, const CubeController& cube, const glm::vec3& toCamera) {
  const engine::Transform& t = cube.GetTransform();
  const glm::vec3 centre = t.Position();
  const glm::vec3 half = t.LossyScale() * 0.5f;
  const std::array<glm::vec3, 3> axes{glm::normalize(t.Right()), glm::normalize(t.Up()), glm::normalize(t.Forward())};
  engine::RaycastHit hit;
  for (size_t a = 0; a < 3; ++a)
    for (float side : {1.0f, -1.0f}) {
      const glm::vec3 n = axes[a] * side;
      if (glm::dot(n, toCamera) < FACING_COSINE) continue;
      const float reach = half[static_cast<glm::length_t>(a)];
      // Rays that start inside a box ignore it: this one meets only a neighbour covering the face.
      if (physics.Raycast(engine::Ray(centre, n), hit, reach * 1.5f)) continue;
      // A window as wide as half the face, not a pinhole: a finger has to find it.
      const glm::vec3 u = axes[(a + 1) % 3] * half[static_cast<glm::length_t>((a + 1) % 3)];
      const glm::vec3 v = axes[(a + 2) % 3] * half[static_cast<glm::length_t>((a + 2) % 3)];
      const glm::vec3 c = centre + n * (reach * 1.02f);
      bool clear = true;
      for (const glm::vec2 o : {glm::vec2(0), glm::vec2(0.5f, 0), glm::vec2(-0.5f, 0), glm::vec2(0, 0.5f), glm::vec2(0, -0.5f)})
        if (physics.Raycast(engine::Ray(c + u * o.x + v * o.y, toCamera), hit)) {
          clear = false;
          break;
        }
      if (clear) return true;
    }
  return false;
}

bool Autoplay::FindViewOfRemaining(double& yaw, double& pitch, std::set<std::pair<int, int>>& tried) const {
  PlayerController* pc = PlayerController::Current();
  CameraMovement* movement = pc ? pc->cameraMovement.Get() : nullptr;
  engine::Camera* camera = engine::Camera::Main();
  engine::SceneObject* root = PlayerController::currentModel.Get();
  if (!movement || !camera || !root) return false;
  std::vector<CubeController*> cubes;
  for (const auto& child : root->Children())
    if (auto* group = child->GetComponent<ColorController>())
      for (CubeController* cube : Remaining(*group))
        if (cubes.size() < 400) cubes.push_back(cube);
  engine::Physics& physics = GetEngine().Get<engine::Physics>();
  // Directions toward the viewer: every 15 degrees (the views the tool that made the model keeps
  // cubes for), then a finer sweep.
  int best = 0;
  std::pair<int, int> bestView;
  glm::vec3 bestDirection(0.0f);
  for (int stepDegrees : {15, 5}) {
    std::vector<int> pitches;
    for (int p = -75; p <= 75; p += stepDegrees) pitches.push_back(p);
    for (int p : {80, 85}) {
      pitches.push_back(p);
      pitches.push_back(-p);
    }
    for (int p : pitches)
      for (int w = 0; w < 360; w += stepDegrees) {
        if (tried.contains({w, p})) continue;
        const float pr = glm::radians(static_cast<float>(p));
        const float wr = glm::radians(static_cast<float>(w));
        const glm::vec3 toCamera(std::cos(pr) * std::sin(wr), std::sin(pr), std::cos(pr) * std::cos(wr));
        int seen = 0;
        for (CubeController* cube : cubes)
          if (ShowsToward(physics, *cube, toCamera)) ++seen;
        if (seen > best) {
          best = seen;
          bestView = {w, p};
          bestDirection = toCamera;
        }
      }
    if (best > 0) break;
  }
  if (best == 0) return false;
  tried.insert(bestView);
  return CameraAnglesFor(-bestDirection, yaw, pitch);
}

bool Autoplay::CameraAnglesFor(const glm::vec3& view, double& yaw, double& pitch) const {
  PlayerController* pc = PlayerController::Current();
  CameraMovement* movement = pc ? pc->cameraMovement.Get() : nullptr;
  engine::Camera* camera = engine::Camera::Main();
  if (!movement || !camera) return false;
  // The rig turns the camera by pitch then yaw; its view in rig space stays the same.
  const glm::vec3 now = camera->ScreenPointToRay(GetInput().ScreenSize() * 0.5f).direction;
  const glm::vec3 local =
      glm::inverse(engine::QuatFromEuler(glm::vec3(static_cast<float>(movement->y), static_cast<float>(movement->x), 0.0f))) *
      now;
  // Yaw leaves the height of the view alone: find the pitch first, then the yaw.
  double bestPitch = 0;
  float bestError = 2;
  for (double p = -89.0; p <= 89.0; p += 0.05) {
    const glm::vec3 v = engine::QuatFromEuler(glm::vec3(static_cast<float>(p), 0.0f, 0.0f)) * local;
    const float error = std::abs(v.y - view.y);
    if (error < bestError) {
      bestError = error;
      bestPitch = p;
    }
  }
  if (bestError > 0.01f) return false;
  const glm::vec3 v = engine::QuatFromEuler(glm::vec3(static_cast<float>(bestPitch), 0.0f, 0.0f)) * local;
  const double want = glm::degrees(std::atan2(static_cast<double>(view.x), static_cast<double>(view.z)));
  const double have = glm::degrees(std::atan2(static_cast<double>(v.x), static_cast<double>(v.z)));
  // The nearest such yaw: the camera's yaw is not wrapped.
  yaw = movement->x + std::remainder(want - have - movement->x, 360.0);
  pitch = bestPitch;
  return true;
}

// --- Turning the camera --------------------------------------------------------------------------

bool Autoplay::FindTurnStart(glm::vec2& start) const {
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) return false;
  const engine::Input& input = GetInput();
  const glm::vec2 screen = input.ScreenSize();
  engine::Physics& physics = GetEngine().Get<engine::Physics>();
  const PlayerController* pc = PlayerController::Current();
  // From the middle outwards: the middle leaves room for the drag on every side.
  for (int ring = 0; ring <= 4; ++ring)
    for (int dy = -ring; dy <= ring; ++dy)
      for (int dx = -ring; dx <= ring; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
        const glm::vec2 at = screen * 0.5f + glm::vec2(dx * screen.x, dy * screen.y) * 0.08f;
        if (input.IsPointerOverUi(at)) continue;
        engine::RaycastHit hit;
        if (physics.Raycast(camera->ScreenPointToRay(at), hit, CameraMovement::CHECK_TOUCH_DISTANCE) && hit.object)
          if (const auto* cube = hit.object->GetComponent<CubeController>();
              cube && !cube->hasColored && pc && cube->colorIndex == pc->currentColorIndex)
            continue;
        start = at;
        return true;
      }
  return false;
}

engine::Task Autoplay::Drag(glm::vec2 from, glm::vec2 to) {
  // The camera only follows steps of more than ROTATE_MIN_STEP_PIXELS, so a short turn overshoots
  // and comes back: two long steps whose sum is the short one.
  std::vector<glm::vec2> path;
  const glm::vec2 move = to - from;
  const float length = glm::length(move);
  constexpr float SHORTEST = 7;
  if (length < SHORTEST) {
    const glm::vec2 along = length > 1e-3f ? move / length : glm::vec2(1.0f, 0.0f);
    path = {to + along * SHORTEST, to};
  } else {
    const int steps = std::max(1, static_cast<int>(std::ceil(length / TURN_STEP_PIXELS)));
    for (int k = 1; k <= steps; ++k) path.push_back(from + move * (static_cast<float>(k) / static_cast<float>(steps)));
  }
  engine::Input& input = GetInput();
  Touch(input, from, engine::TouchPhase::Began);
  co_await engine::NextFrame{};
  for (const glm::vec2& at : path) {
    Touch(input, at, engine::TouchPhase::Moved);
    co_await engine::NextFrame{};
  }
  Touch(input, path.back(), engine::TouchPhase::Ended);
  co_await engine::WaitForSeconds{static_cast<float>(TOUCH_GAP_SECONDS)};
}

engine::Task Autoplay::TurnTo(double yaw, double pitch) {
  PlayerController* pc = PlayerController::Current();
  CameraMovement* camera = pc ? pc->cameraMovement.Get() : nullptr;
  if (!camera) co_return;
  ++report_.turns;
  const glm::vec2 screen = GetInput().ScreenSize();
  for (int attempt = 0; attempt < 12; ++attempt) {
    const double dYaw = yaw - camera->x;
    const double dPitch = pitch - camera->y;
    if (std::abs(dYaw) < 0.25 && std::abs(dPitch) < 0.25) co_return;
    glm::vec2 from;
    if (!FindTurnStart(from)) co_return;
    // A drag turns by pixels × speed × frame time degrees (yaw flips when the camera is upside down).
    const double dt = std::max(1e-4, static_cast<double>(GetEngine().time.FixedStep()));
    const double sign = camera->xsign < 0 ? -1.0 : 1.0;
    glm::vec2 move(static_cast<float>(dYaw / (sign * camera->xSpeed * dt)),
                   static_cast<float>(-dPitch / (camera->ySpeed * dt)));
    // Long turns come in screen-sized pieces: the finger stays on the screen.
    const glm::vec2 to = glm::clamp(from + move, glm::vec2(20.0f), screen - 20.0f);
    co_await Drag(from, to);
  }
}

}  // namespace tessera
