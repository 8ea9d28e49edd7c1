// Events: subscription order, removal during a raise, RAII connections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"

using engine::Connection;
using engine::Event;

// Raise(1) logs first1 and second1, and by then only the first listener is left, so Raise(2) adds
// just first2.
TEST(EventTest, ListenerRemovingItselfDuringRaiseKeepsTheRaiseIntact) {
  Event<int> event;
  std::vector<std::string> calls;
  Connection first, second, third;
  first = event.Connect([&](int v) { calls.push_back("first" + std::to_string(v)); });
  // The lambda holds `second` by reference, so when the event is raised it sees the connection
  // assigned here after Connect returned.
  second = event.Connect([&](int v) {
    calls.push_back("second" + std::to_string(v));
    second.Disconnect();  // itself
    third.Disconnect();   // and a later one: not called in this raise
  });
  third = event.Connect([&](int) { calls.push_back("third"); });
  event.Raise(1);
  event.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first1", "second1", "first2"}));
  EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST(EventTest, ConnectionsBreakWhenDroppedAndListenersAddedMidRaiseWait) {
  Event<> event;
  int calls = 0;
  // Declared outside the block so that it outlives `scoped`.
  Connection late;
  {
    Connection scoped = event.Connect([&] {
      ++calls;
      if (!late.Connected()) late = event.Connect([&] { calls += 10; });
    });
    event.Raise();
    EXPECT_EQ(calls, 1) << "a listener added during a raise is not called by it";
    EXPECT_TRUE(event.HasListeners());
  }
  event.Raise();
  // `scoped` ended with its block, so this raise reaches only the late listener: 1 + 10 = 11.
  EXPECT_EQ(calls, 11);
  late.Disconnect();
  EXPECT_FALSE(event.HasListeners());
}

// The event dies first here, so the connection has to notice that and make Disconnect a no-op.
TEST(EventTest, ConnectionOutlivingItsEventIsHarmless) {
  Connection c;
  {
    Event<> event;
    c = event.Connect([] {});
  }
  EXPECT_FALSE(c.Connected());
  c.Disconnect();
}

// Unlike Raise, this call keeps to the listeners present at its start: round 1 logs first1 and
// second1 although second was just disconnected, and round 2 logs first2 and added.
TEST(EventTest, RaiseToAllSubscribedCallsListenersRemovedDuringItButNotOnesAdded) {
  Event<int> event;
  std::vector<std::string> calls;
  Connection first, second, added;
  first = event.Connect([&](int v) {
    calls.push_back("first" + std::to_string(v));
    second.Disconnect();
    if (!added.Connected()) added = event.Connect([&](int) { calls.push_back("added"); });
  });
  second = event.Connect([&](int v) { calls.push_back("second" + std::to_string(v)); });
  event.RaiseToAllSubscribed(1);
  event.RaiseToAllSubscribed(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first1", "second1", "first2", "added"}));
}

TEST(EventTest, ResetGivesBackTheEventAsMadeAndBreaksOldConnections) {
  Event<> plain;
  // Made with one listener already in place, so its count after Reset is 1 where the plain event
  // has none.
  Event<> withNoOp{engine::kNoOpListener};
  int calls = 0;
  Connection a = plain.Connect([&] { ++calls; });
  Connection b = withNoOp.Connect([&] { ++calls; });
  // Reset has to remove this listener too, or `calls` would not stay 0.
  withNoOp.ConnectForever([&] { ++calls; });
  plain.Reset();
  withNoOp.Reset();
  plain.Raise();
  withNoOp.Raise();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(plain.HasListeners());
  EXPECT_EQ(withNoOp.ListenerCount(), 1u) << "the do-nothing listener comes back";
  EXPECT_FALSE(a.Connected());
  a.Disconnect();
  b.Disconnect();
  EXPECT_EQ(withNoOp.ListenerCount(), 1u) << "an old connection cannot remove a new listener";
}
