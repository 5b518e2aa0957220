// The replay, orbit, minimap and menu cameras: where they put themselves, what they look at, and which
// of them keep moving while the game is paused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/cinematic_camera.h"
#include "camera/menu_camera.h"
#include "camera/minimap_follow_target.h"
#include "camera/orbit_around_camera.h"
#include "platform/core/time.h"
#include "platform/input/input_test_support.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

// Adds to the input test base what the camera tests share: makers for a player and for placed
// children, and a measure of how well a camera aims.
class AuxiliaryCameraTest : public inputtest::InputTest {
  protected:
    // No test hands this object to a camera; the cameras are expected to find it by themselves.
    GameObject* Player(const Vector3& at, float yaw = 0) {
        GameObject* go = GameObject::Create("CAR_1");
        go->tag = "Player";
        go->transform()->SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
        return go;
    }
    // The position is set after parenting and is a world position, so a child of a moved parent
    // still lands exactly at the given point.
    static GameObject* Child(GameObject* parent, const std::string& name, const Vector3& at) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        go->transform()->SetPosition(at);
        return go;
    }
    // How far the camera's forward is from pointing straight at `point`, in degrees.
    static float AimError(const Transform* camera, const Vector3& point) {
        return Vector3::Angle(camera->forward(), point - camera->position());
    }
};

// ---- cinematic camera ----

