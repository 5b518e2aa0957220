// The engine's input: key codes, the settings file and its errors, keyboard-axis smoothing, pad and mouse
// axes, exact frame timing of presses (also inside physics steps), any-key, touches and the interface
// presses they make.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input_test_support.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace nl {

// Records what a physics step sees of the Return key.
class InputStepProbe : public Behaviour {
    NL_COMPONENT(InputStepProbe, Behaviour)
  public:
    // This counts steps rather than presses: one press that two steps both saw as new would read 2
    // here. That is what lets a test tell "seen once" from "seen at all".
    int downsSeen = 0;
    int upsSeen = 0;
    int steps = 0;
    // The keys are read inside the physics step, so the answers are those a step gets, which need
    // not match what the frame around it would be told.
    void FixedUpdate() override {
        ++steps;
        if (Input::GetKeyDown(KeyCode::Return)) ++downsSeen;
        if (Input::GetKeyUp(KeyCode::Return)) ++upsSeen;
    }
};
NL_REGISTER_COMPONENT(InputStepProbe, 0)

namespace {

using inputtest::InputTest;

// Each row is checked in both directions, code to name and name to code. The joystick rows follow
// 330 + 20 * pad + button, with pad 0 standing for any pad: pad 8, button 19 gives 330 + 160 + 19
// = 509.
TEST(KeyCodes, AreTheEngineEnumerationsCodesAndNames) {
    struct Case {
        KeyCode key;
        int code;
        const char* name;
    } cases[] = {{KeyCode::Return, 13, "Return"},
                 {KeyCode::Escape, 27, "Escape"},
                 {KeyCode::Space, 32, "Space"},
                 {KeyCode::C, 99, "C"},
                 {KeyCode::E, 101, "E"},
                 {KeyCode::Q, 113, "Q"},
                 {KeyCode::V, 118, "V"},
                 {KeyCode::UpArrow, 273, "UpArrow"},
                 {KeyCode::LeftShift, 304, "LeftShift"},
                 {KeyCode::Mouse0, 323, "Mouse0"},
                 {JoystickButton(0, 0), 330, "JoystickButton0"},
                 {JoystickButton(1, 0), 350, "Joystick1Button0"},
                 {JoystickButton(1, 19), 369, "Joystick1Button19"},
                 {JoystickButton(2, 0), 370, "Joystick2Button0"},
                 {JoystickButton(8, 19), 509, "Joystick8Button19"}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.key), c.code) << c.name;
        EXPECT_EQ(KeyName(c.key), c.name);
        // This has to be an ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(KeyFromName(c.name).has_value()) << c.name;
        EXPECT_EQ(*KeyFromName(c.name), c.key) << c.name;
    }
    // Both arguments have a range that must be enforced. Unchecked, button 20 of pad 1 would come
    // out as 330 + 20 + 20 = 370, which is Joystick2Button0, and pad 9 would give 510, just past
    // the last joystick code.
    EXPECT_EQ(JoystickButton(1, 20), KeyCode::None);
    EXPECT_EQ(JoystickButton(9, 0), KeyCode::None);
    // The two shift keys have names of their own, such as LeftShift, so the bare word is no key.
    // The settings test below relies on the same name being refused.
    EXPECT_FALSE(KeyFromName("Shift").has_value());
    // A number that belongs to no key gives an empty name.
    EXPECT_EQ(KeyName(static_cast<KeyCode>(14)), "");
}

// The derived fixture adds nothing but a suite name for the tests below.
class InputServiceTest : public InputTest {};

TEST_F(InputServiceTest, TheShippedSettingsDefineEveryNameTheGameReads) {
    // The capture is there for the last check: the lookups must succeed without anything being
    // logged at any level.
    LogCapture log;
    for (const char* name : {"Vertical",
                             "Horizontal",
                             "Jump",
                             "Mouse X",
                             "Mouse Y",
                             "RT",
                             "LT",
                             "LeftAnalogHorizontal",
                             "LeftAnalogVertical",
                             "Triggers",
                             "RightAnalogHorizontal",
                             "RightAnalogVertical",
                             "B",
                             "A",
                             "Y",
                             "Start",
                             "Back",
                             "LB",
                             "RB",
                             "RightAnalogueClick"})
        EXPECT_NE(input().settings().Find(name), nullptr) << name;
    EXPECT_EQ(log.size(), 0u);
}

