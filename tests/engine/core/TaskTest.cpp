// Frame tasks: when each kind of wait resumes, and when tasks stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Runs coroutines on a component and checks the exact point of the frame at which each wait ends.
// The component's Update, LateUpdate and most of its tasks append to this one log, so a test
// compares the order of entries with the order it expects. The log is global and outlives each
// test, so the fixture empties it before it makes the object. A task runs to its first wait inside
// StartCoroutine, and later parts run only while the test calls Step. Frame numbers in the entries
// tie them to a frame.
std::vector<std::string> g_log;

class Host : public Component {
 public:
  void Update() override { g_log.push_back("Update" + std::to_string(GetEngine().time.frameCount)); }
  void LateUpdate() override { g_log.push_back("Late"); }

  // With n = 2 this logs begin, two resumes and end: the part before the first wait runs in the
  // caller's StartCoroutine call, and end follows the last resume in the same frame.
  Task NextFrames(int n) {
    g_log.push_back("begin");
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      g_log.push_back("resume" + std::to_string(GetEngine().time.frameCount));
    }
    g_log.push_back("end");
  }
  Task Seconds(float s) {
    co_await WaitForSeconds{s};
    resumedAt = GetEngine().time.frameCount;
  }
  Task AtEndOfFrame() {
    co_await EndOfFrame{};
    g_log.push_back("eof" + std::to_string(GetEngine().time.frameCount));
  }
  Task Until(bool* flag) {
    // The lambda holds the pointer and not the value, so it sees later changes, and the bool must
    // outlive the task.
    co_await WaitUntil{[flag] { return *flag; }};
    g_log.push_back("until");
  }
  // Conditions big enough that std::function keeps them on the heap, one with a capture that
  // needs destroying: each must be destroyed exactly once (the sanitiser stage sees a double free).
  Task BigConditions(bool* flag) {
    // The sum 1 + 2 == 3 holds throughout, so the flag alone decides; the numbers only make the
    // capture larger.
    double a = 1, b = 2, c = 3;
    co_await WaitUntil{[flag, a, b, c] { return *flag && a + b == c; }};
    std::string word = "a label long enough to live on the heap";
    // The string is never empty, so this wait lasts while the flag is true. The flag must
    // therefore go up for the first wait and down again for this one.
    auto held = [flag, word] { return *flag && !word.empty(); };
    co_await WaitWhile{held};
    g_log.push_back("big");
  }
  Task Child() {
    g_log.push_back("child");
    co_await NextFrame{};
    g_log.push_back("child done");
  }
  Task Parent() {
    g_log.push_back("parent");
    // The parent goes on in the frame in which the child ends, without a further frame of its own.
    co_await Child();
    g_log.push_back("parent done" + std::to_string(GetEngine().time.frameCount));
  }
  Task StopsItself() {
    co_await NextFrame{};
    // The test stores the handle after StartCoroutine returns, so the task may read it only after
    // a first wait.
    StopCoroutine(self);
    g_log.push_back("after stop");  // runs to the next wait, then never again
    co_await NextFrame{};
    g_log.push_back("never");
  }
  TaskHandle self;
  // Stays at -1 until Seconds resumes, a value no frame count here has.
  int64_t resumedAt = -1;
};

class TaskTest : public testing_support::EngineFixture {
 protected:
  TaskTest() {
    g_log.clear();
    // A fixed rate turns seconds into whole frames: 0.1 s is 3 frames at 30 per second.
    engine->time.targetFrameRate = 30;
    object = scene().CreateObject("host");
    host = object->AddComponent<Host>();
  }
  SceneObject* object;
  Host* host;
};

}  // namespace

TEST_F(TaskTest, RunsAtOnceThenResumesAfterUpdateOfNextFrame) {
  Step();  // frame 1: Start
  // Drops the entries of frame 1, so that the lists below start with the task.
  g_log.clear();
  host->StartCoroutine(host->NextFrames(2));
  EXPECT_EQ(g_log, (std::vector<std::string>{"begin"}));
  Step();
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"begin", "Update2", "resume2", "Late", "Update3",
                                             "resume3", "end", "Late"}));
}

