/*
 * Captures a thumbnail with a second camera and stores it as a PNG. A set takeScreenShot flag or a
 * direct call leads to StartScreenShot, which switches its own object off around TakeScreenPhoto;
 * that renders through cameraObject, shares the picture with the gallery and asks one of the two
 * name methods for the path. Both names are built on Folder, which also creates the directory.
 */
#include "game/painting/TakeScreenShot.h"

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderWorld.h"
#include "game/camera/CameraMovement.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/SaveStatus.h"

namespace tessera {

void TakeScreenShot::Update() {
  if (takeScreenShot) StartScreenShot("");
}

void TakeScreenShot::StartScreenShot(const std::string& filename) {
  if (auto* movement = Owner()->GetComponent<CameraMovement>()) movement->ScreenShotZoomOut();
  // Cleared before the capture, so one request gives one attempt even when it fails.
  takeScreenShot = false;
  Owner()->SetActive(false);
  TakeScreenPhoto(filename);
  Owner()->SetActive(true);
  if (auto* camera = Owner()->GetComponent<engine::Camera>()) camera->SetEnabled(true);
}

void TakeScreenShot::TakeScreenPhoto(const std::string& filename) {
  engine::SceneObject* thumbnailCamera = cameraObject.Get();
  engine::Camera* camera = thumbnailCamera ? thumbnailCamera->GetComponent<engine::Camera>() : nullptr;
  if (!camera) {
    engine::LogWarning("No thumbnail camera: the thumbnail is not taken");
    return;
  }
  thumbnailCamera->SetActive(true);
  camera->SetEnabled(true);
  resWidth = resHeight = resolutionWidth;
  {
    engine::RenderTexture target(resWidth, resWidth, 24);
    auto picture = GetEngine().Get<engine::RenderWorld>().Capture(*camera, target, 3);
    if (picture) {
      // Each capture makes a new texture shared by this component and the gallery, so a holder of
      // the earlier one keeps its picture. The result is moved from here, which is why the PNG is
      // written from lastPicture_.
      lastPicture_ = std::make_shared<engine::Texture>(std::move(*picture));
      if (auto* gallery = CharacterSelectManager::Instance) gallery->currentTexture = lastPicture_;
      const std::string path = filename.empty() ? ScreenShotName(resWidth, resHeight) : ScreenShotNameFromModel(filename);
      // Logged once per failing streak and shown to the player; the older file stays.
      GetEngine().Get<SaveStatus>().Report(SaveKind::Thumbnail,
                                           engine::SavePng(lastPicture_->GetImage(), path));
    } else {
      engine::LogError("Thumbnail capture failed: ", picture.ErrorMessage());
    }
  }
  thumbnailCamera->SetActive(false);
}

std::string TakeScreenShot::Folder() {
  const PlayerController* player = PlayerController::Current();
  // Without a player the persistent folder is used; the assets folder needs a player whose object
  // is inactive.
  const bool authoring = player && !player->Owner()->ActiveInHierarchy();
  const std::string folder = authoring ? engine::paths::AssetsPath() + "/screenshots"
                                       : engine::paths::PersistentDataPath() + "/Resources//screenshots";
  if (!createdFolder) {
    // Set before the outcome is known: creation is tried once per component, and a failure is
    // logged once.
    createdFolder = true;
    if (auto made = engine::files::CreateDirectories(folder); !made)
      engine::LogError("Thumbnail folder not created: ", made.ErrorMessage());
  }
  return folder;
}

// Pack index 2 and model index 5 give pack2model5.png; without a CharacterManager both numbers are
// 0.
std::string TakeScreenShot::ScreenShotName(int /*width*/, int /*height*/) {
  int pack = 0;
  int model = 0;
  if (CharacterManager* packs = CharacterManager::Instance) {
    pack = packs->CurrentCharacterPackIndex();
    model = packs->CurrentCharacterIndex();
  }
  namePhoto = "pack" + std::to_string(pack) + "model" + std::to_string(model);
  return Folder() + "/" + namePhoto + ".png";
}

std::string TakeScreenShot::ScreenShotNameFromModel(const std::string& filename) {
  namePhoto = filename;
  return Folder() + "/" + namePhoto + ".png";
}

}  // namespace tessera
