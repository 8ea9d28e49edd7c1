// The benchmark table's x-ray outline figure: the whole game frame on the GL renderer (headless
// llvmpipe) with the selected colour's last cubes outlined through the model, against the same
// frame without the outline, on the 50 000-cube sphere in the real game scene as the gallery
// opens it. Goal: at most 1.1, i.e. the outline costs at most a tenth of the frame. Frame time is
// wall time to the end of a glFinish, the median of many frames, the two cases taken in turn.
// Compiled only where the bench links the headless platform library.
#if defined(TESSERA_HAVE_PLATFORM_HEADLESS)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Figures.h"
#include "TableModels.h"
#include "app/scene/GameScene.h"
#include "engine/core/Core.h"
#include "engine/base/Log.h"
#include "engine/io/Paths.h"
#include "engine/render/RenderWorld.h"
#include "game/core/GameStatics.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/model/ColorController.h"
#include "game/painting/LastCubesOutline.h"
#include "game/painting/PlayerController.h"
#include "platform/gl/GlFrame.h"
#include "platform/headless/HeadlessContext.h"

namespace {

struct OutlineWorld {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<platform::HeadlessContext> context;
  int outlined = 0;

  ~OutlineWorld() {
    context.reset();
    engine.reset();
    tessera::ResetGameStatics();
  }

  // The game scene with the model open and its selected colour down to `left` cubes outlined.
  bool Build(const bench::TableModel& model, int left, std::string& why) {
    tessera::ResetGameStatics();
    tessera::PlayerController::showDebugLog = false;
    engine::log::SetMinLevel(engine::LogLevel::Warning);
    engine::paths::SetAssetsPath(bench::TableAssets());
    bench::FreshDataFolder("outline");
    engine = std::make_unique<engine::Engine>();
    auto made =
        platform::HeadlessContext::Create(*engine, {720, 1280, platform::gl::GlApi::DesktopCore});
    if (!made) {
      why = "no headless GL context: " + made.ErrorMessage();
      return false;
    }
    context = std::move(*made);
    engine->SetRenderCallback({});  // frames are drawn by the measurement only
    tessera::GameSceneOptions options;
    options.loadSounds = false;
    options.tutorial = false;
    options.packs = std::vector<tessera::CharacterPack>{model.pack};
    options.thumbnailSize = 64;
    tessera::BuildGameScene(*engine, options);
    tessera::PlayerController::showDebugLog = false;
    engine->StepFrames(2);

    auto* gallery = tessera::CharacterSelectManager::Instance;
    engine::SceneObject* listObject = gallery ? gallery->allModelScroll.Get() : nullptr;
    tessera::ModelCallBack* cell = bench::FirstModelCell(listObject);
    if (!cell) {
      why = "no gallery cell for the model";
      return false;
    }
    cell->btnComponent->Click();
    for (int i = 0; i < 20000 && !tessera::PlayerController::isPlay; ++i) engine->StepFrames(1);
    engine->StepFrames(2);
    auto* player = tessera::PlayerController::Current();
    engine::SceneObject* root = tessera::PlayerController::currentModel.Get();
    if (!tessera::PlayerController::isPlay || !player || !root) {
      why = "painting never started after the pick";
      return false;
    }
    // The outline reads only the group's list of cubes still to paint: it is cut to the last few.
    auto* group = root->GetChild(static_cast<size_t>(player->currentColorIndex))
                      ->GetComponent<tessera::ColorController>();
    if (!group || static_cast<int>(group->listCubeRemains.size()) < left) {
      why = "the selected colour has fewer cubes than the outline case";
      return false;
    }
    group->listCubeRemains.resize(static_cast<size_t>(left));
    engine->StepFrames(1);
    auto* outline = engine->GetScene().FindObjectOfType<tessera::LastCubesOutline>();
    outlined = outline ? outline->Outlined() : 0;
    if (outlined != left) {
      why = "the outline shows " + std::to_string(outlined) + " cubes, not " + std::to_string(left);
      return false;
    }
    return true;
  }

  double FrameSeconds(int frames) {
    platform::gl::GlRenderer& renderer = context->Renderer();
    context->MakeCurrent();
    const double start = bench::WallSeconds();
    for (int i = 0; i < frames; ++i) {
      renderer.BeginFrame();
      platform::gl::DrawFrame(*engine, renderer);
      renderer.Finish();
    }
    drawCalls = renderer.DrawCallCount();
    return (bench::WallSeconds() - start) / frames;
  }
  uint64_t drawCalls = 0;  // of the last frame drawn
};

void BM_TableOutline(benchmark::State& state) {
  constexpr int LEFT = 10;  // the scene's default for "few cubes left"
  constexpr int PAIRS = 80;
  for (auto _ : state) {
    std::string why;
    OutlineWorld w;
    if (!w.Build(bench::LargeSphere(), LEFT, why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    auto& outlines = w.engine->Get<engine::RenderWorld>().XrayOutlines();
    const std::vector<engine::OutlineBox> boxes = outlines;
    (void)w.FrameSeconds(3);  // uploads and warms the driver's caches
    // Frames taken in turn, one with and one without, many times over: a busy machine slows
    // both alike, and the median of each is what the frame costs.
    std::vector<double> withTimes, withoutTimes;
    uint64_t callsWith = 0, callsWithout = 0;
    for (int pair = 0; pair < PAIRS; ++pair) {
      outlines = boxes;
      withTimes.push_back(w.FrameSeconds(1));
      callsWith = w.drawCalls;
      outlines.clear();
      withoutTimes.push_back(w.FrameSeconds(1));
      callsWithout = w.drawCalls;
    }
    const auto median = [](std::vector<double> v) {
      std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
      return v[v.size() / 2];
    };
    const double with = median(withTimes), without = median(withoutTimes);
    char share[64];
    std::snprintf(share, sizeof share, "%.1f %%", 100.0 * (with - without) / without);
    bench::Report(
        state,
        {"x-ray outline: frame time with the last " + std::to_string(LEFT) +
             " cubes outlined / without, 50 000 cubes",
         with * 1e3, without * 1e3, "ms/frame", bench::Goal::AtMost, 1.1,
         std::string("the whole game frame as the gallery opens the sphere; the outline's part: ") +
             share + ", " + std::to_string(callsWith) + " vs " + std::to_string(callsWithout) +
             " draw calls; headless llvmpipe"});
  }
}
BENCHMARK(BM_TableOutline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

#endif  // TESSERA_HAVE_PLATFORM_HEADLESS
