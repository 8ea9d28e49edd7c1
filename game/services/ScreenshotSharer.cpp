/*
 * Takes a picture of the finished model and lets the player save and share it. When a model is
 * completed, ScreenshotSharer runs a coroutine that renders the picture over a few frames and
 * remembers which model it shows. ShareUIController waits for that capture, previews it with a
 * share message, and on request writes the picture or the timelapse to the pictures folder and
 * hands the file to the device. The model on screen is checked before a capture is shown or a
 * timelapse is saved, since either may belong to an earlier model.
 */
#include "game/services/ScreenshotSharer.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/device/DeviceServices.h"
#include "engine/i18n/Localization.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/RenderWorld.h"
#include "engine/ui/Font.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/core/ScoreManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/painting/PlayerController.h"
#include "game/services/SharedPicture.h"
#include "game/services/Timelapse.h"

namespace tessera {

// ----------------------------------------------------------------------------------------------
// ScreenshotSharer

void ScreenshotSharer::Awake() {
  if (Instance && Instance != this) {
    GetScene().Destroy(Owner());
  } else {
    Instance = this;
    GetScene().DontDestroyOnLoad(Owner());
  }
  // Only still pictures are shared, whatever the scene asks for.
  sharedImageFormat = SharedImageType::PNG;
}

void ScreenshotSharer::OnEnable() {
  connections_.push_back(PlayerController::RebuildModel.Connect([this] { StartRecord(); }));
  connections_.push_back(PlayerController::CompleteRebuild.Connect([this] { EndRecord(); }));
  connections_.push_back(GameManager::GameStateChanged.Connect([](GameState, GameState) {}));
}

void ScreenshotSharer::OnDisable() {
  // OnEnable appends to this list, so it is emptied here before the next enable adds the same
  // connections again.
  connections_.clear();
}

void ScreenshotSharer::OnDestroy() {
  recordedClip_.reset();
  // A duplicate destroyed from Awake also comes through here and must leave the first sharer's
  // Instance alone.
  if (Instance == this) Instance = nullptr;
}

void ScreenshotSharer::StartRecord() {
  // No clip recorder exists; a GIF format would have nothing to start.
  if (sharedImageFormat != SharedImageType::GIF && sharedImageFormat != SharedImageType::Both)
    return;
}

void ScreenshotSharer::EndRecord() {
  PlayerController_PlayerDied();
}

// Starts the capture, whatever the name suggests: it is reached through EndRecord when a model is
// completed, and from CaptureModelOnScreen when a picture is asked for.
void ScreenshotSharer::PlayerController_PlayerDied() {
  if (disableSharing) return;
  capture_ = StartCoroutine(CRCaptureScreenshot());
}

bool ScreenshotSharer::CapturedModelOnScreen() const {
  const engine::SceneObject* model = PlayerController::currentModel.Get();
  // The test of model matters: with no model on screen, an empty capturedModel_ would compare
  // equal to null and count as a match.
  return capturedScreenshot_ && model && capturedModel_.Get() == model;
}

// True means a capture is under way, just started or already running, and its result is worth
// waiting for. False means there is nothing to wait for: sharing is off, no model is on screen, or
// its picture is already there.
bool ScreenshotSharer::CaptureModelOnScreen() {
  if (disableSharing || CapturedModelOnScreen() || !PlayerController::currentModel.Get())
    return false;
  if (!Capturing()) PlayerController_PlayerDied();
  return true;
}

engine::Task ScreenshotSharer::CRCaptureScreenshot() {
  // Noted before the first wait, because currentModel may have changed by the time the picture is
  // done.
  const engine::Ref<engine::SceneObject> pictured = PlayerController::currentModel;
  // The frame with the last cube in place has to be drawn first.
  co_await engine::EndOfFrame{};
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) {
    engine::LogWarning("Screenshot not taken: no main camera");
    co_return;
  }
  // The shared picture is the finished model framed on a clean square with its name; the
  // screen as it is stands in when there is no recorder to frame it.
  engine::Result<engine::Image> picture = engine::MakeError("not drawn");
  if (TimelapseRecorder* recorder = TimelapseRecorder::Instance) {
    picture = recorder->RenderPortrait(SHARED_PICTURE_SIZE, 0.24f);
    if (picture) {
      // Stays empty when there is no CharacterManager or it has no current model; the caption is
      // then drawn with an empty model name.
      std::string modelName;
      if (auto* packs = CharacterManager::Instance)
        if (const auto* model = packs->Model(packs->CurrentCharacterPackIndex(), packs->CurrentCharacterIndex()))
          modelName = model->modelName;
      auto& fonts = GetEngine().Get<engine::ui::UiSystem>().Fonts();
      CaptionSharedPicture(*picture, modelName, appName, fonts.Get(true), fonts.Get(false));
    }
  }
  if (!picture) {
    // Renders the scene through the main camera at the display's size, so this picture has the
    // proportions of the screen and no caption.
    const auto& display = GetEngine().Get<engine::Display>();
    engine::RenderTexture target(display.Width(), display.Height(), 24);
    picture = GetEngine().Get<engine::RenderWorld>().Capture(*camera, target, 3);
  }
  co_await engine::NextFrame{};
  // Reached with an error only when the fallback failed too. Returning here leaves the earlier
  // picture and capturedModel_ as a matching pair.
  if (!picture) {
    engine::LogError("Screenshot capture failed: ", picture.ErrorMessage());
    co_return;
  }
  // The share screen may already show this picture object: refill it rather than replace it.
  if (!capturedScreenshot_)
    capturedScreenshot_ =
        std::make_shared<engine::Texture>(std::move(*picture), "CapturedScreenshot");
  else
    capturedScreenshot_->SetImage(std::move(*picture));
  // Set only once the new picture is in place; CapturedModelOnScreen relies on the two belonging
  // together.
  capturedModel_ = pictured;
}

