// The component lifecycle: order of calls, activation, creation batches and destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineFixture.h"

using namespace engine;

namespace {

// One log shared by all components, so the order of calls between different objects can be checked
// as well.
std::vector<std::string> g_log;

// Writes each hook as "name.Hook", so a whole expected sequence can be compared in one go.
class Recorder : public Component {
 public:
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  void Awake() override { g_log.push_back(name_ + ".Awake"); }
  void OnEnable() override { g_log.push_back(name_ + ".OnEnable"); }
  void OnDisable() override { g_log.push_back(name_ + ".OnDisable"); }
  void Start() override { g_log.push_back(name_ + ".Start"); }
  void Update() override { g_log.push_back(name_ + ".Update"); }
  void LateUpdate() override { g_log.push_back(name_ + ".LateUpdate"); }
  void OnDestroy() override { g_log.push_back(name_ + ".OnDestroy"); }
  void OnApplicationQuit() override { g_log.push_back(name_ + ".Quit"); }

 private:
  std::string name_;
};

// Looks for its partner at Awake: it must already exist when created in the same batch.
class Seeker : public Component {
 public:
  // The result is kept in a field because the lookup has to happen during Awake, while the test
  // can check it only afterwards.
  void Awake() override { sawPartner = GetScene().FindObject("partner") != nullptr; }
  bool sawPartner = false;
};

using Log = std::vector<std::string>;

class LifecycleTest : public testing_support::EngineFixture {
 protected:
  // GoogleTest builds a new fixture for each test, but the log is global and would otherwise carry
  // entries over from the test before.
  LifecycleTest() { g_log.clear(); }
};

}  // namespace

