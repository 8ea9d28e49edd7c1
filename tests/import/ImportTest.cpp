// A player's own files made into models: an OBJ with its texture, a glTF and a .vox are stored in
// the data folder and listed in "My models"; the model plays to the end in the real scene,
// survives a restart, and removing it takes every file it made; bad files add nothing and say why.
// The command line does the same through the real binary.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/autoplay/Autoplay.h"
#include "app/import/ModelImport.h"
#include "engine/device/DeviceServices.h"
#include "engine/image/Image.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/Button.h"
#include "game/gallery/ImportSheet.h"
#include "game/gallery/UserModels.h"
#include "game/model/ModelLoader.h"
#include "game/persistence/DataController.h"
#include "support/GameHarness.h"
#include "support/VoxWriter.h"

namespace {

namespace fs = std::filesystem;
using tessera::UserModels;

// A unit box: 8 corners, 12 triangles, outward (counter-clockwise seen from outside).
constexpr std::array<float, 24> BOX_POSITIONS = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
constexpr std::array<uint16_t, 36> BOX_INDICES = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                  3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

class ImportTest : public testing_support::GameHarness {
 protected:
  // A box whose top and bottom sample the right (blue) half of its texture, its sides the left (red).
  std::string WriteTexturedObj() {
    engine::Image texture(2, 1, 4);
    texture.SetPixelBytes(0, 0, {220, 30, 30, 255});
    texture.SetPixelBytes(1, 0, {30, 30, 220, 255});
    EXPECT_TRUE(engine::SavePng(texture, sources.File("box.png")).Ok());
    EXPECT_TRUE(engine::files::WriteText(sources.File("box.mtl"), "newmtl skin\nKd 1 1 1\nmap_Kd box.png\n").Ok());
    std::string obj = "mtllib box.mtl\nusemtl skin\nvt 0.25 0.5\nvt 0.75 0.5\n";
    for (size_t i = 0; i < BOX_POSITIONS.size(); i += 3)
      obj += "v " + std::to_string(BOX_POSITIONS[i]) + " " + std::to_string(BOX_POSITIONS[i + 1]) + " " +
             std::to_string(BOX_POSITIONS[i + 2]) + "\n";
    for (size_t t = 0; t < BOX_INDICES.size(); t += 3) {
      const bool capFace = t / 6 == 2 || t / 6 == 3;  // the y = 0 and y = 1 faces
      const std::string vt = capFace ? "/2" : "/1";
      obj += "f";
      for (size_t k = 0; k < 3; ++k) obj += " " + std::to_string(BOX_INDICES[t + k] + 1) + vt;
      obj += "\n";
    }
    EXPECT_TRUE(engine::files::WriteText(sources.File("box.obj"), obj).Ok());
    return sources.File("box.obj");
  }

  // A green box in one .gltf with its buffer embedded.
  std::string WriteGltf() {
    std::vector<uint8_t> buffer(sizeof(BOX_POSITIONS) + sizeof(BOX_INDICES));
    std::memcpy(buffer.data(), BOX_POSITIONS.data(), sizeof(BOX_POSITIONS));
    std::memcpy(buffer.data() + sizeof(BOX_POSITIONS), BOX_INDICES.data(), sizeof(BOX_INDICES));
    const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],
"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.1,0.7,0.2,1]}}],
"buffers":[{"byteLength":)" + std::to_string(buffer.size()) +
                             R"(,"uri":"data:application/octet-stream;base64,)" + Base64(buffer) + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":96},{"buffer":0,"byteOffset":96,"byteLength":72}],