// Every case swaps in one bad file and expects one error that names both the file and the place in
// it, then runs a frame to show that input still works with no axes at all.
TEST_F(InputServiceTest, ABrokenOrMissingSettingsFileIsReportedAndLeavesNoAxes) {
    struct Case {
        const char* text;  // nullptr: no file at all
        // A part of the expected error, not the whole of it. Where the JSON parses, it starts with
        // the path of the offending element, so "/axes/0/dead" is the key "dead" of the first
        // entry.
        const char* message;
    } cases[] = {
        {nullptr, "cannot be read"},
        {"{\"axes\": [", "not valid JSON"},
        {"[]", "/: expected an object with \"axes\""},
        {"{\"axes\": 3}", "/axes: expected an array, got a number"},
        {"{\"axes\": [], \"buttons\": []}", "/buttons: unknown key"},
        {R"({"axes": [{"type": "keys", "positive": "A"}]})", "/axes/0: missing \"name\""},
        {R"({"axes": [{"name": "H", "positive": "A"}]})", "/axes/0: missing \"type\""},
        {R"({"axes": [{"name": "H", "type": "stick"}]})", "/axes/0/type: expected one of keys, mouse, pad"},
        {R"({"axes": [{"name": "H", "type": "keys"}]})", "/axes/0: a \"keys\" entry needs at least one"},
        {R"({"axes": [{"name": "H", "type": "keys", "positive": "Shift"}]})",
         "/axes/0/positive: \"Shift\" is not a key name"},
        {R"({"axes": [{"name": "H", "type": "keys", "positive": "A", "gravty": 3}]})",
         "/axes/0/gravty: unknown key"},
        {R"({"axes": [{"name": "H", "type": "keys", "positive": "A", "dead": 1}]})",
         "/axes/0/dead: expected a number in [0, 1)"},
        {R"({"axes": [{"name": "H", "type": "keys", "positive": "A", "gravity": -1}]})",
         "/axes/0/gravity: expected a number at least 0"},
        {R"({"axes": [{"name": "H", "type": "keys", "positive": "A", "snap": 1}]})",
         "/axes/0/snap: expected true or false"},
        {R"({"axes": [{"name": "H", "type": "mouse"}]})", "/axes/0: missing \"axis\""},
        {R"({"axes": [{"name": "H", "type": "pad", "axis": "LeftZ"}]})",
         "/axes/0/axis: expected one of LeftX"},
        {R"({"axes": [{"name": "H", "type": "pad", "axis": "LeftX", "joystick": 9}]})", "/axes/0/joystick"},
        {R"({"axes": [{"name": "A", "type": "keys", "positive": "A"}, {"name": "", "type": "keys"}]})",
         "/axes/1/name: expected a non-empty string"},
    };
    // The broken file has its own name, so the settings the fixture wrote stay as they were.
    const std::filesystem::path file = assets() / "broken_input.json";
    for (const auto& c : cases) {
        // Removing a file that does not exist is no error for the standard library, so this also
        // works on the first pass. It ensures that a case without text really finds no file.
        std::filesystem::remove(file);
        if (c.text) WriteAsset("broken_input.json", c.text);
        // A new capture for each case keeps the counts below free of errors from earlier cases.
        LogCapture log;
        EXPECT_FALSE(input().LoadSettings(file)) << c.message;
        // An ASSERT, since the next line reads the first entry and needs it to exist.
        ASSERT_EQ(log.Count(LogLevel::Error), 1u) << c.message;
        const std::string error = log.entries()[0].text;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Loading is all or nothing. In the last case the first entry is valid and only the second
        // has an empty name, yet the valid one is not kept either, nor are the axes loaded before.
        EXPECT_TRUE(input().settings().axes().empty()) << c.message;
        // The game goes on: nothing reads anything, and the missing names are not reported one by one.
        script().PressKey(KeyCode::A, nextFrame());
        Frame();
        EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
        EXPECT_FALSE(Input::GetButton("A"));
        // The count is still the single load error, although two names that are now undefined have
        // just been read. With settings that did load, an unknown name is reported, as the next
        // test shows.
        EXPECT_EQ(log.size(), 1u) << c.message;
        // The key is let go and a frame is run so that the next case does not start with A held.
        script().ReleaseKey(KeyCode::A, nextFrame());
        Frame();
    }
}

