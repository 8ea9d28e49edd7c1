/*
 * Keeps the current save record in memory and moves it between the game and its JSON files. Loads
 * fill saveData_, either from a read offered in advance or from the disk, and writes go through
 * the engine's FileWriter, at once or queued. Update collects the results of queued writes and
 * passes them to SaveStatus, and OnDestroy waits for those still pending. Load, write, hold check
 * and delete take their path from GetSaveDataFilePath, so they agree on the file.
 */
#include "game/persistence/DataController.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/io/FileWriter.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "game/gallery/CharacterManager.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/SaveStatus.h"

namespace tessera {

DataController* DataController::Instance() {
  if (_instance) return _instance;
  auto& scene = engine::Engine::Current().GetScene();
  if (auto* found = scene.FindObjectOfType<DataController>()) return _instance = found;
  // Awake of the new component sets _instance, which the return below relies on.
  scene.CreateObject("tessera.DataController")->AddComponent<DataController>();
  return _instance;
}

void DataController::Awake() {
  if (!_instance) _instance = this;
  // A second store removes only its own component and returns before the steps meant for the live
  // one.
  if (_instance != this) {
    GetScene().Destroy(this);
    return;
  }
  GetScene().DontDestroyOnLoad(Owner());
  RemoveInterruptedWrites();
}

void DataController::RemoveInterruptedWrites() {
  // A process killed in the middle of a save leaves its temporary file next to the save; the
  // save itself is whole (old or new), so the leftovers are only clutter.
  const std::string data = engine::paths::PersistentDataPath();
  int removed = 0;
  for (const std::string& folder : {SAVE_DATA_DIRECTORY(), data + "/Resources/screenshots", data})
    removed += engine::files::RemoveTempFiles(folder);
  if (removed > 0)
    engine::LogInfo("Save files: removed ", removed, " leftovers of interrupted writes");
}

void DataController::Update() { ReportBackgroundWrites(); }

void DataController::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the live store. The wait comes first
  // so that queued saves are finished and reported before the store goes.
  if (_instance == this) {
    WaitForBackgroundWrites();
    _instance = nullptr;
  }
}

void DataController::ReportBackgroundWrites() {
  engine::FileWriter* writer = GetEngine().Find<engine::FileWriter>();
  if (!writer) return;
  for (auto& done : writer->TakeFinished()) {
    GetEngine().Get<SaveStatus>().Report(SaveKind::Progress, done.result);
    if (done.result && PlayerController::showDebugLog) engine::LogInfo("saved ", done.path);
  }
}

void DataController::WaitForBackgroundWrites() {
  if (engine::FileWriter* writer = GetEngine().Find<engine::FileWriter>()) writer->Wait();
  // Results that arrived during the wait are taken here, since no Update may follow to do it.
  ReportBackgroundWrites();
}

void DataController::WriteSaveDataInBackground(std::shared_ptr<const JsonData> snapshot, int indexSave,
                                               int indexPack) {
  if (!snapshot || indexSave <= 0) return;  // the free-slot search stays with WriteSaveData
  currentlyLoadedProfileNumber_ = indexSave;
  const std::string path = GetSaveDataFilePath(indexSave, indexPack);
  // The lambda holds its own reference to the snapshot, so the record lives until its text is made
  // even if the caller lets go.
  GetEngine().Get<engine::FileWriter>().Queue(path, [snapshot] { return snapshot->ToJson(); });
}

std::string DataController::SAVE_DATA_DIRECTORY() {
  return engine::paths::PersistentDataPath() + "/Resources/Data/";
}

std::string DataController::GetSaveDataFilePath(int profileNumber, int packNumber) {
  if (profileNumber <= 0)
    throw std::invalid_argument("profileNumber must be greater than 1. Was: " +
                                std::to_string(profileNumber));
  const std::string folder = SAVE_DATA_DIRECTORY();
  // Asking for a path creates the folder when it is missing, even for a read; a failure is logged
  // and the path is returned all the same.
  if (!engine::files::IsDirectory(folder)) {
    auto made = engine::files::CreateDirectories(folder);
    if (!made) engine::LogError("Save files: ", made.ErrorMessage());
  }
  return folder + SAVE_DATA_FILE_NAME_BASE + std::to_string(profileNumber) + SAVE_DATA_FILE_PACK +
         std::to_string(packNumber) + SAVE_DATA_FILE_EXTENSION;
}

size_t DataController::SaveSizeLimit(size_t cubeCount) {
  // A painted cube takes about 125 bytes as the game writes it (its address and its place in
  // its group's list); 1 KiB each leaves room for eight listings of every cube.
  if (cubeCount == 0) return size_t{64} << 20;
  // 1000 cubes give 65,536 + 1,024,000 = 1,089,536 bytes. The count is capped at 2^24 before
  // multiplying, so a huge one cannot overflow a 64-bit size_t.
  return (size_t{64} << 10) + std::min<size_t>(cubeCount, size_t{1} << 24) * 1024;
}