TEST_F(LifecycleTest, CallsComeInFrameOrder) {
  auto* o = scene().CreateObject("a");
  o->AddComponent<Recorder>("a");
  // Outside a creation batch, AddComponent on an active object runs Awake and OnEnable before it
  // returns; Start waits for the next frame.
  EXPECT_EQ(g_log, (Log{"a.Awake", "a.OnEnable"}));
  g_log.clear();
  Step();
  EXPECT_EQ(g_log, (Log{"a.Start", "a.Update", "a.LateUpdate"}));
  g_log.clear();
  Step();
  EXPECT_EQ(g_log, (Log{"a.Update", "a.LateUpdate"}));
  g_log.clear();
  scene().Destroy(o);
  EXPECT_TRUE(g_log.empty()) << "Destroy is deferred";
  Step();
  // The doomed object still gets the Update and LateUpdate of this frame, and is disabled and
  // destroyed only after them.
  EXPECT_EQ(g_log, (Log{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectWaitsForActivationToAwake) {
  auto* o = scene().CreateObject("a");
  o->SetActive(false);
  o->AddComponent<Recorder>("a");
  // A whole frame passes to show that an inactive object gets neither Awake nor Start.
  Step();
  EXPECT_TRUE(g_log.empty());
  o->SetActive(true);
  EXPECT_EQ(g_log, (Log{"a.Awake", "a.OnEnable"}));
  g_log.clear();
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_EQ(g_log, (Log{"a.OnDisable", "a.OnEnable"})) << "Awake runs once";
}

// Activity has two parts: the object's own flag, and the state that also depends on its parents.
// Switching the parent off changes only the second for the child, yet that is enough to call
// OnDisable.
TEST_F(LifecycleTest, ParentDeactivationReachesChildren) {
  auto* parent = scene().CreateObject("p");
  auto* child = scene().CreateObject("c", parent);
  child->AddComponent<Recorder>("c");
  g_log.clear();
  parent->SetActive(false);
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_EQ(g_log, (Log{"c.OnDisable"}));
  g_log.clear();
  // The child is already inactive through its parent, so clearing its own flag logs no second
  // OnDisable.
  child->SetActive(false);
  parent->SetActive(true);
  EXPECT_TRUE(g_log.empty()) << "child still inactive on its own";
}

TEST_F(LifecycleTest, DisabledComponentAwakesButNeitherEnablesNorUpdates) {
  auto* o = scene().CreateObject("a");
  Recorder* r;
  {
    // The batch holds Awake back until the closing brace, so the component is disabled before it
    // wakes. Without the batch, AddComponent would have logged OnEnable already.
    Scene::CreationBatch batch(scene());
    r = o->AddComponent<Recorder>("a");
    r->SetEnabled(false);
  }
  Step();
  EXPECT_EQ(g_log, (Log{"a.Awake"}));
  g_log.clear();
  r->SetEnabled(true);
  Step();
  // Start was not used up by the frame spent disabled: it runs in the first frame after enabling,
  // ahead of Update.
  EXPECT_EQ(g_log, (Log{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

// The seeker's object is created before the partner, so it can find the partner in Awake only if
// every Awake waits until the whole callback has finished.
TEST_F(LifecycleTest, BatchRunsAwakeAfterEverythingExistsInHierarchyOrder) {
  Seeker* seeker = nullptr;
  scene().Instantiate([&](Scene& s) {
    auto* root = s.CreateObject("root");
    root->AddComponent<Recorder>("root");
    auto* first = s.CreateObject("first", root);
    seeker = first->AddComponent<Seeker>();
    first->AddComponent<Recorder>("first");
    auto* partner = s.CreateObject("partner", root);
    partner->AddComponent<Recorder>("partner");
    EXPECT_TRUE(g_log.empty()) << "no Awake inside the batch";
    return root;
  });
  EXPECT_TRUE(seeker->sawPartner);
  // Waking goes object by object, parents first, with OnEnable directly after the same object's
  // Awake.
  EXPECT_EQ(g_log, (Log{"root.Awake", "root.OnEnable", "first.Awake", "first.OnEnable",
                        "partner.Awake", "partner.OnEnable"}));
  g_log.clear();
  Step();
  // Frame hooks go phase by phase instead: every Start comes before the first Update, and every
  // Update before the first LateUpdate.
  EXPECT_EQ(g_log, (Log{"root.Start", "first.Start", "partner.Start", "root.Update",
                        "first.Update", "partner.Update", "root.LateUpdate", "first.LateUpdate",
                        "partner.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyedObjectStaysUntilEndOfFrameAndItsRefsEmpty) {
  auto* parent = scene().CreateObject("p");
  auto* child = scene().CreateObject("c", parent);
  auto* r = child->AddComponent<Recorder>("c");
  Ref<SceneObject> childRef(child);
  Ref<Recorder> recorderRef(r);
  scene().Destroy(child);
  // Until the frame ends, the destroyed child still counts and both refs still hold. The Step
  // below is what empties them.
  EXPECT_EQ(parent->ChildCount(), 1u);
  EXPECT_TRUE(childRef);
  EXPECT_TRUE(recorderRef);
  Step();
  EXPECT_EQ(parent->ChildCount(), 0u);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(recorderRef);
  EXPECT_EQ(childRef.Get(), nullptr);
}

// No Step is called here: the child count, the ref and the log must all be right as soon as the
// call returns.
TEST_F(LifecycleTest, DestroyImmediateTakesEffectAtOnce) {
  auto* parent = scene().CreateObject("p");
  auto* child = scene().CreateObject("c", parent);
  child->AddComponent<Recorder>("c");
  auto* grandchild = scene().CreateObject("g", child);
  grandchild->AddComponent<Recorder>("g");
  Ref<SceneObject> g(grandchild);
  g_log.clear();
  scene().DestroyImmediate(child);
  EXPECT_EQ(parent->ChildCount(), 0u);
  EXPECT_FALSE(g);
  // The whole subtree is disabled before any of it is destroyed, parents first in both passes.
  EXPECT_EQ(g_log, (Log{"c.OnDisable", "g.OnDisable", "c.OnDestroy", "g.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyImmediateOfManyKeepsTheOthersInOrder) {
  auto* parent = scene().CreateObject("p");
  std::vector<SceneObject*> children;
  for (int i = 0; i < 6; ++i) {
    children.push_back(scene().CreateObject("c" + std::to_string(i), parent));
    children.back()->AddComponent<Recorder>("c" + std::to_string(i));
  }
  auto* nested = scene().CreateObject("n", children[3]);
  nested->AddComponent<Recorder>("n");
  Ref<SceneObject> n(nested);
  g_log.clear();
  // A nested object listed after its parent is gone with it; null and repeats are ignored.
  scene().DestroyImmediate({children[3], children[1], nested, nullptr, children[3], children[5]});
  // Trees go in the order of the list, not of the siblings, and each is finished before the next
  // begins: c3 with its nested n, then c1, then c5.
  EXPECT_EQ(g_log, (Log{"c3.OnDisable", "n.OnDisable", "c3.OnDestroy", "n.OnDestroy", "c1.OnDisable",
                        "c1.OnDestroy", "c5.OnDisable", "c5.OnDestroy"}));
  EXPECT_FALSE(n);
  // Removing 3, 1 and 5 from 0 to 5 leaves 0, 2 and 4, in their old order.
  ASSERT_EQ(parent->ChildCount(), 3u);
  EXPECT_EQ(parent->GetChild(0)->Name(), "c0");
  EXPECT_EQ(parent->GetChild(1)->Name(), "c2");
  EXPECT_EQ(parent->GetChild(2)->Name(), "c4");
  // One more frame shows that no deferred removal was left behind to take further children.
  Step();
  EXPECT_EQ(parent->ChildCount(), 3u);
}

// The object was inactive from before the component was added, so Awake never ran, and destruction
// then calls neither OnDisable nor OnDestroy.
TEST_F(LifecycleTest, OnDestroyOnlyForComponentsThatAwoke) {
  auto* o = scene().CreateObject("a");
  o->SetActive(false);
  o->AddComponent<Recorder>("a");
  scene().DestroyImmediate(o);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(LifecycleTest, ComponentCreatedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    void Update() override {
      // Spawns only once; otherwise the second Step would log another late.Awake and
      // late.OnEnable.
      if (!spawned) {
        spawned = true;
        GetScene().CreateObject("late")->AddComponent<Recorder>("late");
      }
    }
    bool spawned = false;
  };
  scene().CreateObject("s")->AddComponent<Spawner>();
  Step();
  // A component made in the middle of a frame wakes at once, but gets no Start, Update or
  // LateUpdate in that frame.
  EXPECT_EQ(g_log, (Log{"late.Awake", "late.OnEnable"}));
  g_log.clear();
  Step();
  EXPECT_EQ(g_log, (Log{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, QuitReachesEveryAwokenComponentOnce) {
  scene().CreateObject("a")->AddComponent<Recorder>("a");
  engine->Quit();
  Step();
  Step();
  // Counts the entries instead of comparing the whole log, so the test does not depend on when in
  // the frame the quit call comes. The second Step would reveal a repeat.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a.Quit"), 1);
}

namespace {
// One of the hooks each: the scene learns per type what the others do not do.
class UpdatesOnly : public Component {
 public:
  void Update() override { g_log.push_back(name + ".Update"); }
  std::string name;
};
// Leaves out Update, the one hook UpdatesOnly has, so the two types share no hook and skipping for
// one must not affect the other.
class StartsOnly : public Component {
 public:
  void Start() override { g_log.push_back(name + ".Start"); }
  void LateUpdate() override { g_log.push_back(name + ".LateUpdate"); }
  std::string name;
};
}  // namespace

TEST_F(LifecycleTest, WhatATypeWasSeenNotToDoIsSkippedForItsLaterComponentsOnly) {
  // The first argument only carries the type: decltype picks the component to create, and the
  // passed object is not used. Setting the name after AddComponent is early enough, because these
  // types log nothing before the next Step.
  const auto add = [this](auto type, const std::string& name) {
    auto* c = scene().CreateObject(name)->AddComponent<decltype(type)>();
    c->name = name;
    return c;
  };
  add(UpdatesOnly{}, "u1");
  add(StartsOnly{}, "s1");
  Step();
  // s1.Start comes first although u1 was created earlier, because the Start phase precedes all
  // updates.
  EXPECT_EQ(g_log, (Log{"s1.Start", "u1.Update", "s1.LateUpdate"}));
  g_log.clear();
  // Later components of the same types, enabled now, from an inactive object and after a
  // disable, still get what their type does, in the same frames as before.
  add(UpdatesOnly{}, "u2");
  add(StartsOnly{}, "s2");
  auto* sleeper = scene().CreateObject("sleeper");
  sleeper->SetActive(false);
  // Added while its object is inactive, u3 is missing from the next log and first appears once the
  // object is activated.
  auto* u3 = sleeper->AddComponent<UpdatesOnly>();
  u3->name = "u3";
  Step();
  EXPECT_EQ(g_log, (Log{"s2.Start", "u1.Update", "u2.Update", "s1.LateUpdate", "s2.LateUpdate"}));
  g_log.clear();
  sleeper->SetActive(true);
  Step();
  EXPECT_EQ(g_log, (Log{"u1.Update", "u2.Update", "u3.Update", "s1.LateUpdate", "s2.LateUpdate"}));
  g_log.clear();
  // Going off and on between two frames must cost u3 neither its Update nor its place after u2.
  u3->SetEnabled(false);
  u3->SetEnabled(true);
  Step();
  EXPECT_EQ(g_log, (Log{"u1.Update", "u2.Update", "u3.Update", "s1.LateUpdate", "s2.LateUpdate"}));
}
