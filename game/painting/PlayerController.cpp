/*
 * Runs a model's whole visit: loading it, painting it, hints and bombs, saving, the completion
 * reward and the way back to the gallery. A pick is read by a background job, built in slices by
 * Update and woken at the end of a frame; the completion signal then counts the unfinished colours
 * and sets isPlay, which lets touches reach the strokes. Colours are addressed by one index that
 * is at once the child of the model root, the entry in numberMaterials and the value in
 * colorIndexRemain. Gallery thumbnails are loaded, queued and replaced here too.
 */
#include "game/painting/PlayerController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/device/DeviceServices.h"
#include "engine/i18n/Localization.h"
#include "engine/image/Image.h"
#include "engine/input/Input.h"
#include "engine/io/FileWriter.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/math/Bounds.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RecyclingList.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameManager.h"
#include "game/core/InitOnStart.h"
#include "game/core/WorkerThread.h"
#include "game/economy/BombManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/MagnifierManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/gallery/PopUpController.h"
#include "game/gallery/StockPicture.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/Model.h"
#include "game/model/ModelLoadJob.h"
#include "game/model/ModelLoader.h"
#include "game/painting/AutoSave.h"
#include "game/painting/CompletionCelebration.h"
#include "game/painting/RebuildReplay.h"
#include "game/painting/TakeScreenShot.h"
#include "game/persistence/DataController.h"
#include "game/services/AdDisplayer.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/LoadingUIController.h"
#include "game/ui/ScrollViewController.h"

namespace tessera {

namespace {

TutorialStep CurrentTutorialStep() {
  return TutorialManager::Step();
}

void Play(Sound& sound) {
  if (auto* manager = SoundManager::Instance; manager && sound.clip) manager->PlaySound(sound, false, true, 1.0f);
}

// An empty or dead reference is skipped, so the callers below need no check of their own.
void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (auto* o = object.Get()) o->SetActive(active);
}

}  // namespace

PlayerController* PlayerController::Current() {
  // None on a worker thread: the game's controller belongs to the game's thread.
  if (WorkerThread::IsCurrent()) return nullptr;
  // The controller the GameManager names wins over the one that last ran Awake; instance serves
  // when there is no manager or its reference is empty.
  if (GameManager::Instance)
    if (PlayerController* p = GameManager::Instance->playerController.Get()) return p;
  return instance;
}

// --- Lifecycle -----------------------------------------------------------------------------------

void PlayerController::Awake() {
  instance = this;
  if (GameManager* game = GameManager::Instance) {
    // Taken before StartLoadSprite below, which uses spriteLoadLimit to decide how many thumbnails
    // are read at once.
    selectColor = game->numberSelectedColor;
    spriteLoadLimit = game->spriteLoadLimit;
  }
  canSave = true;
  // Saves while painting and when the game quits or goes to the background.
  if (!GetComponent<AutoSave>()) Owner()->AddComponent<AutoSave>();
  (void)Replay();
  if (!GetComponent<CompletionCelebration>()) Owner()->AddComponent<CompletionCelebration>();
  StartLoadSprite();
}

// Paired with OnDisable: both handlers capture this, so they are connected only while the
// component is enabled.
void PlayerController::OnEnable() {
  showDebugLog = showDebug;
  gameStateChanged_ = GameManager::GameStateChanged.Connect(
      [this](GameState newState, GameState oldState) { OnGameStateChanged(newState, oldState); });
  completeLoading_ = GameManager::CompleteLoadingModel.Connect([this] { OnCompleteLoadingModel(); });
}

void PlayerController::OnDisable() {
  gameStateChanged_.Disconnect();
  completeLoading_.Disconnect();
}

void PlayerController::Start() {
  cameraMovement = CameraMovement::Instance;
  if (GameManager::Instance) timeCreate = GameManager::Instance->speedRebuildModel;
}

void PlayerController::Update() {
  // Loading advances whatever the value of isPlay, and before any touch is handled in the same
  // frame.
  if (IsLoadingPick()) StepPickLoading();
  // Jobs and merges that were cancelled while a worker still ran are parked in these lists. They
  // are dropped only once finished, so that the frame does not have to wait for the worker.
  if (!cancelledJobs_.empty())
    std::erase_if(cancelledJobs_,
                  [](const std::unique_ptr<ModelLoadJob>& job) { return job->Finished(); });
  if (!cancelledMerges_.empty())
    std::erase_if(cancelledMerges_,
                  [](const std::unique_ptr<FaceMerge>& merge) { return !merge->Running(); });
  // While playing, the stroke code decides for itself which touches to ignore; the line at the end
  // of this method does so only while painting is not live.
  if (isPlay) {
    HandleTouch();
    return;
  }
  // A finger already down when painting goes live (the gallery tap that opened the model) is not
  // a paint stroke.
  engine::Input& input = GetEngine().Get<engine::Input>();
  stroke_.IgnoreHeldTouch(input.GetMouseButton(engine::MOUSE_BUTTON_LEFT) ||
                          input.TouchCount() > 0);
}

void PlayerController::OnDestroy() {
  // Comes before the two clears: cancelling may move a job or merges that are still running into
  // those lists, and they must be waited for with the rest.
  CancelPickLoading();
  // Quitting: the workers only read, so they are waited for, not saved after.
  cancelledJobs_.clear();
  cancelledMerges_.clear();
  // Another controller may have taken instance over in its own Awake; that one must not be wiped
  // here.
  if (instance == this) instance = nullptr;
}

void PlayerController::OnGameStateChanged(GameState, GameState) {}

// --- Model operations ----------------------------------------------------------------------------

void PlayerController::CreateModel() {
  if (auto* bombs = BombManager::Instance) bombs->DisplayHighLight(false);
  // Assets are shared pointers: whatever nothing references any more is already released.
  currentLoadMode = LoadMode::Create;
  hasCreateModel = true;
  // Stays false through the load. CR_OnCompleteLoadingModel turns it on once the colours have been
  // counted.
  isPlay = false;
  if (auto* cam = cameraMovement.Get()) {
    cam->hasZoomIn = false;
    cam->hasZoomOut = true;
  }
  colorIndexRemain = {};
  if (GameManager::Instance) GameManager::Instance->IncreaseGameCount();
  (void)InstantiateCurrentPick();
}

