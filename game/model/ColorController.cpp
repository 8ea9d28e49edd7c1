/*
 * Moves the cubes of one group from unpainted to painted, keeping the remaining list, the save
 * entry and the drawing in step. A painted cube comes in through RemoveFromList, which updates
 * list and record and, once the list is empty, lets ReplaceMesh draw the group as one mesh. A
 * restore of a partly painted group takes the same path with its removals deferred. Painted cubes
 * show as paint in the group face mesh or, without a layout, through merged meshes that Update
 * builds. Saved cubes are child indices, so the order of cubes under the group must stay fixed.
 */
#include "game/model/ColorController.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshCombine.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameManager.h"
#include "game/core/WorkerThread.h"
#include "game/model/CubeController.h"
#include "game/model/Model.h"
#include "game/model/SharedMaterials.h"
#include "game/painting/PlayerController.h"
#include "game/ui/ColorButtonController.h"

namespace tessera {
namespace {

bool IsLodObject(const engine::SceneObject& o) {
  return o.Name() == ColorController::LOD_OBJECT || o.Name() == ColorController::LOD_OBJECT_ORG;
}

void SetRendererEnabled(engine::SceneObject& o, bool enabled) {
  if (auto* r = o.GetComponent<engine::MeshRenderer>()) r->SetEnabled(enabled);
}

}  // namespace

int ColorController::GroupIndex() const { return Owner()->SiblingIndex(); }

// cubeVertexStart needs one entry more than there are cubes, because each range ends where the
// next begins, and its order must be that of the group's children, as lookups go by child index.
void ColorController::SetFaceMeshLayout(const std::shared_ptr<engine::Mesh>& mesh,
                                        std::vector<uint32_t> cubeVertexStart,
                                        std::vector<uint32_t> cellOfQuad) {
  // Held weakly: once the mesh's owners let it go, PaintsInFaceMesh turns false and cubes painted
  // later show their own face objects.
  faceMesh_ = mesh;
  cubeVertexStart_ = std::move(cubeVertexStart);
  cellOfQuad_ = std::move(cellOfQuad);
}

// With starts {0, 8, 20}, cube 1 owns vertices 8 to 19. Unmerged that gives those twelve vertex
// numbers; merged it gives cells cellOfQuad_[2], [3] and [4], as four vertices make one face.
std::vector<uint32_t> ColorController::FaceMeshPaintSlots(int index) const {
  std::vector<uint32_t> slots;
  if (index < 0 || static_cast<size_t>(index) + 1 >= cubeVertexStart_.size()) return slots;
  const uint32_t first = cubeVertexStart_[static_cast<size_t>(index)];
  const uint32_t end = cubeVertexStart_[static_cast<size_t>(index) + 1];
  if (cellOfQuad_.empty()) {
    for (uint32_t v = first; v < end; ++v) slots.push_back(v);
  } else {
    for (uint32_t q = first / 4; q < end / 4 && q < cellOfQuad_.size(); ++q)
      slots.push_back(cellOfQuad_[q]);
  }
  return slots;
}

// Returns true also for a cube without faces, since it is laid out and has nothing to draw; the
// caller then builds no face objects for it.
bool ColorController::PaintInFaceMesh(const CubeController& cube, const engine::Color& color) {
  const std::shared_ptr<engine::Mesh> mesh = faceMesh_.lock();
  if (!mesh) return false;
  const int index = cube.ChildIndex();
  if (index < 0 || static_cast<size_t>(index) + 1 >= cubeVertexStart_.size()) return false;
  const uint32_t first = cubeVertexStart_[static_cast<size_t>(index)];
  const uint32_t end = cubeVertexStart_[static_cast<size_t>(index) + 1];
  // Painted faces are opaque, as the colour material draws them whatever the alpha.
  engine::Color paint = color;
  paint.a = 1.0f;
  if (batchPaint_) {
    // A change of colour writes what was gathered first, so the later paint still wins.
    if (!pendingPaint_.empty() && !(pendingPaintColor_ == paint)) FlushFaceMeshPaint();
    pendingPaintColor_ = paint;
    if (cellOfQuad_.empty()) {
      for (uint32_t v = first; v < end; ++v) pendingPaint_.push_back(v);
    } else {
      for (uint32_t q = first / 4; q < end / 4 && q < cellOfQuad_.size(); ++q)
        pendingPaint_.push_back(cellOfQuad_[q]);
    }
    return true;
  }
  if (cellOfQuad_.empty()) {
    if (end > first) mesh->SetPaint(first, end - first, paint);
    return true;
  }
  // A face is one cell of its rectangle: a cube paints at most six texels.
  for (uint32_t q = first / 4; q < end / 4 && q < cellOfQuad_.size(); ++q)
    mesh->SetPaint(cellOfQuad_[q], 1, paint);
  return true;
}

void ColorController::FlushFaceMeshPaint() {
  batchPaint_ = false;
  if (pendingPaint_.empty()) return;
  if (const std::shared_ptr<engine::Mesh> mesh = faceMesh_.lock())
    mesh->SetPaint(pendingPaint_, pendingPaintColor_);
  pendingPaint_.clear();
}

// The entry is looked up afresh on each call, by the group's position under the model root.
// nullptr covers a missing record, a missing list and a group beyond its end, which callers take
// as nothing to save.
ColoredObject* ColorController::SaveEntry() const {
  if (!Model::currentData || !Model::currentData->listColorObject) return nullptr;
  auto& list = *Model::currentData->listColorObject;
  const int index = GroupIndex();
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<size_t>(index)];
}

