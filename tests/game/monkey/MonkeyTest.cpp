// A monkey plays the real game on every shipped model: random touches, drags, pinches, double
// taps, taps on whatever buttons are on screen, back presses, boosters, model changes through the
// gallery and advertisements, for a bounded number of frames. After every frame nothing may have
// logged an error, and the counts, stocks and save files must be consistent.
//
// TESSERA_MONKEY_FRAMES sets the frames per model, TESSERA_MONKEY_SEED the seed; a failure names
// both and the frame, so `TESSERA_MONKEY_SEED=<seed> game_tests --gtest_filter=*<model>*` replays
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/economy/BombManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/MagnifierManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/gallery/ModelPackCallBack.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/persistence/DataController.h"
#include "game/persistence/JsonData.h"
#include "game/services/HouseAdProvider.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/ColorButtonController.h"
#include "game/ui/LoadingUIController.h"
#include "support/ShippedGameHarness.h"

namespace {

using tessera::ColorController;
using tessera::CubeController;
using tessera::PlayerController;
using testing_support::ShippedModel;

// About 1.5 s per model in a normal build: all shipped models in well under a minute.
constexpr int DEFAULT_FRAMES = 4000;
constexpr uint32_t DEFAULT_SEED = 20261223;

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  return end && *end == '\0' ? static_cast<int>(value) : fallback;
}

// What the checks need of a model asset: the cubes per group and which cubes lie in a block.
struct Layout {
  std::vector<int> cubes;                  // per group
  std::vector<std::vector<bool>> inBlock;  // per group, per cube
  std::vector<std::vector<bool>> visible;  // per group, per cube: seen from some side
  std::vector<engine::Color> colors;       // per group, its original colour
};

Layout ReadLayout(const ShippedModel& m) {
  Layout layout;
  auto asset = tessera::ModelAsset::ReadFile(m.assetPath);
  if (!asset) {
    ADD_FAILURE() << asset.ErrorMessage();
    return layout;
  }
  for (const auto& g : asset->groups) {
    layout.cubes.push_back(static_cast<int>(g.cubes.size()));
    layout.colors.push_back(g.originalColor);
    auto& blocks = layout.inBlock.emplace_back();
    auto& seen = layout.visible.emplace_back();
    for (const auto& c : g.cubes) {
      blocks.push_back(c.block >= 0);
      seen.push_back(!c.visibleFaces.empty());
    }
  }
  return layout;
}

// Faults in a save file's text, or empty. Addresses must name cubes of the model; an address may
// repeat only for a cube of a block, which a bomb records again when it paints the whole block.
std::string SaveFileFaults(const std::string& text, const ShippedModel& m, const Layout& layout) {
  auto parsed = tessera::JsonData::FromJson(text, "save file");
  if (!parsed) return parsed.ErrorMessage();
  std::ostringstream out;
  const tessera::JsonData& data = *parsed;
  if (data.modelIndex != m.model + 1 || data.packModelIndex != m.pack + 1)
    out << "names model " << data.modelIndex << " of pack " << data.packModelIndex << "; ";
  const int groups = static_cast<int>(layout.cubes.size());
  auto valid = [&](int g, int c) {
    return g >= 0 && g < groups && c >= 0 && c < layout.cubes[static_cast<size_t>(g)];
  };
  std::set<std::pair<int, int>> seen;
  if (data.listColoredObjectIndex)
    for (const auto& a : *data.listColoredObjectIndex) {
      if (!valid(a.parentSiblingIndex, a.currentSiblingIndex)) {
        out << "invalid address (" << a.parentSiblingIndex << ", " << a.currentSiblingIndex
            << "); ";
        continue;
      }
      if (!seen.insert({a.parentSiblingIndex, a.currentSiblingIndex}).second &&
          !layout.inBlock[static_cast<size_t>(a.parentSiblingIndex)]
                         [static_cast<size_t>(a.currentSiblingIndex)])
        out << "duplicate address (" << a.parentSiblingIndex << ", " << a.currentSiblingIndex
            << "); ";
    }
  if (data.listColorObject) {
    // One entry per root child: the groups, then the ground plate, which has no cubes.
    if (static_cast<int>(data.listColorObject->size()) > groups + 1)
      out << data.listColorObject->size() << " entries for " << groups << " groups and the plate; ";
    std::set<std::pair<int, int>> listed;
    for (size_t g = 0; g < data.listColorObject->size(); ++g)
      for (const int c : (*data.listColorObject)[g].listColored) {
        if (!valid(static_cast<int>(g), c))
          out << "group " << g << " lists child " << c << "; ";
        else
          listed.insert({static_cast<int>(g), c});
      }
    if (listed != seen) out << "the group entries and the address list name different cubes; ";
  }
  return out.str();
}

