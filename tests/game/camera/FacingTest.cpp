// The automatic turn toward a cube: the axis views tried first and their order, the tilted
// sweeps and their order, the boundary and escape branches of the search, and its ray budget.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "engine/physics/Physics.h"

using namespace tessera;
using camera_test::CameraFixture;
using camera_test::Near;

namespace {

constexpr glm::vec3 UP{0, 1, 0};
constexpr glm::vec3 DOWN{0, -1, 0};
constexpr glm::vec3 LEFT{-1, 0, 0};
constexpr glm::vec3 RIGHT{1, 0, 0};
constexpr glm::vec3 FORWARD{0, 0, 1};
constexpr glm::vec3 BACK{0, 0, -1};
const glm::vec3 AXES[] = {UP, DOWN, LEFT, RIGHT, FORWARD, BACK};

// Six axis rays and two full sweeps of 36 probes: the most a search may cast, besides the few
// rays that re-cast the found probe and centre the camera.
constexpr uint64_t SEARCH_RAY_BOUND = 6 + 72 + 4;

glm::vec3 Deg(float roll, glm::vec3 v, int axis) {
  glm::vec3 e(0.0f);
  e[axis] = roll;
  return engine::QuatFromEuler(e) * v;
}

class FacingTest : public CameraFixture {
 protected:
  // A flat plate across `axis` (the direction it faces) at `center`, `half` wide each way.
  void Plate(const glm::vec3& center, const glm::vec3& axis, float half) {
    glm::vec3 size(2 * half);
    size[glm::abs(axis.x) > 0.5f ? 0 : (glm::abs(axis.y) > 0.5f ? 1 : 2)] = 0;
    AddBlocker(center, size);
  }

  // A cube at the origin whose six axis rays are all blocked by small plates; in front of its
  // visible face the way out is blocked straight ahead and for tilts below 10 degrees.
  engine::SceneObject* BuriedCube(const glm::vec3& face, float faceBlockerHalf = 0.1f) {
    for (const glm::vec3& d : AXES)
      if (d != face) Plate(0.6f * d, d, 0.15f);
    Plate(face, face, faceBlockerHalf);
    return AddCube(glm::vec3(0.0f), 0, face);
  }

  uint64_t Rays() { return engine->Get<engine::Physics>().RayCount(); }

  std::vector<std::string> events;
  engine::Connection zoomIn = CameraMovement::ZoomIn.Connect([this] { events.push_back("in"); });
  engine::Connection zoomOut = CameraMovement::ZoomOut.Connect([this] { events.push_back("out"); });
};

}  // namespace

TEST_F(FacingTest, AFreeAxisIsTakenInTheOrderUpDownLeftRightForwardBack) {
  for (size_t free = 0; free < std::size(AXES); ++free) {
    // Blockers one unit out on every axis tried before the free one.
    std::vector<engine::SceneObject*> made;
    for (size_t b = 0; b < free; ++b) made.push_back(AddBlocker(AXES[b] + glm::vec3(0.5f, 0.25f, 0), glm::vec3(0.4f)));
    const glm::vec3 at(0.5f, 0.25f, 0);
    engine::SceneObject* cube = AddCube(at, 0, RIGHT);
    cam().ResetTransform();
    events.clear();
    cam().MoveCamera(RIGHT, cube);
    EXPECT_TRUE(Near(camTransform().Forward(), -AXES[free])) << "free axis " << free;
    // Centred on the cube, at the close view, with the numbers shown.
    EXPECT_TRUE(Near(glm::vec3(ScreenOf(at), 0), glm::vec3(ScreenCentre(), 0), 0.5f)) << "free axis " << free;
    EXPECT_FLOAT_EQ(Size(), cam().viewAfterFindCube);
    EXPECT_EQ(events, (std::vector<std::string>{"in"})) << "free axis " << free;
    EXPECT_FALSE(rig.plane->ActiveSelf());
    EXPECT_FALSE(rig.facings->ActiveSelf());
    scene().DestroyImmediate(cube);
    for (auto* o : made) scene().DestroyImmediate(o);
  }
}

