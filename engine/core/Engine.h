// Engine: one running game — time, the scene, stored settings and the services (input,
// physics, audio, …) that modules add. Step() runs one frame in the documented order.
// Does not open windows or read devices: platforms call Step and fill the services.
#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/base/Service.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

class Settings;

enum class FramePhase { Render };

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that game code talks to; the most recently created one that is still alive.
  [[nodiscard]] static Engine& Current();
  [[nodiscard]] static bool HasCurrent();

  Time time;
  [[nodiscard]] Scene& GetScene() { return *scene_; }
  [[nodiscard]] Settings& GetSettings() { return *settings_; }

  // One frame: time advances by dt, then Start/Update, tasks, LateUpdate, render, end-of-frame
  // tasks, deferred destruction, scene load.
  void Step(float dt);
  // Steps n frames of the fixed step (1 / target frame rate, or 1/60).
  void StepFrames(int n);
  // Steps fixed frames until the given game time has passed.
  void StepSeconds(double seconds);

  // Drawing happens between LateUpdate and end-of-frame tasks; the platform installs it.
  void SetRenderCallback(std::function<void()> render) { render_ = std::move(render); }

  void Quit();  // asks the frame loop to stop after this frame; runs OnApplicationQuit once
  [[nodiscard]] bool QuitRequested() const { return quitRequested_; }
  // The platform says the application lost (or got back) the player's attention: runs
  // OnApplicationFocus at once on every component when it changes; on a loss the stored settings
  // are flushed too, as the process may be stopped or killed from then on.
  void NotifyApplicationFocus(bool hasFocus);
  [[nodiscard]] bool HasFocus() const { return hasFocus_; }

  template <typename T>
  T& Get() {
    for (auto& [type, service] : services_)
      if (type == std::type_index(typeid(T))) return static_cast<T&>(*service);
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    services_.emplace_back(std::type_index(typeid(T)), std::move(owned));
    return ref;
  }
  template <typename T>
  [[nodiscard]] T* Find() {
    for (auto& [type, service] : services_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(service.get());
    return nullptr;
  }
  // Replaces (or installs) a service, e.g. a platform backend.
  template <typename T>
  T& Install(std::unique_ptr<T> service) {
    T& ref = *service;
    for (auto& [type, existing] : services_)
      if (type == std::type_index(typeid(T))) {
        existing = std::move(service);
        return ref;
      }
    services_.emplace_back(std::type_index(typeid(T)), std::move(service));
    return ref;
  }

 private:
  Engine* previous_;
  std::unique_ptr<Settings> settings_;
  std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> services_;
  std::unique_ptr<Scene> scene_;
  std::function<void()> render_;
  bool quitRequested_ = false;
  bool quitNotified_ = false;
  bool hasFocus_ = true;
};

}  // namespace engine
