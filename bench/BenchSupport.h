// What several benchmarks set up the same way: a long save record of a loaded model, and the
// path of a drag over visible cubes of one colour. Does not measure anything.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/persistence/JsonData.h"

namespace engine {
class Camera;
class Engine;
class SceneObject;
}  // namespace engine

namespace tessera {
class ModelCallBack;
class PlayerController;
}

namespace bench {

// The cell that shows the first model of a gallery list (`listObject`, a RecyclingList), with its
// button; null when there is none.
[[nodiscard]] tessera::ModelCallBack* FirstModelCell(engine::SceneObject* listObject);

// Every cube painted but the last of each group, in a shuffled order: the longest save the
// model can have before it is complete, and the heaviest restore (no group is complete). With
// `leaveOneIn` > 0, each group keeps one cube in that many unpainted (at least one): late in a
// game, with cubes of every colour left.
[[nodiscard]] tessera::JsonData PaintedRecord(const engine::SceneObject& root, int leaveOneIn = 0);
// Every cube of every group painted: the model opens finished.
[[nodiscard]] tessera::JsonData FinishedRecord(const engine::SceneObject& root);

// 50000 as "50 000".
[[nodiscard]] std::string CubesText(int cubes);

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 where there is none.
[[nodiscard]] size_t StatusBytes(const char* field);

// The screen points probed for a drag: x in [xFrom, xTo), y in [yFrom, yTo), `step` apart.
struct DragGrid {
  float xFrom, xTo, yFrom, yTo, step;
};

// Screen points of `grid` whose ray meets an unpainted cube first, one point per cube, for the
// colour with the most such cubes (at most `maxCubes` points; with `offUi`, none over the UI):
// the path of a drag. Selects that colour.
[[nodiscard]] std::vector<glm::vec2> OneColourDragPath(engine::Engine& engine, const engine::Camera& camera,
                                                       tessera::PlayerController& player, const DragGrid& grid,
                                                       size_t maxCubes, bool offUi);

}  // namespace bench