TEST_F(FacingTest, AnAxisViewWhileNumbersShowRaisesNothing) {
  engine::SceneObject* cube = AddCube({0, 0.5f, 0}, 0, UP);
  cam().ZoomInCamera();
  events.clear();
  cam().MoveCamera(UP, cube);
  EXPECT_TRUE(Near(camTransform().Forward(), DOWN));
  EXPECT_TRUE(events.empty());
}

TEST_F(FacingTest, TheSweepsTiltInTheRollThenYawPlaneAndSkipTheTiltThatKeepsTheFace) {
  struct Case {
    const char* name;
    glm::vec3 plateHalf;  // of a plate across +x one unit out, seen from the origin
    bool facingsOn;
    float angle;
    glm::vec3 rotateDirection;
    glm::vec3 direction;
    glm::vec3 hitFace;
    uint64_t rays;
  };
  const float s5 = std::sin(glm::radians(5.0f));
  const float c5 = std::cos(glm::radians(5.0f));
  const Case cases[] = {
      {"only straight ahead blocked: the second roll probe, 5 degrees up", {0, 0.05f, 0.05f}, false, 5,
       {0, 1, 0}, {c5, s5, 0}, {0, 0, 0}, 3},
      {"the roll plane blocked: the second yaw probe", {0, 30, 0.05f}, false, 5, {1, 0, 0}, {c5, 0, -s5},
       {0, 0, 0}, 36 + 2 + 1},
      {"everything blocked: no pitch sweep for a face along x", {0, 100, 100}, false, 0, {0, 0, 0},
       Deg(-85, RIGHT, 1), {0, 0, 0}, 72},
      {"a boundary reached: its side, no angle", {0, 0.05f, 0.05f}, true, 0, {0, 1, 0}, {c5, s5, 0},
       {-1, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    engine::SceneObject* plate = AddBlocker(RIGHT, glm::vec3(0, 2 * c.plateHalf.y, 2 * c.plateHalf.z));
    rig.facings->SetActive(c.facingsOn);
    glm::vec3 rotateDirection(9.0f);
    glm::vec3 hitFace(9.0f);
    glm::vec3 direction(9.0f);
    const uint64_t before = Rays();
    const float angle = cam().FindAngle(RIGHT, glm::vec3(0.0f), rotateDirection, hitFace, direction);
    EXPECT_EQ(Rays() - before, c.rays) << c.name;
    EXPECT_NEAR(angle, c.angle, 1e-4f) << c.name;
    EXPECT_TRUE(Near(rotateDirection, c.rotateDirection, 1e-6f)) << c.name;
    EXPECT_TRUE(Near(direction, c.direction, 1e-5f)) << c.name;
    EXPECT_TRUE(Near(hitFace, c.hitFace, 1e-5f)) << c.name;
    rig.facings->SetActive(false);
    scene().DestroyImmediate(plate);
  }
}

TEST_F(FacingTest, FindAngleWithoutAStepSweepsNothing) {
  AddBlocker(RIGHT, {0, 1, 1});
  cam().angleRotate = 0;
  glm::vec3 rotateDirection, hitFace, direction;
  const uint64_t before = Rays();
  EXPECT_EQ(cam().FindAngle(RIGHT, glm::vec3(0.0f), rotateDirection, hitFace, direction), 0);
  EXPECT_EQ(Rays(), before);
  EXPECT_TRUE(Near(direction, RIGHT, 0));
}

namespace {

struct SearchCase {
  const char* name;
  glm::vec3 face;
  bool facings;
  float faceBlockerHalf;
  glm::vec3 lookBackAlong;  // the camera ends looking along minus this
  bool zoomsIn;
};

class MoveCameraTest : public FacingTest, public testing::WithParamInterface<SearchCase> {};

}  // namespace

TEST_P(MoveCameraTest, ABuriedCubeIsShownAlongTheFirstClearTilt) {
  const SearchCase& c = GetParam();
  if (!c.facings) cam().facings = nullptr;
  engine::SceneObject* cube = BuriedCube(c.face, c.faceBlockerHalf);
  // Start with the numbers showing: the reset inside the search hides them, the close view must
  // show them again.
  cam().ZoomInCamera();
  events.clear();
  const uint64_t before = Rays();
  cam().MoveCamera(c.face, cube);
  EXPECT_LE(Rays() - before, SEARCH_RAY_BOUND);

  EXPECT_TRUE(Near(camTransform().Forward(), -c.lookBackAlong, 1e-4f));
  const glm::vec3 probe = c.face * CUBE_SIZE;  // the empty cell in front of the visible face
  if (c.zoomsIn) {
    EXPECT_FLOAT_EQ(Size(), cam().viewAfterFindCube);
    EXPECT_TRUE(Near(glm::vec3(ScreenOf(probe), 0), glm::vec3(ScreenCentre(), 0), 0.5f));
    EXPECT_EQ(events, (std::vector<std::string>{"out", "in"}));
    EXPECT_TRUE(cam().hasZoomIn);
  } else {
    EXPECT_FLOAT_EQ(Size(), gm->orignalOrthographicSize);
    EXPECT_EQ(events, (std::vector<std::string>{"out"}));
    EXPECT_FALSE(cam().hasZoomIn);
  }
  EXPECT_FALSE(rig.plane->ActiveSelf());
  EXPECT_FALSE(rig.facings->ActiveSelf());

  // A later drag carries on from the view shown.
  const glm::vec3 forward = camTransform().Forward();
  cam().Rotate(cam().Rig(), cam().Pivot(), 0, 0);
  EXPECT_TRUE(Near(camTransform().Forward(), forward, 1e-4f));
}

namespace {
const float C10 = std::cos(glm::radians(10.0f));
const float S10 = std::sin(glm::radians(10.0f));
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveCameraTest,
    testing::Values(
        // The tilt reaches the wall on the face's side: the first pitch goes the wrong way and is
        // turned back.
        SearchCase{"BoundaryOnTheFaceSide", RIGHT, true, 0.1f, {C10, S10, 0}, true},
        // From the top a sideways tilt reaches the ceiling: no pitch can look along it.
        SearchCase{"BoundaryFromTheTop", UP, true, 0.1f, {-S10, C10, 0}, true},
        SearchCase{"EscapeWithoutBoundaries", RIGHT, false, 0.1f, {C10, S10, 0}, false},
        SearchCase{"EscapeFromTheTopWithoutBoundaries", UP, false, 0.1f, {-S10, C10, 0}, false},
        SearchCase{"EscapeForwardWithoutBoundaries", FORWARD, false, 0.1f,
                   engine::QuatFromEuler({0, 10, 0}) * FORWARD, false},
        // Nothing is clear: the face straight on.
        SearchCase{"NoWayOut", RIGHT, false, 100, RIGHT, false}),
    [](const testing::TestParamInfo<SearchCase>& p) { return std::string(p.param.name); });

TEST_F(FacingTest, TheRigHelperFitsTheWallsAroundAModel) {
  AddCube({-1, 0, 0});
  AddCube({1, 2, 0.5f});
  ASSERT_TRUE(FitFacingsToModel(rig.facings, model, 0.5f));
  engine::Bounds b;
  ASSERT_TRUE(ModelColliderBounds(model, b));
  EXPECT_TRUE(Near(b.Min(), {-1.125f, -0.125f, -0.125f}, 1e-5f));
  EXPECT_TRUE(Near(b.Max(), {1.125f, 2.125f, 0.625f}, 1e-5f));
  ASSERT_EQ(rig.facings->ChildCount(), 6u);
  rig.facings->SetActive(true);
  // Probes from inside reach a wall tagged "Face" half a unit beyond the model on every side.
  for (const glm::vec3& d : AXES) {
    engine::RaycastHit hit;
    ASSERT_TRUE(engine->Get<engine::Physics>().Raycast(engine::Ray({0, 1, 0.25f}, d), hit));
    EXPECT_TRUE(hit.object->CompareTag(CameraMovement::FACE_TAG));
    EXPECT_TRUE(Near(hit.normal, -d, 1e-6f));
    const glm::vec3 wall = glm::mix(b.Min() - 0.5f, b.Max() + 0.5f, (d + 1.0f) * 0.5f);
    EXPECT_NEAR(glm::dot(hit.point, glm::abs(d)), glm::dot(wall, glm::abs(d)), 1e-4f);
  }
  EXPECT_FALSE(FitFacingsToModel(rig.facings, scene().CreateObject("Empty"), 0.5f));
  EXPECT_EQ(rig.camera->GetChild(0), rig.plane);
}
