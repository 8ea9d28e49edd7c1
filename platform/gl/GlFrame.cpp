#include "platform/gl/GlFrame.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiSystem.h"

namespace platform::gl {
namespace {

// A word-at-a-time FNV-style mix: fingerprints, not security.
struct Fingerprint {
  uint64_t h = 1469598103934665603ull;
  void Word(uint64_t w) {
    h ^= w;
    h *= 1099511628211ull;
    h ^= h >> 29;
  }
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; n >= 8; n -= 8, p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      Word(w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    Word(tail ^ (static_cast<uint64_t>(n) << 56));
  }
  template <class T>
  void Value(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof(T));
  }
  void Pointer(const void* p) { Word(reinterpret_cast<uintptr_t>(p)); }
  void Texture(const engine::Texture* t) {
    Pointer(t);
    if (t) Word(t->Version());
  }
  void Material(const engine::Material* m) {
    Pointer(m);
    if (!m) return;
    Word(m->Version());
    Texture(m->MainTexture().get());
  }
};

void Add(Fingerprint& f, Fingerprint& ambient, const engine::DrawList& list) {
  f.Pointer(list.camera);
  if (!list.camera) return;
  f.Value(list.view);
  f.Value(list.projection);
  f.Value(list.viewport);
  f.Value(list.clearFlags);
  f.Value(list.clearColor);
  f.Word(list.items.size());
  for (const engine::DrawItem& item : list.items) {
    f.Value(item.world);
    f.Pointer(item.mesh);
    if (item.mesh) {
      f.Word(item.mesh->Version());
      f.Word(item.mesh->PaintVersion());
      if (!item.mesh->CellRects().empty()) {
        f.Value(item.mesh->PictureMap(1));
        f.Value(item.mesh->PictureMap(2));
      }
    }
    f.Material(item.material);
    f.Value(item.color);
  }
  f.Word(list.particles.size());
  for (const engine::ParticleQuad& p : list.particles) {
    f.Value(p.position);
    f.Value(p.size);
    f.Value(p.color);
  }
  for (const engine::ParticleBatch& b : list.particleBatches) {
    f.Material(b.material);
    f.Word(b.first);
    f.Word(b.count);
  }
  f.Word(list.outlines.size());
  for (const engine::OutlineQuad& q : list.outlines) {
    f.Value(q.corners);
    ambient.Value(q.color);
  }
}

void AddItem(Fingerprint& f, const engine::ui::UiDrawList& list,
             const engine::ui::UiDrawItem& item) {
  f.Texture(item.texture);
  f.Value(item.color);
  f.Value(item.size);
  f.Value(item.cornerRadius);
  f.Word(static_cast<uint64_t>(item.fill) | static_cast<uint64_t>(item.fillClockwise) << 8 |
         static_cast<uint64_t>(item.clipped) << 16);
  f.Value(item.fillAmount);
  if (item.clipped) f.Value(item.clipRect);
  f.Word(item.firstVertex);
  f.Word(item.vertexCount);
  static_assert(sizeof(engine::ui::UiVertex) == 6 * sizeof(float));
  if (item.firstVertex < list.vertices.size())
    f.Bytes(list.vertices.data() + item.firstVertex,
            std::min<size_t>(item.vertexCount, list.vertices.size() - item.firstVertex) *
                sizeof(engine::ui::UiVertex));
}

void Add(Fingerprint& main, Fingerprint& ambient, Fingerprint& ticking,
         const engine::ui::UiDrawList& list) {
  main.Word(list.items.size());
  for (const engine::ui::UiDrawItem& item : list.items)
    AddItem(item.ambient ? ambient : item.ticking ? ticking : main, list, item);
}

// Says which UI objects and cameras look different from the last frame drawn: what keeps a
// screen from resting.
void Trace(FrameSkip& skip, const std::vector<engine::RenderWorld::PreparedCamera>& frame,
           const engine::ui::UiDrawList* ui, bool ambientOnly) {
  std::unordered_map<const void*, uint64_t> now;
  std::string changed;
  int count = 0;
  const auto note = [&](const void* key, uint64_t h, const std::string& name) {
    uint64_t& slot = now[key];
    slot = slot * 31 + h;
    const auto was = skip.traced.find(key);
    if ((was == skip.traced.end() || was->second != slot) && count < 12 &&
        changed.find(" " + name + ",") == std::string::npos) {
      changed += " " + name + ",";
      ++count;
    }
  };
  for (const auto& prepared : frame) {
    Fingerprint f, ambient;
    Add(f, ambient, prepared.list);
    note(prepared.list.camera, f.h,
         prepared.list.camera ? "camera " + prepared.list.camera->Owner()->Name() : "camera");
  }
  if (ui)
    for (const engine::ui::UiDrawItem& item : ui->items) {
      Fingerprint f;
      AddItem(f, *ui, item);
      note(item.source, f.h,
           (item.source ? item.source->Name() : std::string("?")) + (item.ambient   ? " (ambient)"
                                                                     : item.ticking ? " (clock)"
                                                                                    : ""));
    }
  engine::LogInfo("Frame drawn", ambientOnly ? " for ambient motion" : "", ":",
                  changed.empty() ? " (window exposed)" : changed);
  skip.traced = std::move(now);
}

}  // namespace