void ColorController::WriteBackSaveEntry() {
  ColoredObject* entry = SaveEntry();
  if (!entry) return;
  entry->siblingIndex = currentColoredObject.siblingIndex;
  entry->paintedColor = currentColoredObject.paintedColor;
  // The entry and the working copy grow together, one painted cube at a time: one append keeps
  // them equal without comparing or copying the whole list on every painted cube.
  auto& mine = currentColoredObject.listColored;
  auto& theirs = entry->listColored;
  const size_t n = theirs.size();
  // Entry {4, 7, 9} and working copy {4, 7, 9, 2}: n is 3 and both ends match, so 2 is appended.
  // Only the ends are compared, so code that edits the middle of either list must carry the change
  // to the other itself.
  if (n + 1 == mine.size() && (n == 0 || (theirs.front() == mine.front() && theirs.back() == mine[n - 1])))
    theirs.push_back(mine.back());
  else if (theirs != mine)
    theirs = mine;
}

// --- First enabling ---------------------------------------------------------------------------

void ColorController::Start() {
  // A model made on a worker thread hears none of the game's events (they belong to its thread).
  const bool inGame = !WorkerThread::IsCurrent();
  if (inGame) {
    zoomIn_ = CameraMovement::ZoomIn.Connect([this] { ZoomIn(); });
    zoomOut_ = CameraMovement::ZoomOut.Connect([this] { ZoomOut(); });
  }
  lodGroup = GetComponent<engine::LODGroup>();
  GameManager* game = inGame ? GameManager::Instance : nullptr;
  if (game && game->GameState() == GameState::Playing)
    if (auto* lod = lodGroup.Get()) lod->SetEnabled(true);
  if (inGame) {
    rebuild_ = PlayerController::RebuildModel.Connect([this] { StartRebuild(); });
    endRebuild_ = PlayerController::EndRebuild.Connect([this] { EndRebuild(); });
  }
  combineMeshCount = game ? game->countCombineMesh : DEFAULT_COMBINE_MESH_COUNT;
  const int childCount = static_cast<int>(Owner()->ChildCount());
  cubeRemain = childCount;
  if (currentColor == engine::Color{0, 0, 0, 0}) currentColor = originalColor;
  paintedObject.clear();
  // Comes after the LOD group is fetched and enabled above, since ForceLevel does nothing without
  // an enabled one.
  if (PlayerController* player = PlayerController::Current();
      player && player->Owner()->ActiveInHierarchy())
    ZoomOut();
  originalCubeCount = childCount;
  // Trailing children that are not cubes, such as far views, are left out of the count: 12
  // children of which the last two are far views give 10. Child 0 is not tested, so a group with
  // children counts at least one cube.
  for (int i = childCount - 1; i >= 1; --i) {
    if (Owner()->GetChild(static_cast<size_t>(i))->GetComponent<CubeController>()) break;
    --originalCubeCount;
  }
  cubeCount = originalCubeCount;
}

