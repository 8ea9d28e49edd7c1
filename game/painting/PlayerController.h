// PlayerController: the painting controller. Owns the model on screen (create, change, resume,
// leave), turns held touches into painted cubes (the strokes are PaintStroke's), keeps the
// selected colour and its badge, the hint and the bomb, saves progress, plays the completion
// rebuild and hands the gallery its thumbnails (kept by ThumbnailCache). Does not move the camera
// (CameraMovement decides which touches paint) nor draw the UI.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/core/GameTypes.h"
#include "game/model/ModelLoadJob.h"
#include "game/model/ModelLoader.h"
#include "game/painting/PaintStroke.h"
#include "game/persistence/ThumbnailCache.h"

namespace engine {
class Camera;
}

namespace tessera {

class CameraMovement;
class ColorController;
class CubeController;
class LoadingUIController;
class RebuildReplay;

class PlayerController : public engine::Component {
 public:
  static constexpr float PAINT_RAY_DISTANCE = 5;
  static constexpr const char* COLOR_FINISHED_WARNING = "COLOR TERMINADO";
  static constexpr const char* MODEL_LOAD_FAILED_PHRASE = "MainMenu/LoadFailed";
  static constexpr const char* MODEL_LOAD_FAILED_MESSAGE = "This model could not be opened.";
  // Prefix of the stored flag (+ model name) saying that finishing the model has been paid.
  static constexpr const char* PPK_COMPLETION_PAID = "TESSERA_COMPLETION_PAID_";

  // --- Static state ------------------------------------------------------------------------
  static inline PlayerController* instance = nullptr;
  static inline bool showDebugLog = true;
  static inline bool isPlay = false;
  static inline bool activeBlock = false;  // the bomb is armed
  static inline bool canMove = true;       // the current touch belongs to the camera
  static inline engine::Ref<engine::SceneObject> currentModel;

  static inline engine::Event<> PlayerDied;
  static inline engine::Event<> RebuildModel;
  static inline engine::Event<> EndRebuild;
  static inline engine::Event<> CompleteRebuild;
  static inline engine::Event<> CompletePaintTutorial{engine::kNoOpListener};
  static inline engine::Event<int> ChangeCurrentColorEvent{engine::kNoOpListener};
  // A model opened (or resumed) with every cube already painted: the completion card shows.
  static inline engine::Event<> FinishedModelShown;
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() {
    instance = nullptr;
    showDebugLog = true;
    isPlay = false;
    activeBlock = false;
    canMove = true;
    currentModel.Reset();
    PlayerDied.Reset();
    RebuildModel.Reset();
    EndRebuild.Reset();
    CompleteRebuild.Reset();
    CompletePaintTutorial.Reset();
    ChangeCurrentColorEvent.Reset();
    FinishedModelShown.Reset();
  }

  // --- Fields (scene-set ones are filled by the scene assembly) ----------------------------
  engine::Ref<engine::SceneObject> completeUI;
  engine::Ref<engine::SceneObject> colorNumberScrollView;
  engine::Ref<LoadingUIController> loadingUIController;
  engine::Ref<engine::SceneObject> selectUI;
  engine::Ref<engine::SceneObject> gameplayUI;
  engine::Ref<engine::SceneObject> colorScrollView;
  engine::Ref<engine::SceneObject> coloredObjectTab;
  engine::Ref<engine::SceneObject> currentColorObject;
  std::vector<engine::Ref<engine::SceneObject>> objectCombineMeshs;
  std::vector<engine::Ref<engine::SceneObject>> coloredObject;
  int coloredObjectCount = 0;
  // The gallery's pictures; the two fields below are its lists, under their usual names.
  ThumbnailCache thumbnails;
  std::vector<ModelColored>& modelColoreds = thumbnails.coloreds;
  std::map<int, std::map<int, SpriteObject>>& modelSprites = thumbnails.sprites;
  engine::Ref<engine::ParticleSystem> pointEffect;
  engine::Ref<engine::ParticleSystem> cubePainted;
  engine::Ref<engine::SceneObject> remainCubeContainer;
  engine::Ref<engine::ui::Text> numberCube;
  engine::Ref<engine::ui::Image> imgCube;
  int currentColorIndex = 0;
  std::vector<int> colorIndexRemain;
  bool showDebug = true;
  bool hasRebuild = false;
  bool hasCreateModel = false;
  bool hasDelete = false;
  bool isQuit = false;
  // One per colour index: what unpainted cubes and their numbers draw with. Model loading adds
  // the ones a model needs beyond those present.
  std::vector<engine::MaterialPtr> numberMaterials;
  // The single material of painted geometry; colours come from per-renderer overrides.
  engine::MaterialPtr colorMaterial;
  // The far view of unpainted cubes.
  engine::MaterialPtr lodMaterial;
  engine::Color selectColor = engine::Color::White();
  bool hasEffect = false;
  float timeCreate = 0.005f;
  int spriteLoadedCount = 0;
  int spriteLoadLimit = 1;
  std::deque<engine::Task> loadSpriteQueue;
  engine::Ref<engine::SceneObject> cubeFound;
  engine::Ref<CameraMovement> cameraMovement;
  bool isPainting = false;
  bool canSave = true;
  LoadMode currentLoadMode = LoadMode::Create;
  // The count the badge shows, -1 while it is hidden; readable without the badge's widgets.
  int remainShown = -1;
  // The magnifier and bomb buttons: shown only while the model on screen has cubes to paint.
  std::vector<engine::Ref<engine::SceneObject>> boosterButtons;

