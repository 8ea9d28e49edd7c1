// Service: the base of engine services (Input, Physics, Audio, files, …), created on first use,
// one per engine. Here rather than with the engine so that services below the core can be one.
#pragma once

namespace engine {

class Service {
 public:
  virtual ~Service() = default;
  // Frame hooks; a service overrides what it needs.
  virtual void BeginFrame() {}  // before Start/Update: input polled, caches refreshed
  virtual void EndFrame() {}    // after deferred destruction
};

}  // namespace engine
