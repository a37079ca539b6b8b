/*
 * Checks NamedEvent as a manual-reset event with an optional name. Named events are shared through
 * a registry for as long as some holder keeps them alive, while unnamed ones never are.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/NamedEvent.h"

namespace pellucid::platform {
namespace {

using namespace std::chrono_literals;

TEST(NamedEventTest, ManualResetReleasesEveryWaiterUntilReset) {
  // The second argument is the initial state, so this event starts unset and the 5 ms wait times
  // out.
  auto event = NamedEvent::Create("", false);
  EXPECT_FALSE(event->WaitFor(5ms));

  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      event->Wait();
      ++released;
    });
  while (event->WaiterCount() < 3) std::this_thread::yield();
  // All three threads are counted as waiting, yet none has passed Wait before Set.
  EXPECT_EQ(released.load(), 0);
  event->Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 3);
  // Still set: later waits return at once.
  EXPECT_TRUE(event->WaitFor(0ms));
  EXPECT_EQ(event->WaiterCount(), 0);

  event->Reset();
  EXPECT_FALSE(event->IsSet());
  EXPECT_FALSE(event->WaitFor(1ms));
}

TEST(NamedEventTest, NameFindsTheSameEventWhileAnOwnerHoldsIt) {
  const std::string name = "{NamedEventTest}.0";
  bool existed = true;
  auto created = NamedEvent::Create(name, false, &existed);
  EXPECT_FALSE(existed);
  EXPECT_EQ(created->Name(), name);

  auto opened = NamedEvent::Open(name);
  // Open hands back the very object that Create made, not a second event.
  ASSERT_EQ(opened, created);
  opened->Set();
  EXPECT_TRUE(created->IsSet());

  // Creating it again opens it and leaves its state alone.
  auto again = NamedEvent::Create(name, false, &existed);
  EXPECT_TRUE(existed);
  EXPECT_EQ(again, created);
  EXPECT_TRUE(again->IsSet());

  created.reset();
  opened.reset();
  again.reset();
  // Once every holder has let go, the name is gone, and a new Create starts unset.
  EXPECT_EQ(NamedEvent::Open(name), nullptr);
  auto fresh = NamedEvent::Create(name, false, &existed);
  EXPECT_FALSE(existed);
  EXPECT_FALSE(fresh->IsSet());
}

TEST(NamedEventTest, UnnamedEventsAreNotRegistered) {
  auto a = NamedEvent::Create("", true);
  auto b = NamedEvent::Create("", false);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->IsSet());
  // An empty name is never registered, so Open("") finds nothing.
  EXPECT_EQ(NamedEvent::Open(""), nullptr);
}

}  // namespace
}  // namespace pellucid::platform