// Reading by axis, by button and by button press all share one record of reported names: three
// reads of "Steering" through two kinds of lookup leave a single error. Code that reads a misspelt
// name every frame therefore does not flood the log.
TEST_F(InputServiceTest, AnUnknownNameReadsNothingAndIsReportedOnce) {
    LogCapture log;
    EXPECT_EQ(Input::GetAxis("Steering"), 0.0f);
    EXPECT_FALSE(Input::GetButton("Steering"));
    EXPECT_FALSE(Input::GetButtonDown("Steering"));
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no axis or button named \"Steering\""));
    // The error also names the settings file, which is where the missing name would have to be
    // added.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "input_settings.json"));
}

// One keys axis (sensitivity 3, gravity 4), driven by RightArrow (positive) and LeftArrow (negative) at
// 0.02 s a frame: +0.06 a frame towards a pressed side, -0.08 a frame back to rest.
TEST_F(InputServiceTest, KeyboardAxesMoveBySensitivityFallByGravityAndSnap) {
    enum Hold { None, Right, Left, Both };
    // One stretch of frames during which the same keys stay held; a case plays its stretches in
    // order.
    struct Step {
        Hold hold;
        int frames;
    };
    // Ten frames to the right give 0.6. One frame to the left then gives 0.54, but with snap the
    // value drops to zero first and ends at -0.06. Holding both keys counts as holding neither:
    // 0.6 - 5 * 0.08 = 0.2. In the dead zone cases 0.06 is below 0.1 and reads 0, while 0.12 reads
    // as 0.12, not rescaled as pad axes are.
    struct Case {
        const char* what;
        bool snap;
        float dead;
        std::vector<Step> steps;
        // The smoothed value and the raw one after the last step. The raw value follows the held
        // keys at once and ignores both smoothing and the dead zone, so it is 1 even where the
        // smoothed value still reads 0.
        float value, raw;
    } cases[] = {
        {"rises by sensitivity", false, 0.001f, {{Right, 10}}, 0.6f, 1},
        {"stops at full", false, 0.001f, {{Right, 25}}, 1, 1},
        {"falls by gravity", false, 0.001f, {{Right, 10}, {None, 5}}, 0.2f, 0},
        {"reaches rest", false, 0.001f, {{Right, 10}, {None, 20}}, 0, 0},
        {"reverses through zero", false, 0.001f, {{Right, 10}, {Left, 1}}, 0.54f, -1},
        {"snap starts the other way from zero", true, 0.001f, {{Right, 10}, {Left, 1}}, -0.06f, -1},
        {"both keys cancel and fall back", false, 0.001f, {{Right, 10}, {Both, 5}}, 0.2f, 0},
        {"negative side", true, 0.001f, {{Left, 5}}, -0.3f, -1},
        {"dead zone", false, 0.1f, {{Right, 1}}, 0, 1},
        {"past the dead zone", false, 0.1f, {{Right, 2}}, 0.12f, 1},
    };
    for (const auto& c : cases) {
        InputSettings settings;
        InputAxisSettings axis;
        axis.name = "Steer";
        axis.positive = KeyCode::RightArrow;
        axis.negative = KeyCode::LeftArrow;
        axis.sensitivity = 3;
        axis.gravity = 4;
        axis.snap = c.snap;
        axis.dead = c.dead;
        settings.Add(axis);
        input().SetSettings(settings);
        for (const Step& s : c.steps) {
            const int f = nextFrame();
            // Both keys are put into a definite state at the start of every step, so that nothing
            // is carried over from the step before: going from Right to Left has to release the
            // right key too.
            const bool right = s.hold == Right || s.hold == Both, left = s.hold == Left || s.hold == Both;
            right ? script().PressKey(KeyCode::RightArrow, f) : script().ReleaseKey(KeyCode::RightArrow, f);
            left ? script().PressKey(KeyCode::LeftArrow, f) : script().ReleaseKey(KeyCode::LeftArrow, f);
            for (int i = 0; i < s.frames; ++i) Frame(0.02f);
        }
        // The smoothed value is a sum of many float steps and needs a tolerance; the raw one is
        // exactly -1, 0 or 1.
        EXPECT_NEAR(Input::GetAxis("Steer"), c.value, 1e-5f) << c.what;
        EXPECT_EQ(Input::GetAxisRaw("Steer"), c.raw) << c.what;
        script().ReleaseKey(KeyCode::RightArrow, nextFrame());
        script().ReleaseKey(KeyCode::LeftArrow, nextFrame());
        // Thirty frames take off up to 30 * 0.08 = 2.4, more than the full travel of 1, so the
        // axis is at rest whichever value the case ended on.
        for (int i = 0; i < 30; ++i) Frame(0.02f);  // back to rest for the next case
    }
}

