/*
 * Prepares benchmark input from a loaded game: a gallery cell, save records and a drag path. The
 * two record functions share RecordLeaving and differ only in how many cubes of each group stay
 * unpainted; they read the model's object tree and do not change it. OneColourDragPath probes the
 * scene through physics, and also switches the player to the colour it picked, so the path and the
 * selection belong together.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/UiSystem.h"
#include "game/model/ColorController.h"
#include "game/gallery/ModelCallBack.h"
#include "game/model/CubeController.h"
#include "game/painting/PlayerController.h"

namespace bench {

tessera::ModelCallBack* FirstModelCell(engine::SceneObject* listObject) {
  auto* list = listObject ? listObject->GetComponent<engine::ui::RecyclingList>() : nullptr;
  // Cells are matched by the item they currently show, not by their position, since a recycling
  // list reuses them. A null list ends the loop at once.
  for (size_t i = 0; list && i < list->Cells().size(); ++i)
    if (list->ItemOfCell(i) == 0)
      if (auto* o = list->Cells()[i].Get())
        if (auto* cell = o->GetComponent<tessera::ModelCallBack>(); cell && cell->btnComponent)
          return cell;
  return nullptr;
}

namespace {

// Each group's cubes painted but for `left(n)` of its n, in a shuffled order.
template <class Left>
tessera::JsonData RecordLeaving(const engine::SceneObject& root, Left left) {
  tessera::JsonData data;
  data.modelIndex = data.packModelIndex = 1;
  auto& cubes = data.listColoredObjectIndex.emplace();
  auto& groups = data.listColorObject.emplace();
  for (size_t g = 0; g < root.ChildCount(); ++g) {
    // A child without a ColorController still gets an empty entry, which keeps positions in
    // `groups` equal to child indices.
    tessera::ColoredObject entry({}, static_cast<int>(g), {0.8f, 0.3f, 0.3f, 1});
    if (auto* group = root.GetChild(g)->GetComponent<tessera::ColorController>()) {
      const int n = static_cast<int>(group->listCubeRemains.size());
      // An empty group with one cube to leave gives a bound of -1, so nothing is added.
      for (int c = 0; c < n - left(n); ++c) {
        entry.listColored.push_back(c);
        cubes.push_back({static_cast<int>(g), c});
      }
    }
    groups.push_back(std::move(entry));
  }
  // The fixed seed repeats the same order from run to run, so timings compare like with like.
  std::mt19937 rng(7);
  std::shuffle(cubes.begin(), cubes.end(), rng);
  for (auto& g : groups) std::shuffle(g.listColored.begin(), g.listColored.end(), rng);
  return data;
}

}  // namespace

tessera::JsonData PaintedRecord(const engine::SceneObject& root, int leaveOneIn) {
  // With `leaveOneIn` 4, a group of 10 keeps 10 / 4 = 2 cubes and a group of 3 keeps the minimum
  // of 1.
  return RecordLeaving(root,
                       [&](int n) { return leaveOneIn > 0 ? std::max(1, n / leaveOneIn) : 1; });
}

tessera::JsonData FinishedRecord(const engine::SceneObject& root) {
  return RecordLeaving(root, [](int) { return 0; });
}

std::string CubesText(int cubes) {
  const std::string digits = std::to_string(cubes);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For "50000" the space falls before index 2, where 5 - 2 = 3 digits remain. The test on `i`
    // prevents a leading space in "500".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

size_t StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  // The colon in the key makes the whole field name match. The number is in kB, hence the factor
  // 1024; stoull skips the padding and stops at the unit.
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0)
      return static_cast<size_t>(std::stoull(line.substr(key.size()))) * 1024;
  return 0;
}

std::vector<glm::vec2> OneColourDragPath(engine::Engine& engine, const engine::Camera& camera,
                                         tessera::PlayerController& player, const DragGrid& grid,
                                         size_t maxCubes, bool offUi) {
  auto& physics = engine.Get<engine::Physics>();
  auto& ui = engine.Get<engine::ui::UiSystem>();
  std::map<int, std::vector<std::pair<glm::vec2, const tessera::CubeController*>>> byColour;
  for (float y = grid.yFrom; y < grid.yTo; y += grid.step)
    for (float x = grid.xFrom; x < grid.xTo; x += grid.step) {
      const glm::vec2 point(x, y);
      engine::RaycastHit hit;
      if (!physics.Raycast(camera.ScreenPointToRay(point), hit, tessera::PlayerController::PAINT_RAY_DISTANCE))
        continue;
      const auto* cube = hit.object ? hit.object->GetComponent<tessera::CubeController>() : nullptr;
      if (cube && !cube->hasColored && !(offUi && ui.IsPointerOverUi(point)))
        byColour[cube->colorIndex].emplace_back(point, cube);
    }
  int best = -1;
  size_t bestCount = 0;
  for (auto& [colour, hits] : byColour) {
    // Counts distinct cubes, not hits: nine points on two cubes lose to three points on three. On
    // a tie the lower colour index stays, as the map is ordered.
    std::set<const tessera::CubeController*> unique;
    for (auto& h : hits) unique.insert(h.second);
    if (unique.size() > bestCount) {
      bestCount = unique.size();
      best = colour;
    }
  }
  std::vector<glm::vec2> path;
  std::set<const tessera::CubeController*> used;
  // Points keep the probing order, row by row, and each cube contributes the first point that hit
  // it.
  for (auto& [point, cube] : byColour[best])
    if (used.insert(cube).second && path.size() < maxCubes) path.push_back(point);
  player.ChangeColorIndex(best, true, false);
  return path;
}

}  // namespace bench
