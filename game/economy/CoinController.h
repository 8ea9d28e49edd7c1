// CoinController: a coin that bounces and spins in place until told to fly up, then parks itself,
// inactive, under the coin keeper. Does not pay coins.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Task.h"

namespace tessera {

class CoinController : public engine::Component {
 public:
  bool stop = false;

  void GoUp();

 protected:
  void Start() override;

 private:
  engine::Task Bounce();
  engine::Task Rotate();
  engine::Task Up();
};

}  // namespace tessera
