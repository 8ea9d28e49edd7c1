#include "engine/core/Engine.h"

#include <atomic>
#include <cassert>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Settings.h"

namespace engine {
namespace {
// An engine lives on the thread that made it (a background import runs one of its own), so the
// current engine is per thread.
thread_local Engine* g_current = nullptr;
std::atomic<int> g_liveEngines{0};
}

Engine::Engine()
    : previous_(g_current), settings_(std::make_unique<Settings>()) {
  g_current = this;
  // A new run reads every file afresh, so what an earlier run could not read is tried again.
  if (g_liveEngines.fetch_add(1) == 0) files::ReleaseAll();
  scene_ = std::make_unique<Scene>(this);
}

Engine::~Engine() {
  if (!quitNotified_) {
    quitNotified_ = true;
    scene_->NotifyApplicationQuit();
  }
  scene_->Clear();
  auto r = settings_->Flush();
  (void)r;
  // Services go in reverse order of creation, after the scene that may use them.
  while (!services_.empty()) services_.pop_back();
  scene_.reset();
  if (g_current == this) g_current = previous_;
  g_liveEngines.fetch_sub(1);
}

Engine& Engine::Current() {
  assert(g_current && "no engine");
  return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::Step(float dt) {
  Engine* outer = g_current;
  g_current = this;
  // 1. time advances; services poll (input).
  ++time.frameCount;
  time.deltaTime = dt;
  time.time += static_cast<double>(dt);
  for (size_t i = 0; i < services_.size(); ++i) services_[i].second->BeginFrame();
  // 2. Start and Update.
  scene_->RunStartsAndUpdates();
  // 3. tasks waiting for the next frame, seconds or a condition.
  scene_->Tasks().ResumeFramePhase();
  // 4. LateUpdate, then drawing.
  scene_->RunLateUpdates();
  if (render_) render_();
  // 5. end-of-frame tasks, deferred destruction, a pending scene load.
  scene_->Tasks().ResumeEndOfFrame();
  for (size_t i = 0; i < services_.size(); ++i) services_[i].second->EndFrame();
  scene_->EndFrame();
  if (quitRequested_ && !quitNotified_) {
    quitNotified_ = true;
    scene_->NotifyApplicationQuit();
    auto r = settings_->Flush();
    (void)r;
  }
  settings_->Tick();
  g_current = outer;
}

void Engine::StepFrames(int n) {
  for (int i = 0; i < n; ++i) Step(time.FixedStep());
}

void Engine::StepSeconds(double seconds) {
  const double end = time.time + seconds - 1e-9;
  while (time.time < end) Step(time.FixedStep());
}

void Engine::Quit() { quitRequested_ = true; }

void Engine::NotifyApplicationFocus(bool hasFocus) {
  if (hasFocus == hasFocus_ || quitNotified_) return;
  hasFocus_ = hasFocus;
  Engine* outer = g_current;
  g_current = this;
  scene_->NotifyApplicationFocus(hasFocus);
  if (!hasFocus) {
    auto r = settings_->Flush();
    (void)r;  // Flush logs its own failure
  }
  g_current = outer;
}

}  // namespace engine
