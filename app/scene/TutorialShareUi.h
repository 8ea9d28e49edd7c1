// TutorialShareUi: builds the tutorial overlay (welcome and finish popups, the instruction board,
// the finger demonstrations) and the share screen with the completion card's share button, and
// wires the tutorial, the screenshot sharer and the screen manager to them.
#pragma once

namespace engine {
class Scene;
}  // namespace engine

namespace tessera {

struct GameUi;
class CameraMovement;


// Runs inside the game scene's creation batch, after BuildGameUi.
// `tutorial`: offer the tutorial to a first-time player (tests that paint at once turn it off).
void BuildTutorialShareUi(engine::Scene& scene, const GameUi& ui, CameraMovement* camera, bool tutorial);

}  // namespace tessera