  // The controller the game talks to: the game state's, else the last one created.
  static PlayerController* Current();

  // --- Lifecycle and model operations ------------------------------------------------------
  void CreateModel();
  void ChangeModel();
  void ContinuePlaying();
  void ResetSetting();
  void OnCompleteLoadingModel();
  engine::Task CR_OnCompleteLoadingModel();
  void OnGameStateChanged(GameState newState, GameState oldState);
  void HandleBackBtn();
  void BackAction();
  void Die();
  void ShowColorScroll(bool isShow);

  // --- Touch painting and colour selection -------------------------------------------------
  void HandleTouch();
  void ChangeColorIndex(int colorIndex, bool checkPainted, bool checkDie);
  void CountColorCurrentModel();

  // --- Badge, hint, bomb -------------------------------------------------------------------
  void ShowTextCubeRemain(int remain);
  engine::Task CR_CheckCubeRemain();
  engine::Task CR_HideRemainContainer();
  void FindCubeRemain();
  bool FindCubeRemainTutorial();
  // Free: turns the camera toward the side that most of the selected colour's remaining cubes
  // show, with one facing search. False when there is nothing to show.
  bool ShowRemaining();
  void ActiveBlock();
  void FinishActiveBlock();
  // Takes the hint marker away (the camera does when the player turns from the hinted cube).
  void HideEffect();

  // --- Completion, rebuild, saving ---------------------------------------------------------
  void StartReBuildModel();
  void Complete() { StartReBuildModel(); }
  engine::Task CR_RebuildAllCube();
  void BuildCube(int index);
  void FinishRebuild(bool raiseEvent);
  void ResetRebuildSetting() { hasRebuild = false; }
  void SaveGame();
  // Coins for finishing the model on screen, paid once per model; returns what was paid.
  int PayCompletion();
  void SaveGameWithDelay();
  engine::Task CR_SaveGameWithDelay();
  engine::Task CR_StartReBuildModel();

  // --- The completion card -----------------------------------------------------------------
  // Every cube of the model on screen is painted.
  [[nodiscard]] bool IsModelFinished() const;
  // Leaves the rebuild (if any) and the painting screen in one go.
  void BackToGallery();
  // Plays the rebuild of the finished model once more.
  void WatchAgain();
  // Erases the model's progress and opens it fresh (the card asks for confirmation first).
  void PaintAgain();

  // --- Thumbnails (kept by `thumbnails`) ----------------------------------------------------
  void StartLoadSprite();
  void LoadSprite(int packIndex, int modelIndex, std::map<int, SpriteObject>& pack, bool isLoad);
  // Empty when the file is missing, unreadable, damaged or larger than a thumbnail can be (a
  // damaged or oversized one is moved aside).
  engine::TexturePtr GetTextureByIndex(int packIndex, int modelIndex);
  // The largest width and height a thumbnail file may declare.
  [[nodiscard]] int ThumbnailSizeLimit();
  void StartGetSprite(int packIndex, int modelIndex, engine::SceneObject* objectUseSprite);
  engine::ui::Sprite GetModelSpriteByIndex(int packIndex, int modelIndex, engine::SceneObject* objectUseSprite);
  engine::Task GetSpriteTask(int packIndex, int modelIndex, engine::Ref<engine::SceneObject> objectUseSprite);
  void ChangeSpriteByIndex(int packIndex, int modelIndex, const engine::ui::Sprite& newSprite,
                           bool toOriginalTexture);
  // The thumbnail file of a model (persistent data folder, 0-based indexes).
  static std::string ThumbnailPath(int packIndex, int modelIndex) {
    return ThumbnailCache::Path(packIndex, modelIndex);
  }

