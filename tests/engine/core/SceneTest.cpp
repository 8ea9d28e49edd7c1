// Hierarchy, transforms, lookups and scene reloads.
#include <gtest/gtest.h>

#include "engine/math/Vector.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Keeps the first instance across reloads, like the game's stores.
class KeepFirst : public Component {
 public:
  // A static outlives the scene that holds the object, so the reload test sets it to null at both
  // ends and OnDestroy clears it when the kept instance goes.
  static inline KeepFirst* Instance = nullptr;
  // Counted by the builder in the reload test, not by Awake, so it tells builder runs apart from
  // instances: a second run raises it even though its store does not survive.
  static inline int builds = 0;
  void Awake() override {
    // A later instance finds Instance set to another one, destroys its own object and returns
    // before it can overwrite the pointer.
    if (Instance && Instance != this) {
      GetScene().DestroyImmediate(Owner());
      return;
    }
    Instance = this;
    // Without this mark the reload would take the store away with the level, and its value with
    // it.
    GetScene().DontDestroyOnLoad(Owner());
  }
  void OnDestroy() override {
    // A duplicate must not clear the pointer when it is destroyed, because the pointer names the
    // first instance.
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

  // Here the local values are worked out anew, so that b stays at (1,2,3) in the world although a
  // is moved and turned.
  b->SetParent(a, /*keepWorld=*/true);
  EXPECT_TRUE(ApproxEqual(b->GetTransform().Position(), {1, 2, 3}));
  // With no parent, local and world placement are the same, so detaching brings the local values
  // back to (1,2,3) for the second mode to start from.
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
  // The order goes from x y z to y z x, so the others close the gap and x takes index 2.
  x->SetAsLastSibling();
  EXPECT_EQ(p->GetChild(0), y);
  EXPECT_EQ(p->GetChild(2), x);
  // The siblings before the new index shift up by one: y z x becomes z y x.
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
  // Only the child b goes inactive. Its parent a still counts, so the tagged objects fall from two
  // to one.
  b->SetActive(false);
  EXPECT_EQ(scene().FindObjectsWithTag("Face").size(), 1u);
  EXPECT_EQ(scene().FindObjectOfType<KeepFirst>(), nullptr);
  // The component still exists, so the null just above came from the activity filter and not from
  // destruction.
  EXPECT_NE(scene().FindObjectOfType<KeepFirst>(/*includeInactive=*/true), nullptr);
}

TEST_F(SceneTest, ReloadKeepsSurvivorsAndRebuildsTheRest) {
  KeepFirst::Instance = nullptr;
  KeepFirst::builds = 0;
  // Each run makes a new store. On the reload its Awake meets the surviving first instance and
  // destroys the new object, which leaves one store beside a fresh level.
  scene().RegisterBuilder("game", [](Scene& s) {
    ++KeepFirst::builds;
    s.CreateObject("store")->AddComponent<KeepFirst>();
    s.CreateObject("level");
  });
  scene().BuildNow("game");
  KeepFirst* first = KeepFirst::Instance;
  first->value = 42;
  // The Ref tests false once its object is gone, which a raw pointer could not tell.
  Ref<SceneObject> level(scene().FindObject("level"));
  scene().ReloadActiveScene();
  EXPECT_TRUE(level) << "the reload waits for the end of the frame";
  // This carries out the requested reload, so the builder has now run twice: once in BuildNow and
  // once here.
  Step();
  EXPECT_EQ(KeepFirst::builds, 2);
  EXPECT_FALSE(level);
  // This is a new object under the old name, since the Ref to the first level is already empty.
  EXPECT_NE(scene().FindObject("level"), nullptr);
  EXPECT_EQ(KeepFirst::Instance, first);
  EXPECT_EQ(KeepFirst::Instance->value, 42);
  EXPECT_EQ(scene().FindObjectsOfType<KeepFirst>().size(), 1u) << "the duplicate destroyed itself";
  KeepFirst::Instance = nullptr;
}

TEST_F(SceneTest, SetParentRefusesCycles) {
  auto* a = scene().CreateObject("a");
  auto* b = scene().CreateObject("b", a);
  // The move would put a under its own child. It is refused with a logged error, and a stays
  // without a parent.
  a->SetParent(b);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "descendant"));
}