// The connected handlers capture this, so none may outlive the component.
void ColorController::OnDestroy() {
  zoomIn_.Disconnect();
  zoomOut_.Disconnect();
  rebuild_.Disconnect();
  endRebuild_.Disconnect();
}

void ColorController::OnApplicationQuit() {
  // A completed group draws with the shared colour material, which ReplaceMesh gave it; returning
  // here keeps that material from being turned white for its other users.
  if (bePainted) return;
  if (auto* r = GetComponent<engine::MeshRenderer>())
    if (const auto& material = r->SharedMaterial()) material->SetColor(engine::Color::White());
}

// --- Restore ------------------------------------------------------------------------------------

void ColorController::LoadData(const ColoredObject& coloredObj) {
  BeginLoadData(coloredObj);
  while (!LoadDataStep(restoreCubes_.size())) {
  }
}

void ColorController::BeginLoadData(const ColoredObject& coloredObj) {
  currentColoredObject = coloredObj;
  paintedObject = coloredObj.listColored;
  // Opaque black in the record stands for the group's original colour. Transparent black skips the
  // recolour below, and Start later falls back to originalColor.
  currentColor = coloredObj.paintedColor == engine::Color{0, 0, 0, 1} ? originalColor
                                                                       : coloredObj.paintedColor;
  // Comes before the cubes are shown, because ActiveObject takes its tint from what ChangeColor
  // left on each cube.
  if (!(coloredObj.paintedColor == engine::Color{0, 0, 0, 0})) ChangeColor(false, currentColor);
  restoreCubes_.clear();
  restoreNext_ = 0;

  // Entries of a damaged file that name no cube of this group are dropped here, with a warning,
  // rather than restoring whatever child they happen to name.
  const int childCount = static_cast<int>(Owner()->ChildCount());
  std::vector<engine::Ref<CubeController>> cubes;
  cubes.reserve(coloredObj.listColored.size());
  std::vector<bool> seen(static_cast<size_t>(childCount), false);
  // Entries {0, 1, 1} in a group of three give distinct 2 and three cubes to show: 2 < 3, so the
  // group is restored cube by cube, not completed.
  size_t distinct = 0;
  for (const int index : coloredObj.listColored) {
    CubeController* cube = index >= 0 && index < childCount
                               ? Owner()->GetChild(static_cast<size_t>(index))->GetComponent<CubeController>()
                               : nullptr;
    if (!cube) {
      engine::LogWarning("Save record: group ", GroupIndex(), " lists child ", index,
                         ", which is not one of its cubes; entry skipped");
      continue;
    }
    cubes.emplace_back(cube);
    if (!seen[static_cast<size_t>(index)]) {
      seen[static_cast<size_t>(index)] = true;
      ++distinct;
    }
  }

  // A bomb records cubes that were painted before once more, so the group counts as complete
  // only when every one of its cubes is listed, not when the list is merely as long.
  if (distinct < listCubeRemains.size()) {
    restoreCubes_ = std::move(cubes);
  } else {
    // A complete group skips the single cubes: its own mesh is shown at once and restoreCubes_
    // stays empty, so LoadDataStep returns true on its first call.
    ReplaceMesh(false, true);
    listCubeRemains.clear();
  }
}

