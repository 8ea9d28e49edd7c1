#include "game/painting/AutoSave.h"

#include <cstring>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Settings.h"
#include "game/camera/CameraMovement.h"
#include "game/gallery/CharacterManager.h"
#include "game/model/ColorController.h"
#include "game/model/Model.h"
#include "game/painting/PlayerController.h"
#include "game/painting/TakeScreenShot.h"
#include "game/persistence/DataController.h"
#include "game/persistence/ModelProgress.h"

namespace tessera {
namespace {

void Mix(uint64_t& hash, uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

uint64_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The model's save numbers (1-based) into the record, as every save writes them.
bool Stamp(JsonData& data, int& modelNumber, int& packNumber) {
  CharacterManager* packs = CharacterManager::Instance;
  if (!packs) return false;
  modelNumber = packs->CurrentCharacterIndex() + 1;
  packNumber = packs->CurrentCharacterPackIndex() + 1;
  data.modelIndex = modelNumber;
  data.packModelIndex = packNumber;
  return true;
}

}  // namespace

AutoSave::Fingerprint AutoSave::Take() {
  const JsonData* record = Model::currentData.get();
  if (!record) return {};
  uint64_t hash = 0;
  Mix(hash, record->listColoredObjectIndex ? record->listColoredObjectIndex->size() + 1 : 0);
  if (record->listColorObject)
    for (const ColoredObject& group : *record->listColorObject) {
      Mix(hash, static_cast<uint64_t>(group.siblingIndex));
      for (float c : {group.paintedColor.r, group.paintedColor.g, group.paintedColor.b, group.paintedColor.a})
        Mix(hash, Bits(c));
      Mix(hash, group.listColored.size());
    }
  return {record, hash};
}

PlayerController* AutoSave::Player() const { return GetComponent<PlayerController>(); }

bool AutoSave::Changed() const {
  const Fingerprint now = Take();
  return now.record && now.record == written_.record && !(now == written_);
}

bool AutoSave::WriteRecordNow(bool pictured) {
  const std::shared_ptr<JsonData> data = Model::currentData;
  int modelNumber = 0;
  int packNumber = 0;
  if (!data || !Stamp(*data, modelNumber, packNumber)) return false;
  // A failure is logged and shown by the store; the file on disk keeps the last good save.
  const bool written = DataController::Instance()->WriteSaveData(data, modelNumber, packNumber).Ok();
  StoreProgress();
  written_ = Take();
  if (pictured) pictured_ = written_;
  lastWrite_ = clock();
  everWritten_ = true;
  return written;
}

void AutoSave::SaveAfterBooster() {
  // Settings that spent a bomb must not reach the disk before its cubes do.
  if (!WriteRecordNow()) return;
  auto flushed = GetEngine().GetSettings().Flush();
  (void)flushed;  // Flush logs its own failure and retries
}

bool AutoSave::Tick() {
  const Fingerprint now = Take();
  if (now.record != written_.record) {
    // Another model was set up: its record as read is what its file holds.
    written_ = now;
    pictured_ = {};
    everWritten_ = false;
    return false;
  }
  if (!now.record || now == written_ || !PlayerController::currentModel.Get()) return false;
  const Clock::time_point time = clock();
  if (everWritten_ && time - lastWrite_ < std::chrono::duration<double>(AUTOSAVE_INTERVAL_SECONDS)) return false;
  int modelNumber = 0;
  int packNumber = 0;
  if (!Stamp(*Model::currentData, modelNumber, packNumber)) return false;
  // The copy is what the worker writes: painting goes on in the live record meanwhile.
  auto snapshot = std::make_shared<const JsonData>(*Model::currentData);
  DataController::Instance()->WriteSaveDataInBackground(std::move(snapshot), modelNumber, packNumber);
  StoreProgress();
  written_ = now;
  lastWrite_ = time;
  everWritten_ = true;
  return true;
}

void AutoSave::StoreProgress() {
  engine::SceneObject* model = PlayerController::currentModel.Get();
  CharacterManager* packs = CharacterManager::Instance;
  if (!model || !packs) return;
  ModelProgress progress;
  // The root's last child is the ground plate.
  for (size_t i = 0; i + 1 < model->ChildCount(); ++i)
    if (auto* group = model->GetChild(i)->GetComponent<ColorController>()) {
      progress.painted += group->PaintedCubes();
      progress.total += group->TotalCubes();
    }
  ModelProgress::Store(GetEngine().GetSettings(),
                       ModelProgress::ResourcePathOf(packs->CurrentCharacterPackIndex(),
                                                     packs->CurrentCharacterIndex()),
                       progress);
}

void AutoSave::Update() { (void)Tick(); }

void AutoSave::SaveBeforeStop(bool keepPlaying) {
  PlayerController* player = Player();
  engine::SceneObject* model = PlayerController::currentModel.Get();
  const Fingerprint now = Take();
  if (player && model && model->ActiveInHierarchy() && now.record && now.record == written_.record) {
    // The gallery lists started models by their thumbnails: one goes with new progress.
    // Half-restored painting is no picture of the progress: the thumbnail waits for the next save.
    const auto* setup = model->GetComponent<Model>();
    const bool restoring = setup && setup->IsRestoring();
    if (!(now == pictured_) && !player->isQuit && !player->hasRebuild && !restoring)
      if (CameraMovement* camera = player->cameraMovement.Get())
        if (auto* shot = camera->Owner()->GetComponent<TakeScreenShot>()) {
          shot->StartScreenShot("");
          pictured_ = now;
          // The capture shows the far view; a player who comes back finds the numbers again.
          if (keepPlaying) camera->CheckCameraZoomSize();
        }
    if (!(now == written_)) WriteRecordNow();
  }
  // An autosave still on its way must be on the disk before the process can be stopped.
  if (DataController* store = DataController::Instance()) store->WaitForBackgroundWrites();
}

void AutoSave::OnApplicationQuit() { SaveBeforeStop(false); }

void AutoSave::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) SaveBeforeStop(true);
}

}  // namespace tessera