"accessors":[{"bufferView":0,"componentType":5126,"count":8,"type":"VEC3","min":[0,0,0],"max":[1,1,1]},
{"bufferView":1,"componentType":5123,"count":36,"type":"SCALAR"}]})";
    EXPECT_TRUE(engine::files::WriteText(sources.File("box.gltf"), json).Ok());
    return sources.File("box.gltf");
  }

  // Six by six by three: a red base under a yellow top.
  std::string WriteVox(const std::string& name = "tower.vox") {
    testing_support::VoxWriter w;
    auto& m = w.AddModel({6, 6, 3});
    testing_support::VoxWriter::Fill(m, {0, 0, 0}, {5, 5, 1}, 1);
    testing_support::VoxWriter::Fill(m, {0, 0, 2}, {5, 5, 2}, 2);
    w.SetColor(1, 0xff2020e0u);
    w.SetColor(2, 0xff20e0e0u);
    const auto bytes = w.Bytes();
    EXPECT_TRUE(engine::files::WriteBytes(sources.File(name), bytes).Ok());
    return sources.File(name);
  }

  static std::vector<std::string> DataFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
  }

  // The scene's import sheet, running its work as the game's window does unless told otherwise.
  tessera::ImportSheet& Sheet(tessera::ImportStarter starter = {}) {
    auto sheets = scene().FindObjectsOfType<tessera::ImportSheet>(true);
    EXPECT_EQ(sheets.size(), 1u);
    sheets[0]->startImport = starter ? std::move(starter) : [](const tessera::ImportJobRequest& r) {
      return tessera::StartImportJob(r);
    };
    return *sheets[0];
  }
  // Frames with a little real time each, as the window's loop runs while a worker is busy.
  template <typename Fn>
  bool FramesUntil(Fn done, double seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  static void Tap(const engine::Ref<engine::SceneObject>& button) {
    ASSERT_TRUE(button && button->ActiveInHierarchy());
    button->GetComponent<engine::ui::Button>()->onClick.Invoke();
  }

  testing_support::TempDir sources;
  engine::ScriptedInput input{*engine};
};

TEST_F(ImportTest, AMeshWithItsTextureAGltfAndAVoxBecomeThePlayersModels) {
  const struct {
    std::string file;
    std::string name;
    size_t minGroups;
  } cases[] = {{WriteTexturedObj(), "box", 2}, {WriteGltf(), "box_2", 1}, {WriteVox(), "tower", 2}};
  for (const auto& c : cases) {
    tessera::ImportRequest request;
    request.file = c.file;
    request.size = tessera::ImportSize::Small;
    auto imported = tessera::ImportPlayerModel(request);
    ASSERT_TRUE(imported.Ok()) << c.file << ": " << imported.ErrorMessage();
    EXPECT_EQ(imported->entry.modelName, c.name);
    EXPECT_GT(imported->cubes, 0u);
    EXPECT_GE(imported->groups, c.minGroups) << c.file;
    EXPECT_LE(imported->groups, 12u);
    EXPECT_TRUE(imported->entry.isFree);
    auto asset = tessera::ModelLoader::LoadAsset(std::string(tessera::USER_CONTENT_PREFIX) + c.name);
    ASSERT_TRUE(asset.Ok()) << asset.ErrorMessage();
    EXPECT_EQ(asset->name, c.name);
    EXPECT_TRUE(engine::LoadPng(tessera::ModelLoader::ContentFile(imported->entry.screenShot)).Ok());
  }
  auto models = UserModels::Load();
  ASSERT_TRUE(models.Ok()) << models.ErrorMessage();
  ASSERT_EQ(models->size(), 3u);
  EXPECT_EQ((*models)[0].modelName, "box");
  EXPECT_EQ((*models)[1].modelName, "box_2");  // the second "box" got a name of its own
  EXPECT_EQ((*models)[2].modelName, "tower");
  // The vox's sides keep their own colours: the red base and the yellow top.
  auto tower = tessera::ModelLoader::LoadAsset("user:tower");
  ASSERT_TRUE(tower.Ok());
  EXPECT_EQ(tower->groups.size(), 2u);
}

TEST_F(ImportTest, APlayersNameIsMadeSafeForFilesAndNeverLeavesTheirFolder) {
  const std::string vox = WriteVox();
  for (const char* wanted : {"../../escape me", "../../escape me", "", "/etc/passwd"}) {
    tessera::ImportRequest request;
    request.file = vox;
    request.name = wanted;
    auto imported = tessera::ImportPlayerModel(request);
    ASSERT_TRUE(imported.Ok()) << imported.ErrorMessage();
  }
  auto models = UserModels::Load();
  ASSERT_TRUE(models.Ok());
  std::vector<std::string> names;
  for (const auto& m : *models) names.push_back(m.modelName);
  EXPECT_EQ(names, (std::vector<std::string>{"escape_me", "escape_me_2", "tower", "etcpasswd"}));
  for (const std::string& f : DataFiles(dataDir.Path()))
    EXPECT_TRUE(f == tessera::USER_PACK_LIST_FILE || f.rfind(tessera::USER_MODELS_FOLDER, 0) == 0) << f;
}

