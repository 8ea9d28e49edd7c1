// TakeScreenShot: the model thumbnail capture on the main camera — renders the thumbnail camera
// once into a square target, reads it back, hands the picture to the gallery and writes it as the
// model's PNG file. Does not frame the model (the scene places the thumbnail camera).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"

namespace tessera {

class TakeScreenShot : public engine::Component {
 public:
  bool takeScreenShot = false;
  engine::Ref<engine::SceneObject> cameraObject;
  int resolutionWidth = 400;
  int resWidth = 0;
  int resHeight = 0;
  std::string namePhoto = "picture";
  bool createdFolder = false;

  void StartScreenShot(const std::string& filename);
  void TakeScreenPhoto(const std::string& filename);
  std::string ScreenShotName(int width, int height);
  std::string ScreenShotNameFromModel(const std::string& filename);

  // The picture of the last capture (also handed to the gallery), or null.
  [[nodiscard]] const engine::TexturePtr& LastPicture() const { return lastPicture_; }

 protected:
  void Update() override;

 private:
  std::string Folder();

  engine::TexturePtr lastPicture_;
};

}  // namespace tessera