// ----------------------------------------------------------------------------------------------
// ShareUIController

void ShareUIController::OnEnable() {
  // Applies the same picture again to rebuild the message, whose score or language may have
  // changed while the screen was off, and to clear the old status.
  SetScreenshot(screenshot_);
}

// Drops the picture held so far, so until Update delivers the new one the preview is empty and
// SharePNG refuses.
void ShareUIController::AwaitCapture() {
  awaitingCapture_ = true;
  SetScreenshot(nullptr);
}

void ShareUIController::Update() {
  const ScreenshotSharer* sharer = ScreenshotSharer::Instance;
  // Without a sharer the wait ends at once and the preview stays empty.
  if (!awaitingCapture_ || (sharer && sharer->Capturing())) return;
  awaitingCapture_ = false;
  // Kept as it is when the capture failed: no picture of another model stands in.
  if (sharer && sharer->CapturedModelOnScreen()) SetScreenshot(sharer->CapturedScreenshot());
}

void ShareUIController::SetScreenshot(std::shared_ptr<engine::Texture> picture) {
  screenshot_ = std::move(picture);
  if (auto* image = preview.Get()) {
    // A missing or empty image gives a blank sprite, so the preview does not go on showing the
    // previous picture.
    image->SetSprite(screenshot_ && !screenshot_->GetImage().Empty()
                         ? engine::ui::Sprite::Create(screenshot_)
                         : engine::ui::Sprite());
  }
  if (auto* text = messageText.Get()) text->SetText(BuildMessage());
  if (auto* text = statusText.Get()) text->SetText("");
}

// Picks the text first and fills the placeholders last, so a translated phrase and one written in
// the scene can use the same ones. The text is built anew on each call, so what is shared carries
// the score of that moment.
std::string ShareUIController::BuildMessage() const {
  const ScreenshotSharer* sharer = ScreenshotSharer::Instance;
  std::string message = sharer ? sharer->shareMessage : std::string(ScreenshotSharer::DEFAULT_SHARE_MESSAGE);
  // The built-in message speaks the player's language; one the scene wrote is used as written.
  const auto& localization = GetEngine().Get<engine::Localization>();
  if (message == ScreenshotSharer::DEFAULT_SHARE_MESSAGE && localization.HasPhrase(SHARE_MESSAGE_PHRASE))
    message = localization.GetTranslation(SHARE_MESSAGE_PHRASE);
  // A hashtag ends at a space, so the spaces go: an appName of "Tile Town" gives "#TileTown".
  std::string tag = "#" + appName;
  tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
  const std::string score =
      std::to_string(ScoreManager::Instance ? ScoreManager::Instance->Score() : 0);
  return engine::FillPlaceholders(message,
                                  {{"AppName", appName}, {"#AppName", tag}, {"score", score}});
}

void ShareUIController::ShowStatus(const std::string& text) {
  if (auto* label = statusText.Get()) label->SetText(text);
}

namespace {

// <folder>/<name>.<extension>, or <name>-2, -3, ... when taken: an earlier share is the player's.
std::string FreePath(const std::string& folder, const std::string& name,
                     const std::string& extension) {
  std::string path = engine::files::Join(folder, name + extension);
  // Takes the first free name, so gaps are filled: with screenshot.png and screenshot-3.png
  // present, the result is screenshot-2.png. The name is only looked up, not reserved.
  for (int n = 2; engine::files::Exists(path); ++n)
    path = engine::files::Join(folder, name + "-" + std::to_string(n) + extension);
  return path;
}

}  // namespace