TEST_F(ImportTest, BadFilesAddNothingAndSayWhy) {
  ASSERT_TRUE(engine::files::WriteText(sources.File("garbage.obj"), "this is not a mesh \x01\x02\n").Ok());
  const std::string vox = WriteVox();
  auto bytes = engine::files::ReadBytes(vox);
  ASSERT_TRUE(bytes.Ok());
  bytes->resize(bytes->size() / 2);
  ASSERT_TRUE(engine::files::WriteBytes(sources.File("truncated.vox"), *bytes).Ok());
  ASSERT_TRUE(engine::files::WriteText(sources.File("huge.ply"),
                                       "ply\nformat ascii 1.0\nelement vertex 1000000000\nproperty float x\n"
                                       "property float y\nproperty float z\nend_header\n0 0 0\n")
                  .Ok());
  const struct {
    std::string file;
    int colors;
    const char* fault;
  } cases[] = {
      {sources.File("garbage.obj"), 12, "garbage.obj"},
      {sources.File("truncated.vox"), 12, "truncated"},
      {sources.File("huge.ply"), 12, "claims more elements"},
      {sources.File("missing.obj"), 12, "no such file"},
      {vox, 40, "colours must be from 2 to 16"},
  };
  for (const auto& c : cases) {
    tessera::ImportRequest request;
    request.file = c.file;
    request.colors = c.colors;
    auto imported = tessera::ImportPlayerModel(request);
    ASSERT_FALSE(imported.Ok()) << c.file;
    EXPECT_NE(imported.ErrorMessage().find(fs::path(c.file).filename().string()), std::string::npos)
        << imported.ErrorMessage();
    EXPECT_NE(imported.ErrorMessage().find(c.fault), std::string::npos) << imported.ErrorMessage();
  }
  EXPECT_TRUE(DataFiles(dataDir.Path()).empty());
}

TEST_F(ImportTest, AnImportedModelPlaysToTheEndSurvivesARestartAndLeavesNoFileWhenRemoved) {
  tessera::ImportRequest request;
  request.file = WriteVox();
  ASSERT_TRUE(tessera::ImportPlayerModel(request).Ok());
  auto packs = Packs({2});
  ASSERT_TRUE(UserModels::AppendPack(packs));
  ASSERT_EQ(packs.size(), 2u);
  EXPECT_EQ(packs[1].packName, tessera::MY_MODELS_PACK_NAME);
  Build(packs);

  // The ALL list holds it after the shipped models.
  EXPECT_EQ(ListOf(tessera::CharacterSelectManager::ALL_LIST_KEY)->totalCount, 3);
  EXPECT_EQ(tessera::CharacterSelectManager::AllListItem(2).packIndex, 1);

  const auto play = [&](int limit) {
    auto* autoplay = scene().CreateObject("Autoplay")->AddComponent<tessera::Autoplay>();
    autoplay->packIndex = 1;
    autoplay->modelIndex = 0;
    autoplay->paintLimit = limit;
    autoplay->completionViewSeconds = 0.2f;
    EXPECT_TRUE(StepUntil([&] { return autoplay->Report().finished; }, 40000));
    const tessera::AutoplayReport report = autoplay->Report();
    scene().Destroy(autoplay->Owner());
    Step();
    return report;
  };
  tessera::AutoplayReport report = play(5);
  ASSERT_TRUE(report.stoppedAtLimit) << report.failure;
  const int paintedBefore = report.cubesPainted;
  input.TapKey(engine::Key::Escape);
  Step(3);
  const std::string save = tessera::DataController::GetSaveDataFilePath(1, 2);
  EXPECT_TRUE(engine::files::Exists(save));

  // A restart: built anew from what is stored, the model resumes and can be finished.
  scene().ReloadActiveScene();
  Step(3);
  report = play(-1);
  ASSERT_TRUE(report.completed) << report.failure;
  EXPECT_EQ(report.cubesPainted, report.cubesTotal - paintedBefore);
  EXPECT_TRUE(engine::files::Exists(tessera::PlayerController::ThumbnailPath(1, 0)));

  ASSERT_TRUE(UserModels::Remove(0, 1).Ok());
  for (const std::string& f : DataFiles(dataDir.Path())) {
    EXPECT_EQ(f.find("tower"), std::string::npos) << "left behind: " << f;
    EXPECT_EQ(f.find("PACK2"), std::string::npos) << "left behind: " << f;
    EXPECT_EQ(f.find("pack1model"), std::string::npos) << "left behind: " << f;
  }
  EXPECT_FALSE(engine::files::Exists(save));
  auto models = UserModels::Load();
  ASSERT_TRUE(models.Ok());
  EXPECT_TRUE(models->empty());
}

