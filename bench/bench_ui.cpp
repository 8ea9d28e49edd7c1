// UI costs: laying out and collecting the draw list, the hit test, and scrolling a recycling list.
// Ratios to read: cost per UI object should stay flat as the UI grows, the hit test should not
// notice a big 3D scene beside the canvas, and a scroll step should not grow with the item count.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Core.h"
#include "engine/io/Paths.h"
#include "engine/render/Display.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ListCell.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

using namespace engine;
using namespace engine::ui;

void Quiet() {
  paths::SetPersistentDataPath("/tmp/tessera-bench");
  log::SetStderrEnabled(false);
}

SceneObject* Rect(Scene& s, SceneObject* parent, glm::vec2 anchor, glm::vec2 size, glm::vec2 pos) {
  auto* o = s.CreateObject("rect", parent);
  o->AddComponent<RectTransform>()->Pin(anchor, size, pos);
  return o;
}

// A gallery-like screen: `cells` model cells (image, button, label, lock), in a grid.
SceneObject* BuildScreen(Engine& eng, int cells) {
  Scene& s = eng.GetScene();
  auto* canvasObject = s.CreateObject("Canvas");
  canvasObject->AddComponent<Canvas>();
  auto* screen = Rect(s, canvasObject, {0.5f, 0.5f}, {720, 1280}, {0, 0});
  for (int i = 0; i < cells; ++i) {
    const glm::vec2 pos(-270.0f + 180.0f * static_cast<float>(i % 4),
                        560.0f - 40.0f * static_cast<float>(i / 4 % 30));
    auto* cell = Rect(s, screen, {0.5f, 0.5f}, {160, 36}, pos);
    cell->AddComponent<Image>()->cornerRadius = 8;
    cell->AddComponent<Button>();
    auto* label = Rect(s, cell, {0.5f, 0.5f}, {150, 30}, {0, 0})->AddComponent<Text>();
    label->SetText("Model " + std::to_string(i));
    label->fontSize = 20;
    label->raycastTarget = false;
    Rect(s, cell, {1, 1}, {12, 12}, {-8, -8})->AddComponent<Image>();
  }
  return canvasObject;
}

void BM_UiDrawList(benchmark::State& state) {
  Quiet();
  Engine eng;
  const int cells = static_cast<int>(state.range(0));
  BuildScreen(eng, cells);
  auto& ui = eng.Get<UiSystem>();
  (void)ui.BuildDrawList();  // bakes the glyphs once
  size_t items = 0;
  for (auto _ : state) {
    const auto& list = ui.BuildDrawList();
    items = list.items.size();
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["per_ui_object"] = benchmark::Counter(
      static_cast<double>(cells * 3),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UiDrawList)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_UiHitTest(benchmark::State& state) {
  Quiet();
  Engine eng;
  const int cells = static_cast<int>(state.range(0));
  const int sceneObjects = static_cast<int>(state.range(1));
  BuildScreen(eng, cells);
  {
    Scene::CreationBatch batch(eng.GetScene());
    for (int i = 0; i < sceneObjects; ++i) eng.GetScene().CreateObject("cube");
  }
  auto& ui = eng.Get<UiSystem>();
  float x = 0;
  for (auto _ : state) {
    x = x > 700 ? 0 : x + 7.3f;
    benchmark::DoNotOptimize(ui.IsPointerOverUi({x, 640}));
  }
  state.counters["per_ui_object"] = benchmark::Counter(
      static_cast<double>(cells * 3),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UiHitTest)
    ->Args({40, 0})
    ->Args({400, 0})
    ->Args({40, 20000})  // same UI beside a big 3D scene: should cost the same as {40, 0}
    ->Unit(benchmark::kMicrosecond);

// One frame's hit tests as the game asks them (the input routing, the camera's gestures and the
// painting each ask; 8 in all), the UI unchanged in between: `walk` 1 makes every question walk
// the UI again, as each did before the walk was kept for the frame. Read the ratio of 0 to 1.
void BM_UiHitTestsPerFrame(benchmark::State& state) {
  Quiet();
  Engine eng;
  const int cells = static_cast<int>(state.range(0));
  const bool walkEach = state.range(1) != 0;
  BuildScreen(eng, cells);
  auto& ui = eng.Get<UiSystem>();
  constexpr int QUESTIONS = 8;
  float x = 0;
  for (auto _ : state) {
    ui.MarkChanged();  // a new frame (or a change): the first question walks
    for (int q = 0; q < QUESTIONS; ++q) {
      if (walkEach) ui.MarkChanged();
      x = x > 700 ? 0 : x + 7.3f;
      benchmark::DoNotOptimize(ui.IsPointerOverUi({x, 640}));
    }
  }
  state.counters["walks_per_frame"] =
      static_cast<double>(ui.HitWalks()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UiHitTestsPerFrame)->Args({400, 0})->Args({400, 1})->Unit(benchmark::kMicrosecond);

class CountingCell : public Component, public ListCell {
 public:
  void ScrollCellIndex(int index) override { benchmark::DoNotOptimize(shown = index); }
  int shown = -1;
};

void BM_ListScrollStep(benchmark::State& state) {
  Quiet();
  Engine eng;
  Scene& s = eng.GetScene();
  auto* canvasObject = s.CreateObject("Canvas");
  canvasObject->AddComponent<Canvas>();
  auto* listObject = Rect(s, canvasObject, {0.5f, 0.5f}, {600, 800}, {0, 0});
  auto* list = listObject->AddComponent<RecyclingList>();
  list->cellSize = {600, 100};
  list->cellTemplate = [](Scene& scene, SceneObject* parent) {
    auto* cell = scene.CreateObject("cell", parent);
    cell->AddComponent<RectTransform>();
    cell->AddComponent<Image>();
    cell->AddComponent<CountingCell>();
    return cell;
  };
  list->totalCount = static_cast<int>(state.range(0));
  list->RefillCells(0);
  float position = 0;
  for (auto _ : state) {
    position += 37.0f;  // about one new cell every third step
    if (position > list->MaxScroll()) position = 0;
    list->SetScrollPosition(position);
  }
}
BENCHMARK(BM_ListScrollStep)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
