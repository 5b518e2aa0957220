// The shipped car heard through the sound card's device (OpenAL Soft's loopback output): its engine
// loop is heard from where the car stands, alone while nothing skids or burns nitro, and fades as the
// car drives away.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "control/player_control.h"
#include "effects/sound_manager.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/openal_audio_device.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/transform.h"
#include "vehicle/car_controller.h"

namespace nl {
namespace {

constexpr float kCarMixFrame = 0.02f;
constexpr int kCarMixSamples = 882;  // 0.02 s at 44.1 kHz

double ChannelRms(const std::vector<float>& mix, int channel) {
    double sum = 0;
    for (size_t i = static_cast<size_t>(channel); i < mix.size(); i += 2)
        sum += static_cast<double>(mix[i]) * mix[i];
    return std::sqrt(sum / static_cast<double>(mix.size() / 2));
}

TEST(AudioCarMixTest, TheShippedCarIsHeardFromWhereItIsAndFadesAsItDrivesOff) {
    Engine engine;
    engine.SetPhysics(CreateBulletWorld(engine));
    GameObject* ground = engine.CreateGameObject("Ground");
    ground->SetLayer(LayerMask::NameToLayer("Ground"));
    const float h = 500;
    ground->AddComponent<MeshCollider>()->SetMesh({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                                                  {0, 1, 2, 0, 2, 3});

    OpenAlOptions options;
    options.loopback = true;
    std::string error;
    auto created = CreateOpenAlAudioDevice(options, error);
    ASSERT_NE(created, nullptr) << error;
    OpenAlAudioDevice& device = *created;
    SetAudioDevice(engine, std::move(created));

    // The listener looks along +z; the car stands to its right and drives away from it along +z.
    GameObject* ears = engine.CreateGameObject("Ears");
    ears->AddComponent<AudioListener>();
    GameObject* original = engine.resources().LoadTemplate("PlayerVehicles/CAR_1", &error);
    ASSERT_NE(original, nullptr) << error;
    GameObject* car = engine.Instantiate(original, Vector3(6, 0.05f, 0), Quaternion::identity);
    auto* controller = car->GetComponent<Car_Controller>();
    ASSERT_NE(controller, nullptr);
    controller->controllable = true;
    if (auto* player = car->GetComponent<PlayerControl>()) player->SetEnabled(false);

    std::vector<float> mix(static_cast<size_t>(kCarMixSamples) * 2);
    auto run = [&](float seconds, float throttle) {
        std::vector<float> all;
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kCarMixFrame)); ++i) {
            controller->motorInput = throttle;
            engine.RunFrame(kCarMixFrame);
            device.RenderLoopback(mix.data(), kCarMixSamples);
            all.insert(all.end(), mix.begin(), mix.end());
        }
        return all;
    };
    run(1, 0);
    AudioSource* engineSound = controller->engineAudioSource.get();
    ASSERT_NE(engineSound, nullptr);
    ASSERT_TRUE(engineSound->clip) << "the template names an engine loop";
    EXPECT_TRUE(device.HasVoice(*engineSound));
    const auto idle = run(0.5f, 0);
    const double left = ChannelRms(idle, 0), right = ChannelRms(idle, 1);
    EXPECT_GT(right, 0.01) << "the engine is heard";
    EXPECT_GT(right, left * 1.3) << "from the right, where the car is";
    // Standing still nothing skids and no nitro burns: only the engine has a voice.
    EXPECT_EQ(device.voicesInUse(), 1);

    run(4, 1);
    const auto away = run(0.5f, 1);
    EXPECT_GT(car->transform()->position().z, 20) << "the car drove off";
    EXPECT_LT(ChannelRms(away, 0) + ChannelRms(away, 1), (left + right) * 0.8) << "further away is quieter";
}

}  // namespace
}  // namespace nl