TEST_F(ImportTest, AnImportBesideTheRunningGameLeavesItsGalleryAndCameraAlone) {
  Build(Packs({1}));
  ASSERT_NE(tessera::CameraMovement::Instance, nullptr);
  tessera::ImportRequest request;
  request.file = WriteVox();
  bool gameStayedOn = true;
  ASSERT_TRUE(tessera::ImportPlayerModel(request, nullptr, [&](std::string_view, float) {
                gameStayedOn = gameStayedOn && Gallery().Enabled() && tessera::CameraMovement::Instance->Enabled();
              }).Ok());
  EXPECT_TRUE(gameStayedOn);
  EXPECT_TRUE(Gallery().Enabled());
}

TEST_F(ImportTest, RemovingAModelMovesTheProgressOfTheModelsAfterIt) {
  const std::string vox = WriteVox();
  for (const char* name : {"a", "b", "c"}) {
    tessera::ImportRequest request;
    request.file = vox;
    request.name = name;
    ASSERT_TRUE(tessera::ImportPlayerModel(request).Ok());
  }
  constexpr int PACK = 4;
  for (int m = 0; m < 3; ++m) {
    ASSERT_TRUE(engine::files::WriteText(tessera::DataController::GetSaveDataFilePath(m + 1, PACK + 1),
                                         "{\"model\":" + std::to_string(m) + "}")
                    .Ok());
    ASSERT_TRUE(engine::files::CreateDirectories(fs::path(tessera::PlayerController::ThumbnailPath(PACK, m)).parent_path().string()));
    ASSERT_TRUE(engine::files::WriteText(tessera::PlayerController::ThumbnailPath(PACK, m), std::to_string(m)).Ok());
  }
  ASSERT_TRUE(UserModels::Remove(1, PACK).Ok());
  auto models = UserModels::Load();
  ASSERT_TRUE(models.Ok());
  ASSERT_EQ(models->size(), 2u);
  EXPECT_EQ((*models)[1].modelName, "c");
  EXPECT_EQ(*engine::files::ReadText(tessera::DataController::GetSaveDataFilePath(2, PACK + 1)), "{\"model\":2}");
  EXPECT_EQ(*engine::files::ReadText(tessera::PlayerController::ThumbnailPath(PACK, 1)), "2");
  EXPECT_FALSE(engine::files::Exists(tessera::DataController::GetSaveDataFilePath(3, PACK + 1)));
  EXPECT_FALSE(engine::files::Exists(tessera::PlayerController::ThumbnailPath(PACK, 2)));
  EXPECT_FALSE(engine::files::Exists(engine::files::Join(UserModels::Folder(), "b.tmodel")));
}

TEST_F(ImportTest, ADamagedListOfThePlayersModelsIsKeptAsideNotOverwritten) {
  ASSERT_TRUE(engine::files::WriteText(UserModels::PackListPath(), "{ not json").Ok());
  auto models = UserModels::Load();
  ASSERT_FALSE(models.Ok());
  EXPECT_NE(models.ErrorMessage().find(tessera::USER_PACK_LIST_FILE), std::string::npos);
  EXPECT_TRUE(engine::files::Exists(UserModels::PackListPath() + ".damaged"));
  // The next import starts a new list.
  tessera::ImportRequest request;
  request.file = WriteVox();
  ASSERT_TRUE(tessera::ImportPlayerModel(request).Ok());
  EXPECT_EQ(UserModels::Load()->size(), 1u);
}

