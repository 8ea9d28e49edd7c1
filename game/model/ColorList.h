// ColorList: the authoring record of one colour found by the voxelizer — its group object, colour
// number, colour, number material and cubes. Not a component; not used while playing.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"

namespace tessera {

class CubeController;

class ColorList {
 public:
  engine::Ref<engine::SceneObject> objectInstance;
  int colorIndex = 0;
  engine::Color thisColor{0, 0, 0, 0};
  engine::MaterialPtr thisMaterial;
  std::vector<engine::Ref<CubeController>> objectSameColor;

  // Puts a new cube into this colour's group: remaining list, colour number, body material.
  void AddNewObject(CubeController* newObject);
};

}  // namespace tessera
