// Test fixture: an engine with its own persistent data folder and a captured log.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Core.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "support/TempDir.h"

namespace testing_support {

// Gives each test its own engine, built after the data path is set and stderr logging is off, and
// destroyed before logging returns.
class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() {
    engine::paths::SetPersistentDataPath(dataDir.Path());
    engine::log::SetStderrEnabled(false);
    engine = std::make_unique<engine::Engine>();
  }
  ~EngineFixture() override {
    // Harmless when a derived destructor has already reset the engine; stderr is still off while
    // it shuts down.
    engine.reset();
    engine::log::SetStderrEnabled(true);
  }

  engine::Scene& scene() { return engine->GetScene(); }
  engine::Settings& settings() { return engine->GetSettings(); }
  void Step(int frames = 1) { engine->StepFrames(frames); }

  TempDir dataDir;
  engine::LogCapture logs;
  // Null after reset, so scene(), settings() and Step() must not be called then.
  std::unique_ptr<engine::Engine> engine;
};

}  // namespace testing_support
