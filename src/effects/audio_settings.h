// The player's three volume sliders: master, music and effects. Each is a stored float of 0..1 that
// reads as 1 when it was never set; setting one writes the store and is heard at once.
#pragma once

#include <string_view>

namespace nl {

class AudioSettings {
  public:
    static constexpr std::string_view kMasterVolumeKey = "MasterVolume";
    static constexpr std::string_view kMusicVolumeKey = "MusicVolume";
    static constexpr std::string_view kEffectsVolumeKey = "EffectsVolume";

    // The stored value, 1 when absent; a stored value out of range reads clamped, a NaN as 1.
    static float MasterVolume();
    static float MusicVolume();
    static float EffectsVolume();

    // Clamped to 0..1 (NaN changes nothing), stored, and applied to the current engine's sound device.
    static void SetMasterVolume(float value);
    static void SetMusicVolume(float value);
    static void SetEffectsVolume(float value);

    // The stored music and effects volumes onto the current engine's device (the master volume is the
    // listener's, which a paused race holds at 0, so it is applied on its own by whoever owns that).
    static void ApplyGroupVolumes();
};

}  // namespace nl