TEST_F(InputServiceTest, KeyboardAxesSmoothOnRealTimeSoAPausedGameStillLetsGo) {
    script().PressKey(KeyCode::UpArrow, nextFrame());
    Simulate(0.5f);
    // The fall measured below has to start from full travel, hence the ASSERT.
    ASSERT_EQ(Input::GetAxis("Vertical"), 1.0f);
    // At time scale 0 the scaled frame time is zero. Smoothing based on it would leave the axis
    // stuck at 1 after the key is let go.
    Time::SetTimeScale(0);
    script().ReleaseKey(KeyCode::UpArrow, nextFrame());
    Simulate(0.2f);  // gravity 3: 0.6 of a unit in 0.2 s of real time
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.4f, 1e-5f);
}

// The whole press is scheduled before the first frame runs, then every frame is compared with all
// three queries, so an edge that shows up a frame early, late or twice is caught.
TEST_F(InputServiceTest, APressIsDownInItsOwnFrameOnlyAndUpInTheFrameOfTheRelease) {
    struct Case {
        const char* what;
        KeyCode key;
        int pressAt, releaseAt;  // frames after the first
    } cases[] = {{"a tap", KeyCode::Return, 2, 3},
                 {"a hold", KeyCode::Escape, 1, 4},
                 {"a mouse button", KeyCode::Mouse1, 0, 2},
                 {"a pad button by its code", JoystickButton(1, 3), 1, 3}};
    for (const auto& c : cases) {
        const int first = nextFrame();
        script().PressKey(c.key, first + c.pressAt);
        script().ReleaseKey(c.key, first + c.releaseAt);
        // The loop runs one frame past the release to show that the "up" edge goes away again.
        for (int k = 0; k <= c.releaseAt + 1; ++k) {
            Frame();
            // The key is held from the press frame up to but not including the release frame. For
            // the tap, frame 2 is both held and down, frame 3 is up and no longer held, and frame
            // 4 is none of these.
            EXPECT_EQ(Input::GetKey(c.key), k >= c.pressAt && k < c.releaseAt) << c.what << ", frame " << k;
            EXPECT_EQ(Input::GetKeyDown(c.key), k == c.pressAt) << c.what << ", frame " << k;
            EXPECT_EQ(Input::GetKeyUp(c.key), k == c.releaseAt) << c.what << ", frame " << k;
        }
    }
}