// The batched move must leave the tree exactly as SetParent one by one would: child order in
// the lists left and joined, world placement, activity, and the moves SetParent refuses.
TEST_F(SceneTest, SetParentsDoesWhatSetParentDoesOneByOne) {
  // Both trees keep their objects by index, so one plan of numbers can drive either of them.
  struct Tree {
    SceneObject* root;
    std::vector<SceneObject*> groups;
    std::vector<SceneObject*> cubes;
  };
  const auto build = [&](const std::string& name) {
    Tree t{scene().CreateObject(name), {}, {}};
    for (int i = 0; i < 8; ++i) {
      // Groups come at i = 0, 3 and 6, so the root starts with g0 c0 c1 c2 g1 c3 c4 c5 g2 c6 c7.
      if (i % 3 == 0) t.groups.push_back(scene().CreateObject("g" + std::to_string(i / 3), t.root));
      auto* cube = scene().CreateObject("c" + std::to_string(i), t.root);
      cube->GetTransform().SetLocalPosition({static_cast<float>(i), 1, 2});
      t.cubes.push_back(cube);
    }
    // An offset and turned group makes keepWorld do real work: a cube that joins it needs new
    // local values to stay in place.
    t.groups[1]->GetTransform().SetLocalPosition({5, 0, 0});
    t.groups[1]->GetTransform().SetLocalEulerAngles({0, 90, 0});
    // A cube that joins this group must become inactive in the hierarchy.
    t.groups[2]->SetActive(false);
    return t;
  };
  Tree one = build("one");
  Tree all = build("all");
  // Interleaved targets, a cube already where it goes (c0 twice), a cube to the scene root and a
  // group into its own cube's subtree (refused).
  const std::vector<std::pair<int, int>> plan{{0, 0}, {4, 1}, {1, 0}, {6, 2},
                                              {0, 0}, {5, 1}, {7, -1}};
  const auto target = [](Tree& t, int g) {
    // A negative index stands for no parent, which moves the cube to the scene root.
    return g < 0 ? nullptr : t.groups[static_cast<size_t>(g)];
  };
  for (auto [c, g] : plan) one.cubes[static_cast<size_t>(c)]->SetParent(target(one, g), true);
  std::vector<std::pair<SceneObject*, SceneObject*>> moves;
  for (auto [c, g] : plan) moves.emplace_back(all.cubes[static_cast<size_t>(c)], target(all, g));
  scene().SetParents(moves, true);
  // A batch that moves a parent as well goes one by one: here c2 joins g1, then g1 goes under
  // c0 (now its cousin), then g0 under c0 (its own child: refused).
  for (Tree* t : {&one, &all}) {
    const std::vector<std::pair<SceneObject*, SceneObject*>> mixed{
        {t->cubes[2], t->groups[1]}, {t->groups[1], t->cubes[0]}, {t->groups[0], t->cubes[0]}};
    if (t == &one)
      for (auto [c, p] : mixed) c->SetParent(p, true);
    else
      scene().SetParents(mixed, true);
  }

  const auto names = [](SceneObject* o) {
    // Each name is followed by a space, the last one too, so the expected strings end in one.
    std::string s;
    for (size_t i = 0; i < o->ChildCount(); ++i) s += o->GetChild(i)->Name() + " ";
    return s;
  };
  EXPECT_EQ(names(all.root), names(one.root));
  // The literal lists catch a fault that both ways of moving would share, which comparing the
  // trees with each other cannot.
  EXPECT_EQ(names(all.root), "g0 c3 g2 ");
  for (size_t g = 0; g < 3; ++g) EXPECT_EQ(names(all.groups[g]), names(one.groups[g])) << g;
  // The second move of c0 into g0 leaves it where it is; sending it to the end would give c1 c0.
  EXPECT_EQ(names(all.groups[0]), "c0 c1 ");
  EXPECT_EQ(names(all.groups[1]), "c4 c5 c2 ");
  EXPECT_EQ(names(all.cubes[0]), "g1 ");
  for (size_t c = 0; c < 8; ++c) {
    EXPECT_TRUE(ApproxEqual(all.cubes[c]->GetTransform().Position(),
                            one.cubes[c]->GetTransform().Position()))
        << c;
    // World placement survives the whole chain, even for c4, c5 and c2, whose group g1 itself
    // moved under c0.
    EXPECT_TRUE(ApproxEqual(all.cubes[c]->GetTransform().Position(), {static_cast<float>(c), 1, 2}))
        << c;
    EXPECT_EQ(all.cubes[c]->ActiveInHierarchy(), one.cubes[c]->ActiveInHierarchy()) << c;
  }
  EXPECT_FALSE(all.cubes[6]->ActiveInHierarchy());
  EXPECT_EQ(all.cubes[7]->Parent(), nullptr);
  EXPECT_EQ(all.groups[0]->Parent(), all.root);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "descendant"));
}