// The real binary: prints the model's name and cubes, fails naming the file, removes on request.
TEST_F(ImportTest, TheCommandLineImportsReportsFaultsAndRemoves) {
  const std::string vox = WriteVox("My Tower.vox");
  ASSERT_TRUE(engine::files::WriteText(sources.File("bad.vox"), "nope").Ok());
  const auto run = [&](const std::string& args, std::string& out) {
    const std::string command = std::string(TESSERA_BINARY) + " --data-dir '" + dataDir.Path() + "' " + args + " 2>&1";
    out.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char chunk[512];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  ASSERT_EQ(run("--import '" + vox + "' --size L --colors 8", out), 0) << out;
  EXPECT_NE(out.find("imported My_Tower: 92 cubes"), std::string::npos) << out;
  EXPECT_NE(run("--import '" + sources.File("bad.vox") + "'", out), 0);
  EXPECT_NE(out.find("bad.vox"), std::string::npos) << out;
  EXPECT_NE(out.find("not a .vox file"), std::string::npos) << out;
  EXPECT_NE(run("--import '" + vox + "' --size XL", out), 0);
  EXPECT_EQ(UserModels::Load()->size(), 1u);
  ASSERT_EQ(run("--delete-model my_tower", out), 0) << out;
  EXPECT_TRUE(UserModels::Load()->empty());
  EXPECT_FALSE(engine::files::Exists(engine::files::Join(UserModels::Folder(), "My_Tower.tmodel")));
}

// A drop on the window opens the sheet with a preview (nothing stored yet); Make runs on a
// worker while frames go on, and the model comes back in "My models", current and ready to paint.
TEST_F(ImportTest, AFileDroppedOnTheWindowBecomesTheCurrentModelInMyModels) {
  Build(Packs({1}));
  engine::Ref<tessera::ImportSheet> sheet = &Sheet();
  // A .vox keeps its own grid: no size to choose.
  engine->Get<engine::Input>().PushDroppedFile(WriteVox());
  Step();
  EXPECT_FALSE(sheet->sizeRow->ActiveInHierarchy());
  // Its colours move up into the size row's place, under the preview.
  const auto place = [](const engine::Ref<engine::SceneObject>& row) {
    return row->GetComponent<engine::ui::RectTransform>()->anchoredPosition;
  };
  EXPECT_EQ(place(sheet->colorRow), place(sheet->sizeRow));
  sheet->Close();
  engine->Get<engine::Input>().PushDroppedFile(WriteTexturedObj());
  Step();
  ASSERT_EQ(sheet->GetState(), tessera::ImportSheet::State::Previewing);
  EXPECT_TRUE(sheet->sizeRow->ActiveInHierarchy());
  EXPECT_LT(place(sheet->colorRow).y, place(sheet->sizeRow).y) << "below the sizes again";
  EXPECT_TRUE(sheet->panel->ActiveInHierarchy());
  ASSERT_TRUE(
      FramesUntil([&] { return sheet->GetState() != tessera::ImportSheet::State::Previewing; }));
  ASSERT_EQ(sheet->GetState(), tessera::ImportSheet::State::Choosing) << sheet->StatusPhrase();
  EXPECT_EQ(sheet->StatusPhrase(), tessera::ImportSheet::CHOOSE_PHRASE);
  EXPECT_FALSE(sheet->preview->GetSprite().Empty());
  EXPECT_TRUE(UserModels::Load()->empty()) << "a preview stores nothing";

  Tap(sheet->sizeButtons[0]->Owner());
  Tap(sheet->colorButtons[0]->Owner());
  EXPECT_EQ(sheet->SizeIndex(), 0);
  EXPECT_EQ(sheet->Colors(), 8);
  ASSERT_TRUE(
      FramesUntil([&] { return sheet->GetState() == tessera::ImportSheet::State::Choosing; }));
  Tap(sheet->makeButton);
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Making);
  EXPECT_TRUE(sheet->progressBar->ActiveInHierarchy());
  // The choices it is made with stay on show but take no taps.
  EXPECT_FALSE(sheet->sizeButtons[2]->Interactable());
  Tap(sheet->colorButtons[2]->Owner());
  EXPECT_EQ(sheet->Colors(), 8);
  // Done, then the scene is built again around the new model (the old sheet goes with it).
  ASSERT_TRUE(FramesUntil([&] { return !sheet; }));
  Step(3);
  auto& packs = *tessera::CharacterManager::Instance;
  ASSERT_EQ(packs.PackCount(), 2);
  EXPECT_EQ(packs.characterPacks[1].packName, tessera::MY_MODELS_PACK_NAME);
  ASSERT_EQ(packs.ModelCount(1), 1);
  EXPECT_EQ(packs.characterPacks[1].charactersInPack[0].modelName, "box");
  EXPECT_EQ(packs.CurrentCharacterPackIndex(), 1);
  EXPECT_EQ(packs.CurrentCharacterIndex(), 0);
  EXPECT_EQ(ListOf(tessera::CharacterSelectManager::ALL_LIST_KEY)->totalCount, 2);
  EXPECT_EQ(Sheet().GetState(), tessera::ImportSheet::State::Closed);

  // The pack's own list ends in a cell that adds a model: it names none and explains.
  Gallery().modelScrollTab.at(1)->SetActive(true);
  Step(2);
  engine::ui::RecyclingList* own = ListOf(1);
  ASSERT_EQ(own->totalCount, 2);
  tessera::ModelCallBack* add = CellFor(own, 1);
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->addFace->ActiveSelf());
  EXPECT_EQ(add->thisModelIndex, -1);
  EXPECT_FALSE(CellFor(own, 0)->addFace->ActiveSelf());
  add->btnComponent->onClick.Invoke();
  EXPECT_EQ(Sheet().GetState(), tessera::ImportSheet::State::HowTo);
  EXPECT_EQ(Sheet().StatusPhrase(), tessera::ImportSheet::HOW_TO_PHRASE);
}