bool ColorController::LoadDataStep(size_t maxCubes) {
  if (restoreCubes_.empty()) return true;
  // With 120 cubes and maxCubes 50 the steps end at 50, 100 and 120. maxCubes must be above zero,
  // or the restore makes no progress and keeps returning false.
  const size_t end = restoreNext_ + std::min(maxCubes, CubesToRestore());
  // Removing each cube at once would shift the list every time and test for completion midway;
  // RemoveFromList now only sets pendingRemoval_.
  deferRemoval_ = true;
  BeginFaceMeshPaint();
  for (; restoreNext_ < end; ++restoreNext_) {
    CubeController* cube = restoreCubes_[restoreNext_].Get();
    if (!cube) continue;
    cube->ActiveObject();
    RemoveFromList(cube, true, true);
  }
  // Before completion is checked: a group restored to its end draws its own mesh.
  FlushFaceMeshPaint();
  deferRemoval_ = false;
  if (restoreNext_ < restoreCubes_.size()) return false;
  // The painted cubes leave the list of those to paint in one pass, once all are shown.
  std::erase_if(listCubeRemains, [](const engine::Ref<CubeController>& ref) {
    CubeController* cube = ref.Get();
    return cube && cube->pendingRemoval_;
  });
  for (const auto& ref : restoreCubes_)
    if (CubeController* cube = ref.Get()) cube->pendingRemoval_ = false;
  restoreCubes_.clear();
  restoreNext_ = 0;
  if (listCubeRemains.empty()) {
    for (auto& ref : tempMeshObjects)
      if (engine::SceneObject* o = ref.Get()) GetScene().Destroy(o);
    ReplaceMesh(false, true);
  }
  return true;
}

// --- Painting -----------------------------------------------------------------------------------

void ColorController::ChangeColor(bool isOriginal, const engine::Color& colorChange) {
  const engine::Color c = isOriginal ? originalColor : colorChange;
  if (bePainted) ChangeMaterialAndColor(c, false, nullptr);
  if (ColoredObject* entry = SaveEntry()) entry->paintedColor = c;
  // The working copy is written back on every painted cube; without this a recolour made after
  // the first painted cube would be undone by the next one.
  currentColoredObject.paintedColor = c;
  const size_t n = Owner()->ChildCount();
  BeginFaceMeshPaint();
  for (size_t i = 0; i < n; ++i) {
    engine::SceneObject* child = Owner()->GetChild(i);
    if (!child->ActiveSelf()) continue;
    if (auto* cube = child->GetComponent<CubeController>()) {
      cube->ChangeColor(c);
      currentColor = c;
    } else if (!IsLodObject(*child)) {
      // Merged meshes are children of the group too and carry the colour as an override. Far views
      // are left as they are; TintFarView colours the one named LOD_OBJECT.
      ChangeMaterialAndColor(c, false, child);
    }
  }
  FlushFaceMeshPaint();
  if (auto* button = thisColorBtnController.Get()) button->SetColor(currentColor);
}

void ColorController::RemoveFromRemains(CubeController* cube) {
  if (deferRemoval_) {
    cube->pendingRemoval_ = true;
    return;
  }
  // A drag paints cube after cube: searching back from each cube's first place costs the number
  // of cubes painted before it, not the size of the group.
  if (!remainHintsReady_) {
    // Hints are taken once. Removals only move a cube towards the front, so it lies at its hint or
    // before it.
    for (size_t i = 0; i < listCubeRemains.size(); ++i)
      if (CubeController* c = listCubeRemains[i].Get()) c->remainIndexHint_ = static_cast<int>(i);
    remainHintsReady_ = true;
  }
  const int size = static_cast<int>(listCubeRemains.size());
  // Cubes A to E have hints 0 to 4. With A and B gone, D is sought from min(3, 2) = 2, where E is,
  // and found at 1.
  for (int i = std::min(cube->remainIndexHint_, size - 1); i >= 0; --i)
    if (listCubeRemains[static_cast<size_t>(i)].Is(cube)) {
      listCubeRemains.erase(listCubeRemains.begin() + i);
      return;
    }
  // The list was changed elsewhere since the hints were taken.
  auto it = std::find_if(listCubeRemains.begin(), listCubeRemains.end(),
                         [cube](const engine::Ref<CubeController>& ref) { return ref.Is(cube); });
  if (it != listCubeRemains.end()) listCubeRemains.erase(it);
}

