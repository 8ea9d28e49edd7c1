// BlockOfCube: a block of touching cubes of one colour group, which a bomb paints at once and
// draws as one merged mesh. Does not find its cubes: the voxelizer (or the model builder) does.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine {
class Transform;
}

namespace tessera {

class CubeController;

class BlockOfCube : public engine::Component {
 public:
  std::vector<engine::Ref<CubeController>> cubeInBlock;

  // Appends the cube unless it is already listed.
  void AddToThisBlock(CubeController* cube);
  // Moves every cube of otherBlock here, then destroys otherBlock.
  void CombineBlock(BlockOfCube* otherBlock);
  // Bomb: paints and records every cube of the block.
  void ActiceBlock(const engine::Color& currentColor);
  // The block's mesh in transparent black; the authoring step (parent is not used).
  void StartCombineMesh(engine::Transform* parent);
  // Merges every face of the listed cubes into this block's mesh, tinted `color`.
  void CombineMesh(const std::vector<engine::Ref<CubeController>>& objectCombine,
                   const engine::Color& color);
};

}  // namespace tessera
