// PlayerController: the painting controller. Owns the model on screen (create, change, resume,
// leave), turns held touches into painted cubes, keeps the selected colour and its badge, the hint
// and the bomb, saves progress, plays the completion rebuild and carries the gallery's thumbnail
// cache. Does not move the camera (CameraMovement decides which touches paint) nor draw the UI.
#pragma once

#include <deque>
#include <map>
#include <optional>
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
#include "game/core/GameManager.h"
#include "game/core/GameTypes.h"
#include "game/core/WorkerThread.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/ui/LoadingUIController.h"

namespace engine {
class Camera;
}

namespace tessera {

class CameraMovement;
class ColorController;
class CubeController;
class RebuildReplay;

// The picture shown for a model in the gallery.
struct SpriteObject {
  engine::ui::Sprite thisSprite;
};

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
  std::vector<ModelColored> modelColoreds;
  std::map<int, std::map<int, SpriteObject>> modelSprites;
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
  // None on a worker thread: the game's controller belongs to the game's thread.
  static PlayerController* Current() {
    if (WorkerThread::IsCurrent()) return nullptr;
    if (GameManager::Instance)
      if (PlayerController* p = GameManager::Instance->playerController.Get()) return p;
    return instance;
  }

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

  // --- Thumbnails --------------------------------------------------------------------------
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
  static std::string ThumbnailPath(int packIndex, int modelIndex);

  // The replay in progress, if any (stopped when the rebuild is left or the model goes).
  [[nodiscard]] bool RebuildRunning() const;
  // The model on screen has at least one painted cube: only then is it saved, pictured and listed.
  [[nodiscard]] bool HasStartedModel() const { return !coloredObject.empty(); }
  // Cubes a stroke has passed over and that are still to be painted, one per frame, in path order.
  [[nodiscard]] size_t PendingPathCubes() const { return paintPath_.size(); }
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
  // Loads the current pick's asset and sets it up; false (and back in the gallery) on failure.
  bool InstantiateCurrentPick();
  void ReturnToGalleryAfterLoadFailure(const std::string& error);
  void SetNumberColor(int colorIndex, const engine::Color& color);
  [[nodiscard]] ColorController* GroupAt(int colorIndex) const;
  [[nodiscard]] ColorController* CurrentGroup() const;
  [[nodiscard]] engine::Camera* MainCamera() const;
  void HideBadge();
  void PaintCube(engine::SceneObject* object, CubeController* cube);
  [[nodiscard]] bool CanPaint(engine::SceneObject* object, const CubeController* cube) const;
  [[nodiscard]] float CubeSizeOnScreen(const engine::Camera& camera) const;
  void CollectPaintPath(glm::vec2 from, glm::vec2 to);
  void PaintNextOnPath();
  void ClearPaintPath();
  void EndStroke();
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
  // The current touch began on a screen control (or before painting was live): it never paints
  // nor bombs, for its whole length.
  bool touchIgnored_ = false;
  std::optional<glm::vec2> lastPaintPointer_;
  std::deque<engine::Ref<engine::SceneObject>> paintPath_;
  // The finger has lifted while path cubes were still queued: the stroke ends when they are painted.
  bool strokeEndPending_ = false;
};

}  // namespace tessera