// A model painted earlier in the session stays hidden in the scene once the player is back in the
// gallery; an import made from there must not leave it a second time, which pictured the hidden
// model and wrote an empty thumbnail over its own.
TEST_F(ImportTest, AModelMadeFromTheGalleryKeepsTheLastPaintedModelsThumbnail) {
  Build(Packs({1}));
  ASSERT_TRUE(OpenFromGallery(tessera::CharacterSelectManager::ALL_LIST_KEY, 0));
  PaintACube();
  Player().HandleBackBtn();
  Step(3);
  ASSERT_TRUE(Screens().selectionUi->ActiveSelf()) << "back in the gallery";
  ASSERT_TRUE(Player().HasStartedModel());
  // Every thumbnail taken is handed to the gallery as its current picture.
  engine::Ref<tessera::CharacterSelectManager> gallery = &Gallery();
  const auto pictured = gallery->currentTexture;
  ASSERT_TRUE(pictured);

  engine::Ref<tessera::ImportSheet> sheet = &Sheet();
  sheet->OpenFile(WriteVox());
  ASSERT_TRUE(
      FramesUntil([&] { return sheet->GetState() == tessera::ImportSheet::State::Choosing; }));
  Tap(sheet->makeButton);
  bool picturedAgain = false;
  ASSERT_TRUE(FramesUntil([&] {
    if (gallery && gallery->currentTexture != pictured) picturedAgain = true;
    return !sheet;
  }));
  Step(3);
  ASSERT_EQ(tessera::CharacterManager::Instance->PackCount(), 2);
  EXPECT_FALSE(picturedAgain) << "the hidden model was pictured over its thumbnail";
}

// Where there are no threads the sheet runs the import itself, the frame after it shows the run
// under way; the .vox still becomes the current model in "My models".
TEST_F(ImportTest, AnInlineRunShowsItsStateForAFrameThenMakesTheVox) {
  Build(Packs({1}));
  engine::Ref<tessera::ImportSheet> sheet =
      &Sheet([](const tessera::ImportJobRequest& r) { return tessera::StartInlineImportJob(r); });
  sheet->OpenFile(WriteVox());
  Step();
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Previewing);
  Step();
  ASSERT_EQ(sheet->GetState(), tessera::ImportSheet::State::Choosing) << sheet->StatusPhrase();
  // Only the colours are left to choose: the status line does not ask for a size.
  EXPECT_EQ(sheet->StatusPhrase(), tessera::ImportSheet::CHOOSE_VOX_PHRASE);
  EXPECT_FALSE(sheet->preview->GetSprite().Empty());
  Tap(sheet->makeButton);
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Making);
  // A click handled before the sheet's own update still leaves the frame it came in to be drawn.
  Step();
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Making);
  EXPECT_TRUE(UserModels::Load()->empty());
  Step();
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Done);
  ASSERT_TRUE(FramesUntil([&] { return !sheet; }));
  Step(3);
  auto& packs = *tessera::CharacterManager::Instance;
  ASSERT_EQ(packs.PackCount(), 2);
  ASSERT_EQ(packs.ModelCount(1), 1);
  EXPECT_EQ(packs.characterPacks[1].charactersInPack[0].modelName, "tower");
  EXPECT_EQ(packs.CurrentCharacterPackIndex(), 1);

  // Cancelled before its frame comes, an inline run never runs.
  sheet =
      &Sheet([](const tessera::ImportJobRequest& r) { return tessera::StartInlineImportJob(r); });
  sheet->OpenFile(WriteVox("other.vox"));
  Step(2);
  Tap(sheet->makeButton);
  sheet->Cancel();
  EXPECT_FALSE(sheet->Busy());
  Step(3);
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Closed);
  EXPECT_EQ(UserModels::Load()->size(), 1u);
}