// A cube painted again, as a bomb may do, is no longer in the remaining list but has its index
// recorded once more; BeginLoadData allows for that.
void ColorController::RemoveFromList(CubeController* objectRemove, bool isLoadData,
                                     bool checkCombineMesh) {
  if (!objectRemove) return;
  if (checkCombineMesh) {
    ++count;
    coloredObject.emplace_back(objectRemove);
    // Only a flag is set: Update merges once no finger is down, so a long drag can gather more
    // than combineMeshCount cubes for one merge.
    if (count >= combineMeshCount) startCombineMesh = true;
  }
  // The first cube painted in play takes over what the entry already lists, so that the write-back
  // below adds to the cubes painted earlier instead of wiping them.
  if (first && !isLoadData) {
    first = false;
    if (ColoredObject* entry = SaveEntry())
      currentColoredObject = ColoredObject(entry->listColored, entry->siblingIndex, currentColor);
    else
      currentColoredObject = ColoredObject({}, GroupIndex(), currentColor);
    WriteBackSaveEntry();
  }
  // Comes before the badge, the progress and the completion test, all of which read the length of
  // listCubeRemains.
  RemoveFromRemains(objectRemove);
  if (!isLoadData) {
    const int index = objectRemove->ChildIndex();
    paintedObject.push_back(index);
    currentColoredObject.listColored.push_back(index);
    WriteBackSaveEntry();
    if (showRemain)
      if (PlayerController* player = PlayerController::Current())
        player->ShowTextCubeRemain(static_cast<int>(listCubeRemains.size()));
  }
  if (deferRemoval_) return;  // the restore checks for completion once, after its batch
  UpdateButtonProgress();
  // With the last cube painted the group's own mesh takes over from the merged ones. Their refs
  // stay in tempMeshObjects and are dropped as empty by StartRebuild.
  if (listCubeRemains.empty()) {
    for (auto& ref : tempMeshObjects)
      if (engine::SceneObject* o = ref.Get()) GetScene().Destroy(o);
    ReplaceMesh(false, true);
  }
}

void ColorController::UpdateButtonProgress() {
  if (auto* button = thisColorBtnController.Get()) button->ShowProgress(PaintedCubes(), TotalCubes());
}

int ColorController::ShowRemain() {
  showRemain = true;
  return static_cast<int>(listCubeRemains.size());
}

CubeController* ColorController::CubeLeft() const {
  for (const auto& ref : listCubeRemains)
    if (CubeController* cube = ref.Get()) return cube;
  return nullptr;
}

void ColorController::ForceLevel(int level) {
  if (!lodGroup) lodGroup = GetComponent<engine::LODGroup>();
  // ReplaceMesh disables the LOD group of a completed group, so zooming no longer changes its
  // view.
  if (engine::LODGroup* lod = lodGroup.Get(); lod && lod->Enabled()) lod->ForceLOD(level);
}

void ColorController::TintFarView(const engine::Color& color) {
  // The far view comes right after the cubes.
  const size_t count = Owner()->ChildCount();
  // With 10 cubes and 12 children the search covers children 10 and 11. Before Start has counted
  // the cubes it begins at 0, and the cap at count keeps it within the children.
  for (size_t i = std::min(static_cast<size_t>(std::max(0, originalCubeCount)), count); i < count; ++i) {
    engine::SceneObject* child = Owner()->GetChild(i);
    if (child->Name() != LOD_OBJECT) continue;
    if (auto* r = child->GetComponent<engine::MeshRenderer>()) {
      if (color == engine::Color::White())
        r->ClearPropertyBlock();
      else
        r->SetPropertyBlockColor(engine::COLOR_PROPERTY, color);
    }
    return;
  }
}

