// The two booster stocks: start values, stored counts, badges, the unlock reward, and the rule
// that the first stock survives and a later one is destroyed.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/economy/BombManager.h"
#include "game/economy/MagnifierManager.h"
#include "support/EngineFixture.h"

namespace {

// Runs the same four checks against the bomb stock and the magnifier stock. The two traits structs
// give both classes one set of names, so each typed test body is written once and runs for each.
// The fixture first creates the game manager that holds the start values, then Make builds a stock
// with its badge and label and steps the engine once before the test looks at it.
struct Bombs {
  using Stock = tessera::BombManager;
  static constexpr const char* KEY = tessera::BombManager::PPK_BOMBS;
  static int Count(Stock& s) { return s.Bombs(); }
  static void Remove(Stock& s, int n) { s.RemoveBombs(n); }
  static void SetStart(tessera::GameManager& gm, int n) { gm.initialBombs = n; }
};
struct Magnifiers {
  using Stock = tessera::MagnifierManager;
  static constexpr const char* KEY = tessera::MagnifierManager::PPK_MAGNIFIERS;
  static int Count(Stock& s) { return s.Magnifiers(); }
  static void Remove(Stock& s, int n) { s.RemoveMagnifiers(n); }
  static void SetStart(tessera::GameManager& gm, int n) { gm.initialMagnifiers = n; }
};

template <typename T>
class BoosterStockTest : public testing_support::EngineFixture {
 protected:
  using Stock = typename T::Stock;
  BoosterStockTest() {
    gm = scene().CreateObject("GameManager")->template AddComponent<tessera::GameManager>();
  }
  // Instance is static and outlives the fixture, so a leftover pointer would make the next test's
  // stock look like a later one.
  ~BoosterStockTest() override { Stock::Instance = nullptr; }

  Stock* Make(int startValue = 5) {
    // Set before the stock exists, so the start value is in place whenever the stock reads it.
    T::SetStart(*gm, startValue);
    auto* o = scene().CreateObject("Stock");
    auto* stock = o->template AddComponent<Stock>();
    badge = scene().CreateObject("Badge", o);
    stock->countContainer = badge;
    text = scene().CreateObject("Count", badge)->template AddComponent<engine::ui::Text>();
    stock->countText = text;
    // The badge and label are wired by now, so this step can show the count in them.
    Step();
    return stock;
  }

  tessera::GameManager* gm = nullptr;
  engine::SceneObject* badge = nullptr;
  engine::ui::Text* text = nullptr;
};

using Stocks = testing::Types<Bombs, Magnifiers>;
TYPED_TEST_SUITE(BoosterStockTest, Stocks);

TYPED_TEST(BoosterStockTest, FirstStartShowsTheStartValue) {
  auto* stock = this->Make();
  EXPECT_EQ(TypeParam::Count(*stock), 5);
  EXPECT_EQ(this->text->GetText(), "5");
  EXPECT_TRUE(this->badge->ActiveSelf());
}

TYPED_TEST(BoosterStockTest, UsingTheLastHidesTheBadgeAndAWatchedAdRefills) {
  auto* stock = this->Make();
  TypeParam::Remove(*stock, 5);
  EXPECT_EQ(TypeParam::Count(*stock), 0);
  EXPECT_FALSE(this->badge->ActiveSelf());
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(this->settings().GetInt(TypeParam::KEY, -1), 0);
  EXPECT_TRUE(stock->Unlock());
  EXPECT_EQ(TypeParam::Count(*stock), 5);
  EXPECT_TRUE(this->badge->ActiveSelf());
  EXPECT_EQ(this->settings().GetInt(TypeParam::KEY, -1), 5);
}

TYPED_TEST(BoosterStockTest, StoredCountWinsOverAChangedStartValue) {
  // Stored before Make, so the stock finds 2 at its start and ignores the 9.
  this->settings().SetInt(TypeParam::KEY, 2);
  auto* stock = this->Make(9);
  EXPECT_EQ(TypeParam::Count(*stock), 2);
  EXPECT_EQ(this->text->GetText(), "2");
}

TYPED_TEST(BoosterStockTest, ALaterStockIsDestroyedAndTheFirstKept) {
  auto* first = this->Make();
  auto* second = this->scene().CreateObject("Second");
  // Taken before the component is added, because that call destroys the object and would leave the
  // raw pointer dangling.
  const engine::Ref<engine::SceneObject> secondRef(second);
  second->template AddComponent<typename TypeParam::Stock>();
  EXPECT_FALSE(secondRef.Get());
  EXPECT_EQ(TypeParam::Stock::Instance, first);
  EXPECT_TRUE(first->Owner()->Persistent());
}

}  // namespace