class MonkeyTest : public testing_support::ShippedGameHarness,
                   public ::testing::WithParamInterface<ShippedModel> {
 protected:
  MonkeyTest()
      : seed_(static_cast<uint32_t>(EnvInt("TESSERA_MONKEY_SEED", static_cast<int>(DEFAULT_SEED)))),
        frames_(EnvInt("TESSERA_MONKEY_FRAMES", DEFAULT_FRAMES)),
        verbose_(EnvInt("TESSERA_MONKEY_VERBOSE", 0) != 0) {}

  void Run() {
    const ShippedModel& m = GetParam();
    models_ = testing_support::ShippedModels();
    // Read afresh by every test: the checks must see the assets the game loads.
    for (const auto& other : models_) layouts_[other.assetPath] = ReadLayout(other);
    flat_ = static_cast<int>(std::find_if(models_.begin(), models_.end(),
                                          [&](const ShippedModel& o) {
                                            return o.pack == m.pack && o.model == m.model;
                                          }) -
                             models_.begin());
    rng_.Seed(seed_ ^ (0x9E3779B9u * static_cast<uint32_t>(flat_ + 1)));
    // Some runs start with every model nearly finished, so that completions and rebuilds are
    // played as well; some start on a first play, with the tutorial.
    const int start = rng_.Range(0, 3);
    // Printed first, so that even a crash leaves what replays it.
    std::cout << "[ monkey   ] " << m.packName << "/" << m.modelName
              << ": TESSERA_MONKEY_SEED=" << seed_ << " TESSERA_MONKEY_FRAMES=" << frames_
              << std::endl;
    finishing_ = start == 0;
    if (finishing_)  // every model, so that whichever the monkey opens can be finished
      for (const auto& other : models_) WriteNearlyFinishedSave(other, rng_.Range(1, 12));
    tutorial_ = start == 2;
    Build(tutorial_);
    if (Failed()) return;
    OpenThroughGallery(m);
    while (frame_ < frames_ && !Failed()) Act();
    if (!Failed()) CheckAllSaveFiles();
    std::ostringstream summary;
    summary << "[ monkey   ] " << m.packName << "/" << m.modelName << " seed " << seed_ << ", "
            << frame_ << " frames, start "
            << (start == 0   ? "nearly finished"
                : start == 2 ? "with tutorial"
                             : "fresh")
            << ": " << stats_.painted << " cubes painted, " << stats_.completions
            << " completions (" << stats_.completeScreens << " to the end), " << stats_.loads
            << " models opened, " << stats_.saves << " save files written, " << stats_.taps
            << " button taps, " << stats_.ads << " rewarded ads, " << stats_.relaunches
            << " relaunches\n";
    if (verbose_) summary << "  end state: " << State() << "\n";
    std::cout << summary.str();
  }

  struct Stats {
    int painted = 0, completions = 0, completeScreens = 0, loads = 0, saves = 0, taps = 0, ads = 0,
        relaunches = 0;
  };
  // What the run reached, so that a run that never paints or never completes shows.
  void Count() {
    PlayerController* player = PlayerController::Current();
    const int coloured = player ? player->coloredObjectCount : 0;
    engine::SceneObject* root = PlayerController::currentModel.Get();
    if (coloured > lastColoured_ && wasPlaying_ && PlayerController::isPlay && root == lastRoot_)
      stats_.painted += coloured - lastColoured_;  // not the cubes a load restores
    lastColoured_ = coloured;
    lastRoot_ = root;
    const bool rebuilding = player && player->hasRebuild;
    if (rebuilding && !wasRebuilding_) ++stats_.completions;
    wasRebuilding_ = rebuilding;
    const bool completeScreen =
        player && player->completeUI.Get() && player->completeUI->ActiveInHierarchy();
    if (completeScreen && !wasCompleteScreen_) ++stats_.completeScreens;
    wasCompleteScreen_ = completeScreen;
    if (PlayerController::isPlay && !wasPlaying_) ++stats_.loads;
    wasPlaying_ = PlayerController::isPlay;
    auto* house = dynamic_cast<tessera::HouseAdProvider*>(tessera::AdDisplayer::GetAdService());
    const bool ad = house && house->ShowingRewarded();
    if (ad && !wasAd_) ++stats_.ads;
    wasAd_ = ad;
  }

  // --- Frames and checks -----------------------------------------------------------------------

  bool Failed() const { return !failure_.empty() || ::testing::Test::HasFatalFailure(); }

  void Fail(const std::string& what) {
    if (!failure_.empty()) return;
    failure_ = what;
    ADD_FAILURE() << "monkey fault on " << GetParam().packName << "/" << GetParam().modelName
                  << " at frame " << frame_ << " (TESSERA_MONKEY_SEED=" << seed_
                  << ", TESSERA_MONKEY_FRAMES=" << frames_ << "): " << what
                  << "\n  state: " << State() << "\n  last actions: " << Recent()
                  << "\n  last warnings: " << RecentWarnings();
  }

  // The coarse state of the game, for failure messages and verbose runs.
  static std::string State() {
    std::ostringstream out;
    engine::SceneObject* model = PlayerController::currentModel.Get();
    PlayerController* player = PlayerController::Current();
    out << "isPlay " << PlayerController::isPlay << ", model "
        << (model ? (model->ActiveInHierarchy() ? "shown" : "hidden") : "none") << ", hasSelect "
        << tessera::CharacterSelectManager::hasSelect << ", tutorial step "
        << static_cast<int>(tessera::TutorialManager::Step());
    if (player) {
      out << ", rebuild " << player->hasRebuild;
      if (auto* loading = player->loadingUIController.Get())
        out << ", loading overlay " << loading->isShowing;
      if (auto* ui = player->gameplayUI.Get()) out << ", gameplay UI " << ui->ActiveInHierarchy();
      if (auto* ui = player->selectUI.Get()) out << ", gallery " << ui->ActiveInHierarchy();
    }
    return out.str();
  }

  std::string RecentWarnings() const {
    std::vector<std::string> found;
    for (const auto& e : logs.Entries())
      if (e.level != engine::LogLevel::Info) found.push_back(e.text.substr(0, 200));
    std::string out;
    for (size_t i = found.size() > 5 ? found.size() - 5 : 0; i < found.size(); ++i)
      out += "\n    " + found[i];
    return out;
  }

  std::string Recent() const {
    std::string out;
    for (const auto& a : recent_) out += a + " ";
    return out;
  }
  void Note(std::string action) {
    if (verbose_) std::cout << "  frame " << frame_ << ": " << action << "  [" << State() << "]\n";
    recent_.push_back(std::move(action));
    if (recent_.size() > 12) recent_.erase(recent_.begin());
  }

  // Call after every frame the input ran.
  void AfterFrame() {
    ++frame_;
    const auto& entries = logs.Entries();
    for (; logged_ < entries.size(); ++logged_)
      if (entries[logged_].level == engine::LogLevel::Error)
        Fail("error logged: " + entries[logged_].text);
    if (auto* coins = tessera::CoinManager::Instance; coins && coins->Coins() < 0)
      Fail("coins " + std::to_string(coins->Coins()));
    if (auto* bombs = tessera::BombManager::Instance; bombs && bombs->Bombs() < 0)
      Fail("bombs " + std::to_string(bombs->Bombs()));
    if (auto* lenses = tessera::MagnifierManager::Instance; lenses && lenses->Magnifiers() < 0)
      Fail("magnifiers " + std::to_string(lenses->Magnifiers()));
    CheckGroups();
    CheckWrittenSaveFiles();
    Count();
  }

  // Per colour group of the live model: painted + remaining = total, and no remaining cube is
  // painted; the record in memory names exactly the painted cubes.
  void CheckGroups() {
    engine::SceneObject* root = PlayerController::currentModel.Get();
    if (!root || !root->ActiveInHierarchy() || !PlayerController::isPlay) return;
    // The painted cubes are listed only for the frames that compare them with the record.
    const auto& data = tessera::Model::currentData;
    const bool compare = data && frame_ % 5 == 0;
    std::set<std::pair<int, int>> painted;
    for (size_t g = 0; g < root->ChildCount(); ++g) {
      engine::SceneObject* groupObject = root->GetChild(g);
      auto* group = groupObject->GetComponent<ColorController>();
      if (!group) continue;
      int total = 0, coloured = 0;
      for (size_t c = 0; c < groupObject->ChildCount(); ++c)
        if (auto* cube = groupObject->GetChild(c)->GetComponent<CubeController>()) {
          ++total;
          if (cube->hasColored) {
            ++coloured;
            if (compare) painted.insert({static_cast<int>(g), static_cast<int>(c)});
          }
        }
      int remaining = 0;
      for (const auto& ref : group->listCubeRemains)
        if (CubeController* cube = ref.Get()) {
          ++remaining;
          if (cube->hasColored)
            Fail("group " + std::to_string(g) + " still lists a painted cube as remaining");
        }
      if (coloured + remaining != total)
        Fail("group " + std::to_string(g) + ": " + std::to_string(coloured) + " painted + " +
             std::to_string(remaining) + " remaining != " + std::to_string(total) + " cubes");
    }
    if (compare) {
      std::set<std::pair<int, int>> recorded;
      if (data->listColoredObjectIndex)
        for (const auto& a : *data->listColoredObjectIndex)
          recorded.insert({a.parentSiblingIndex, a.currentSiblingIndex});
      if (recorded != painted) {
        std::string diff;
        for (const auto& a : recorded)
          if (!painted.count(a))
            diff += " recorded-unpainted(" + std::to_string(a.first) + "," +
                    std::to_string(a.second) + ")";
        for (const auto& a : painted)
          if (!recorded.count(a))
            diff += " painted-unrecorded(" + std::to_string(a.first) + "," +
                    std::to_string(a.second) + ")";
        Fail("the save record names " + std::to_string(recorded.size()) + " cubes, " +
             std::to_string(painted.size()) + " are painted:" + diff.substr(0, 300));
      }
    }
  }

  std::string SavePath(const ShippedModel& m) const {
    return tessera::DataController::GetSaveDataFilePath(m.model + 1, m.pack + 1);
  }

  // Every save file whose time or size changed since the last frame is read and checked.
  void CheckWrittenSaveFiles() {
    namespace fs = std::filesystem;
    for (const auto& m : models_) {
      std::error_code ec;
      const std::string path = SavePath(m);
      const auto size = fs::file_size(path, ec);
      if (ec) continue;
      const auto time = fs::last_write_time(path, ec);
      if (ec) continue;
      auto& stamp = stamps_[path];
      if (stamp.first == time && stamp.second == size) continue;
      stamp = {time, size};
      ++stats_.saves;
      CheckSaveFile(m);
    }
  }

  void CheckSaveFile(const ShippedModel& m) {
    auto text = engine::files::ReadText(SavePath(m));
    if (!text) return Fail("save file of " + m.modelName + " unreadable: " + text.ErrorMessage());
    const std::string faults = SaveFileFaults(*text, m, layouts_[m.assetPath]);
    if (!faults.empty()) Fail("save file of " + m.modelName + ": " + faults);
  }

  void CheckAllSaveFiles() {
    for (const auto& m : models_)
      if (engine::files::Exists(SavePath(m))) CheckSaveFile(m);
  }

  // --- Set-up --------------------------------------------------------------------------------

  // A save file (as the game writes it) with every cube painted but `left` visible ones.
  void WriteNearlyFinishedSave(const ShippedModel& m, int left) {
    const Layout& layout = layouts_[m.assetPath];
    std::vector<std::pair<int, int>> candidates;
    for (size_t g = 0; g < layout.cubes.size(); ++g)
      for (int c = 0; c < layout.cubes[g]; ++c)
        if (layout.visible[g][static_cast<size_t>(c)])
          candidates.emplace_back(static_cast<int>(g), c);
    std::set<std::pair<int, int>> keep;
    while (!candidates.empty() && static_cast<int>(keep.size()) < left)
      keep.insert(
          candidates[static_cast<size_t>(rng_.Range(0, static_cast<int>(candidates.size())))]);
    tessera::JsonData data;
    data.modelIndex = m.model + 1;
    data.packModelIndex = m.pack + 1;
    data.listColoredObjectIndex.emplace();
    data.listColorObject.emplace();
    for (size_t g = 0; g < layout.cubes.size(); ++g) {
      std::vector<int> listed;
      for (int c = 0; c < layout.cubes[g]; ++c)
        if (!keep.count({static_cast<int>(g), c})) {
          listed.push_back(c);
          data.listColoredObjectIndex->push_back({static_cast<int>(g), c});
        }
      data.listColorObject->emplace_back(listed, static_cast<int>(g), layout.colors[g]);
    }
    data.listColorObject->emplace_back(std::vector<int>{}, static_cast<int>(layout.cubes.size()),
                                       engine::Color{0, 0, 0, 0});
    ASSERT_TRUE(engine::files::CreateDirectories(tessera::DataController::SAVE_DATA_DIRECTORY()));
    auto written = data.WriteToFile(SavePath(m));
    ASSERT_TRUE(written) << written.ErrorMessage();
  }

  // Taps the pack's tab, then the model's cell, as a player would; a locked model is unlocked
  // through its popup by watching the rewarded advertisement to the end.
  void OpenThroughGallery(const ShippedModel& m, bool required = true) {
    for (int attempt = 0; attempt < (required ? 20 : 3) && !PlayerController::isPlay && !Failed();
         ++attempt) {
      if (auto* unlock = Tappable("BtnUnlock")) {
        Tap(ScreenRectOf(unlock->Owner()).Center());
        auto* house = dynamic_cast<tessera::HouseAdProvider*>(tessera::AdDisplayer::GetAdService());
        for (int i = 0; i < 400 && house && house->ShowingRewarded() && !Failed(); ++i) Wait(1);
      } else if (auto* cell = VisibleCell(m)) {
        Tap(ScreenRectOf(cell->Owner()).Center());
      } else {
        for (auto* b : TappableButtons())
          if (auto* tab = b->GetComponent<tessera::ModelPackCallBack>();
              tab && tab->LabelName() == m.packName) {
            Tap(ScreenRectOf(b->Owner()).Center());
            break;
          }
      }
      for (int i = 0; i < 60 && !PlayerController::isPlay && !Failed(); ++i) Wait(1);
    }
    if (required && !PlayerController::isPlay)
      Fail("could not open " + m.modelName + " from the gallery");
  }

  engine::ui::Button* Tappable(const std::string& name) {
    for (auto* b : TappableButtons())
      if (b->Owner()->Name() == name) return b;
    return nullptr;
  }

  tessera::ModelCallBack* VisibleCell(const ShippedModel& m) {
    for (auto* b : TappableButtons())
      if (auto* cell = b->GetComponent<tessera::ModelCallBack>();
          cell && cell->thisPackIndex == m.pack && cell->thisModelIndex == m.model)
        return cell;
    return nullptr;
  }

  // --- Single-frame input --------------------------------------------------------------------

  void Press(int finger, glm::vec2 p) {
    input->Press(finger, p);
    AfterFrame();
  }
  void MoveTo(int finger, glm::vec2 p) {
    input->MoveTo(finger, p);
    AfterFrame();
  }
  void Release(int finger) {
    input->Release(finger);
    AfterFrame();
  }
  void Wait(int frames) {
    for (int i = 0; i < frames && !Failed() && frame_ < frames_; ++i) {
      input->Hold(1);
      AfterFrame();
    }
  }
  void Tap(glm::vec2 p) {
    Press(0, p);
    Release(0);
  }
  void ReleaseAll() {
    input->Together([&] {
      for (int f = 0; f < 3; ++f)
        if (input->IsDown(f)) input->Release(f);
    });
    AfterFrame();
  }

  glm::vec2 RandomPoint() {
    const glm::vec2 s = ScreenSize();
    return {rng_.Range(0.0f, s.x - 1), rng_.Range(0.0f, s.y - 1)};
  }
  glm::vec2 Near(glm::vec2 p, float radius) {
    const glm::vec2 s = ScreenSize();
    return glm::clamp(p + glm::vec2(rng_.Range(-radius, radius), rng_.Range(-radius, radius)),
                      glm::vec2(0), s - 1.0f);
  }

  // --- Actions --------------------------------------------------------------------------------

  void Act() {
    const bool playing = PlayerController::isPlay && PlayerController::currentModel.Get() &&
                         PlayerController::currentModel->ActiveInHierarchy();
    auto* house = dynamic_cast<tessera::HouseAdProvider*>(tessera::AdDisplayer::GetAdService());
    if (house && house->ShowingRewarded() && rng_.Range(0, 2) == 0) {
      Note("watch-ad");
      return Wait(rng_.Range(30, 200));
    }
    if (PlayerController* player = PlayerController::Current();
        player && player->RebuildRunning() && rng_.Range(0, 10) < 7) {
      Note("watch-rebuild");  // mostly, the finished model is watched as it is put back together
      return Wait(rng_.Range(30, 300));
    }
    const int roll = rng_.Range(0, 100);
    if (!playing) {
      // In the gallery a player mostly picks a model, and often comes back to this one.
      if (roll < 35) return PickInGallery(rng_.Range(0, 2) == 0);
      if (roll < 65) return TapButton("");
    } else if (roll < 35 || (finishing_ && rng_.Range(0, 2) == 0)) {
      return PaintStroke(false);
    } else if (finishing_ && ((roll >= 73 && roll < 76) || (roll >= 85 && roll < 88)) &&
               rng_.Range(0, 5) > 0) {
      return PaintStroke(false);  // stays with the model more often, to see its completion
    }
    if (roll < 45) return TapButton("");
    if (roll < 51) return OneFingerDrag();
    if (roll < 57) return TwoFingers();
    if (roll < 61) return DoubleTap();
    if (roll < 67) return RandomTap();
    if (roll < 70) return Wheel();
    if (roll < 73) return MouseDrag();
    if (roll < 76) {
      Note("back");
      return Back();
    }
    if (roll < 81) {
      Note("bomb");
      TapButton("BombBtn");
      if (playing && rng_.Range(0, 3) > 0) PaintStroke(true);
      return;
    }
    if (roll < 85) return TapButton("MagnifierBtn");
    if (roll < 88) return PickInGallery(false);
    if (roll < 90) return ThreeFingers();
    if (roll < 92) return CancelledTouch();
    if (roll == 94 && rng_.Range(0, 4) == 0) {
      Note("relaunch");
      Relaunch(tutorial_);  // the tutorial decides from its stored step whether to show again
      ++stats_.relaunches;
      return;
    }
    if (roll < 94) {
      Note("back-spam");
      for (int i = rng_.Range(2, 5); i > 0 && !Failed(); --i) Back();
      return;
    }
    Note("wait");
    Wait(rng_.Range(1, 40));
  }

  // A third finger lands during a two-finger gesture.
  void ThreeFingers() {
    Note("three-fingers");
    const glm::vec2 a = RandomPoint(), b = RandomPoint(), c = RandomPoint();
    input->Together([&] {
      input->Press(0, a);
      input->Press(1, b);
    });
    AfterFrame();
    Press(2, c);
    for (int i = rng_.Range(1, 8); i > 0 && !Failed(); --i) {
      input->Together([&] {
        input->MoveTo(0, Near(input->FingerPosition(0), 30));
        input->MoveTo(2, Near(input->FingerPosition(2), 30));
      });
      AfterFrame();
    }
    ReleaseAll();
  }

  // The system takes the touch away (a call, a notification) while it is held or dragged.
  void CancelledTouch() {
    Note("cancel");
    const glm::vec2 p = RandomPoint();
    Press(0, p);
    Wait(rng_.Range(0, 8));
    if (rng_.Range(0, 2)) MoveTo(0, Near(p, 80));
    input->Cancel(0);
    AfterFrame();
  }

  void Back() {
    input->TapKey(engine::Key::Escape);
    frame_ += 1;  // TapKey runs two frames; the first is checked with the second
    AfterFrame();
  }

  // A hold on a visible unpainted cube of the selected colour, then a drag over more of them.
  void PaintStroke(bool bomb) {
    PlayerController* player = PlayerController::Current();
    engine::Camera* camera = engine::Camera::Main();
    engine::SceneObject* root = PlayerController::currentModel.Get();
    if (!player || !camera || !root) return;
    const int index = player->currentColorIndex;
    if (index < 0 || static_cast<size_t>(index) >= root->ChildCount()) return;
    auto* group = root->GetChild(static_cast<size_t>(index))->GetComponent<ColorController>();
    if (!group || group->listCubeRemains.empty()) return SelectRemainingColour(*player);
    auto& physics = engine->Get<engine::Physics>();
    std::vector<glm::vec2> path;
    const int wanted = rng_.Range(1, 25);
    for (int tries = 0; tries < 60 && static_cast<int>(path.size()) < wanted; ++tries) {
      const auto& ref = group->listCubeRemains[static_cast<size_t>(
          rng_.Range(0, static_cast<int>(group->listCubeRemains.size())))];
      CubeController* cube = ref.Get();
      if (!cube) continue;
      const engine::Transform& t = cube->GetTransform();
      const glm::vec3 top = t.Position() + glm::vec3(0.0f, 0.45f * t.LossyScale().y, 0.0f);
      const glm::vec2 p(camera->WorldToScreenPoint(top));
      engine::RaycastHit hit;
      if (!Ui().IsPointerOverUi(p) &&
          physics.Raycast(camera->ScreenPointToRay(p), hit, PlayerController::PAINT_RAY_DISTANCE) &&
          hit.object == cube->Owner())
        path.push_back(p);
    }
    const bool found = !path.empty();
    if (!found) {
      // Nothing of this colour in sight: the magnifier turns the camera to a cube, or the finger
      // turns it, or lands anywhere.
      const int choice = rng_.Range(0, 3);
      if (!bomb && choice == 0) return TapButton("MagnifierBtn");
      if (!bomb && choice == 1) return OneFingerDrag();
      path.push_back(RandomPoint());
    }
    Note(std::string(bomb ? "bomb-" : "") + "paint(" + std::to_string(found ? path.size() : 0) +
         ")");
    Press(0, path.front());
    Wait(rng_.Range(bomb ? 0 : 3, 8));  // painting takes a touch held still for a tenth of a second
    for (size_t i = 1; i < path.size() && !Failed(); ++i) {
      MoveTo(0, path[i]);
      if (rng_.Range(0, 4) == 0) Wait(1);
    }
    Release(0);
  }

  // The selected colour is finished: a tap on the palette number of one that is not, or a swipe
  // along the palette to bring one into view.
  void SelectRemainingColour(const PlayerController& player) {
    std::vector<engine::ui::Button*> numbers;
    engine::ui::Button* any = nullptr;
    for (auto* b : TappableButtons()) {
      auto* number = b->GetComponent<tessera::ColorButtonController>();
      if (!number && b->Owner()->Parent())
        number = b->Owner()->Parent()->GetComponent<tessera::ColorButtonController>();
      if (!number) continue;
      any = b;
      if (std::find(player.colorIndexRemain.begin(), player.colorIndexRemain.end(),
                    number->index) != player.colorIndexRemain.end())
        numbers.push_back(b);
    }
    if (!numbers.empty()) {
      auto* b = numbers[static_cast<size_t>(rng_.Range(0, static_cast<int>(numbers.size())))];
      Note("select-colour");
      return Tap(ScreenRectOf(b->Owner()).Center());
    }
    if (!any) return;
    Note("swipe-palette");
    const glm::vec2 from = ScreenRectOf(any->Owner()).Center();
    const glm::vec2 to = from + glm::vec2(rng_.Range(-400.0f, 400.0f), 0.0f);
    Press(0, from);
    for (int i = 1; i <= 8 && !Failed(); ++i)
      MoveTo(0, glm::mix(from, to, static_cast<float>(i) / 8.0f));
    Release(0);
  }

  // A tap on a random button on screen (or on the named one, when it is there).
  void TapButton(const std::string& name) {
    std::vector<engine::ui::Button*> buttons = TappableButtons();
    if (!name.empty())
      std::erase_if(buttons, [&](engine::ui::Button* b) { return b->Owner()->Name() != name; });
    if (buttons.empty()) return;
    engine::ui::Button* b =
        buttons[static_cast<size_t>(rng_.Range(0, static_cast<int>(buttons.size())))];
    const engine::ui::Rect r = ScreenRectOf(b->Owner());
    glm::vec2 p(rng_.Range(r.min.x, r.max.x), rng_.Range(r.min.y, r.max.y));
    if (!IsOnTop(b->Owner(), p)) p = r.Center();
    Note("tap:" + b->Owner()->Name());
    ++stats_.taps;
    Press(0, p);
    Wait(rng_.Range(0, 3));
    Release(0);
  }

  // Back to the gallery if needed, then a tap on a random model cell (or on this run's model).
  void PickInGallery(bool own) {
    for (int i = 0; i < 2 && PlayerController::isPlay && !Failed();
         ++i) {  // a first press leaves a rebuild
      Back();
      Wait(rng_.Range(2, 10));
    }
    std::vector<engine::ui::Button*> cells = TappableButtons();
    std::erase_if(cells, [&](engine::ui::Button* b) {
      auto* cell = b->GetComponent<tessera::ModelCallBack>();
      return !cell || (own && (cell->thisPackIndex != GetParam().pack ||
                               cell->thisModelIndex != GetParam().model));
    });
    if (cells.empty()) {
      Note("open-own");
      if (own) OpenThroughGallery(GetParam(), false);
      return;
    }
    auto* b = cells[static_cast<size_t>(rng_.Range(0, static_cast<int>(cells.size())))];
    auto* cell = b->GetComponent<tessera::ModelCallBack>();
    Note("pick:" + std::to_string(cell->thisPackIndex) + "/" +
         std::to_string(cell->thisModelIndex));
    Tap(ScreenRectOf(b->Owner()).Center());
  }

  void RandomTap() {
    Note("tap");
    Tap(RandomPoint());
  }

  void DoubleTap() {
    Note("double-tap");
    const glm::vec2 p = RandomPoint();
    Tap(p);
    Wait(rng_.Range(0, 4));
    Tap(Near(p, 6));
  }

  void OneFingerDrag() {
    const glm::vec2 from = RandomPoint();
    const glm::vec2 to = rng_.Range(0, 2) ? RandomPoint() : Near(from, 60);
    const int steps = rng_.Range(1, 20);
    Note("drag");
    Press(0, from);
    if (rng_.Range(0, 3) == 0)
      Wait(rng_.Range(1, 6));  // a hold that may hand the touch to painting
    for (int i = 1; i <= steps && !Failed(); ++i)
      MoveTo(0, glm::mix(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    Release(0);
  }

  // Pan (both fingers the same way), pinch (apart or together), sometimes lifting one early.
  void TwoFingers() {
    const glm::vec2 a = RandomPoint(), b = RandomPoint();
    const glm::vec2 shift(rng_.Range(-300.0f, 300.0f), rng_.Range(-300.0f, 300.0f));
    const bool pinch = rng_.Range(0, 2) == 0;
    const float scale = rng_.Range(0.3f, 2.5f);
    const glm::vec2 mid = (a + b) * 0.5f;
    const glm::vec2 a2 = pinch ? mid + (a - mid) * scale : a + shift;
    const glm::vec2 b2 = pinch ? mid + (b - mid) * scale : b + shift;
    const int steps = rng_.Range(2, 20);
    Note(pinch ? "pinch" : "pan");
    input->Together([&] {
      input->Press(0, a);
      input->Press(1, b);
    });
    AfterFrame();
    const bool liftEarly = rng_.Range(0, 4) == 0;
    for (int i = 1; i <= steps && !Failed(); ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      if (liftEarly && i == steps / 2) {
        Release(1);
        continue;
      }
      input->Together([&] {
        input->MoveTo(0, glm::mix(a, a2, t));
        if (input->IsDown(1)) input->MoveTo(1, glm::mix(b, b2, t));
      });
      AfterFrame();
    }
    ReleaseAll();
  }

  void Wheel() {
    Note("wheel");
    input->MouseMoveTo(RandomPoint());
    AfterFrame();
    input->Scroll(static_cast<float>(rng_.Range(-3, 4)));
    AfterFrame();
  }

  void MouseDrag() {
    const int button = rng_.Range(0, 3);  // left, right or middle
    const glm::vec2 from = RandomPoint(), to = RandomPoint();
    const int steps = rng_.Range(1, 15);
    Note("mouse-drag");
    input->MouseDragPath(from, to, steps, button);
    frame_ += steps;
    AfterFrame();
    input->MouseRelease(button);
    AfterFrame();
  }

  uint32_t seed_;
  int frames_;
  bool verbose_;
  bool tutorial_ = false;
  bool finishing_ = false;  // started nearly finished: the monkey paints more, to reach completion
  int frame_ = 0;
  int flat_ = 0;
  engine::RandomGenerator rng_;
  std::vector<ShippedModel> models_;
  std::map<std::string, Layout> layouts_;
  size_t logged_ = 0;
  std::string failure_;
  std::vector<std::string> recent_;
  std::map<std::string, std::pair<std::filesystem::file_time_type, uintmax_t>> stamps_;
  Stats stats_;
  int lastColoured_ = 0;
  engine::SceneObject* lastRoot_ = nullptr;  // compared only, never followed
  bool wasRebuilding_ = false, wasPlaying_ = false, wasAd_ = false, wasCompleteScreen_ = false;
};

TEST_P(MonkeyTest, PlaysWithoutFaults) {
  Run();
}

INSTANTIATE_TEST_SUITE_P(ShippedModels, MonkeyTest,
                         ::testing::ValuesIn(testing_support::ShippedModels()),
                         [](const ::testing::TestParamInfo<ShippedModel>& param) {
                           std::string name = param.param.packName + "_" + param.param.modelName;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The monkey covers what the pack list ships: every listed model has its asset.
TEST(MonkeyContent, EveryShippedModelHasAnAsset) {
  const auto models = testing_support::ShippedModels();
  EXPECT_FALSE(models.empty()) << "no pack list in " << engine::paths::AssetsPath();
  for (const auto& m : models) EXPECT_TRUE(engine::files::Exists(m.assetPath)) << m.assetPath;
}

}  // namespace