TEST_F(InputServiceTest, PadButtonsAreJoystickCodesOfTheirPadAndOfAnyPadAndNamedButtons) {
    const int f = nextFrame();
    // The last argument is the pad number. Pad 2 is used so that a reading that only looks at the
    // first pad would fail.
    script().PressPadButton(PadButton::Start, f, 2);
    script().ReleasePadButton(PadButton::Start, f + 2, 2);
    Frame();
    // Start is button 6 of a pad, so this one press shows up under two codes: 330 + 40 + 6 = 376
    // for pad 2 and 336 for any pad. Pad 1's code, 356, must stay off.
    EXPECT_TRUE(Input::GetKey(JoystickButton(2, 6)));
    EXPECT_TRUE(Input::GetKey(JoystickButton(0, 6)));  // any pad
    EXPECT_FALSE(Input::GetKey(JoystickButton(1, 6)));
    // The button named "Start" in the settings answers to the press although it came from the
    // second pad.
    EXPECT_TRUE(Input::GetButton("Start"));
    EXPECT_TRUE(Input::GetButtonDown("Start"));
    Frame();
    EXPECT_TRUE(Input::GetButton("Start"));
    EXPECT_FALSE(Input::GetButtonDown("Start"));
    Frame();
    EXPECT_FALSE(Input::GetButton("Start"));
    EXPECT_TRUE(Input::GetButtonUp("Start"));
}

TEST_F(InputServiceTest, AnyKeyDownIsTheFrameSomethingWentDown) {
    struct Case {
        const char* what;
        KeyCode key;
    } cases[] = {{"a letter", KeyCode::W},
                 {"a mouse button", KeyCode::Mouse0},
                 {"a pad button", JoystickButton(1, 0)}};
    // A frame without input comes first, to show that both queries are false at rest.
    Frame();
    EXPECT_FALSE(Input::anyKeyDown());
    EXPECT_FALSE(Input::anyKey());
    for (const auto& c : cases) {
        const int f = nextFrame();
        script().PressKey(c.key, f);
        // Releasing two frames later gives each case a press frame, a frame of plain holding and a
        // release frame, which are checked in turn.
        script().ReleaseKey(c.key, f + 2);
        Frame();
        EXPECT_TRUE(Input::anyKeyDown()) << c.what;
        EXPECT_TRUE(Input::anyKey()) << c.what;
        Frame();
        EXPECT_FALSE(Input::anyKeyDown()) << c.what << " (still held)";
        EXPECT_TRUE(Input::anyKey()) << c.what;
        Frame();
        EXPECT_FALSE(Input::anyKeyDown()) << c.what << " (released)";
        EXPECT_FALSE(Input::anyKey()) << c.what;
    }
    // A second key going down while another is held is a new press.
    const int f = nextFrame();
    script().PressKey(KeyCode::A, f);
    // D goes down while A is still held, so anyKey is true in both frames. If anyKeyDown were
    // derived from anyKey turning true, this second press would be missed.
    script().PressKey(KeyCode::D, f + 1);
    Frame();
    Frame();
    EXPECT_TRUE(Input::anyKeyDown());
}

// Frames and physics steps do not line up: a frame may hold several steps or none. A press must
// reach exactly one step in either case, and so must a release.
TEST_F(InputServiceTest, APhysicsStepSeesAPressOnceHoweverManyStepsAFrameHas) {
    auto* probe = GameObject::Create("Probe")->AddComponent<InputStepProbe>();
    struct Case {
        const char* what;
        std::vector<float> frames;  // frame lengths from the press on (0.02 s steps)
        // The total frame time divided by the 0.02 s step: 0.04 + 0.04 gives 4 steps, and 0.01 +
        // 0.01 + 0.02 gives 2. In the second case the press frame has no step, so the press has to
        // be kept until one runs, by which time the key may already be up.
        int stepsExpected;
    } cases[] = {{"two steps in the press frame", {0.04f, 0.04f}, 4},
                 {"no step in the press frame", {0.01f, 0.01f, 0.02f}, 2},
                 {"one step a frame", {0.02f, 0.02f}, 2}};
    for (const auto& c : cases) {
        // This frame runs before the counters are cleared, so any steps it brings are not counted.
        Frame(0.02f);
        probe->downsSeen = probe->upsSeen = probe->steps = 0;
        const int f = nextFrame();
        script().PressKey(KeyCode::Return, f);
        script().ReleaseKey(KeyCode::Return, f + 1);
        for (float dt : c.frames) Frame(dt);
        EXPECT_EQ(probe->steps, c.stepsExpected) << c.what;
        // Two would mean that every step of the press frame saw the press, zero that a press in a
        // frame without steps was lost.
        EXPECT_EQ(probe->downsSeen, 1) << c.what;
        EXPECT_EQ(probe->upsSeen, 1) << c.what;
    }
}

