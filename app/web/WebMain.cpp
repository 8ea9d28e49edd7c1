// The game in a browser page (the browser build): the game scene on the page's canvas, with the
// data folder kept in the page's storage. The page is web/index.html.
#include "app/scene/GameScene.h"
#include "platform/web/WebApp.h"

int main() {
  platform::web::StartInBrowser({}, [](engine::Engine& engine) {
    tessera::GameSceneOptions options;
    options.loadModelsInBackground = true;  // in the page's frame where there are no threads
    tessera::BuildGameScene(engine, options);
  });
  return 0;
}
