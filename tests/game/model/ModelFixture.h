// Fixture for model tests: an engine with a painting controller stand-in, helpers to build models
// from ModelBuilder assets, to reach groups and cubes, and to paint a cube the way touch painting
// does. Resets the game's static state afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "authoring/ModelBuilder.h"
#include "engine/core/Core.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/Model.h"
#include "game/model/ModelLoader.h"
#include "game/painting/PlayerController.h"
#include "support/EngineFixture.h"

namespace testing_support {

class ModelFixture : public EngineFixture {
 protected:
  ModelFixture() {
    player = scene().CreateObject("Player")->AddComponent<tessera::PlayerController>();
  }

  engine::SceneObject* Load(const tessera::ModelAsset& asset) {
    return tessera::ModelLoader::Instantiate(scene(), asset);
  }
  // Loads, sets up with no waits and runs frames until the set-up is done.
  engine::SceneObject* LoadAndSetUp(tessera::ModelAsset asset) {
    asset.delayTime = 0;
    engine::SceneObject* root = Load(asset);
    root->GetComponent<tessera::Model>()->SetupModelData();
    Step(static_cast<int>(asset.CubeCount() / 200 + asset.groups.size() * 2 + 4));
    return root;
  }

  static tessera::ColorController* Group(engine::SceneObject* root, int g) {
    return root->GetChild(static_cast<size_t>(g))->GetComponent<tessera::ColorController>();
  }
  static tessera::CubeController* Cube(engine::SceneObject* root, int g, int c) {
    return root->GetChild(static_cast<size_t>(g))
        ->GetChild(static_cast<size_t>(c))
        ->GetComponent<tessera::CubeController>();
  }
  static engine::MeshRenderer* Renderer(engine::SceneObject* o) {
    return o->GetComponent<engine::MeshRenderer>();
  }

  // What touch painting does for one cube of the selected colour.
  void Paint(tessera::CubeController* cube) {
    auto& list = tessera::Model::currentData->listColoredObjectIndex;
    if (!list) list.emplace();
    list->push_back({cube->Group()->GroupIndex(), cube->ChildIndex()});
    cube->ActiveObject();
    cube->Group()->RemoveFromList(cube, false, true);
    player->coloredObject.emplace_back(cube->Owner());
    player->coloredObjectCount = static_cast<int>(player->coloredObject.size());
  }

  // The paint of cube c in its group face mesh, one value a face vertex (faces one by one) or a
  // face (merged into rectangles); 0 where unpainted.
  static std::vector<uint32_t> PaintOf(engine::SceneObject* root, int g, int c) {
    engine::SceneObject* group = root->GetChild(static_cast<size_t>(g));
    const auto& mesh = *group->GetComponent<engine::MeshFilter>()->SharedMesh();
    const std::vector<uint32_t> slots =
        group->GetComponent<tessera::ColorController>()->FaceMeshPaintSlots(c);
    std::vector<uint32_t> paint;
    for (const uint32_t s : slots) paint.push_back(s < mesh.Paint().size() ? mesh.Paint()[s] : 0u);
    return paint;
  }
  // Every vertex of the cube painted `color`.
  static bool PaintedIn(engine::SceneObject* root, int g, int c, const engine::Color& color) {
    const auto rgba = engine::ToRGBA8(color);
    const uint32_t want = rgba[0] | rgba[1] << 8 | rgba[2] << 16 | 0xFF000000u;
    const std::vector<uint32_t> paint = PaintOf(root, g, c);
    return !paint.empty() &&
           std::all_of(paint.begin(), paint.end(), [want](uint32_t p) { return p == want; });
  }
  static bool Unpainted(engine::SceneObject* root, int g, int c) {
    const std::vector<uint32_t> paint = PaintOf(root, g, c);
    return std::all_of(paint.begin(), paint.end(), [](uint32_t p) { return p == 0; });
  }

  tessera::PlayerController* player = nullptr;
};

}  // namespace testing_support