TEST_F(InputServiceTest, PadAxesHaveADeadZoneAndStillReachFullTravel) {
    struct Case {
        const char* axis;
        PadAxis padAxis;
        float raw;
        // Outside the dead zone the rest of the travel is stretched to the full range. The stick
        // rows fit a zone of 0.19: (0.595 - 0.19) / 0.81 = 0.5, and 1 stays 1. The vertical axes
        // change sign, since a pad reports down as positive, and "Triggers" joins both triggers,
        // left positive and right negative.
        float expected;
    } cases[] = {
        {"LeftAnalogHorizontal", PadAxis::LeftX, 0.1f, 0},
        {"LeftAnalogHorizontal", PadAxis::LeftX, 0.595f, 0.5f},
        {"LeftAnalogHorizontal", PadAxis::LeftX, 1, 1},
        {"LeftAnalogHorizontal", PadAxis::LeftX, -1, -1},
        {"LeftAnalogVertical", PadAxis::LeftY, 1, -1},
        {"RightAnalogVertical", PadAxis::RightY, -1, 1},
        {"RightAnalogHorizontal", PadAxis::RightX, 0.6f, 0.5061728f},
        {"RT", PadAxis::TriggerRight, 1, 1},
        {"LT", PadAxis::TriggerLeft, 0.02f, 0},
        {"Triggers", PadAxis::TriggerLeft, 1, 1},
        {"Triggers", PadAxis::TriggerRight, 1, -1},
    };
    for (const auto& c : cases) {
        script().SetPadAxis(c.padAxis, c.raw, nextFrame());
        Frame();
        EXPECT_NEAR(Input::GetAxis(c.axis), c.expected, 1e-5f) << c.axis << " at " << c.raw;
        // The pad axis goes back to zero after each case, because the next one may read the same
        // named axis or, with "Triggers", one fed by another pad axis as well.
        script().SetPadAxis(c.padAxis, 0, nextFrame());
        Frame();
        EXPECT_EQ(Input::GetAxis(c.axis), 0.0f) << c.axis << " at rest";
    }
    // Any pad moves the axes; the strongest reading wins.
    const int f = nextFrame();
    // Pad 1 alone would read 0.5 and pad 3 alone -1. The strongest is chosen by size regardless of
    // sign, and the readings are not added up, which would give -0.5.
    script().SetPadAxis(PadAxis::LeftX, 0.595f, f, 1);
    script().SetPadAxis(PadAxis::LeftX, -1, f, 3);
    Frame();
    EXPECT_NEAR(Input::GetAxis("LeftAnalogHorizontal"), -1, 1e-5f);
}

TEST_F(InputServiceTest, MouseAxesAreTheMovementOfTheFrame) {
    const int f = nextFrame();
    // Placing the pointer in the first frame is no movement: the axis reads 0 there although the
    // position is now (100, 100).
    script().SetMousePosition({100, 100}, f);
    script().MoveMouse({10, -5}, f + 1);
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    Frame();
    // The axis is the movement in pixels times 0.1, so 10 pixels read as 1 and -5 as -0.5.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 1.0f, 1e-6f);
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), -0.5f, 1e-6f);
    EXPECT_EQ(Input::mousePosition(), Vector2(110, 95));
    Frame();
    // Movement lasts for its own frame only, while the position stays where it was left.
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::mousePosition(), Vector2(110, 95));
}

