// Hierarchy, transforms, lookups and scene reloads.
#include <gtest/gtest.h>

#include "engine/math/Vector.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Keeps the first instance across reloads, like the game's stores.
class KeepFirst : public Component {
 public:
  static inline KeepFirst* Instance = nullptr;
  static inline int builds = 0;
  void Awake() override {
    if (Instance && Instance != this) {
      GetScene().DestroyImmediate(Owner());
      return;
    }
    Instance = this;
    GetScene().DontDestroyOnLoad(Owner());
  }
  void OnDestroy() override {
    if (Instance == this) Instance = nullptr;
  }
  int value = 0;
};

class SceneTest : public testing_support::EngineFixture {};

}  // namespace

TEST_F(SceneTest, ReparentingKeepsWorldPlacementOrLocalValues) {
  auto* a = scene().CreateObject("a");
  a->GetTransform().SetLocalPosition({10, 0, 0});
  a->GetTransform().SetLocalEulerAngles({0, 90, 0});
  auto* b = scene().CreateObject("b");
  b->GetTransform().SetLocalPosition({1, 2, 3});

  b->SetParent(a, /*keepWorld=*/true);
  EXPECT_TRUE(ApproxEqual(b->GetTransform().Position(), {1, 2, 3}));
  b->SetParent(nullptr, true);
  b->SetParent(a, /*keepWorld=*/false);
  EXPECT_TRUE(ApproxEqual(b->GetTransform().LocalPosition(), {1, 2, 3}));
  // yaw 90 turns +z to +x: local (1,2,3) lands at (10+3, 2, -1)
  EXPECT_TRUE(ApproxEqual(b->GetTransform().Position(), {13, 2, -1}));
}

TEST_F(SceneTest, ChildOrderIsObservable) {
  auto* p = scene().CreateObject("p");
  auto* x = scene().CreateObject("x", p);
  auto* y = scene().CreateObject("y", p);
  auto* z = scene().CreateObject("z", p);
  EXPECT_EQ(y->SiblingIndex(), 1);
  x->SetAsLastSibling();
  EXPECT_EQ(p->GetChild(0), y);
  EXPECT_EQ(p->GetChild(2), x);
  z->SetSiblingIndex(0);
  EXPECT_EQ(p->GetChild(0), z);
  EXPECT_EQ(p->Find("y"), y);
  EXPECT_EQ(p->Find("missing"), nullptr);
  auto* other = scene().CreateObject("other");
  y->SetParent(other);
  EXPECT_EQ(p->ChildCount(), 2u);
  EXPECT_EQ(other->GetChild(0), y) << "appending puts the child last";
}

TEST_F(SceneTest, TagsAndTypeLookupsSeeOnlyActiveObjects) {
  auto* a = scene().CreateObject("a");
  a->SetTag("Face");
  auto* b = scene().CreateObject("b", a);
  b->SetTag("Face");
  b->AddComponent<KeepFirst>();
  EXPECT_EQ(scene().FindObjectsWithTag("Face").size(), 2u);
  b->SetActive(false);
  EXPECT_EQ(scene().FindObjectsWithTag("Face").size(), 1u);
  EXPECT_EQ(scene().FindObjectOfType<KeepFirst>(), nullptr);
  EXPECT_NE(scene().FindObjectOfType<KeepFirst>(/*includeInactive=*/true), nullptr);
}

TEST_F(SceneTest, ReloadKeepsSurvivorsAndRebuildsTheRest) {
  KeepFirst::Instance = nullptr;
  KeepFirst::builds = 0;
  scene().RegisterBuilder("game", [](Scene& s) {
    ++KeepFirst::builds;
    s.CreateObject("store")->AddComponent<KeepFirst>();
    s.CreateObject("level");
  });
  scene().BuildNow("game");
  KeepFirst* first = KeepFirst::Instance;
  first->value = 42;
  Ref<SceneObject> level(scene().FindObject("level"));
  scene().ReloadActiveScene();
  EXPECT_TRUE(level) << "the reload waits for the end of the frame";
  Step();
  EXPECT_EQ(KeepFirst::builds, 2);
  EXPECT_FALSE(level);
  EXPECT_NE(scene().FindObject("level"), nullptr);
  EXPECT_EQ(KeepFirst::Instance, first);
  EXPECT_EQ(KeepFirst::Instance->value, 42);
  EXPECT_EQ(scene().FindObjectsOfType<KeepFirst>().size(), 1u) << "the duplicate destroyed itself";
  KeepFirst::Instance = nullptr;
}

TEST_F(SceneTest, SetParentRefusesCycles) {
  auto* a = scene().CreateObject("a");
  auto* b = scene().CreateObject("b", a);
  a->SetParent(b);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "descendant"));
}