void ColorController::ZoomIn() { ForceLevel(1); }
void ColorController::ZoomOut() { ForceLevel(2); }

void ColorController::Update() {
  if (!startCombineMesh) return;
  if (GetEngine().Get<engine::Input>().TouchCount() != 0) return;
  // CombineMesh takes the parent from the first cube and gives up if that one is gone, so empty
  // refs must go first.
  std::erase_if(coloredObject, [](const engine::Ref<CubeController>& ref) { return !ref; });
  // Painted in place, the cubes are drawn already: a merged copy would draw them twice.
  if (!coloredObject.empty() && !PaintsInFaceMesh())
    if (engine::SceneObject* merged = CombineMesh(coloredObject, false))
      tempMeshObjects.emplace_back(merged);
  count = 0;
  coloredObject.clear();
  startCombineMesh = false;
}

// --- Mesh combining -----------------------------------------------------------------------------

engine::SceneObject* ColorController::CombineMesh(
    const std::vector<engine::Ref<CubeController>>& objectCombine, bool isFullRender) {
  // The first cube must be alive, as the merged object goes under its parent; otherwise nothing is
  // made and nullptr is returned.
  CubeController* firstCube = objectCombine.empty() ? nullptr : objectCombine.front().Get();
  if (!firstCube) return nullptr;
  engine::SceneObject* parent = firstCube->Owner()->Parent();

  engine::SceneObject* merged = GetScene().CreateObject(NEW_MESH);
  std::vector<engine::CombineInstance> instances;
  instances.reserve(objectCombine.size() * (isFullRender ? 1 : 3));
  for (const auto& ref : objectCombine) {
    CubeController* cube = ref.Get();
    if (!cube) continue;
    if (isFullRender) {
      // Instances hold bare mesh pointers, so the filters must keep their meshes until
      // CombineMeshes has run.
      if (auto* filter = cube->GetComponent<engine::MeshFilter>(); filter && filter->SharedMesh())
        instances.push_back({filter->SharedMesh().get(), cube->GetTransform().LocalToWorld()});
      continue;
    }
    cube->CollectFaces(instances, true);
  }

  auto* filter = merged->AddComponent<engine::MeshFilter>();
  auto* renderer = merged->AddComponent<engine::MeshRenderer>();
  renderer->SetCastShadows(false);
  renderer->SetReceiveShadows(false);
  auto mesh = engine::CombineMeshes(instances);
  mesh->SetName(NEW_MESH);
  // Cube bodies (the rebuild) keep all six sides: a view draws the three it can see.
  mesh->GroupTrianglesByDirection();
  renderer->SetSharedMaterial(SharedMaterials::CurrentColor());
  renderer->SetPropertyBlockColor(engine::COLOR_PROPERTY, currentColor);
  filter->SetSharedMesh(std::move(mesh));
  merged->SetParent(parent, true);

  // The merged mesh now draws these faces, so the sources are hidden to avoid drawing them twice.
  // In a rebuild the bodies were merged, so they go as well.
  for (const auto& ref : objectCombine) {
    CubeController* cube = ref.Get();
    if (!cube) continue;
    if (engine::SceneObject* container = cube->faces.Get()) container->SetActive(false);
    if (isFullRender)
      if (auto* body = cube->BodyRenderer()) body->SetEnabled(false);
  }
  return merged;
}

// removeFromPlayer takes the group off the player's colorIndexRemain; replaceByLoad keeps the
// selected colour from moving on. A normal finish passes false and true, the end of a rebuild true
// and false.
void ColorController::ReplaceMesh(bool replaceByLoad, bool removeFromPlayer) {
  isActiveLOD = false;
  SetRendererEnabled(*Owner(), true);
  if (!lodGroup) lodGroup = GetComponent<engine::LODGroup>();
  if (auto* lod = lodGroup.Get()) lod->SetEnabled(false);
  PlayerController* player = PlayerController::Current();
  if (removeFromPlayer && player) std::erase(player->colorIndexRemain, GroupIndex());
  if (player && colorIndex == player->currentColorIndex && !replaceByLoad)
    player->ChangeColorIndex(colorIndex + 1, false, false);
  ChangeMaterialAndColor(currentColor, true, nullptr);
  for (const auto& child : Owner()->Children()) SetRendererEnabled(*child, false);
  bePainted = true;
}

