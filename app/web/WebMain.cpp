// The game in a browser page (the browser build): the game scene on the page's canvas, with the
// data folder kept in the page's storage. The page is web/index.html.
#include <memory>

#include "app/scene/GameScene.h"
#include "platform/web/WebApp.h"

int main() {
  platform::web::StartInBrowser({}, [](engine::Engine& engine) {
    tessera::GameSceneOptions options;
    options.loadModelsInBackground = true;  // in the page's frame where there are no threads
    // The importer (its mesh reader and the picture renderer) is not in the browser build yet:
    // a file the player picks or drops opens the sheet, which says so. The page has no threads,
    // so the answer is ready at once.
    options.startImport = [](const tessera::ImportJobRequest& request) {
      auto job = std::make_unique<tessera::ImportJob>();
      job->fault = tessera::ImportFault::NotHere;
      job->message = "'" + request.file + "': this build cannot make models";
      job->finished = true;
      return job;
    };
    tessera::BuildGameScene(engine, options);
  });
  return 0;
}