TEST_F(InputServiceTest, TouchesBeginStayMoveAndEndAndTheTiltStays) {
    const int f = nextFrame();
    script().TouchDown(3, {50, 60}, f);
    script().TouchMove(3, {70, 60}, f + 2);
    script().TouchUp(3, f + 3);
    // The tilt is set once and expected in every frame below, including the last, when the touch
    // is gone.
    script().SetAcceleration({0.4f, -0.2f, -0.9f}, f);
    // One row for each frame from the touch on. The frame in which the finger lifts still lists
    // the touch, as Ended, and only the frame after has none. The delta is the movement within
    // that one frame, so it is back to zero in the Ended row.
    struct Expect {
        int count;
        TouchPhase phase;
        Vector2 position, delta;
    } frames[] = {{1, TouchPhase::Began, {50, 60}, {0, 0}},
                  {1, TouchPhase::Stationary, {50, 60}, {0, 0}},
                  {1, TouchPhase::Moved, {70, 60}, {20, 0}},
                  {1, TouchPhase::Ended, {70, 60}, {0, 0}},
                  {0, TouchPhase::Began, {}, {}}};
    for (size_t k = 0; k < std::size(frames); ++k) {
        Frame();
        ASSERT_EQ(Input::touchCount(), frames[k].count) << "frame " << k;
        EXPECT_EQ(Input::acceleration(), Vector3(0.4f, -0.2f, -0.9f)) << "frame " << k;
        // With no touch there is nothing for GetTouch(0) to return, so the other fields of the
        // last row are never compared.
        if (frames[k].count == 0) continue;
        Touch t = Input::GetTouch(0);
        EXPECT_EQ(t.fingerId, 3);
        EXPECT_EQ(t.phase, frames[k].phase) << "frame " << k;
        EXPECT_EQ(t.position, frames[k].position) << "frame " << k;
        EXPECT_EQ(t.deltaPosition, frames[k].delta) << "frame " << k;
    }
}

// A touch or a left click on a control presses it, and releasing over it clicks it.
TEST_F(InputServiceTest, TouchesAndTheLeftMouseButtonPressTheInterface) {
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<Canvas>();  // 1280x720, the reference size: pixels are layout units
    root->AddComponent<RectTransform>();
    GameObject* go = GameObject::Create("Pause");
    go->transform()->SetParent(root->transform(), false);
    auto* rect = go->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->anchoredPosition = {100, 100};
    rect->sizeDelta = {100, 100};  // 50..150 on both axes
    go->AddComponent<Image>();
    auto* button = go->AddComponent<Button>();
    // The listeners hold these by reference, so setting them to zero is enough to start each case
    // and the listeners are added only once.
    int downs = 0, ups = 0, clicks = 0;
    button->onPointerDown.AddListener([&] { ++downs; });
    button->onPointerUp.AddListener([&] { ++ups; });
    button->onClick.AddListener([&] { ++clicks; });

    // The control is chosen where the pointer goes down. A finger that slides off still gives the
    // button its pointer-up but no click, and one that comes down elsewhere gives it nothing, even
    // when lifted over the button.
    struct Case {
        const char* what;
        bool mouse;
        Vector2 down, up;
        int clicks;
    } cases[] = {{"a tap", false, {100, 100}, {100, 100}, 1},
                 {"a finger sliding off", false, {100, 100}, {400, 100}, 0},
                 {"a tap elsewhere", false, {400, 400}, {100, 100}, 0},
                 {"a left click", true, {120, 80}, {120, 80}, 1}};
    for (const auto& c : cases) {
        downs = ups = clicks = 0;
        const int f = nextFrame();
        if (c.mouse) {
            script().SetMousePosition(c.down, f);
            script().PressKey(KeyCode::Mouse0, f);
            // The mouse reaches its last position in the same frame as the release, while the
            // finger below moves one frame before it lifts.
            script().SetMousePosition(c.up, f + 2);
            script().ReleaseKey(KeyCode::Mouse0, f + 2);
        } else {
            script().TouchDown(0, c.down, f);
            script().TouchMove(0, c.up, f + 1);
            script().TouchUp(0, f + 2);
        }
        // Comparing x alone is enough for these cases, whose starting points have an x of 100, 120
        // or 400 against a right edge of 150. A new case starting above, below or left of the
        // button would need a full test.
        const bool onButton = c.down.x < 150;
        Frame();
        EXPECT_EQ(downs, onButton ? 1 : 0) << c.what;
        EXPECT_EQ(button->isPressed(), onButton) << c.what;
        Frame();
        Frame();
        // This depends on where the press began, not on where it ended.
        EXPECT_EQ(ups, onButton ? 1 : 0) << c.what;
        EXPECT_FALSE(button->isPressed()) << c.what;
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

}  // namespace
}  // namespace nl