void ColorController::ChangeMaterialAndColor(const engine::Color& colorChange, bool changeMaterial,
                                             engine::SceneObject* objectChange) {
  engine::SceneObject* target = objectChange ? objectChange : Owner();
  auto* renderer = target->GetComponent<engine::MeshRenderer>();
  if (!renderer) return;
  if (changeMaterial) renderer->SetSharedMaterial(SharedMaterials::CurrentColor());
  // Set as an override on the renderer, because a colour written to the shared material would show
  // on everything that uses it.
  renderer->SetPropertyBlockColor(engine::COLOR_PROPERTY, colorChange);
}

void ColorController::CheckReplaceMesh() {
  --cubeRemain;
  if (cubeRemain <= 0) ReplaceMesh(false, true);
}

// --- Completion rebuild -------------------------------------------------------------------------

void ColorController::StartRebuild() {
  for (const auto& child : Owner()->Children()) {
    if (auto* cube = child->GetComponent<CubeController>())
      cube->StartRebuild();
    else if (IsLodObject(*child))
      child->SetActive(false);
  }
  // The next line uses the refs unchecked, so those of destroyed meshes must go first.
  std::erase_if(tempMeshObjects, [](const engine::Ref<engine::SceneObject>& ref) { return !ref; });
  for (auto& ref : tempMeshObjects) ref->SetActive(false);
}

void ColorController::EndRebuild() {
  // isActiveLOD is still true for a group not yet completed: it goes back to its far views, with
  // its own renderer off. A completed group shows its own mesh.
  if (isActiveLOD) {
    SetRendererEnabled(*Owner(), false);
  } else {
    if (!lodGroup) lodGroup = GetComponent<engine::LODGroup>();
    if (auto* lod = lodGroup.Get()) lod->SetEnabled(false);
    SetRendererEnabled(*Owner(), true);
  }
  // Counters and the unfilled batch are reset, so a rebuild cut short can run again in full.
  rebuildCount = 0;
  cubeCount = originalCubeCount;
  cubeRebuilds.clear();
  for (const auto& child : Owner()->Children()) {
    if (auto* cube = child->GetComponent<CubeController>())
      cube->EndRebuild();
    else if (IsLodObject(*child) && isActiveLOD)
      child->SetActive(true);
  }
  std::erase_if(tempMeshObjects, [](const engine::Ref<engine::SceneObject>& ref) { return !ref; });
  for (auto& ref : tempMeshObjects) ref->SetActive(true);
}

void ColorController::RebuildCube(CubeController* cube) {
  if (!cube) return;
  --cubeCount;
  ++rebuildCount;
  cubeRebuilds.emplace_back(cube);
  cube->Owner()->SetActive(true);
  if (auto* body = cube->BodyRenderer()) body->SetEnabled(true);
  // With 320 cubes, merges happen after 150 and 300; the last 20 stay single until ReplaceMesh
  // shows the whole group.
  if (rebuildCount >= REBUILD_BATCH_SIZE) {
    rebuildCount = 0;
    engine::SceneObject* merged = CombineMesh(cubeRebuilds, true);
    if (PlayerController* player = PlayerController::Current(); player && merged)
      player->objectCombineMeshs.emplace_back(merged);
    cubeRebuilds.clear();
  }
  if (cubeCount <= 0) {
    // Refilled so that the rebuild can play again. ReplaceMesh then turns off the renderers of the
    // group's children, merged batches included, and with replaceByLoad set leaves the selected
    // colour alone.
    cubeCount = originalCubeCount;
    ReplaceMesh(true, false);
  }
  ChangeMaterialAndColor(currentColor, false, cube->Owner());
}

}  // namespace tessera
