// The windowed runner on SDL's offscreen video driver (no X server), and the platform services:
// the null twin and what the SDL ones refuse.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Core.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/RenderWorld.h"
#include "platform/PlatformServices.h"
#include "platform/QuitSignals.h"
#include "platform/sdl/SdlApp.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "platform/sdl/SdlPlatformServices.h"
#include "support/EngineFixture.h"

namespace platform_tests {
namespace {

// Counts the frames and the quit it sees.
class FrameCounter final : public engine::Component {
 public:
  int updates = 0;
  int quits = 0;

 protected:
  void Update() override { ++updates; }
  void OnApplicationQuit() override { ++quits; }
};

class SdlAppTest : public testing_support::EngineFixture {};

TEST_F(SdlAppTest, RunWindowedInstallsThePlatformAndRunsFramesUntilQuit) {
  FrameCounter* counter = nullptr;
  platform::sdl::WindowOptions options;
  options.maxFrames = 5;
  options.vsync = false;
  engine->time.targetFrameRate = 120;
  auto ran = platform::sdl::RunWindowed(*engine, options, [&](engine::Engine& e) {
    // Built after the devices are in: audio sources are made on the real device.
    EXPECT_NE(dynamic_cast<platform::sdl::SdlAudioDevice*>(&e.Get<engine::Audio>().Device()), nullptr);
    EXPECT_NE(dynamic_cast<platform::sdl::SdlPlatformServices*>(&e.Get<platform::Platform>().Services()), nullptr);
    auto* camera = e.GetScene().CreateObject("Camera");
    camera->SetTag(engine::MAIN_CAMERA_TAG);
    camera->AddComponent<engine::Camera>();
    counter = camera->AddComponent<FrameCounter>();
  });
  ASSERT_TRUE(ran.Ok()) << ran.ErrorMessage();
  EXPECT_EQ(counter->updates, 5);
  EXPECT_EQ(counter->quits, 1);
  EXPECT_TRUE(engine->QuitRequested());
  // Portrait, and the input state knows the same size as the Display.
  const auto& display = engine->Get<engine::Display>();
  EXPECT_LT(display.Width(), display.Height());
  EXPECT_EQ(engine->Get<engine::Input>().ScreenSize(), glm::vec2(display.Width(), display.Height()));
  // Closing the window put the null twins back.
  EXPECT_NE(dynamic_cast<engine::SilentAudioDevice*>(&engine->Get<engine::Audio>().Device()), nullptr);
  EXPECT_NE(dynamic_cast<engine::NullRenderBackend*>(&engine->Get<engine::RenderWorld>().Backend()), nullptr);
  // Frames are paced: 5 frames at 120 per second take at least 4 intervals.
  EXPECT_GE(engine->time.realtimeSinceStartup, 4.0 / 120.0 - 1e-3);
}

TEST_F(SdlAppTest, WindowSystemQuitEndsTheLoop) {
  auto app = platform::sdl::SdlApp::Open(*engine, {});
  ASSERT_TRUE(app.Ok()) << app.ErrorMessage();
  EXPECT_TRUE((*app)->RunFrame());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE((*app)->RunFrame());
  EXPECT_EQ((*app)->FramesRun(), 2);
}

// Records the quit and the changes of attention the game hears.
class AttentionRecorder final : public engine::Component {
 public:
  int quits = 0;
  std::vector<bool> focus;