  // The replay in progress, if any (stopped when the rebuild is left or the model goes).
  [[nodiscard]] bool RebuildRunning() const;
  // The model on screen has at least one painted cube: only then is it saved, pictured and listed.
  [[nodiscard]] bool HasStartedModel() const { return !coloredObject.empty(); }
  // Cubes a stroke has passed over and that are still to be painted, one per frame, in path order.
  [[nodiscard]] size_t PendingPathCubes() const { return stroke_.Pending(); }
  // A pick is being read or built: no model of it is on screen yet.
  [[nodiscard]] bool IsLoadingPick() const { return loadJob_ != nullptr || build_ != nullptr; }
  // Face merges of a cancelled pick still kept until their workers end.
  [[nodiscard]] size_t CancelledMergesKept() const { return cancelledMerges_.size(); }
  // Cubes of a picked model built per frame while it loads (the set-up batches follow); read in
  // the background, the build also stops once it has taken buildMillisecondsPerFrame.
  int buildCubesPerFrame = 4000;
  float buildMillisecondsPerFrame = 8.0f;
  static constexpr size_t BUILD_SLICE_CUBES = 256;
  // The pick's file is read on a worker while frames go on; false waits for it in the pick's
  // frame, so that a fixed-step run shows the model in the same frame every time.
  bool loadInBackground = false;
  // The fault of the last model asset that could not be loaded; empty after a good load.
  [[nodiscard]] const std::string& LastLoadError() const { return lastLoadError_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Starts loading the current pick's asset (read on a worker, built over the next frames, then
  // set up); false (and back in the gallery) when nothing is picked.
  bool InstantiateCurrentPick();
  // One frame of the pick's loading: checks the worker, builds a slice, sets the model up once
  // it is whole.
  void StepPickLoading();
  engine::Task CR_WakePick();
  // The pick's model is whole: it goes to work, is set up and framed.
  void WakePick();
  // Drops a pick still loading: its worker's result and whatever of it was built.
  void CancelPickLoading();
  void ReturnToGalleryAfterLoadFailure(const std::string& error);
  void SetNumberColor(int colorIndex, const engine::Color& color);
  [[nodiscard]] ColorController* GroupAt(int colorIndex) const;
  [[nodiscard]] ColorController* CurrentGroup() const;
  [[nodiscard]] engine::Camera* MainCamera() const;
  void HideBadge();
  void PaintCube(engine::SceneObject* object, CubeController* cube);
  [[nodiscard]] bool CanPaint(engine::SceneObject* object, const CubeController* cube) const;
  void ClearPaintPath();
  void UpdateBoosterButtons();
  friend class RebuildReplay;
  // The completion rebuild, a component beside this one (made when missing).
  RebuildReplay* Replay();
  void StopRebuildTask();
  bool ShowHint(bool useMagnifier);
  void StartNextSpriteTask();
  void ShowFinishedCardIfDone();

  engine::Connection gameStateChanged_;
  engine::Connection completeLoading_;
  std::string lastLoadError_;
  std::unique_ptr<ModelLoadJob> loadJob_;
  // Cancelled jobs whose workers are still reading: dropped once they end (never waited for on a
  // frame).
  std::vector<std::unique_ptr<ModelLoadJob>> cancelledJobs_;
  // The same for a cancelled build's face merges.
  std::vector<std::unique_ptr<FaceMerge>> cancelledMerges_;
  std::unique_ptr<ModelAsset> buildAsset_;
  std::unique_ptr<ModelBuild> build_;
  bool waking_ = false;
  engine::TaskHandle wakeTask_;
  // The touch strokes: what a held finger paints, and when the stroke ends.
  PaintStroke stroke_{*this};
  friend class PaintStroke;
};

}  // namespace tessera