// Cancel while the model is being made: the sheet closes at once, the worker stops, and nothing
// it made is left in the data folder. The worker is held at its first report until the cancel.
TEST_F(ImportTest, CancelStopsTheRunAndLeavesNoFileBehind) {
  Build(Packs({1}));
  std::mutex mutex;
  std::condition_variable changed;
  bool reported = false;
  bool cancelled = false;
  std::atomic<bool> workerSawTheGame{false};
  tessera::ImportSheet& sheet = Sheet([&](const tessera::ImportJobRequest& r) {
    if (r.previewOnly) return tessera::StartImportJob(r);
    return tessera::StartImportJob(r, [&](std::string_view, float) {
      // The worker's engine is its own: the game's controller belongs to the game's thread.
      if (tessera::PlayerController::Current()) workerSawTheGame = true;
      std::unique_lock lock(mutex);
      reported = true;
      changed.notify_all();
      changed.wait(lock, [&] { return cancelled; });
    });
  });
  sheet.OpenFile(WriteTexturedObj());
  ASSERT_TRUE(
      FramesUntil([&] { return sheet.GetState() == tessera::ImportSheet::State::Choosing; }));
  Tap(sheet.makeButton);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return reported; }));
  }
  Tap(sheet.cancelButton);
  EXPECT_EQ(sheet.GetState(), tessera::ImportSheet::State::Closed);
  EXPECT_FALSE(sheet.panel->ActiveInHierarchy());
  {
    std::lock_guard lock(mutex);
    cancelled = true;
  }
  changed.notify_all();
  ASSERT_TRUE(FramesUntil([&] { return !sheet.Busy(); }));
  for (const std::string& f : DataFiles(dataDir.Path()))
    EXPECT_TRUE(f.find(tessera::USER_MODELS_FOLDER) == std::string::npos &&
                f != tessera::USER_PACK_LIST_FILE)
        << "left behind: " << f;
  EXPECT_TRUE(UserModels::Load()->empty());
  EXPECT_FALSE(workerSawTheGame);
}

// What the player is told: each fault in words of their own, and no drop without a runner.
TEST_F(ImportTest, ADroppedBadFileSaysWhyInThePlayersWords) {
  Build(Packs({1}));
  ASSERT_TRUE(
      engine::files::WriteText(sources.File("notes.obj"), "this is not a mesh \x01\x02\n").Ok());
  ASSERT_TRUE(engine::files::WriteText(
                  sources.File("huge.ply"),
                  "ply\nformat ascii 1.0\nelement vertex 1000000000\nproperty float x\n"
                  "property float y\nproperty float z\nend_header\n0 0 0\n")
                  .Ok());
  const struct {
    std::string file;
    const char* phrase;
  } cases[] = {{sources.File("notes.obj"), tessera::ImportSheet::NOT_A_MODEL_PHRASE},
               {sources.File("huge.ply"), tessera::ImportSheet::TOO_BIG_PHRASE},
               {sources.File("gone.obj"), tessera::ImportSheet::UNREADABLE_PHRASE}};
  tessera::ImportSheet& sheet = Sheet();
  for (const auto& c : cases) {
    engine->Get<engine::Input>().PushDroppedFile(c.file);
    ASSERT_TRUE(FramesUntil([&] {
      return sheet.GetState() == tessera::ImportSheet::State::Failed;
    })) << c.file;
    EXPECT_EQ(sheet.StatusPhrase(), c.phrase) << c.file;
    EXPECT_FALSE(sheet.makeButton->ActiveInHierarchy());
    input.TapKey(engine::Key::Escape);  // closes the sheet, not the gallery behind it
    EXPECT_EQ(sheet.GetState(), tessera::ImportSheet::State::Closed);
  }
  EXPECT_TRUE(DataFiles(dataDir.Path()).empty());
  sheet.startImport = {};
  engine->Get<engine::Input>().PushDroppedFile(WriteVox());
  Step();
  EXPECT_EQ(sheet.GetState(), tessera::ImportSheet::State::Closed);
}