bool DataController::IsHeld(int modelIndex, int packIndex) {
  // The test for a positive number comes first because GetSaveDataFilePath throws for the rest.
  return modelIndex > 0 && engine::files::IsHeld(GetSaveDataFilePath(modelIndex, packIndex));
}

engine::Result<void> DataController::DeleteSaveData(int modelIndex, int packIndex) {
  const std::string path = GetSaveDataFilePath(modelIndex, packIndex);
  auto removed = engine::files::Delete(path);
  // The hold is lifted only after a successful delete, so new saves can use the path again; after
  // a failed one it remains.
  if (removed) engine::files::Release(path);
  return removed;
}

DataController::SaveRead DataController::ReadSaveFile(int modelIndex, int packIndex,
                                                      size_t cubeCount) {
  SaveRead read;
  read.path = GetSaveDataFilePath(modelIndex, packIndex);
  if (engine::files::Exists(read.path))
    read.record = JsonData::ReadFromFile(read.path, SaveSizeLimit(cubeCount), &read.state);
  return read;
}

std::shared_ptr<JsonData> DataController::LoadSaveData(int modelIndex, int packIndex, size_t cubeCount) {
  const std::string path = GetSaveDataFilePath(modelIndex, packIndex);
  SaveRead read = std::move(offered_);
  // This call uses up the offer whether or not its path matches, so an old read cannot serve a
  // later load. A different path, the empty one included, means reading the file now.
  offered_ = {};
  if (read.path != path) read = ReadSaveFile(modelIndex, packIndex, cubeCount);
  const JsonData::FileState state = read.state;
  auto record = std::make_shared<JsonData>(std::move(read.record));
  if (state != JsonData::FileState::Missing && state != JsonData::FileState::Read) {
    ReadNotice notice;
    notice.kind = SaveKind::Progress;
    notice.what = state == JsonData::FileState::Held        ? ReadNotice::What::Held
                  : state == JsonData::FileState::KeptAside ? ReadNotice::What::KeptAside
                                                            : ReadNotice::What::CopyKeptAside;
    notice.path = path;
    notice.subject = "#" + std::to_string(modelIndex);
    // Model is asked with zero-based indices: pack 1, model 3 becomes Model(0, 2). If that finds
    // nothing, the subject stays "#3".
    if (CharacterManager* packs = CharacterManager::Instance)
      if (const ModelInPack* model = packs->Model(packIndex - 1, modelIndex - 1)) notice.subject = model->modelName;
    GetEngine().Get<SaveStatus>().ReportRead(std::move(notice));
  }
  // The caller gets the same object that saveData_ keeps, so its later changes are part of what
  // WriteSaveData writes when called with null data.
  saveData_ = record;
  currentlyLoadedProfileNumber_ = modelIndex;
  return record;
}

engine::Result<void> DataController::WriteSaveData(std::shared_ptr<JsonData> data, int indexSave,
                                                   int indexPack) {
  const bool debug = PlayerController::showDebugLog;
  // A negative index keeps the number already loaded, while 0 clears it and leads to the free-slot
  // search.
  if (indexSave >= 0) currentlyLoadedProfileNumber_ = indexSave;
  if (data) saveData_ = std::move(data);
  int pack = indexPack;
  if (currentlyLoadedProfileNumber_ <= 0) {
    // Free-slot search; the game always passes a model number, so this is for other callers.
    bool found = false;
    for (int profile = 1; profile <= MAX_NUMBER_OF_PROFILES; ++profile)
      for (int p = 0; p <= 3; ++p)
        if (!engine::files::Exists(GetSaveDataFilePath(profile, p))) {
          currentlyLoadedProfileNumber_ = profile;
          pack = p;
          found = true;
          break;
        }
    if (!found) {
      if (debug) engine::LogInfo("can't save");
      throw std::runtime_error("Cannot WriteSaveData. No available profiles and currentlyLoadedProfile = 0");
    }
  }
  if (!saveData_) saveData_ = std::make_shared<JsonData>();
  const std::string path = GetSaveDataFilePath(currentlyLoadedProfileNumber_, pack);
  if (engine::files::IsHeld(path))
    return engine::MakeError("'" + path + "' " + engine::files::HELD_MARK);
  const std::string text = saveData_->ToJson();
  if (debug) engine::LogInfo("WriteToFile(", path, ") -- data:\n", text);
  // Through the file writer, so that a background write of the same file never lands after it.
  auto written = GetEngine().Get<engine::FileWriter>().WriteNow(path, text);
  // SaveStatus logs a failure once per failing streak, and the save notice shows it.
  GetEngine().Get<SaveStatus>().Report(SaveKind::Progress, written);
  // saveData_ still holds the record after a failure, so a later call with null data can write it
  // again.
  if (!written) return written;
  if (debug) engine::LogInfo("saved ", path);
  return {};
}

}  // namespace tessera