TEST_F(TaskTest, SecondsUseGameTimeAndNeverLessThanOneFrame) {
  host->StartCoroutine(host->Seconds(0.1f));  // 3 frames at 30 per second
  // Runs more frames than the wait needs, so a late resume would show as a number above 3.
  Step(5);
  EXPECT_EQ(host->resumedAt, 3);
  host->StartCoroutine(host->Seconds(0.0f));
  // Five frames have run, so the zero wait must end in frame 6 and not inside StartCoroutine.
  const int64_t now = engine->time.frameCount;
  Step();
  EXPECT_EQ(host->resumedAt, now + 1);
}

TEST_F(TaskTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
  struct Starter : Component {
    // Starting from Update puts the start in the middle of frame 1, so the end of that same frame
    // is still to come.
    void Update() override { StartCoroutine(GetComponent<Host>()->AtEndOfFrame()); }
  };
  object->AddComponent<Starter>();
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"Update1", "Late", "eof1"}));
}

TEST_F(TaskTest, ConditionIsTestedEveryFrame) {
  bool flag = false;
  host->StartCoroutine(host->Until(&flag));
  Step(3);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "until"), 0);
  flag = true;
  Step();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "until"), 1);
}

TEST_F(TaskTest, ConditionsWithHeapCapturesResumeAndAreDestroyedOnce) {
  bool flag = false;
  host->StartCoroutine(host->BigConditions(&flag));
  Step(2);
  flag = true;
  // The raised flag ends the first wait but holds the second, so nothing is logged until the flag
  // drops.
  Step(2);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "big"), 0);
  flag = false;
  Step();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "big"), 1);
}

TEST_F(TaskTest, NestedTaskResumesItsCallerWhenItEnds) {
  Step();
  g_log.clear();
  host->StartCoroutine(host->Parent());
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"parent", "child", "Update2", "child done",
                                             "parent done2", "Late"}));
}

TEST_F(TaskTest, StopByHandleAndSelfStop) {
  TaskHandle h = host->StartCoroutine(host->NextFrames(5));
  EXPECT_TRUE(h.Running());
  host->StopCoroutine(h);
  EXPECT_FALSE(h.Running());
  Step(3);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "end"), 0);

  // The handle is assigned while the task sits in its first wait, in time for its own stop call in
  // the next frame.
  host->self = host->StartCoroutine(host->StopsItself());
  Step(3);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "after stop"), 1);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "never"), 0);
  EXPECT_EQ(host->RunningTaskCount(), 0u);
}

TEST_F(TaskTest, DeactivationStopsTasksButDisablingDoesNot) {
  // A hundred waits are far more than the steps below, so the task cannot end by itself and hide a
  // wrong stop.
  TaskHandle kept = host->StartCoroutine(host->NextFrames(100));
  host->SetEnabled(false);
  Step();
  EXPECT_TRUE(kept.Running()) << "a disabled component's tasks go on";
  auto* parent = scene().CreateObject("parent");
  object->SetParent(parent);
  parent->SetActive(false);
  EXPECT_FALSE(kept.Running()) << "an inactive ancestor stops them";
  // Activating the ancestor again does not bring the stopped task back.
  parent->SetActive(true);
  Step();
  EXPECT_FALSE(kept.Running());
}

TEST_F(TaskTest, DestructionStopsTasksAndRefusesNewOnes) {
  TaskHandle h = host->StartCoroutine(host->NextFrames(100));
  scene().Destroy(object);
  Step();
  EXPECT_FALSE(h.Running());
  // The first object is gone by now, so the refusal needs a new one.
  auto* sleeper = scene().CreateObject("sleeper");
  auto* other = sleeper->AddComponent<Host>();
  sleeper->SetActive(false);
  // The refused start still returns a handle, one that is not running, and logs a warning.
  EXPECT_FALSE(other->StartCoroutine(other->NextFrames(1)).Running());
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "inactive"));
}
