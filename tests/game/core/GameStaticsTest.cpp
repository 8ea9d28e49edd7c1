// The one list of the game's statics (game/core/GameStatics.cpp) leaves nothing out: read from the
// sources, every static member that can change is reset by its class's ResetStatics, every class
// with one is on the list, and every function-local cache has a Reset… function on it. And after
// a played game, the list gives back a fresh start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "game/core/GameManager.h"
#include "game/core/GameStatics.h"
#include "game/economy/CoinManager.h"
#include "game/services/AdDisplayer.h"
#include "support/GameHarness.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The braces-balanced body that starts at the first '{' at or after `from`.
std::string BodyFrom(const std::string& text, size_t from) {
  const size_t open = text.find('{', from);
  if (open == std::string::npos) return {};
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return text.substr(open, i - open + 1);
  }
  return {};
}

// The body of `name` of class `cls`, defined in the class (header) or out of it (source).
std::string FunctionBody(const std::string& header, const std::string& source,
                         const std::string& cls, const std::string& name) {
  std::smatch m;
  if (std::regex_search(source, m, std::regex("\\b" + cls + "::" + name + "\\(\\)\\s*\\{")))
    return BodyFrom(source, static_cast<size_t>(m.position(0)));
  if (std::regex_search(header, m, std::regex("static void " + name + "\\(\\)\\s*\\{")))
    return BodyFrom(header, static_cast<size_t>(m.position(0)));
  return {};
}

struct StaticMember {
  std::string cls;
  std::string name;
  fs::path header;
};

// Static data members that can change: `static inline` and not const or constexpr. Classes open at
// the start of a line in these headers, their members indented.
std::vector<StaticMember> MutableStatics(const fs::path& header) {
  std::vector<StaticMember> found;
  const std::regex classLine("^(?:class|struct) (\\w+)[^;]*$");
  const std::regex staticLine(
      "^\\s+static inline (?!const\\b|constexpr\\b)[^(]*?\\b(\\w+)\\s*(?:=[^;]*|\\{[^}]*\\})?;");
  std::istringstream lines(Read(header));
  std::string line, cls;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, classLine)) cls = m[1];
    if (std::regex_search(line, m, staticLine)) found.push_back({cls, m[1], header});
  }
  return found;
}

TEST(GameStaticsTest, EveryStaticOfTheGameIsResetByTheOneList) {
  const fs::path root = TESSERA_SOURCE_DIR;
  const std::string list = Read(root / "game/core/GameStatics.cpp");
  ASSERT_FALSE(list.empty());
  const std::string listBody = BodyFrom(list, list.find("void ResetGameStatics()"));
  const std::regex call("\\b(\\w+)\\(\\);");
  const std::regex localStatic(
      "\\n\\s+static (?!const\\b|constexpr\\b)[\\w:<>, ]+[ &*]\\w+(\\s*=[^;]*)?;");
  const std::regex resetFunction("\\bvoid (?:\\w+::)?(Reset\\w*)\\(\\)");
  ASSERT_FALSE(listBody.empty());

  std::set<std::string> members;
  std::set<std::string> classes;
  for (const char* folder : {"game", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path path = entry.path();
      if (path.extension() == ".h") {
        const fs::path sourcePath = fs::path(path).replace_extension(".cpp");
        const std::string header = Read(path);
        const std::string source = fs::exists(sourcePath) ? Read(sourcePath) : "";
        for (const StaticMember& s : MutableStatics(path)) {
          members.insert(s.cls + "::" + s.name);
          SCOPED_TRACE(s.cls + "::" + s.name + " in " + fs::relative(s.header, root).string());
          EXPECT_NE(std::string(folder), "app")
              << "app/ keeps no statics: its state belongs to a run";
          std::string body = FunctionBody(header, source, s.cls, "ResetStatics");
          ASSERT_FALSE(body.empty()) << "the class has no ResetStatics()";
          // One level down: a reset may hand part of the work to a helper of its class.
          const std::string own = body;
          for (std::sregex_iterator it(own.begin(), own.end(), call), end; it != end; ++it)
            body += FunctionBody(header, source, s.cls, (*it)[1]);
          EXPECT_TRUE(std::regex_search(body, std::regex("\\b" + s.name + "\\b")))
              << "not reset by ResetStatics()";
          classes.insert(s.cls);
        }
      } else if (path.extension() == ".cpp") {
        // A mutable function-local static (a cache) needs a Reset… function in its file that the
        // list calls.
        const std::string source = Read(path);
        if (!std::regex_search(source, localStatic)) continue;
        SCOPED_TRACE(fs::relative(path, root).string());
        bool listed = false;
        for (std::sregex_iterator it(source.begin(), source.end(), resetFunction), end; it != end;
             ++it)
          listed = listed || listBody.find((*it)[1].str() + "()") != std::string::npos;
        EXPECT_TRUE(listed) << "holds a function-local static that nothing on the list resets";
      }
    }
  }
  for (const std::string& cls : classes)
    EXPECT_NE(listBody.find(cls + "::ResetStatics();"), std::string::npos)
        << cls << " is not on the list";
  // The scan still sees what it should: a few statics of different kinds.
  for (const char* known :
       {"GameManager::isRestart", "AdDisplayer::service_", "CoinManager::CoinsUpdated",
        "GameManager::GameStateChanged", "Model::currentData"})
    EXPECT_TRUE(members.count(known)) << known << " not found by the scan";
}

class GameStaticsAfterPlayTest : public testing_support::GameHarness {};

TEST_F(GameStaticsAfterPlayTest, AfterAPlayedGameTheListGivesBackAFreshStart) {
  Build(Packs({2}));
  ASSERT_TRUE(OpenFromGallery(tessera::CharacterSelectManager::ALL_LIST_KEY, 0));
  engine::ScriptedInput(*engine).TapKey(engine::Key::Escape);
  Step(3);
  // What a played game leaves behind.
  ASSERT_GT(tessera::AdDisplayer::gameCount + tessera::GameManager::GameCount(), 0);
  ASSERT_NE(tessera::Model::currentData, nullptr);
  tessera::CoinManager::CoinsUpdated.ConnectForever([](int32_t) {});

  engine.reset();
  tessera::ResetGameStatics();
  EXPECT_EQ(tessera::GameManager::Instance, nullptr);
  EXPECT_EQ(tessera::PlayerController::Current(), nullptr);
  EXPECT_EQ(tessera::Model::currentData, nullptr);
  EXPECT_EQ(tessera::AdDisplayer::gameCount, 0);
  EXPECT_EQ(tessera::GameManager::GameCount(), 0);
  EXPECT_FALSE(tessera::PlayerController::isPlay);
  EXPECT_TRUE(tessera::PlayerController::canMove);
  EXPECT_FALSE(tessera::CharacterSelectManager::hasSelect);
  EXPECT_EQ(tessera::CoinManager::CoinsUpdated.ListenerCount(), 1u)
      << "only the do-nothing listener";
  EXPECT_EQ(tessera::GameManager::GameStateChanged.ListenerCount(), 0u);
}

}  // namespace