// Swaps the model on screen for the current pick. Unlike CreateModel it first ends a running
// replay and destroys the old model, and the different load mode makes WakePick place the camera
// with FirstSetMovement instead of Initial.
void PlayerController::ChangeModel() {
  if (auto* bombs = BombManager::Instance) bombs->DisplayHighLight(false);
  isPlay = false;
  currentLoadMode = LoadMode::Change;
  if (auto* cam = cameraMovement.Get()) {
    cam->hasZoomIn = false;
    cam->hasZoomOut = true;
  }
  colorIndexRemain = {};
  // The replay works on the model that ResetSetting is about to destroy, so it is finished first,
  // without raising its event.
  if (hasRebuild) {
    FinishRebuild(false);
    SetActive(completeUI, false);
  }
  if (GameManager::Instance) GameManager::Instance->IncreaseGameCount();
  ResetSetting();
  (void)InstantiateCurrentPick();
}

// Starts loading the model picked in the gallery, dropping any load under way. False means that
// there was no pick and the player has been sent back; true means only that the load has begun,
// since a bad asset shows up later in StepPickLoading.
bool PlayerController::InstantiateCurrentPick() {
  CancelPickLoading();
  CharacterManager* packs = CharacterManager::Instance;
  const ModelInPack* pick = nullptr;
  ModelLoadJob::Request request;
  if (packs) {
    const int packIndex = packs->ValidPackIndex();
    const int modelIndex = packs->ValidModelIndex();
    pick = packs->Model(packIndex, modelIndex);
    if (pick) {
      request.resourcePath =
          packs->characterPacks[static_cast<size_t>(packIndex)].resourcesPath + pick->modelName;
      // Saves number packs and models from 1 while the gallery counts from 0: the fifth model of
      // the first pack, indexes 4 and 0, becomes model 5 of pack 1.
      request.modelNumber = modelIndex + 1;
      request.packNumber = packIndex + 1;
    }
  }
  if (!pick) {
    ReturnToGalleryAfterLoadFailure("no model is picked");
    return false;
  }
  // The asset and the save are read off this thread; the frames go on under the loading overlay.
  loadJob_ = ModelLoadJob::Start(std::move(request));
  // The first step is taken at once. With loadInBackground off it waits for the job and builds the
  // first cubes within this call.
  StepPickLoading();
  return true;
}

// Advances the load by one frame's worth. While loadJob_ is set it waits for the files; then
// build_ makes the cubes a part at a time, with the new objects asleep; when that is done it
// schedules the wake and later calls do nothing until it has run. A failed read ends in the
// gallery instead.
void PlayerController::StepPickLoading() {
  if (loadJob_) {
    if (!loadInBackground) loadJob_->Wait();
    if (!loadJob_->Finished()) return;
    // Taken out of the member first, so that loadJob_ is already empty on every way out below and
    // this stage runs once per load.
    const std::unique_ptr<ModelLoadJob> job = std::move(loadJob_);
    auto& asset = job->Asset();
    // Two cases end here: no asset at all, which is a cancelled load, and an asset that holds an
    // error, whose text is passed on.
    if (!asset || !*asset) {
      const std::string error = asset ? asset->ErrorMessage() : "the load was cancelled";
      engine::LogError("Cannot load model: ", error);
      ReturnToGalleryAfterLoadFailure(error);
      return;
    }
    // The build is given this asset by reference, so it lives in a member beside build_; WakePick
    // and CancelPickLoading both release build_ first and the asset after it.
    buildAsset_ = std::make_unique<ModelAsset>(std::move(**asset));
    // The save is taken by the model's set-up, once the model is whole.
    if (DataController* store = DataController::Instance())
      store->OfferSaveRead(std::move(job->Save()));
    build_ = std::make_unique<ModelBuild>(GetScene(), *buildAsset_, /*asleep=*/true,
                                          /*backgroundMerges=*/loadInBackground);
  }
  // With waking_ set the build is already complete and only waits for the end of the frame;
  // stepping it again would schedule a second wake.
  if (!build_ || waking_) return;
  if (!loadInBackground) {
    if (!build_->Step(static_cast<size_t>(std::max(1, buildCubesPerFrame)))) return;
  } else {
    // Slices of a few hundred cubes until the frame's share is spent: what a slice costs depends
    // on the machine and on the groups' meshes finished in it.
    const auto start = std::chrono::steady_clock::now();
    // The floor of half a millisecond keeps a zero or negative setting from leaving no time at
    // all, which would stall the load for good.
    const auto share =
        std::chrono::duration<double, std::milli>(std::max(0.5f, buildMillisecondsPerFrame));
    bool done = false;
    size_t built = 0;
    // Both limits are checked between slices, so a frame may overrun them by up to one slice. The
    // count is of cubes asked for: BUILD_SLICE_CUBES is added even when the last slice had fewer
    // left.
    while (!done && built < static_cast<size_t>(std::max(1, buildCubesPerFrame)) &&
           std::chrono::steady_clock::now() - start < share) {
      done = build_->Step(BUILD_SLICE_CUBES);
      built += BUILD_SLICE_CUBES;
      // Only merges on their workers left: looked at again next frame, not spun on.
      if (build_->Waiting()) break;
    }
    if (!done) return;
  }
  // Woken after this frame is drawn, so that its components start before the next one draws it.
  waking_ = true;
  wakeTask_ = StartCoroutine(CR_WakePick());
}

engine::Task PlayerController::CR_WakePick() {
  co_await engine::EndOfFrame{};
  // Cleared before WakePick, since the wake is no longer pending and CancelPickLoading must not
  // try to stop this coroutine from here on.
  waking_ = false;
  WakePick();
}

