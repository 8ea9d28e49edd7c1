// The game in a browser page (the browser build): the game scene on the page's canvas, with the
// data folder kept in the page's storage. The page is web/index.html.
#include <memory>

#include "app/import/ModelImport.h"
#include "app/scene/GameScene.h"
#include "platform/web/WebApp.h"

int main() {
  platform::web::StartInBrowser({}, [](engine::Engine& engine) {
    tessera::GameSceneOptions options;
    options.loadModelsInBackground = true;  // in the page's frame where there are no threads
    // A .vox the player picks or drops is made into a model here; a mesh needs the desktop
    // game, which the sheet says. The page has no threads: the sheet runs the import inline.
    options.startImport = [](const tessera::ImportJobRequest& request) {
      return tessera::StartInlineImportJob(request);
    };
    tessera::BuildGameScene(engine, options);
  });
  return 0;
}