// Where the platform has a file chooser, the "+" asks for one and does nothing else until it
// answers: a file opens the sheet as a drop does, closing it changes nothing, and a chooser that
// could not be shown falls back to the explanation, which then offers the chooser again.
TEST_F(ImportTest, ThePlusAsksThePlatformsFileChooserAndItsFileOpensTheSheet) {
  Build(Packs({1}));
  auto& services = engine->Get<engine::DeviceServices>();
  services.canChooseFiles = true;
  engine::Ref<tessera::ImportSheet> sheet = &Sheet();
  engine::SceneObject* plus = nullptr;
  for (auto* b : scene().FindObjectsOfType<engine::ui::Button>(false))
    if (b->Owner()->Name() == "AddModelBtn") plus = b->Owner();
  ASSERT_NE(plus, nullptr);
  const auto asked = [&] {
    return std::count_if(services.record.begin(), services.record.end(),
                         [](const std::string& r) { return r.rfind("choosefile:", 0) == 0; });
  };

  Tap(plus);
  ASSERT_EQ(asked(), 1);
  EXPECT_EQ(services.record.back(), "choosefile:Paint your own model");
  for (const char* kind : {"obj", "gltf", "glb", "fbx", "ply", "vox"})
    EXPECT_NE(std::find(services.chooserExtensions.begin(), services.chooserExtensions.end(), kind),
              services.chooserExtensions.end())
        << kind;
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Closed);
  Tap(plus);  // the chooser is open already, and the null one refuses a second
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Closed);
  EXPECT_TRUE(sheet->ChooserOpen());

  services.AnswerFileChooser({engine::FileChoice::Outcome::Cancelled, {}});
  Step();
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Closed);
  EXPECT_FALSE(sheet->ChooserOpen());

  Tap(plus);
  const std::string vox = WriteVox();
  services.AnswerFileChooser({engine::FileChoice::Outcome::Chosen, vox});
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::Previewing);
  EXPECT_EQ(sheet->File(), vox);
  ASSERT_TRUE(FramesUntil([&] {
    return sheet->GetState() == tessera::ImportSheet::State::Choosing;
  })) << sheet->StatusPhrase();
  EXPECT_FALSE(sheet->chooseButton->ActiveInHierarchy());
  sheet->Close();

  Tap(plus);
  services.AnswerFileChooser({engine::FileChoice::Outcome::Unavailable, {}});
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::HowTo);
  Tap(sheet->chooseButton);
  EXPECT_EQ(asked(), 5);
  services.AnswerFileChooser({engine::FileChoice::Outcome::Cancelled, {}});
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::HowTo) << "the explanation stays";
  sheet->Close();

  // Without a chooser the "+" explains, and offers no button that could not work.
  services.canChooseFiles = false;
  Tap(plus);
  EXPECT_EQ(asked(), 5);
  EXPECT_EQ(sheet->GetState(), tessera::ImportSheet::State::HowTo);
  EXPECT_FALSE(sheet->chooseButton->ActiveInHierarchy());
  EXPECT_TRUE(UserModels::Load()->empty()) << "a preview stores nothing";
}

}  // namespace

TEST_F(ImportTest, AVoxIsHeldToTheCubesThatCanBeSeenAndToTheAcrossLimit) {
  // A solid ball of 180 000 voxels keeps only its skin, well under the player's 140 000 cubes; a
  // hollow box's walls are all skin and too many; two voxels 300 apart are too wide.
  testing_support::VoxWriter ball;
  auto& b = ball.AddModel({70, 70, 70});
  for (int z = 0; z < 70; ++z)
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 70; ++x)
        if ((x - 34.5) * (x - 34.5) + (y - 34.5) * (y - 34.5) + (z - 34.5) * (z - 34.5) <=
            34.5 * 34.5)
          b.voxels.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                              static_cast<uint8_t>(z), static_cast<uint8_t>(1 + x / 24)});
  testing_support::VoxWriter box;
  auto& h = box.AddModel({160, 160, 160});
  for (int z = 0; z < 160; ++z)
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 160; ++x)
        if (x == 0 || y == 0 || z == 0 || x == 159 || y == 159 || z == 159)
          h.voxels.push_back(
              {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(z), 1});
  testing_support::VoxWriter wide;
  wide.sceneGraph = true;
  wide.AddModel({1, 1, 1}).voxels = {{0, 0, 0, 1}};
  auto& far = wide.AddModel({1, 1, 1});
  far.voxels = {{0, 0, 0, 2}};
  far.translation = {300, 0, 0};
  const struct {
    const char* name;
    const testing_support::VoxWriter& writer;
    const char* fault;  // nullptr: imported
  } cases[] = {{"ball.vox", ball, nullptr},
               {"walls.vox", box, "cubes is more than the 140000"},
               {"wide.vox", wide, "cubes across is more than the 256"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(engine::files::WriteBytes(sources.File(c.name), c.writer.Bytes()).Ok());
    tessera::ImportRequest request;
    request.file = sources.File(c.name);
    tessera::ImportFault fault = tessera::ImportFault::None;
    auto asset = tessera::VoxelizePlayerFile(request, nullptr, {}, &fault);
    if (!c.fault) {
      ASSERT_TRUE(asset.Ok()) << c.name << ": " << asset.ErrorMessage();
      EXPECT_GT(b.voxels.size(), 140'000u);
      EXPECT_LT(asset->CubeCount(), b.voxels.size() / 5) << c.name;
      continue;
    }
    ASSERT_FALSE(asset.Ok()) << c.name;
    EXPECT_EQ(fault, tessera::ImportFault::TooBig) << c.name;
    EXPECT_NE(asset.ErrorMessage().find(c.name), std::string::npos) << asset.ErrorMessage();
    EXPECT_NE(asset.ErrorMessage().find(c.fault), std::string::npos) << asset.ErrorMessage();
  }
}
