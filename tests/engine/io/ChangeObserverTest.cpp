// The observer of file changes (the browser build copies its data folder to the page's storage
// on each call): every write, replacement, rename and deletion that happened is reported, and a
// write that did not happen is not.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/io/Files.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

std::atomic<int> g_changes{0};
void CountChange() {
  ++g_changes;
}

struct ObserverScope {
  ObserverScope() {
    g_changes = 0;
    files::SetChangeObserver(&CountChange);
  }
  ~ObserverScope() { files::SetChangeObserver(nullptr); }
};

TEST(ChangeObserverTest, ReportsEachChangeThatHappenedAndNoFailedOne) {
  testing_support::TempDir dir;
  ObserverScope observing;
  const std::string a = files::Join(dir.Path(), "a.json");
  const std::string b = files::Join(dir.Path(), "b.json");

  ASSERT_TRUE(files::WriteText(a, "{}"));
  EXPECT_EQ(g_changes, 1);
  ASSERT_TRUE(files::WriteText(a, "{\"again\": 1}"));  // a replacement is a change too
  EXPECT_EQ(g_changes, 2);
  ASSERT_TRUE(files::Rename(a, b));
  EXPECT_EQ(g_changes, 3);
  ASSERT_TRUE(files::Delete(b));
  EXPECT_EQ(g_changes, 4);

  // Nothing changed: a held file refuses the write, a missing one has nothing to delete.
  files::Hold(a, "test");
  EXPECT_FALSE(files::WriteText(a, "{}"));
  files::Release(a);
  EXPECT_TRUE(files::Delete(files::Join(dir.Path(), "missing.json")));
  EXPECT_EQ(g_changes, 4);

  files::SetChangeObserver(nullptr);
  ASSERT_TRUE(files::WriteText(a, "{}"));
  EXPECT_EQ(g_changes, 4);
}

}  // namespace