// Turns the finished build into the model on screen. The builder and its asset are released first,
// then currentModel is set, the model's data is set up, the root is put at the origin and the
// camera is given its target. Painting does not start here but with the completion signal.
void PlayerController::WakePick() {
  if (!build_) return;
  engine::SceneObject* root = build_->Wake();
  build_.reset();
  buildAsset_.reset();
  if (!root) {
    // No model is left to take the save offered in StepPickLoading, so an empty read replaces it;
    // otherwise it would still be on offer when the next model is set up.
    if (DataController* store = DataController::Instance()) store->OfferSaveRead({});
    ReturnToGalleryAfterLoadFailure("the model was destroyed while it was built");
    return;
  }
  lastLoadError_.clear();
  currentModel = root;
  if (auto* model = root->GetComponent<Model>()) model->SetupModelData();
  // Each placement walks the whole subtree, 300 000 objects in a big model: one walk, and none
  // when the model was built where it belongs.
  engine::Transform& placement = root->GetTransform();
  if (placement.LocalPosition() != glm::vec3(0.0f) ||
      placement.LocalRotation() != glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
    placement.SetLocalPositionAndRotation(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (auto* cam = cameraMovement.Get()) {
    cam->originalTarget = currentModel;
    // The mode was left by CreateModel or ChangeModel before the load began, possibly many frames
    // ago.
    if (currentLoadMode == LoadMode::Change)
      cam->FirstSetMovement();
    else
      cam->Initial();
  }
}

// Undoes a load at whatever stage it has reached, and does nothing when none is running, so
// callers need not ask first. A running job is parked, a pending wake is stopped, and a partial
// build is abandoned and its offered save withdrawn.
void PlayerController::CancelPickLoading() {
  if (loadJob_) {
    loadJob_->Cancel();
    // A finished job can be destroyed now. One still running goes to cancelledJobs_, where Update
    // drops it later.
    if (loadJob_->Finished())
      loadJob_.reset();
    else
      cancelledJobs_.push_back(std::move(loadJob_));
  }
  // A wake left pending would still run at the end of its frame, by which time build_ may already
  // belong to the next pick.
  if (waking_) {
    StopCoroutine(wakeTask_);
    waking_ = false;
  }
  if (build_) {
    // Merges still on their workers end on their own; they are dropped once they have.
    for (auto& merge : build_->Abandon()) cancelledMerges_.push_back(std::move(merge));
    build_.reset();
    if (DataController* store = DataController::Instance()) store->OfferSaveRead({});
  }
  buildAsset_.reset();
}

// A pick whose asset cannot be read must not leave the player on the loading overlay: back to the
// gallery, picks accepted again, and a message saying why nothing opened.
void PlayerController::ReturnToGalleryAfterLoadFailure(const std::string& error) {
  lastLoadError_ = error;
  engine::LogError("Model could not be loaded: ", error);
  hasCreateModel = false;
  isPlay = false;
  currentModel.Reset();
  // The overlay set in the scene is preferred, with the global one as a fallback; the same choice
  // is made wherever loading ends.
  if (auto* loading = loadingUIController.Get())
    loading->Hide();
  else if (LoadingUIController::instance)
    LoadingUIController::instance->Hide();
  CharacterSelectManager::hasSelect = false;
  SetActive(gameplayUI, false);
  SetActive(selectUI, true);
  engine::Engine& e = GetEngine();
  // The phrase tables may not carry this one yet: fall back to the English text.
  const auto& phrases = e.Get<engine::Localization>();
  const std::string message = phrases.HasPhrase(MODEL_LOAD_FAILED_PHRASE) ? phrases.GetTranslation(MODEL_LOAD_FAILED_PHRASE)
                                                                          : std::string(MODEL_LOAD_FAILED_MESSAGE);
  // Either button only closes the alert; the native alert always has two.
  e.Get<engine::DeviceServices>().ShowAlert(message, error, phrases.GetTranslation("Common/ok"),
                                            phrases.GetTranslation("Common/close"), {});
}

void PlayerController::ResetSetting() {
  CancelPickLoading();
  // The materials belong to the controller and outlive the model, so a highlight left on one would
  // show on the next model's numbers.
  for (const auto& material : numberMaterials)
    if (material) material->SetColor(engine::Color::White());
  currentColorIndex = 0;
  colorIndexRemain.clear();
  // Queued cubes and the replay both refer to the model, so they are dropped before it is
  // destroyed just below.
  ClearPaintPath();
  StopRebuildTask();
  if (auto* model = currentModel.Get()) GetScene().DestroyImmediate(model);
  currentModel.Reset();
}

// Returns to the model that BackAction hid, without loading anything. A replay still open is ended
// first, the camera is reset only if the model had really been hidden, and isPlay goes back on
// once the painting controls are showing.
void PlayerController::ContinuePlaying() {
  if (hasRebuild) {
    FinishRebuild(true);
    SetActive(completeUI, false);
  }
  if (auto* model = currentModel.Get(); model && !model->ActiveSelf()) {
    model->SetActive(true);
    if (auto* cam = cameraMovement.Get()) cam->ResetTransform();
  }
  if (auto* loading = loadingUIController.Get())
    loading->Hide();
  else if (LoadingUIController::instance)
    LoadingUIController::instance->Hide();
  CharacterSelectManager::hasSelect = false;
  SetActive(gameplayUI, true);
  isPlay = true;
  SetActive(selectUI, false);
  UpdateBoosterButtons();
  ShowFinishedCardIfDone();
}

void PlayerController::UpdateBoosterButtons() {
  // A finished model has nothing left to hint at or to bomb.
  const bool show = currentModel.Get() && !colorIndexRemain.empty();
  for (const auto& button : boosterButtons) SetActive(button, show);
}

void PlayerController::OnCompleteLoadingModel() { StartCoroutine(CR_OnCompleteLoadingModel()); }

// Makes a loaded model playable. The colour list is created before the colours are counted and the
// selection is announced, so that it exists when the event is raised; isPlay comes after both, so
// no touch paints with a selection left from before.
engine::Task PlayerController::CR_OnCompleteLoadingModel() {
  co_await engine::EndOfFrame{};
  if (auto* view = colorNumberScrollView.Get())
    if (auto* scroll = view->GetComponent<ScrollViewController>()) scroll->CreateColorNumber();
  CountColorCurrentModel();
  ChangeCurrentColorEvent.Raise(currentColorIndex);
  StartCoroutine(CR_CheckCubeRemain());
  isPlay = true;
  hasDelete = false;
  UpdateBoosterButtons();
  ShowFinishedCardIfDone();
}

// During a replay the first press only ends it and leaves the model on screen; the next one goes
// back to the gallery. BackToGallery does both at once.
void PlayerController::HandleBackBtn() {
  cubeFound.Reset();
  if (hasRebuild) {
    FinishRebuild(true);
    return;
  }
  BackAction();
}

// Leaves the painting screen. A model still loading is thrown away; a finished load is saved if it
// was started, then hidden rather than destroyed, so that ContinuePlaying can show it again at
// once. Stopping strokes, hint and bomb comes before the gallery is shown.
void PlayerController::BackAction() {
  // Leaving a model that is still loading drops it: nothing of this visit is painted yet, so its
  // save stays as it is, and a half-built model is never kept to be shown later.
  const Model* setup = currentModel.Get() ? currentModel->GetComponent<Model>() : nullptr;
  if (IsLoadingPick() || (setup && setup->IsSettingUp())) {
    CancelPickLoading();
    if (auto* model = currentModel.Get()) GetScene().DestroyImmediate(model);
    currentModel.Reset();
    hasCreateModel = false;
    if (auto* loading = loadingUIController.Get())
      loading->Hide();
    else if (LoadingUIController::instance)
      LoadingUIController::instance->Hide();
    CharacterSelectManager::hasSelect = false;
  }
  // The marker and the queued cubes belong to this visit; clearing the path also ends a stroke
  // whose finger has already lifted.
  HideEffect();
  ClearPaintPath();
  // The turn of the rebuild belongs to this model: the next one starts still.
  if (auto* cam = cameraMovement.Get()) cam->autoRotate = false;
  if (auto* model = currentModel.Get()) {
    // A model only looked at is not started: no save, no grey picture, not listed as coloured.
    if (!hasRebuild && HasStartedModel()) {
      // Has to precede SetActive(false) below: SaveGame takes a thumbnail only of a model that is
      // active in the hierarchy.
      SaveGame();
      if (auto* gallery = CharacterSelectManager::Instance) gallery->UpdateCurrentBtnTexture();
    }
    // activeBlock is static, so an armed bomb would otherwise stay armed for the next model shown.
    FinishActiveBlock();
    model->SetActive(false);
  }
  if (auto* ads = AdDisplayer::Instance) ads->CheckShowInterstitialAd();
  ShowColorScroll(false);  // an open picker would cover the next model shown
  SetActive(gameplayUI, false);
  isPlay = false;
  SetActive(selectUI, true);
}

void PlayerController::Die() {
  if (PlayerDied.HasListeners()) PlayerDied.Raise();
}

void PlayerController::ShowColorScroll(bool isShow) { SetActive(colorScrollView, isShow); }

// --- Touch painting ------------------------------------------------------------------------------

engine::Camera* PlayerController::MainCamera() const {
  // The camera the player steers comes first; if it is missing or disabled, rays and hints use the
  // engine's main camera.
  if (auto* cam = cameraMovement.Get())
    if (auto* camera = cam->Owner()->GetComponent<engine::Camera>(); camera && camera->IsActiveAndEnabled())
      return camera;
  return engine::Camera::Main();
}

void PlayerController::HandleTouch() {
  stroke_.Update();
}

// A cube is open to painting while its own renderer is still off, it is not coloured and its
// colour is the selected one. The tutorial blocks painting in every step but Paint and Done.
// Strokes ask twice, when queuing a cube and again when its turn comes, because the selection may
// have changed in between.
bool PlayerController::CanPaint(engine::SceneObject* object, const CubeController* cube) const {
  if (!object || !cube || hasRebuild) return false;
  const auto* renderer = object->GetComponent<engine::MeshRenderer>();
  const TutorialStep step = CurrentTutorialStep();
  return renderer && !renderer->Enabled() && cube->colorIndex == currentColorIndex && !cube->hasColored &&
         (step == TutorialStep::Done || step == TutorialStep::Paint);
}

void PlayerController::ClearPaintPath() {
  stroke_.Clear();
}

// Paints one cube that has passed CanPaint, which is why currentColorIndex can be recorded as the
// cube's own colour. The cube goes into the save record, is switched to its painted look and
// leaves its group's list of remaining cubes; then come sound and sparkle.
void PlayerController::PaintCube(engine::SceneObject* object, CubeController* cube) {
  if (auto& data = Model::currentData) {
    if (!data->listColoredObjectIndex) data->listColoredObjectIndex.emplace();
    // AutoSave's fingerprint includes the length of this list, so each append is what makes the
    // next autosave see a change.
    data->listColoredObjectIndex->push_back({currentColorIndex, cube->ChildIndex()});
  }
  cube->ActiveObject();
  if (auto* group = cube->Group()) group->RemoveFromList(cube, false, true);
  coloredObject.emplace_back(object);
  coloredObjectCount = static_cast<int>(coloredObject.size());
  // The marker stays on the hinted cube while the player paints around it.
  if (object == cubeFound.Get()) HideEffect();
  if (SoundManager::Instance) Play(SoundManager::Instance->paint);
  // Stays set until PaintStroke ends the stroke, which also completes the tutorial's paint step if
  // that is the current one.
  isPainting = true;
  if (auto* burst = cubePainted.Get()) {
    burst->GetTransform().SetPosition(object->GetTransform().Position());
    burst->Owner()->SetActive(true);
    burst->startColor = cube->color;
    // Clears what is left of the previous cube's burst, so that fast painting restarts the effect
    // at the new place instead of letting the old one play on.
    burst->Stop(true);
    burst->Play();
  }
}

// --- Colour selection ----------------------------------------------------------------------------

ColorController* PlayerController::GroupAt(int colorIndex) const {
  // Null for an index out of range and for a child that is no colour group, such as the ground
  // plate at the end.
  engine::SceneObject* root = currentModel.Get();
  if (!root || colorIndex < 0 || static_cast<size_t>(colorIndex) >= root->ChildCount()) return nullptr;
  return root->GetChild(static_cast<size_t>(colorIndex))->GetComponent<ColorController>();
}

ColorController* PlayerController::CurrentGroup() const {
  engine::SceneObject* group = currentColorObject.Get();
  return group ? group->GetComponent<ColorController>() : nullptr;
}

// Tints a colour's numbers and its group's far view together, so the highlight matches at both
// distances. An index without a material slot changes neither.
void PlayerController::SetNumberColor(int colorIndex, const engine::Color& color) {
  if (colorIndex < 0 || static_cast<size_t>(colorIndex) >= numberMaterials.size()) return;
  if (const auto& material = numberMaterials[static_cast<size_t>(colorIndex)]) material->SetColor(color);
  if (ColorController* group = GroupAt(colorIndex)) group->TintFarView(color);
}

// Selects a colour, or decides what to do when it has nothing left. An unfinished colour is simply
// selected. For a finished one there are three ways: with no colours left and checkPainted false
// the model is complete, so it is paid and replayed; with checkPainted true the finished colour is
// selected anyway, without highlight or badge; otherwise the selection jumps to the first colour
// still open.
void PlayerController::ChangeColorIndex(int colorIndex, bool checkPainted, bool /*checkDie*/) {
  const bool listed = std::find(colorIndexRemain.begin(), colorIndexRemain.end(), colorIndex) != colorIndexRemain.end();
  // A colour counts as finished when it is not in the remaining list, or when it is still listed
  // but its group is already marked bePainted.
  bool finished = !listed || colorIndexRemain.empty();
  if (listed && !finished)
    if (ColorController* group = GroupAt(colorIndex); group && group->bePainted) finished = true;

  if (!finished) {
    if (ColorController* group = CurrentGroup()) group->showRemain = false;
    SetNumberColor(currentColorIndex, engine::Color::White());
    currentColorIndex = colorIndex;
    SetNumberColor(colorIndex, selectColor);
  } else {
    engine::LogWarning(COLOR_FINISHED_WARNING);
    if (colorIndexRemain.empty() && !checkPainted) {
      // Outside painting, such as during a load, an empty list does not mean that the player
      // finished something, so nothing is paid or replayed.
      if (!isPlay) return;
      StartCoroutine(CR_HideRemainContainer());
      // The reward is settled before the replay starts, so leaving during the replay does not lose
      // it.
      PayCompletion();
      StartReBuildModel();
      return;
    }
    if (checkPainted) {
      SetNumberColor(currentColorIndex, engine::Color::White());
      currentColorIndex = colorIndex;
      if (ColorController* group = GroupAt(colorIndex)) currentColorObject = group->Owner();
      ChangeCurrentColorEvent.Raise(colorIndex);
      HideBadge();
      return;
    }
    if (ColorController* group = CurrentGroup()) group->showRemain = false;
    SetNumberColor(currentColorIndex, engine::Color::White());
    // With colours 2 and 5 remaining, asking for the finished 3 lands here and selects 2.
    currentColorIndex = colorIndexRemain.front();
    SetNumberColor(currentColorIndex, selectColor);
  }

  // Both ways of selecting meet here. currentColorObject must match the new index before the event
  // is raised and before the badge is drawn, since the badge takes its colour from CurrentGroup.
  ColorController* group = GroupAt(currentColorIndex);
  currentColorObject = group ? group->Owner() : nullptr;
  ChangeCurrentColorEvent.Raise(currentColorIndex);
  if (group) ShowTextCubeRemain(group->ShowRemain());
}

// Rebuilds the list of unfinished colours from the cubes left in each group and selects the first
// of them. It raises no event; the caller announces the selection once it is ready.
void PlayerController::CountColorCurrentModel() {
  colorIndexRemain.clear();
  if (engine::SceneObject* root = currentModel.Get()) {
    // With 6 children, groups 0 to 4 are checked; if only 1 and 3 have cubes left the list becomes
    // {1, 3} and colour 1 is selected. A root without children gives -1 and the loop does not run.
    const int groups = static_cast<int>(root->ChildCount()) - 1;  // the last child is the plate
    for (int i = 0; i < groups; ++i)
      if (ColorController* group = GroupAt(i); group && !group->listCubeRemains.empty()) colorIndexRemain.push_back(i);
  }
  // Index 0 is only a placeholder when everything is painted; an empty colorIndexRemain is what
  // says so.
  currentColorIndex = colorIndexRemain.empty() ? 0 : colorIndexRemain.front();
  ColorController* group = GroupAt(currentColorIndex);
  currentColorObject = group ? group->Owner() : nullptr;
  SetNumberColor(currentColorIndex, selectColor);
}

// --- Badge, hint, bomb ---------------------------------------------------------------------------

void PlayerController::ShowTextCubeRemain(int remain) {
  // Zero and below hide the badge, so it never shows a count of 0.
  if (remain <= 0) {
    HideBadge();
    return;
  }
  remainShown = remain;
  SetActive(remainCubeContainer, true);
  if (auto* text = numberCube.Get()) text->SetText(std::to_string(remain));
  if (ColorController* group = CurrentGroup())
    if (auto* image = imgCube.Get()) image->SetColor(group->currentColor);
}

engine::Task PlayerController::CR_CheckCubeRemain() {
  co_await engine::EndOfFrame{};
  if (ColorController* group = CurrentGroup()) {
    if (group->cubeRemain <= 0)
      HideBadge();
    else
      ShowTextCubeRemain(group->ShowRemain());
  }
}

engine::Task PlayerController::CR_HideRemainContainer() {
  co_await engine::WaitForSeconds{0.1f};
  HideBadge();
}

void PlayerController::HideBadge() {
  // -1 stands for no count on show, as real counts start at 1.
  remainShown = -1;
  SetActive(remainCubeContainer, false);
}

void PlayerController::HideEffect() {
  if (!hasEffect) return;
  // Only the marker goes. cubeFound keeps the hinted cube, which is how ShowHint knows that the
  // player has already paid for it.
  hasEffect = false;
  if (auto* effect = pointEffect.Get()) effect->Owner()->SetActive(false);
}

// Turns the camera to a remaining cube of the selected colour and marks it. Returns false, at no
// cost, during a replay, when the colour has no cube left, or while the same cube's marker is
// still showing.
bool PlayerController::ShowHint(bool useMagnifier) {
  if (hasRebuild) return false;
  ColorController* group = CurrentGroup();
  CubeController* cube = group ? group->CubeLeft() : nullptr;
  if (!cube) return false;
  // The same cube again: nothing to do while its marker shows; once the player has turned away
  // from it (or a free hint showed it, as the tutorial's does) it is shown again at no cost.
  const bool again = cube->Owner() == cubeFound.Get();
  if (again && hasEffect) return false;
  cubeFound = cube->Owner();
  if (auto* cam = cameraMovement.Get()) cam->MoveCamera(cube->visibleFace, cube->Owner());
  if (auto* effect = pointEffect.Get()) {
    engine::Transform& t = cube->GetTransform();
    // Half the cube's height in world units. Without a mesh a unit cube is assumed, so a y scale
    // of 2 gives 1; with one, its bounds are scaled the same way.
    float halfHeight = 0.5f * t.LossyScale().y;
    if (auto* filter = cube->Owner()->GetComponent<engine::MeshFilter>(); filter && filter->SharedMesh())
      halfHeight = filter->SharedMesh()->GetBounds().extents.y * t.LossyScale().y;
    glm::vec3 toCamera(0.0f);
    if (engine::Camera* camera = MainCamera()) toCamera = camera->GetTransform().Position() - t.Position();
    // Normalizing a zero vector would give NaN, so with no camera, or one exactly at the cube, the
    // marker stays at the cube's centre. Otherwise it sits half a height towards the viewer, where
    // the cube does not hide it.
    if (glm::length(toCamera) > 0) toCamera = glm::normalize(toCamera);
    effect->GetTransform().SetPosition(t.Position() + halfHeight * toCamera);
    effect->Owner()->SetActive(true);
    effect->Play();
  }
  hasEffect = true;
  // Charged per cube and not per press: the first hint for a cube costs one, while asking again
  // after the marker was hidden is free until another cube is hinted.
  if (useMagnifier && !again)
    if (auto* magnifiers = MagnifierManager::Instance) magnifiers->RemoveMagnifiers(1);
  if (SoundManager::Instance) Play(SoundManager::Instance->magnifiers);
  return true;
}

// The paid hint. With none in stock, or no manager, it offers more through the popup and shows
// nothing. The charge itself is left to ShowHint, which knows whether this cube was already paid
// for.
void PlayerController::FindCubeRemain() {
  MagnifierManager* magnifiers = MagnifierManager::Instance;
  if (!magnifiers || magnifiers->Magnifiers() <= 0) {
    if (auto* popup = PopUpController::Instance) {
      if (auto* text = popup->messageText.Get())
        text->SetText(GetEngine().Get<engine::Localization>().GetTranslation("ADS/MoreHint"));
      popup->ShowPopUp(true, magnifiers ? magnifiers->Owner() : nullptr, nullptr, PopupType::Unlock);
    }
    return;
  }
  ShowHint(true);
}

bool PlayerController::FindCubeRemainTutorial() { return ShowHint(false); }

// Free view of the remaining cubes: groups them by the face they show, takes the largest group and
// turns the camera to the cube nearest its middle. It marks nothing and uses no magnifier.
bool PlayerController::ShowRemaining() {
  if (hasRebuild || !isPlay) return false;
  ColorController* group = CurrentGroup();
  CameraMovement* cam = cameraMovement.Get();
  if (!group || !cam) return false;
  // Each cube knows the face it shows; the face most of them share is the view that shows most.
  struct Side {
    glm::vec3 face;
    std::vector<CubeController*> cubes;
  };
  std::vector<Side> sides;
  for (const auto& ref : group->listCubeRemains) {
    CubeController* cube = ref.Get();
    if (!cube) continue;
    // Faces are float vectors, so they are matched with a tolerance; exact comparison could split
    // one side into several.
    auto it = std::find_if(sides.begin(), sides.end(),
                           [&](const Side& s) { return engine::ApproxEqual(s.face, cube->visibleFace); });
    // Inserting may move the vector's storage, so the iterator is taken afresh from insert before
    // it is used below.
    if (it == sides.end()) it = sides.insert(sides.end(), Side{cube->visibleFace, {}});
    it->cubes.push_back(cube);
  }
  if (sides.empty()) return false;
  // Four cubes facing up against two facing front choose the upper side; on a tie the side met
  // first wins.
  const Side& best = *std::max_element(sides.begin(), sides.end(), [](const Side& a, const Side& b) {
    return a.cubes.size() < b.cubes.size();
  });
  // Aim at the cube nearest their middle, so that the others stay around it in view.
  glm::vec3 middle(0.0f);
  for (CubeController* cube : best.cubes) middle += cube->GetTransform().Position();
  // Cannot divide by zero, as a side is only made together with its first cube.
  middle /= static_cast<float>(best.cubes.size());
  // Cubes at x = 0, 1 and 5 have their middle at 2, so the one at 1 is the target. Aiming at the
  // middle itself might point at empty space.
  CubeController* aim = *std::min_element(best.cubes.begin(), best.cubes.end(), [&](CubeController* a, CubeController* b) {
    return glm::distance(a->GetTransform().Position(), middle) < glm::distance(b->GetTransform().Position(), middle);
  });
  cam->MoveCamera(best.face, aim->Owner());
  return true;
}

// Switches the bomb on or off. Arming spends nothing: PaintStroke removes the bomb when it hits a
// cube, so pressing again only disarms. With none in stock the popup offers more.
void PlayerController::ActiveBlock() {
  BombManager* bombs = BombManager::Instance;
  if (activeBlock) {
    activeBlock = false;
    SetNumberColor(currentColorIndex, selectColor);
    if (bombs) bombs->DisplayHighLight(false);
    return;
  }
  if (!bombs || bombs->Bombs() <= 0) {
    if (auto* popup = PopUpController::Instance) {
      if (auto* text = popup->messageText.Get())
        text->SetText(GetEngine().Get<engine::Localization>().GetTranslation("ADS/MoreBomb"));
      popup->ShowPopUp(true, bombs ? bombs->Owner() : nullptr, nullptr, PopupType::Unlock);
    }
    return;
  }
  HideEffect();
  // Cubes queued by a quick drag would otherwise go on being painted one by one after the bomb is
  // armed.
  ClearPaintPath();
  activeBlock = true;
  // The number highlight is off while armed, because a bomb is not tied to the selected colour;
  // disarming or using it brings the highlight back.
  SetNumberColor(currentColorIndex, engine::Color::White());
  bombs->DisplayHighLight(true);
}

// Disarms after a blast and also when leaving or restarting a model. With no bomb armed it merely
// highlights the selected colour again.
void PlayerController::FinishActiveBlock() {
  activeBlock = false;
  SetNumberColor(currentColorIndex, selectColor);
  if (auto* bombs = BombManager::Instance) bombs->DisplayHighLight(false);
}

// --- Completion, rebuild, saving -----------------------------------------------------------------

RebuildReplay* PlayerController::Replay() {
  // Added on first use. RebuildRunning and StopRebuildTask look the component up themselves
  // instead, so that asking or stopping does not create one.
  if (auto* replay = GetComponent<RebuildReplay>()) return replay;
  return Owner()->AddComponent<RebuildReplay>();
}

bool PlayerController::RebuildRunning() const {
  const auto* replay = GetComponent<RebuildReplay>();
  return replay && replay->Running();
}

void PlayerController::StopRebuildTask() {
  if (auto* replay = GetComponent<RebuildReplay>()) replay->Stop();
}

// Pays the coins for finishing the current model and returns the amount, or 0 if something is
// missing or it was paid before. The paid flag is kept in the settings under the model's name and
// PaintAgain does not erase it, so finishing the same model a second time earns nothing.
int PlayerController::PayCompletion() {
  CharacterManager* packs = CharacterManager::Instance;
  CoinManager* coins = CoinManager::Instance;
  engine::SceneObject* root = currentModel.Get();
  if (!packs || !coins || !root) return 0;
  const ModelInPack* pick = packs->Model(packs->ValidPackIndex(), packs->ValidModelIndex());
  if (!pick) return 0;
  engine::Settings& settings = GetEngine().GetSettings();
  const std::string key = std::string(PPK_COMPLETION_PAID) + pick->modelName;
  if (settings.GetInt(key) != 0) return 0;
  int cubes = 0;
  for (size_t i = 0; i + 1 < root->ChildCount(); ++i)
    if (auto* group = root->GetChild(i)->GetComponent<ColorController>()) cubes += group->TotalCubes();
  const GameManager* game = GameManager::Instance;
  // At least 1, so that a zero setting cannot divide by zero.
  const int per = game ? std::max(1, game->cubesPerCompletionCoin) : 20;
  // Using the fallback values, 500 cubes pay 500 / 20 = 25 coins, while 100 cubes would give 5 and
  // are raised to the minimum of 10.
  const int pay = std::max(game ? game->minCompletionCoins : 10, cubes / per);
  // The flag and the balance go to disk together: a crash between them neither pays twice nor loses it.
  settings.SetInt(key, 1);
  coins->AddCoins(pay);
  if (auto flushed = settings.Flush(); !flushed) engine::LogWarning("Completion coins not written: ", flushed.ErrorMessage());
  return pay;
}

// The rebuild itself is RebuildReplay's; these are the controller's entries to it.
void PlayerController::StartReBuildModel() {
  Replay()->StartReBuildModel(/*celebrate=*/true);
}

engine::Task PlayerController::CR_RebuildAllCube() {
  return Replay()->CR_RebuildAllCube();
}

void PlayerController::BuildCube(int index) {
  Replay()->BuildCube(index);
}

void PlayerController::FinishRebuild(bool raiseEvent) {
  Replay()->FinishRebuild(raiseEvent);
}

void PlayerController::SaveGame() {
  // A model still showing its saved painting would be pictured half painted, and a hidden one
  // (back in the gallery) as an empty frame over its thumbnail.
  const engine::SceneObject* model = currentModel.Get();
  const Model* setup = model ? model->GetComponent<Model>() : nullptr;
  const bool pictured =
      !isQuit && model && model->ActiveInHierarchy() && !(setup && setup->IsRestoring());
  if (pictured)
    if (auto* cam = cameraMovement.Get())
      if (auto* shot = cam->Owner()->GetComponent<TakeScreenShot>()) shot->StartScreenShot("");
  if (!Model::currentData) return;
  // Passing pictured on lets AutoSave remember that this state has its thumbnail, so a stop right
  // afterwards does not take another.
  if (auto* autoSave = GetComponent<AutoSave>()) (void)autoSave->WriteRecordNow(pictured);
}

// The save is made first and the wait follows it: calls within the next half second are dropped,
// not queued. Painting done in that time is still found by the periodic autosave.
void PlayerController::SaveGameWithDelay() {
  if (canSave) StartCoroutine(CR_SaveGameWithDelay());
}

engine::Task PlayerController::CR_SaveGameWithDelay() {
  canSave = false;
  SaveGame();
  co_await engine::WaitForSeconds{0.5f};
  canSave = true;
}

engine::Task PlayerController::CR_StartReBuildModel() {
  return Replay()->CR_StartReBuildModel();
}

// --- The completion card ------------------------------------------------------------------------

bool PlayerController::IsModelFinished() const {
  engine::SceneObject* root = currentModel.Get();
  if (!root) return false;
  // Keeps a model without cubes, such as one whose groups are still empty, from counting as
  // finished.
  bool anyCube = false;
  for (const auto& child : root->Children()) {
    auto* group = child->GetComponent<ColorController>();
    // Children without a colour group, the ground plate among them, have no say in whether the
    // model is done.
    if (!group) continue;
    for (const auto& cube : child->Children())
      if (auto* c = cube->GetComponent<CubeController>()) {
        anyCube = true;
        if (!c->hasColored) return false;
      }
  }
  return anyCube;
}

// A finished model reopened from the gallery would otherwise show a painting screen with nothing
// to paint and no way on.
void PlayerController::ShowFinishedCardIfDone() {
  if (hasRebuild || !IsModelFinished()) return;
  if (FinishedModelShown.HasListeners()) FinishedModelShown.Raise();
}

// Leaves in one step even during a replay, where the back button would only end the replay.
void PlayerController::BackToGallery() {
  cubeFound.Reset();
  if (hasRebuild) FinishRebuild(true);
  BackAction();
}

void PlayerController::WatchAgain() {
  if (!IsModelFinished()) return;
  // The replay starts from a hidden model: put the last one's meshes away without showing the
  // painting controls in between.
  if (hasRebuild) FinishRebuild(false);
  SetActive(completeUI, false);
  // A replay watched again is not a new finish: no celebration.
  Replay()->StartReBuildModel(/*celebrate=*/false);
}

// Erases a model's progress and loads it anew. The order matters: the old model is taken down, its
// queued write is discarded, the files are deleted and the record is dropped, and only then does
// the new load read the disk.
void PlayerController::PaintAgain() {
  CharacterManager* packs = CharacterManager::Instance;
  if (!packs || !currentModel.Get()) return;
  const int packIndex = packs->ValidPackIndex();
  const int modelIndex = packs->ValidModelIndex();
  if (hasRebuild) FinishRebuild(false);
  SetActive(completeUI, false);
  HideEffect();
  // Before ResetSetting, because it highlights the selected colour again and ResetSetting then
  // turns all numbers white.
  FinishActiveBlock();
  ResetSetting();
  hasCreateModel = false;
  // The same erasing as the gallery's delete: the save file and the thumbnail go, the gallery
  // shows the stock picture and the model leaves the coloured list.
  const std::string save = DataController::GetSaveDataFilePath(modelIndex + 1, packIndex + 1);
  // An autosave on its way would bring the erased progress back.
  if (auto* writer = GetEngine().Find<engine::FileWriter>()) writer->Discard(save);
  for (const std::string& path : {ThumbnailPath(packIndex, modelIndex), save}) {
    // A model may have a save without a thumbnail or neither, so a missing file is no error. A
    // failed deletion is logged and the restart goes on.
    if (!engine::files::Exists(path)) continue;
    if (auto r = engine::files::Delete(path); !r) engine::LogWarning("Could not delete ", path, ": ", r.ErrorMessage());
  }
  // Without a record AutoSave has nothing to write, so the old progress cannot be saved again
  // while the fresh model loads.
  Model::currentData.reset();
  ChangeSpriteByIndex(packIndex, modelIndex, StockPicture(packIndex, modelIndex), true);
  if (auto* loading = loadingUIController.Get()) loading->Show();
  if (GameManager::Instance) GameManager::Instance->Loading();
  // Holds off further gallery picks during the load, as a pick made there would; a failed load
  // clears it again.
  CharacterSelectManager::hasSelect = true;
  CreateModel();
}

// --- Thumbnails ----------------------------------------------------------------------------------

void PlayerController::StartLoadSprite() {
  CharacterManager* packs = CharacterManager::Instance;
  if (!packs) return;
  for (int p = 0; p < packs->PackCount(); ++p) {
    auto& pack = modelSprites[p];
    pack.clear();
    for (int m = 0; m < packs->ModelCount(p); ++m) {
      // Zero or less means no limit. Otherwise the count runs on across packs: with a limit of 10
      // and packs of 6, all of the first pack and four of the second are loaded now, and the rest
      // are passed on with isLoad false.
      if (spriteLoadLimit <= 0) {
        LoadSprite(p, m, pack, true);
      } else if (spriteLoadedCount < spriteLoadLimit) {
        LoadSprite(p, m, pack, true);
        ++spriteLoadedCount;
      } else {
        LoadSprite(p, m, pack, false);
      }
    }
  }
}

void PlayerController::LoadSprite(int packIndex, int modelIndex,
                                  std::map<int, SpriteObject>& /*pack*/, bool isLoad) {
  thumbnails.Load(packIndex, modelIndex, isLoad, ThumbnailSizeLimit(), StockPicture);
}

int PlayerController::ThumbnailSizeLimit() {
  // Thumbnails are square at the capture's size; 400 covers those of earlier runs too.
  int side = 400;
  // Never below 400, so a smaller capture size set in the scene does not shrink larger pictures
  // already on disk.
  if (auto* shot = GetScene().FindObjectOfType<TakeScreenShot>()) side = std::max(side, shot->resolutionWidth);
  return side;
}

engine::TexturePtr PlayerController::GetTextureByIndex(int packIndex, int modelIndex) {
  return ThumbnailCache::ReadTexture(packIndex, modelIndex, ThumbnailSizeLimit());
}

// Fills a gallery cell with its thumbnail. One already loaded is set at once; others are queued,
// so that a fast scroll does not read all its pictures in one go.
void PlayerController::StartGetSprite(int packIndex, int modelIndex, engine::SceneObject* objectUseSprite) {
  if (thumbnails.Has(packIndex, modelIndex)) {
    GetModelSpriteByIndex(packIndex, modelIndex, objectUseSprite);
    return;
  }
  loadSpriteQueue.push_back(GetSpriteTask(packIndex, modelIndex, objectUseSprite));
  // Only the first entry starts the queue here; later ones are started by GetModelSpriteByIndex
  // after it has loaded a picture.
  if (loadSpriteQueue.size() == 1) StartNextSpriteTask();
}

void PlayerController::StartNextSpriteTask() {
  if (loadSpriteQueue.empty()) return;
  engine::Task task = std::move(loadSpriteQueue.front());
  // Removed before it is started: the task itself may call StartNextSpriteTask, which must then
  // find the next entry at the front and not this moved-out one.
  loadSpriteQueue.pop_front();
  StartCoroutine(std::move(task));
}

engine::Task PlayerController::GetSpriteTask(int packIndex, int modelIndex,
                                             engine::Ref<engine::SceneObject> objectUseSprite) {
  // The cell is held by a Ref because it may be destroyed while the task waits its turn; the
  // picture is then loaded without being set anywhere.
  GetModelSpriteByIndex(packIndex, modelIndex, objectUseSprite.Get());
  co_await engine::NextFrame{};
}

engine::ui::Sprite PlayerController::GetModelSpriteByIndex(int packIndex, int modelIndex,
                                                           engine::SceneObject* objectUseSprite) {
  auto& pack = modelSprites[packIndex];
  // Noted before the load, since afterwards it could no longer be told whether this call did the
  // loading and should start the next task.
  const bool cached = thumbnails.Has(packIndex, modelIndex);
  if (!cached) LoadSprite(packIndex, modelIndex, pack, true);
  // Indexing the map adds an entry with an empty sprite if the load left none, so the caller gets
  // an empty sprite and not an error.
  const engine::ui::Sprite sprite = pack[modelIndex].thisSprite;
  if (objectUseSprite)
    if (auto* cell = objectUseSprite->GetComponent<ModelCallBack>())
      if (auto* image = cell->modelImg.Get()) image->SetSprite(sprite);
  if (!cached) StartNextSpriteTask();
  return sprite;
}

void PlayerController::ChangeSpriteByIndex(int packIndex, int modelIndex, const engine::ui::Sprite& newSprite,
                                           bool toOriginalTexture) {
  // A stock picture means that the model no longer counts as started, hence the negation. The
  // coloured tab is refreshed only when SetColored returns true.
  if (thumbnails.SetColored(packIndex, modelIndex, !toOriginalTexture))
    if (engine::SceneObject* tab = coloredObjectTab.Get()) {
      const int count = static_cast<int>(modelColoreds.size());
      if (auto* init = tab->GetComponent<InitOnStart>()) init->totalCount = count;
      if (auto* list = tab->GetComponent<engine::ui::RecyclingList>()) {
        list->totalCount = count;
        // A hidden list takes the new count when it is next shown; its cells are set up then.
        if (tab->ActiveInHierarchy()) list->RefillCells(0);
      }
    }
  // Done whether or not the coloured list was touched, because new progress on a model already
  // listed changes its picture and not the count.
  if (auto* gallery = CharacterSelectManager::Instance)
    gallery->ChangeSpriteRelativeModelCell(packIndex, modelIndex, newSprite);
  modelSprites[packIndex][modelIndex].thisSprite = newSprite;
}

}  // namespace tessera
