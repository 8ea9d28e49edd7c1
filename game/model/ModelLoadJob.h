// ModelLoadJob: what a pick needs from the disk — the model asset, read and validated, the number
// pictures of its colours drawn, and its save file read — done on a worker thread so that the
// frame loop goes on under the loading overlay. The browser build has no threads: there Start
// does it all at once. Does not touch the scene: the painting controller builds the model from
// the result, a slice per frame (ModelBuild).
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/base/Result.h"
#include "game/model/ModelAsset.h"
#include "game/persistence/DataController.h"

namespace tessera {

class ModelLoadJob {
 public:
  struct Request {
    std::string resourcePath;
    int modelNumber = 0;  // 1-based, as in the save file's name
    int packNumber = 0;
  };

  static std::unique_ptr<ModelLoadJob> Start(Request request);
  ~ModelLoadJob();  // waits for the worker
  ModelLoadJob(const ModelLoadJob&) = delete;
  ModelLoadJob& operator=(const ModelLoadJob&) = delete;

  [[nodiscard]] const Request& GetRequest() const { return request_; }
  [[nodiscard]] bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // The worker stops after the step it is in; what it read is dropped.
  void Cancel() { cancel_ = true; }
  // Until Finished.
  void Wait() {
    if (worker_.joinable()) worker_.join();
  }
  // Once Finished: the asset or why it could not be read (a cancelled job has neither).
  [[nodiscard]] std::optional<engine::Result<ModelAsset>>& Asset() { return asset_; }
  // Once Finished with an asset: the save file as read.
  [[nodiscard]] DataController::SaveRead& Save() { return save_; }

 private:
  explicit ModelLoadJob(Request request) : request_(std::move(request)) {}
  void Run();

  Request request_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  std::optional<engine::Result<ModelAsset>> asset_;
  DataController::SaveRead save_;
  std::thread worker_;
};

}  // namespace tessera
