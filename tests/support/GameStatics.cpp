// Every game test starts and ends with the game's statics as a fresh process has them, whatever
// ran before it (in any order, repeated): the one list, around each test.
#include <gtest/gtest.h>

#include "game/core/GameStatics.h"

namespace {

class FreshGameStatics final : public ::testing::EmptyTestEventListener {
  // Before the fixture is made and after it is gone, so no live component sees the reset.
  void OnTestStart(const ::testing::TestInfo&) override { tessera::ResetGameStatics(); }
  void OnTestEnd(const ::testing::TestInfo&) override { tessera::ResetGameStatics(); }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshGameStatics);
  return true;
}();

}  // namespace
