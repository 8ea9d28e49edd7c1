// DataController: names, reads and writes the per-model save files under
// <data folder>/Resources/Data/savedata<model>PACK<pack>.json (numbers 1-based).
#pragma once

#include <memory>
#include <string>

#include "engine/base/Result.h"
#include "engine/core/Component.h"
#include "game/persistence/JsonData.h"

namespace tessera {

class DataController : public engine::Component {
 public:
  static constexpr const char* SAVE_DATA_FILE_NAME_BASE = "savedata";
  static constexpr const char* SAVE_DATA_FILE_PACK = "PACK";
  static constexpr const char* SAVE_DATA_FILE_EXTENSION = ".json";
  static constexpr int MAX_NUMBER_OF_PROFILES = 3;

  // The live store; found in the scene or created on first use.
  static DataController* Instance();
  static std::string SAVE_DATA_DIRECTORY();
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() { _instance = nullptr; }

  [[nodiscard]] const std::shared_ptr<JsonData>& SaveData() const { return saveData_; }
  [[nodiscard]] int currentlyLoadedProfileNumber() const { return currentlyLoadedProfileNumber_; }

  // Throws std::invalid_argument for a profile number of 0 or less.
  static std::string GetSaveDataFilePath(int profileNumber, int packNumber);
  // `cubeCount`, the model's number of cubes, bounds the size of a file that can be its save
  // (0: a bound for any model). A file that is there but cannot be read is held: no save
  // replaces it in this run. The player hears once of a held or damaged file.
  std::shared_ptr<JsonData> LoadSaveData(int modelIndex, int packIndex, size_t cubeCount = 0);
  // A save file read ahead, off the game's thread, for the next LoadSaveData of the same file.
  struct SaveRead {
    std::string path;
    JsonData record;
    JsonData::FileState state = JsonData::FileState::Missing;
  };
  // Reads a save file as LoadSaveData does, without reporting or keeping anything: safe on a
  // worker thread.
  [[nodiscard]] static SaveRead ReadSaveFile(int modelIndex, int packIndex, size_t cubeCount = 0);
  // The next LoadSaveData of `read.path` takes this instead of reading the file; any other
  // clears it. An empty path takes back what was offered.
  void OfferSaveRead(SaveRead read) { offered_ = std::move(read); }
  // The largest save file a model of `cubeCount` cubes can have, with room for the cubes a bomb
  // lists again and for any JSON whitespace.
  [[nodiscard]] static size_t SaveSizeLimit(size_t cubeCount);
  // True when the save of these 1-based numbers could not be read and is left as it is.
  [[nodiscard]] static bool IsHeld(int modelIndex, int packIndex);
  // Deletes the save of these 1-based numbers; a missing file is no error. A held file may go:
  // the player asked for it.
  static engine::Result<void> DeleteSaveData(int modelIndex, int packIndex);
  // Writes `data` (or the last record) for the 1-based model and pack numbers. The result
  // reports a failed write so the caller can tell the player; nothing already saved is lost.
  // A held file is left as it is, without a new notice: the player heard of it when it was read.
  engine::Result<void> WriteSaveData(std::shared_ptr<JsonData> data, int indexSave, int indexPack);
  // The same write on the file writer's worker thread, of a copy that nothing changes any more:
  // the caller's frame pays for the copy only. The outcome is reported like WriteSaveData's, a
  // frame or more later; a later write of the same file, here or in WriteSaveData, supersedes it.
  void WriteSaveDataInBackground(std::shared_ptr<const JsonData> snapshot, int indexSave, int indexPack);
  // Until every background write has reached the disk (or failed), outcomes reported.
  void WaitForBackgroundWrites();

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Temporary files of writes that a crash interrupted, in the folders the game saves to.
  static void RemoveInterruptedWrites();
  void ReportBackgroundWrites();
  static inline DataController* _instance = nullptr;
  std::shared_ptr<JsonData> saveData_;
  int currentlyLoadedProfileNumber_ = 0;
  SaveRead offered_;
};

}  // namespace tessera
