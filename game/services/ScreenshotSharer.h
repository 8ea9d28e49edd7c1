// ScreenshotSharer: captures what the main camera shows once a completion rebuild has placed its
// last cube, and keeps that picture for the share screen. ShareUIController: the share screen —
// the picture, the message with its placeholders filled, and the share itself (on desktop the PNG
// goes to the user's pictures folder and the message to the clipboard). The animated share is the
// timelapse (TimelapseRecorder), saved next to the picture; the clip fields here stay empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tessera {

enum class SharedImageType : int32_t { PNG = 0, GIF = 1, Both = 2 };
enum class RecordThreadPriority : int32_t { Low = 0, BelowNormal = 1, Normal = 2, High = 3 };

// An animated clip's frames; no recorder exists, so none is ever made.
struct AnimatedClip {
  std::vector<engine::Image> frames;
  int fps = 0;
};

class ScreenshotSharer : public engine::Component {
 public:
  static inline ScreenshotSharer* Instance = nullptr;
  static constexpr const char* DEFAULT_SHARE_MESSAGE = "Mira como pinto figuras en [AppName]";
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() { Instance = nullptr; }
  static constexpr int SHARED_PICTURE_SIZE = 1080;  // square, in pixels
  // The game's name on the shared picture.
  std::string appName = "Tessera";

  bool disableSharing = false;
  SharedImageType sharedImageFormat = SharedImageType::PNG;
  std::string shareMessage = DEFAULT_SHARE_MESSAGE;
  std::string gifFilename = "animated_screenshot";
  std::string pngFilename = "screenshot";
  bool gifAutoHeight = true;
  int gifWidth = 320;
  int gifHeight = 480;
  int gifFps = 15;
  float gifLength = 3;
  int gifLoop = 0;
  int gifQuality = 80;
  RecordThreadPriority gifThreadPriority = RecordThreadPriority::BelowNormal;
  // Hosting-service account: used only by the share screen; never logged, never shipped filled.
  std::string giphyUsername;
  std::string giphyApiKey;
  std::string giphyUploadTags;

  // The last captured screen (one picture object, reused by later captures), or null.
  [[nodiscard]] const std::shared_ptr<engine::Texture>& CapturedScreenshot() const {
    return capturedScreenshot_;
  }
  [[nodiscard]] const std::shared_ptr<AnimatedClip>& RecordedClip() const { return recordedClip_; }
  // The last capture shows the model now on screen.
  [[nodiscard]] bool CapturedModelOnScreen() const;
  // A capture is under way.
  [[nodiscard]] bool Capturing() const { return capture_.Running(); }
  // Starts a capture of the model on screen unless the last one already shows it (a finished
  // model reopened from the gallery had no rebuild to capture it). True when one was started.
  bool CaptureModelOnScreen();

  void StartRecord();
  void EndRecord();
  void PlayerController_PlayerDied();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Task CRCaptureScreenshot();

  std::shared_ptr<engine::Texture> capturedScreenshot_;
  std::shared_ptr<AnimatedClip> recordedClip_;
  std::vector<engine::Connection> connections_;
  engine::Ref<engine::SceneObject> capturedModel_;  // the model the picture shows
  engine::TaskHandle capture_;                      // the latest capture
};

class ShareUIController : public engine::Component {
 public:
  static constexpr const char* NO_SCREENSHOT = "SharePNG failed: no captured screenshot.";
  static constexpr const char* NO_CLIP = "ShareGIF failed: nothing was recorded.";
  static constexpr const char* SHARE_MESSAGE_PHRASE = "Share/message";

  // The name "[AppName]" and "[#AppName]" stand for in the message.
  std::string appName = "Tessera";
  engine::Ref<engine::ui::Image> preview;     // shows the picture
  engine::Ref<engine::ui::Text> messageText;  // shows the message that goes with it
  engine::Ref<engine::ui::Text> statusText;   // says where the last share went
  std::string timelapseFilename = "timelapse";

  // What the screen manager hands over when it opens the share screen.
  void SetScreenshot(std::shared_ptr<engine::Texture> picture);
  void SetClip(std::shared_ptr<AnimatedClip> clip) { clip_ = std::move(clip); }
  // No picture until the sharer's capture under way has landed; then that one.
  void AwaitCapture();
  [[nodiscard]] bool AwaitingCapture() const { return awaitingCapture_; }
  [[nodiscard]] const std::shared_ptr<engine::Texture>& Screenshot() const { return screenshot_; }
  [[nodiscard]] const std::shared_ptr<AnimatedClip>& Clip() const { return clip_; }

  // The sharer's message with "[AppName]", "[#AppName]" and "[score]" filled.
  [[nodiscard]] std::string BuildMessage() const;
  // Saves the picture as <pictures folder>/<pngFilename>.png (sanitised, never over an earlier
  // share) and puts the message on the clipboard; returns the picture's file.
  engine::Result<std::string> SharePNG();
  void ShareGIF();
  // The same for the finished model's timelapse (TimelapseRecorder), as an animated GIF beside the
  // pictures; an error (and a line saying so on the screen) while there is none of the model on
  // screen.
  engine::Result<std::string> ShareTimelapse();

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void ShowStatus(const std::string& text);
  // The pictures folder, made if missing; empty (and the failure shown) when it cannot be.
  std::string PicturesFolder();
  // The message on the clipboard, said in the status after `status`.
  void FinishShare(std::string status);

  std::shared_ptr<engine::Texture> screenshot_;
  std::shared_ptr<AnimatedClip> clip_;
  bool awaitingCapture_ = false;
};

}  // namespace tessera
