/*
 * Registers a cube with one colour, both in this record and in the colour's group.
 */
#include "game/model/ColorList.h"

#include "engine/render/MeshRenderer.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"

namespace tessera {

void ColorList::AddNewObject(CubeController* newObject) {
  if (!newObject) return;
  // Without a live group or its controller the cube is still numbered and listed here.
  if (engine::SceneObject* group = objectInstance.Get())
    if (auto* controller = group->GetComponent<ColorController>())
      controller->listCubeRemains.emplace_back(newObject);
  newObject->colorIndex = colorIndex;
  objectSameColor.emplace_back(newObject);
  if (auto* body = newObject->BodyRenderer()) body->SetSharedMaterial(thisMaterial);
}

}  // namespace tessera