// Creates the folder when needed. On failure it has already logged the error and set the status,
// so callers only have to return when they get an empty string.
std::string ShareUIController::PicturesFolder() {
  const std::string folder = engine::paths::PicturesPath();
  if (auto made = engine::files::CreateDirectories(folder); !made) {
    engine::LogError("Share failed: ", made.ErrorMessage());
    ShowStatus(GetEngine().Get<engine::Localization>().GetTranslation("Share/failed"));
    return {};
  }
  return folder;
}

// The line about the copied message is added only when the clipboard accepted it; the save itself
// is reported either way.
void ShareUIController::FinishShare(std::string status) {
  if (GetEngine().Get<engine::DeviceServices>().SetClipboardText(BuildMessage()))
    status += "\n" + GetEngine().Get<engine::Localization>().GetTranslation("Share/copied");
  ShowStatus(status);
}

engine::Result<std::string> ShareUIController::SharePNG() {
  // Also the case while a capture is awaited, since AwaitCapture empties screenshot_.
  if (!screenshot_ || screenshot_->GetImage().Empty()) {
    engine::LogWarning(NO_SCREENSHOT);
    return engine::MakeError(NO_SCREENSHOT);
  }
  auto& localization = GetEngine().Get<engine::Localization>();
  const std::string base =
      ScreenshotSharer::Instance ? ScreenshotSharer::Instance->pngFilename : "screenshot";
  const std::string folder = PicturesFolder();
  if (folder.empty()) return engine::MakeError("no pictures folder");
  const std::string path =
      FreePath(folder, engine::files::SanitizeFileName(base, "screenshot"), ".png");
  // The file has to be complete before its path goes to SharePicture. From then on the share
  // counts as done: the answer of SharePicture is ignored, and the caller gets the path of the
  // saved file.
  if (auto saved = engine::SavePng(screenshot_->GetImage(), path); !saved) {
    engine::LogError("SharePNG failed: ", saved.ErrorMessage());
    ShowStatus(localization.GetTranslation("Share/failed"));
    return engine::MakeError(saved.ErrorMessage());
  }
  (void)GetEngine().Get<engine::DeviceServices>().SharePicture(path, BuildMessage());
  engine::LogInfo("Shared picture saved to ", path);
  FinishShare(localization.Format("Share/saved", {path}));
  return path;
}

// Follows the same steps as SharePNG, with the recorder writing the file; it does not need
// screenshot_, so it works without a captured picture.
engine::Result<std::string> ShareUIController::ShareTimelapse() {
  auto& localization = GetEngine().Get<engine::Localization>();
  const TimelapseRecorder* timelapse = TimelapseRecorder::Instance;
  // A timelapse of another model (finished earlier in this run) must not go out as this one's.
  if (!timelapse || !timelapse->IsOf(PlayerController::currentModel.Get())) {
    engine::LogWarning("ShareTimelapse: no timelapse of the model on screen.");
    // Tells a timelapse still being recorded, which the player can wait for, from one that does
    // not exist for this model.
    ShowStatus(localization.GetTranslation(
        timelapse && timelapse->Recording() ? "Share/timelapseNotReady" : "Share/noTimelapse"));
    return engine::MakeError("no timelapse of the model on screen");
  }
  const std::string folder = PicturesFolder();
  if (folder.empty()) return engine::MakeError("no pictures folder");
  const std::string path =
      FreePath(folder, engine::files::SanitizeFileName(timelapseFilename, "timelapse"), ".gif");
  if (auto saved = timelapse->Save(path); !saved) {
    engine::LogError("Timelapse not saved: ", saved.ErrorMessage());
    ShowStatus(localization.GetTranslation("Share/failed"));
    return engine::MakeError(saved.ErrorMessage());
  }
  // As in SharePNG, the saved file is the result; whether the device went on to share it does not
  // change the outcome.
  engine::LogInfo("Shared timelapse saved to ", path);
  (void)GetEngine().Get<engine::DeviceServices>().SharePicture(path, BuildMessage());
  FinishShare(localization.Format("Share/timelapseSaved", {path}));
  return path;
}

void ShareUIController::ShareGIF() {
  if (!clip_ || clip_->frames.empty()) {
    engine::LogWarning(NO_CLIP);
    return;
  }
  // No clip is ever recorded, so there is nothing to export or upload: the animated share is
  // ShareTimelapse.
}

}  // namespace tessera
