// ImportSheet: the sheet that opens when the player drops a model file on the window. It shows a
// preview, offers a size (small / medium / large cubes across) and a colour count (8 / 12 / 16),
// and "Make" runs the import on a worker thread with a progress bar and a Cancel that stops it.
// On success the model is in "My models" (the scene is built again around it). The gallery's "+"
// opens the platform's file chooser where there is one, and otherwise the sheet without a file,
// which explains how to add a model. Does not voxelize itself: the scene assembly hands it
// `startImport` (app/import), and without one drops are ignored.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/image/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/gallery/CharacterManager.h"

namespace tessera {

class LocalizedText;

// Why an import did not give a model, in words a player can be shown.
// NotHere: this build of the game cannot make models (the browser's, for now).
enum class ImportFault { None, Unreadable, TooBig, NotAModel, Cancelled, Failed, NotHere };

struct ImportJobRequest {
  std::string file;
  int sizeIndex = 1;  // 0 small, 1 medium, 2 large
  int colors = 12;
  bool previewOnly = false;  // the picture alone: nothing is stored
};

// One run on a worker thread. The worker writes the results, then sets `finished`; the game's
// thread reads them only after seeing it. Destroying a job cancels it and waits for the worker.
// Where there are no threads (the browser) a job has no worker but `runInline`, which the sheet
// calls on the game's thread once the run's state has been on screen for a frame; it writes the
// results and sets `finished` as a worker would.
class ImportJob {
 public:
  ImportJob() = default;
  ImportJob(const ImportJob&) = delete;
  ImportJob& operator=(const ImportJob&) = delete;
  ~ImportJob() {
    cancel = true;
    if (worker.joinable()) worker.join();
  }

  std::atomic<float> progress{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  ImportFault fault = ImportFault::None;
  std::string message;    // for the log: names the file and the fault
  engine::Image picture;  // the preview, or the stored model's stock picture
  ModelInPack entry;      // the stored model
  std::thread worker;
  std::function<void()> runInline;
  int64_t startedFrame = -1;  // set by the sheet: the frame it was started in
};

using ImportStarter = std::function<std::unique_ptr<ImportJob>(const ImportJobRequest&)>;

class ImportSheet : public engine::Component {
 public:
  static constexpr const char* TITLE_PHRASE = "Import/title";
  static constexpr const char* HOW_TO_PHRASE = "Import/howTo";
  static constexpr const char* PREVIEWING_PHRASE = "Import/previewing";
  static constexpr const char* CHOOSE_PHRASE = "Import/choose";
  // A .vox keeps its own grid: only the colours are left to choose.
  static constexpr const char* CHOOSE_VOX_PHRASE = "Import/chooseVox";
  static constexpr const char* MAKING_PHRASE = "Import/making";
  static constexpr const char* UNREADABLE_PHRASE = "Import/unreadable";
  static constexpr const char* TOO_BIG_PHRASE = "Import/tooBig";
  static constexpr const char* NOT_A_MODEL_PHRASE = "Import/notAModel";
  static constexpr const char* FAILED_PHRASE = "Import/failed";
  static constexpr const char* NOT_HERE_PHRASE = "Import/notHere";
  static constexpr const char* DONE_PHRASE = "Import/done";
  // The button beside the explanation that opens the file chooser (titled TITLE_PHRASE).
  static constexpr const char* CHOOSE_FILE_PHRASE = "Import/chooseFile";
  // What the importer reads, as the file chooser offers it (lower case, no dot).
  static constexpr std::array<const char*, 9> FILE_EXTENSIONS{"obj", "gltf", "glb", "fbx", "ply",
                                                              "stl", "dae",  "3ds", "vox"};
  static constexpr std::array<int, 3> COLOR_CHOICES{8, 12, 16};

  enum class State { Closed, HowTo, Previewing, Choosing, Making, Failed, Done };

  ImportStarter startImport;

  // Scene-set.
  engine::Ref<engine::SceneObject> panel;    // shown while open
  engine::Ref<engine::SceneObject> choices;  // the preview and the two rows of choices
  engine::Ref<engine::SceneObject> howTo;    // shown instead when there is no file
  engine::Ref<engine::SceneObject> sizeRow;  // hidden for a .vox, which keeps its own grid
  engine::Ref<engine::SceneObject> colorRow;  // in the size row's place for a .vox
  engine::Ref<engine::ui::Image> preview;
  engine::Ref<engine::SceneObject> fileName;  // holds its Text
  engine::Ref<LocalizedText> status;
  engine::Ref<engine::SceneObject> progressBar;  // its child "Fill" grows with the run
  std::array<engine::Ref<engine::ui::Button>, 3> sizeButtons;
  std::array<engine::Ref<engine::ui::Button>, 3> colorButtons;
  engine::Ref<engine::SceneObject> makeButton;
  engine::Ref<engine::SceneObject> cancelButton;
  engine::Ref<engine::SceneObject> chooseButton;  // with the explanation, where there is a chooser
  engine::Color chosenColor{1, 1, 1, 1};
  engine::Color chosenInk{0, 0, 0, 1};
  engine::Color otherColor{1, 1, 1, 1};
  engine::Color otherInk{0, 0, 0, 1};
  engine::Color statusInk{0, 0, 0, 1};
  engine::Color faultInk{0.8f, 0.1f, 0.1f, 1};

  // What a drop does: opens the sheet on the file and starts its preview. A drop while a model
  // is being made is ignored (the run goes on).
  void OpenFile(const std::string& file);
  // The explanation alone.
  void OpenHowTo();
  // The gallery's "+": the platform's file chooser, whose file opens as a drop does; where there
  // is none (or it cannot start), the explanation. Closing the chooser changes nothing.
  void ChooseFile();
  [[nodiscard]] bool ChooserOpen() const { return chooserOpen_; }
  void ChooseSize(int index);
  void ChooseColors(int index);
  void Make();
  // Stops a run (preview or make) and closes the sheet; nothing of the run stays behind.
  void Cancel();
  void Close() { Cancel(); }

  [[nodiscard]] State GetState() const { return state_; }
  [[nodiscard]] const std::string& File() const { return file_; }
  [[nodiscard]] int SizeIndex() const { return sizeIndex_; }
  [[nodiscard]] int Colors() const { return COLOR_CHOICES[static_cast<size_t>(colorIndex_)]; }
  // The phrase the status line shows now.
  [[nodiscard]] std::string StatusPhrase() const;
  [[nodiscard]] float Progress() const;
  // A run, or a cancelled one still stopping, is under way.
  [[nodiscard]] bool Busy() const { return job_ || !retiring_.empty(); }
  // The model the last Make stored.
  [[nodiscard]] const ModelInPack& Made() const { return made_; }
  [[nodiscard]] static const char* FaultPhrase(ImportFault fault);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void StartPreview();
  void Retire();
  void Show(State state);
  void Finish(ImportJob& job);
  void PaintChoices();
  void PlaceColorRow(bool underSizes);
  [[nodiscard]] bool CanChooseFiles() const;
  engine::Task CR_ShowNewModel();

  State state_ = State::Closed;
  std::string file_;
  int sizeIndex_ = 1;
  int colorIndex_ = 1;
  std::unique_ptr<ImportJob> job_;
  std::vector<std::unique_ptr<ImportJob>> retiring_;  // cancelled, their workers still stopping
  ImportFault fault_ = ImportFault::None;
  ModelInPack made_;
  bool chooserOpen_ = false;
  std::optional<glm::vec2> colorRowPlace_;  // its place under the size row
  engine::Connection dropped_;
};

}  // namespace tessera