void DrawFrame(engine::Engine& engine, GlRenderer& renderer) {
  renderer.ClearScreen(engine::Color::Black());
  engine.Get<engine::RenderWorld>().RenderFrame();
  if (auto* ui = engine.Find<engine::ui::UiSystem>()) renderer.RenderUi(ui->BuildDrawList());
}

bool DrawFrameIfChanged(engine::Engine& engine, GlRenderer& renderer, FrameSkip& skip) {
  auto& world = engine.Get<engine::RenderWorld>();
  Fingerprint f, ambient, ticking;
  f.Value(renderer.ScreenSize());
  const auto& frame = world.PrepareFrame();
  for (const auto& prepared : frame) {
    f.Pointer(prepared.target);
    Add(f, ambient, prepared.list);
  }
  const engine::ui::UiDrawList* uiList = nullptr;
  if (auto* ui = engine.Find<engine::ui::UiSystem>()) {
    uiList = &ui->BuildDrawList();
    Add(f, ambient, ticking, *uiList);
  }
  const double now = engine.time.realtimeSinceStartup;
  const bool changed = skip.redraw || f.h != skip.shown;
  if (changed) skip.changedAt = now;
  // A clock's tick is drawn at once but is no sign of anyone at the screen: it leaves the ambient
  // motion's seconds alone, so that a countdown does not keep a pulse drawn for ever.
  bool draw = changed || ticking.h != skip.shownTicking;
  if (!draw && ambient.h != skip.shownAmbient)
    draw = skip.ambientFramesPerSecond > 0 &&
           now - skip.shownAt >= 1.0 / skip.ambientFramesPerSecond &&
           now - skip.changedAt <= skip.ambientSeconds;
  if (!draw) {
    ++skip.skipped;
    return false;
  }
  if (skip.trace) Trace(skip, frame, uiList, !changed && ticking.h == skip.shownTicking);
  renderer.ClearScreen(engine::Color::Black());
  world.DrawPreparedFrame();
  if (uiList) renderer.RenderUi(*uiList);
  skip.shown = f.h;
  skip.shownAmbient = ambient.h;
  skip.shownTicking = ticking.h;
  skip.shownAt = now;
  skip.redraw = false;
  ++skip.drawn;
  return true;
}

GlRenderer& InstallRenderer(engine::Engine& engine, std::unique_ptr<GlRenderer> renderer,
                            std::function<void()> present, FrameSkip* skip) {
  GlRenderer& ref = *renderer;
  engine.Get<engine::RenderWorld>().SetBackend(std::move(renderer));
  engine.SetRenderCallback([&engine, &ref, present = std::move(present), skip] {
    if (skip) {
      if (!DrawFrameIfChanged(engine, ref, *skip)) return;
    } else {
      DrawFrame(engine, ref);
    }
    if (present) present();
  });
  return ref;
}

}  // namespace platform::gl
