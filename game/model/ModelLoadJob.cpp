#include "game/model/ModelLoadJob.h"

#include <exception>
#include <new>

#include "game/core/WorkerThread.h"
#include "game/model/ModelLoader.h"
#include "game/model/NumberMaterials.h"

namespace tessera {

std::unique_ptr<ModelLoadJob> ModelLoadJob::Start(Request request) {
  std::unique_ptr<ModelLoadJob> job(new ModelLoadJob(std::move(request)));
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  job->Run();
#else
  ModelLoadJob* out = job.get();
  // The job outlives its worker (its destructor joins), so the worker may write into it.
  job->worker_ = std::thread([out] {
    WorkerThread::Enter();
    out->Run();
  });
#endif
  return job;
}

ModelLoadJob::~ModelLoadJob() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

void ModelLoadJob::Run() {
  // Nothing may escape a worker thread: that would end the game.
  try {
    auto asset = ModelLoader::LoadAsset(request_.resourcePath);
    if (asset && !cancel_) {
      NumberMaterials::PrepareNumberImages(asset->MaxNumberIndex() + 1);
      // What Model bounds the save by: every child of every group.
      size_t children = 0;
      for (const GroupAsset& g : asset->groups) children += g.cubes.size() + 2 + g.blocks.size();
      if (!cancel_ && request_.modelNumber > 0)
        save_ = DataController::ReadSaveFile(request_.modelNumber, request_.packNumber, children);
    }
    if (!cancel_) asset_ = std::move(asset);
  } catch (const std::bad_alloc&) {
    asset_ = engine::MakeError("'" + request_.resourcePath + "': out of memory");
  } catch (const std::exception& e) {
    asset_ = engine::MakeError("'" + request_.resourcePath + "': " + e.what());
  }
  finished_.store(true, std::memory_order_release);
}

}  // namespace tessera
