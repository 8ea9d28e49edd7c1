#include "platform/gl/GlFrame.h"

#include "engine/render/RenderWorld.h"
#include "engine/ui/UiSystem.h"

namespace platform::gl {

void DrawFrame(engine::Engine& engine, GlRenderer& renderer) {
  renderer.ClearScreen(engine::Color::Black());
  engine.Get<engine::RenderWorld>().RenderFrame();
  if (auto* ui = engine.Find<engine::ui::UiSystem>()) renderer.RenderUi(ui->BuildDrawList());
}

GlRenderer& InstallRenderer(engine::Engine& engine, std::unique_ptr<GlRenderer> renderer,
                            std::function<void()> present) {
  GlRenderer& ref = *renderer;
  engine.Get<engine::RenderWorld>().SetBackend(std::move(renderer));
  engine.SetRenderCallback([&engine, &ref, present = std::move(present)] {
    DrawFrame(engine, ref);
    if (present) present();
  });
  return ref;
}

}  // namespace platform::gl