 protected:
  void OnApplicationQuit() override { ++quits; }
  void OnApplicationFocus(bool hasFocus) override { focus.push_back(hasFocus); }
};

struct StopCase {
  const char* name;
  std::function<void(SDL_Window*)> send;
  bool quits;  // else the game goes on, told that it lost the player's attention
};

void PushWindowEvent(SDL_Window* window, Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(window);
  event.window.event = what;
  SDL_PushEvent(&event);
}
void PushEvent(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

// Every way the platform stops the game or takes it away from the player reaches the game: a
// quit ends the loop after one OnApplicationQuit; a loss of attention is told once, and its end too.
TEST_F(SdlAppTest, EveryStopOfThePlatformReachesTheGame) {
  const StopCase cases[] = {
      {"window closed", [](SDL_Window*) { PushEvent(SDL_QUIT); }, true},
      {"system terminates the app", [](SDL_Window*) { PushEvent(SDL_APP_TERMINATING); }, true},
      {"SIGTERM", [](SDL_Window*) { std::raise(SIGTERM); }, true},
      {"SIGINT", [](SDL_Window*) { std::raise(SIGINT); }, true},
      {"focus lost", [](SDL_Window* w) { PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST); }, false},
      {"minimised", [](SDL_Window* w) { PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED); }, false},
      {"sent to the background", [](SDL_Window*) { PushEvent(SDL_APP_WILLENTERBACKGROUND); PushEvent(SDL_APP_DIDENTERBACKGROUND); }, false},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine.reset();
    engine = std::make_unique<engine::Engine>();
    platform::InstallQuitSignals();
    auto app = platform::sdl::SdlApp::Open(*engine, {});
    ASSERT_TRUE(app.Ok()) << app.ErrorMessage();
    auto* recorder = engine->GetScene().CreateObject("Recorder")->AddComponent<AttentionRecorder>();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own start-up events
    EXPECT_TRUE((*app)->RunFrame());
    recorder->focus.clear();
    c.send((*app)->Window());
    EXPECT_EQ((*app)->RunFrame(), !c.quits);
    EXPECT_EQ(recorder->quits, c.quits ? 1 : 0);
    if (!c.quits) {
      EXPECT_EQ(recorder->focus, std::vector<bool>{false});
      PushWindowEvent((*app)->Window(), SDL_WINDOWEVENT_FOCUS_GAINED);
      EXPECT_TRUE((*app)->RunFrame());
      EXPECT_EQ(recorder->focus, (std::vector<bool>{false, true}));
    }
    app->reset();
    platform::UninstallQuitSignals();
  }
}

TEST(PlatformServicesTest, NullServicesRecordAndAnswerAndRefuseNonWebUrls) {
  engine::log::SetStderrEnabled(false);
  {
    engine::Engine engine;
    auto& services = engine.Get<platform::Platform>().Services();
    auto* null = dynamic_cast<platform::NullPlatformServices*>(&services);
    ASSERT_NE(null, nullptr);
    int answers = 0;
    platform::AlertButton got = platform::AlertButton::First;
    services.ShowAlert({"Quit?", "Really?", "Yes", "No"}, [&](platform::AlertButton b) {
      got = b;
      ++answers;
    });
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(got, platform::AlertButton::Second);
    ASSERT_EQ(null->Alerts().size(), 1u);
    EXPECT_EQ(null->Alerts()[0].firstButton, "Yes");

    EXPECT_TRUE(services.OpenUrl("https://example.org/page?x=1"));
    for (const char* bad : {"--help", "file:///etc/passwd", "javascript:alert(1)", "https://",
                            "http://a b", "https://host/\n"})
      EXPECT_FALSE(services.OpenUrl(bad)) << bad;
    EXPECT_EQ(null->OpenedUrls().size(), 1u);

    EXPECT_TRUE(services.SetClipboardText("share me"));
    EXPECT_EQ(services.GetClipboardText(), "share me");
    services.Vibrate(100);
    EXPECT_EQ(null->Vibrations(), (std::vector<int>{100}));
    services.Quit();
    EXPECT_TRUE(engine.QuitRequested());
  }
  engine::log::SetStderrEnabled(true);
}

TEST_F(SdlAppTest, SdlServicesCloseAnAlertThatCannotShowWithTheSecondButton) {
  // No display server to put a box on: the alert cannot show.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto app = platform::sdl::SdlApp::Open(*engine, {});
  ASSERT_TRUE(app.Ok()) << app.ErrorMessage();
  auto& services = engine->Get<platform::Platform>().Services();
  platform::AlertButton got = platform::AlertButton::First;
  services.ShowAlert({"Quit?", "Really?", "Yes", "No"}, [&](platform::AlertButton b) { got = b; });
  EXPECT_EQ(got, platform::AlertButton::Second);
  EXPECT_FALSE(services.OpenUrl("--version"));
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, "refusing"));
  services.Quit();
  EXPECT_TRUE(engine->QuitRequested());
}

}  // namespace
}  // namespace platform_tests
