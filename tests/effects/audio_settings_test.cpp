// The volume settings: what the store holds, read back safely, and applied to the sound device at once.
#include "effects/audio_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_listener.h"
#include "platform/scene/scene_test_support.h"
#include "platform/storage/key_value_store.h"

namespace nl {
namespace {

class AudioSettingsTest : public scenetest::SceneTest {};

// One row per volume slider, so each test runs the same checks on all three. The lambdas in the
// table capture nothing, which is what lets them convert to plain function pointers.
struct VolumeSetting {
    std::string_view key;
    float (*read)();
    void (*write)(float);
    float (*heard)();  // what the device applies
};

const VolumeSetting kVolumeSettings[] = {
    {AudioSettings::kMasterVolumeKey, AudioSettings::MasterVolume, AudioSettings::SetMasterVolume,
     [] { return Audio().volume(); }},
    {AudioSettings::kMusicVolumeKey, AudioSettings::MusicVolume, AudioSettings::SetMusicVolume,
     [] { return Audio().groupVolume(AudioGroup::Music); }},
    {AudioSettings::kEffectsVolumeKey, AudioSettings::EffectsVolume, AudioSettings::SetEffectsVolume,
     [] { return Audio().groupVolume(AudioGroup::Effects); }},
};

TEST_F(AudioSettingsTest, StoredVolumesReadAsOneWhenAbsentAndWithinRangeWhenOdd) {
    const struct {
        const char* what;
        bool stored;
        float value, expected;
    } cases[] = {
        {"absent", false, 0, 1},  {"stored", true, 0.3f, 0.3f}, {"stored silent", true, 0, 0},
        {"too loud", true, 7, 1}, {"negative", true, -2, 0},    {"not a number", true, NAN, 1},
    };
    for (const VolumeSetting& s : kVolumeSettings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(s.key) + ", " + c.what);
            // The key is removed first, or the "absent" case would read what the last test or case
            // left behind.
            Store::DeleteKey(s.key);
            // The value goes straight into the store, past the setters and their clamping, so it
            // is the reading side that has to cope with 7, -2 and NaN.
            if (c.stored) Store::SetFloat(s.key, c.value);
            EXPECT_FLOAT_EQ(s.read(), c.expected);
        }
    }
}

TEST_F(AudioSettingsTest, SettingAVolumeStoresItAndIsHeardAtOnce) {
    for (const VolumeSetting& s : kVolumeSettings) {
        SCOPED_TRACE(std::string(s.key));
        s.write(0.4f);
        // The fallback of -1 lies outside the valid range, so a key that was never stored cannot
        // pass.
        EXPECT_FLOAT_EQ(Store::GetFloat(s.key, -1), 0.4f);
        EXPECT_FLOAT_EQ(s.heard(), 0.4f);
        s.write(3);
        EXPECT_FLOAT_EQ(Store::GetFloat(s.key, -1), 1.0f) << "clamped before it is stored";
        EXPECT_FLOAT_EQ(s.heard(), 1.0f);
        // A value other than the default and the clamped 1 is written first, so a NaN that reset
        // the volume would show.
        s.write(0.2f);
        s.write(NAN);
        EXPECT_FLOAT_EQ(Store::GetFloat(s.key, -1), 0.2f) << "NaN changes nothing";
        EXPECT_FLOAT_EQ(s.heard(), 0.2f);
    }
    // The sliders are independent of each other.
    EXPECT_FLOAT_EQ(Audio().volume(), 0.2f);
    // The loop above left all three volumes at 0.2, and the checks from here on build on that.
    EXPECT_FLOAT_EQ(Audio().groupVolume(AudioGroup::Music), 0.2f);
    AudioSettings::SetMusicVolume(0.9f);
    EXPECT_FLOAT_EQ(Audio().volume(), 0.2f);
    EXPECT_FLOAT_EQ(Audio().groupVolume(AudioGroup::Effects), 0.2f);
}

TEST_F(AudioSettingsTest, GroupVolumesCarryOverToANewDevice) {
    AudioSettings::SetMusicVolume(0.3f);
    AudioSettings::SetEffectsVolume(0.7f);
    AudioSettings::SetMasterVolume(0.5f);
    // The volumes are set on the old device first; the new one has to take them over without
    // another call to a setter.
    SetAudioDevice(engine(), std::make_unique<NullAudioDevice>());
    EXPECT_FLOAT_EQ(Audio().groupVolume(AudioGroup::Music), 0.3f);
    EXPECT_FLOAT_EQ(Audio().groupVolume(AudioGroup::Effects), 0.7f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
}

}  // namespace
}  // namespace nl
