#include "game/painting/AndroidBackButtonHandler.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/device/DeviceServices.h"
#include "engine/i18n/Localization.h"
#include "engine/input/Input.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/model/Model.h"
#include "game/painting/PlayerController.h"
#include "game/ui/UIManager.h"

namespace tessera {

void AndroidBackButtonHandler::Update() {
  engine::Engine& e = GetEngine();
  if (!e.Get<engine::Input>().GetKeyUp(engine::Key::Escape)) return;
  // A picked model is still being set up: the loading overlay is modal. Leaving now would hide
  // the half-built model, whose set-up then never finishes, and picks stay blocked for good.
  if (CharacterSelectManager::hasSelect) return;
  // An open popup or sheet is what the player backs out of, not the screen beneath it.
  if (UIManager* screens = UIManager::Instance; screens && screens->CloseTopSheet()) return;

  modelosParaPintar.clear();
  for (engine::SceneObject* model : GetScene().FindObjectsWithTag(Model::TAG))
    if (model->ActiveInHierarchy()) modelosParaPintar.emplace_back(model);
  engine::LogInfo("Modelo activo: ", modelosParaPintar.size());

  for (const auto& ref : modelosParaPintar) {
    engine::SceneObject* model = ref.Get();
    if (!model || !model->ActiveInHierarchy()) continue;
    engine::LogInfo("SALIMOS AL HOME");
    if (PlayerController* player = PlayerController::instance) player->HandleBackBtn();
  }
  if (!modelosParaPintar.empty()) return;

  const auto& phrases = e.Get<engine::Localization>();
  e.Get<engine::DeviceServices>().ShowAlert(
      phrases.GetTranslation("ExitMenu/title"), phrases.GetTranslation("ExitMenu/message"),
      phrases.GetTranslation("ExitMenu/yesButton"), phrases.GetTranslation("ExitMenu/noButton"),
      [&e](bool first) {
        if (first) e.Quit();
      });
}

}  // namespace tessera