TEST(CinematicCameraGoal, NarrowsWithinThirtyMetresAndWidensFarAway) {
    struct Case {
        float distance;
        float goal;
    };
    // Up to 30 m the goal stays at 30 degrees. The farther cases fit 60 - 900 / distance: 60 m
    // gives 60 - 15 = 45 and 120 m gives 60 - 7.5 = 52.5. At 30 m that formula also gives 30, so
    // the two parts meet without a jump.
    const std::vector<Case> cases = {
        {0, 30},  // at the viewpoint itself: no division by zero, the narrowest view
        {10, 30}, {30, 30}, {60, 45}, {120, 52.5f}, {3000, 59.7f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CinematicCamera::FieldOfViewGoal(c.distance), c.goal, 1e-4f) << c.distance << " m";
}

// The order of the steps is part of the test: the viewpoints are collected in the first frame, the
// player appears only later, and the zoom is measured last with game time stopped.
TEST_F(AuxiliaryCameraTest, CinematicCameraUsesTheNearestViewpointAndZoomsOnRealTime) {
    GameObject* viewpoints = GameObject::Create("CameraPositions");
    GameObject* far = Child(viewpoints, "Far", {200, 5, 0});
    GameObject* nested = Child(far, "Nested", {0, 5, 100});  // descendants count, not only children
    GameObject* hidden =
        Child(viewpoints, "Hidden", {0, 0, 91});  // nearest of all, but inactive at the start
    // Has to happen before the first frame, when the list of viewpoints is made.
    hidden->SetActive(false);
    GameObject* go = GameObject::Create("CinematicCamera");
    auto* lens = go->AddComponent<Camera>();
    auto* cinematic = go->AddComponent<CinematicCamera>();
    cinematic->CameraPositionsParent = viewpoints->transform();
    Frame();
    ASSERT_EQ(cinematic->cameraPositions.size(), 2u);
    EXPECT_EQ(cinematic->cameraPositions[0].get(), far->transform());
    EXPECT_EQ(cinematic->cameraPositions[1].get(), nested->transform());

    const Vector3 before = go->transform()->position();
    Frame();
    EXPECT_EQ(go->transform()->position(), before) << "no player yet: the camera stays";

    GameObject* player = Player({0, 0, 90});
    hidden->SetActive(true);  // read once at the start: switching it on later changes nothing
    Frame();
    // From the player at (0, 0, 90), Nested is about 11.2 m away and Far about 219 m. Hidden is
    // only 1 m away and would win if the list were read again.
    EXPECT_EQ(cinematic->target.get(), player->transform());
    EXPECT_EQ(cinematic->closestPosition.get(), nested->transform());
    EXPECT_TRUE(ApproxEqual(go->transform()->position(), nested->transform()->position()));
    EXPECT_LT(AimError(go->transform(), player->transform()->position()), 0.01f);

    // The racer 11 m away: the goal is 30 degrees, reached by easing with the real frame time, also
    // while the game is paused.
    Time::SetTimeScale(0);
    lens->fieldOfView = 60;
    Frame();
    // One frame of 0.02 s covers 2% of the gap: 60 - 30 * 0.02 = 59.4. Were the easing tied to
    // game time, the view would stay at 60 here.
    EXPECT_NEAR(lens->fieldOfView, 60 + (30 - 60) * 0.02f, 1e-3f);
    // 500 frames that each leave 98% of the gap shrink it from about 30 degrees to roughly a
    // thousandth of one, well inside the tolerance.
    Simulate(10);
    EXPECT_NEAR(lens->fieldOfView, 30, 0.5f);
}

// Both viewpoints are 10 m from the racer at the origin, so nothing but their order in the list
// can decide.
TEST_F(AuxiliaryCameraTest, CinematicCameraTieGoesToTheEarlierViewpointAndATargetOnItGivesThirtyDegrees) {
    GameObject* viewpoints = GameObject::Create("CameraPositions");
    GameObject* first = Child(viewpoints, "First", {-10, 0, 0});
    Child(viewpoints, "Second", {10, 0, 0});
    GameObject* go = GameObject::Create("CinematicCamera");
    auto* lens = go->AddComponent<Camera>();
    auto* cinematic = go->AddComponent<CinematicCamera>();
    cinematic->CameraPositionsParent = viewpoints->transform();
    Player({0, 0, 0});
    Frame();
    Frame();
    EXPECT_EQ(cinematic->closestPosition.get(), first->transform()) << "equally near: the earlier one";

    // Racer standing exactly on a viewpoint.
    cinematic->target->SetPosition({10, 0, 0});
    // Set by hand to make the next step exact: 2% of the way from 50 to 30 is 49.6.
    lens->fieldOfView = 50;
    Frame();
    EXPECT_EQ(cinematic->closestPosition->gameObject()->name, "Second");
    EXPECT_NEAR(lens->fieldOfView, 50 + (30 - 50) * 0.02f, 1e-4f) << "goal 30 at distance 0";
}

// ---- orbit camera ----

TEST_F(AuxiliaryCameraTest, OrbitCameraCirclesTheRacerAndKeepsTurningWhilePaused) {
    GameObject* go = GameObject::Create("OrbitCamera");
    auto* orbit = go->AddComponent<OrbitAroundCamera>();
    Frame();
    EXPECT_EQ(orbit->x, 0) << "no target: nothing turns";
    // The heading of 70 degrees must not show in the result; the expected offset below is turned
    // by the orbit angle alone.
    GameObject* player = Player({3, 2, -4}, 70);

    Time::SetTimeScale(0);
    Simulate(1);  // 50 frames of 0.02 s of real time
    EXPECT_EQ(orbit->target.get(), player->transform());
    EXPECT_NEAR(orbit->x, 5, 1e-3f) << "5 degrees per second of real time";
    const Quaternion r = Quaternion::Euler(0, orbit->x, 0);
    // The camera sits 1 m above the racer and 7 m back, with that offset turned about the vertical
    // axis by the 5 degrees gathered so far.
    const Vector3 expected = Vector3(3, 2, -4) + r * Vector3(0, 1, -7);
    EXPECT_TRUE(ApproxEqual(go->transform()->position(), expected, 1e-4f));
    EXPECT_LT(AimError(go->transform(), {3, 2, -4}), 0.01f);
}

// ---- minimap ----

TEST_F(AuxiliaryCameraTest, MinimapFollowsPositionAndHeadingOnlyAsItsFlagsSay) {
    struct Case {
        bool followPosition, followRotation;
        Vector3 position;
        float yaw;
    };
    const Vector3 start(1, 50, 2);
    // When the position is followed, x and z are the player's but the height is 100, neither the
    // camera's own 50 nor the player's 7.
    const std::vector<Case> cases = {
        {false, false, start, 0},
        {true, false, {30, 100, -40}, 0},
        {false, true, start, 120},
        {true, true, {30, 100, -40}, 120},
    };
    GameObject* player = Player({30, 7, -40}, 120);
    player->transform()->Rotate({10, 0, 5});  // the car's pitch and roll never tilt the map
    for (const Case& c : cases) {
        GameObject* go = GameObject::Create("MinimapCamera");
        go->transform()->SetPositionAndRotation(start, Quaternion::Euler(90, 0, 0));
        auto* follow = go->AddComponent<MinimapFollowTarget>();
        follow->followPosition = c.followPosition;
        follow->followRotation = c.followRotation;
        Frame();
        const std::string label = std::string("position ") + (c.followPosition ? "on" : "off") +
                                  ", rotation " + (c.followRotation ? "on" : "off");
        EXPECT_TRUE(ApproxEqual(go->transform()->position(), c.position, 1e-4f)) << label;
        const Vector3 e = go->transform()->eulerAngles();
        EXPECT_NEAR(e.x, 90, 0.05f) << label;
        // Compared as a difference of angles, so a heading of 359.99 counts as 0.01 away from 0
        // instead of almost a full turn.
        EXPECT_NEAR(Mathf::DeltaAngle(e.y, c.yaw), 0, 0.05f) << label;
        // Each case gets a camera of its own; the extra frame lets the old one go before the next
        // is made.
        Destroy(go);
        Frame();
    }
}

// ---- menu camera ----

class MenuCameraTest : public AuxiliaryCameraTest {
  protected:
    // The menu tests begin one frame in, with the goals already set. Those that look at the
    // settled angles run Simulate(20) first to give the easing time.
    void SetUp() override {
        car = GameObject::Create("ShowroomCar");
        go = GameObject::Create("MenuCamera");
        menu = go->AddComponent<MenuCamera>();
        menu->target = car->transform();
        Frame();  // started: touch mode, goals -4 and 18
    }
    GameObject* car = nullptr;
    GameObject* go = nullptr;
    MenuCamera* menu = nullptr;
};

TEST_F(MenuCameraTest, StartsInTouchModeEasingToAThreeQuarterView) {
    EXPECT_TRUE(menu->allowTouchOrbit);
    EXPECT_TRUE(menu->canOrbit);
    // Despite their names, velX and velY hold goal angles in degrees, not speeds; x and y ease
    // towards them.
    EXPECT_EQ(menu->velX, -4);
    EXPECT_EQ(menu->velY, 18);
    EXPECT_EQ(menu->newDistance, 5);
    Simulate(20);
    EXPECT_NEAR(menu->x, -4, 0.05f);
    EXPECT_NEAR(menu->y, 18, 0.05f);
    const Quaternion r = Quaternion::Euler(menu->y, menu->x, 0);
    // Uses the camera's current angles and distance instead of the goals, so it holds at any stage
    // of the easing. The car is at the origin, which makes the offset the whole position.
    EXPECT_TRUE(ApproxEqual(go->transform()->position(), r * Vector3(0, 0, -menu->distance), 1e-4f));
}

TEST_F(MenuCameraTest, OneFingerOrbitsTwoFingersDoNotAndTheViewEasesToTheLastGoal) {
    // Two fingers: a pinch, not a drag.
    script().TouchDown(0, {100, 100}, nextFrame());
    script().TouchDown(1, {300, 100}, nextFrame());
    Frame();
    script().TouchMove(0, {150, 120}, nextFrame());
    script().TouchMove(1, {350, 120}, nextFrame());
    Frame();
    // Both fingers moved by (50, 20). Had either been taken for a drag, the goals would have left
    // -4 and 18.
    EXPECT_FALSE(menu->orbit);
    EXPECT_EQ(menu->velX, -4);
    EXPECT_EQ(menu->velY, 18);

    // The frame after lifting the second finger leaves the first one alone at (150, 120), the
    // point from which the next move is measured.
    script().TouchUp(1, nextFrame());
    Frame();
    script().TouchMove(0, {160, 105}, nextFrame());  // 10 px right, 15 px down
    Frame();
    EXPECT_TRUE(menu->orbit);
    // Each pixel counts 120 * 0.02 = 2.4 degrees, so the yaw goal becomes -4 + 24 = 20 and the
    // pitch goal 18 + 36 = 54. Dragging down raises the pitch, and 54 is still below the limit of
    // 80.
    EXPECT_NEAR(menu->velX, -4 + 10 * 120 * 0.02f, 1e-3f);
    EXPECT_NEAR(menu->velY, 18 + 15 * 120 * 0.02f, 1e-3f);
    // Kept to show that lifting the finger leaves the goals alone while the angles go on easing
    // towards them.
    const float goalX = menu->velX, goalY = menu->velY;

    script().TouchUp(0, nextFrame());
    Frame();
    Simulate(20);
    EXPECT_EQ(menu->velX, goalX);
    EXPECT_NEAR(menu->x, goalX, 0.05f);
    EXPECT_NEAR(menu->y, goalY, 0.05f);
}

TEST_F(MenuCameraTest, OutsideTheOrbitAreaADragDoesNothingAndThePitchGoalIsLimited) {
    menu->MouseOverRectTransform(false);
    script().TouchDown(0, {100, 100}, nextFrame());
    Frame();
    script().TouchMove(0, {200, 100}, nextFrame());
    Frame();
    EXPECT_EQ(menu->velX, -4);

    menu->MouseOverRectTransform(true);
    // The finger is still down from the ignored drag. It moves 500 px down, which at 2.4 degrees
    // per pixel is 1200 degrees, far beyond the limit of 80.
    script().TouchMove(0, {200, -400}, nextFrame());  // far down: the pitch goal rises past its limit
    Frame();
    EXPECT_EQ(menu->velY, 80);
}

TEST_F(MenuCameraTest, ScrollingPastTheFarLimitIsPulledBackTheNextFrame) {
    menu->SetValues(0, 0);
    // Half a unit short of the limit of 15, so that one scroll is enough to pass it.
    menu->newDistance = 14.5f;
    script().ScrollMouse({0, -10}, nextFrame());  // away from the car
    Frame();
    EXPECT_GT(menu->newDistance, 15) << "this frame's scroll may overshoot";
    Frame();
    EXPECT_EQ(menu->newDistance, 15);
}

TEST_F(MenuCameraTest, MouseModeOrbitsOnlyWhileTheSecondaryButtonIsHeld) {
    InputSettings settings = input().settings();
    InputAxisSettings fire2;
    fire2.name = "Fire2";
    fire2.positive = KeyCode::Mouse1;
    // At 1000 per second the axis can change by 20 in a frame of 0.02 s, more than its whole
    // range, so the button acts at full strength at once.
    fire2.gravity = fire2.sensitivity = 1000;
    settings.Add(fire2);
    input().SetSettings(settings);
    // The fixture's first frame has already started the camera in touch mode, so the switch to the
    // mouse is made here.
    menu->allowTouchOrbit = false;

    script().MoveMouse({20, 0}, nextFrame());
    Frame();
    EXPECT_EQ(menu->velX, -4) << "moving without the button only moves the pointer";
    // The press gets a frame of its own, so the button is already held when the mouse moves.
    script().PressKey(KeyCode::Mouse1, nextFrame());
    Frame();
    script().MoveMouse({20, 0}, nextFrame());
    Frame();
    EXPECT_TRUE(menu->orbit);
    EXPECT_GT(menu->velX, -4);
}

TEST(MenuCameraClampAngle, BringsOneTurnBackThenLimits) {
    struct Case {
        float angle, expected;
    };
    // At most one turn is added or taken away before the limits apply: -700 becomes -340 and is
    // then held at -20, whereas two turns would have given 20. An angle of -30 is less than a full
    // turn out, so it goes straight to the limit.
    const std::vector<Case> cases = {{-370, -10}, {370, 10}, {-20, -20}, {100, 80}, {-30, -20}, {-700, -20}};
    for (const Case& c : cases) EXPECT_EQ(MenuCamera::ClampAngle(c.angle, -20, 80), c.expected) << c.angle;
}

}  // namespace
}  // namespace nl
