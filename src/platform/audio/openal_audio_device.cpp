/*
 * Plays an engine's sounds through OpenAL, keeping a list of sounds that may outnumber the voices.
 * OnEvent only edits that list and frees voices; Render, through Sync, is what starts sounds. Each
 * Sync drops dead entries, rates the rest, gives voices to the most important and starts a newly
 * voiced sound where its clock stands. Static clips share cached buffers, while a streamed voice
 * owns a decoder and a queue that Sync keeps filled. OpenAL calls need this device's context
 * current, and buffers must leave their voice before they are deleted.
 */
#include "platform/audio/openal_audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
// The decoder itself is in the stb library; only its declarations are wanted here.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

namespace {

// The fixed size of the buffer array in Stream; OpenStream clamps the requested count to it.
constexpr int kMaxStreamBuffers = 16;
// A sound that already has a voice keeps it against a newcomer up to this much louder, so two sounds
// of about the same loudness do not take the voice from each other frame after frame.
constexpr float kKeepVoiceBonus = 1.25f;
// Without a listener in the scene, looking for one again every frame would walk every object.
constexpr int kListenerRetryFrames = 15;
// Quieter than this (-80 dB) is silence: a skid loop at volume 0 or a nitro loop faded out needs no voice.
constexpr float kInaudible = 1e-4f;
// Dead clips' buffers are given back to the card this often.
constexpr int kPruneFrames = 300;

// The decoder and queue behind one streamed voice. It owns both the stb_vorbis handle and the
// OpenAL buffers, so it cannot be copied, and it must be destroyed while the context is current
// and after its buffers have been taken off the voice.
struct Stream {
    stb_vorbis* vorbis = nullptr;
    int channels = 1;  // as queued: 1 (positioned) or 2
    int frequency = 44100;
    ALenum format = AL_FORMAT_MONO16;
    ALuint buffers[kMaxStreamBuffers] = {};
    int bufferCount = 0;
    bool loop = false;
    bool ended = false;  // nothing more to queue
    // Holds one buffer's worth of interleaved samples, reused by each Fill.
    std::vector<int16_t> scratch;

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (vorbis) stb_vorbis_close(vorbis);
        if (bufferCount) alDeleteBuffers(bufferCount, buffers);
    }
};

// One OpenAL source, created with the device and reused for different sounds. `busy` is set only
// once a start has succeeded, and `stream` is empty while a static clip plays.
struct Voice {
    ALuint id = 0;
    bool busy = false;
    std::unique_ptr<Stream> stream;
    // What the card was last told, so unchanged values are not sent again each frame.
    float gain = -1, pitch = -1;
    Vector3 position{NAN, NAN, NAN};
    int looping = -1;

    // Resets the cache to values no real setting can equal, since gain and pitch are positive when
    // applied and NaN differs even from itself. The next Apply therefore sends everything, which
    // matters when the voice passes to another sound.
    void Forget() {
        gain = pitch = -1;
        position = Vector3(NAN, NAN, NAN);
        looping = -1;
    }
};

// One sound that should be heard, with or without a voice: either a source's own clip or a single
// one-shot. `voice` indexes Impl::voices and is -1 when it has none. The ids are stored beside the
// references so that events can be matched by comparing numbers.
struct Sound {
    Ref<AudioSource> source;
    uint64_t sourceId = 0;
    Ref<AudioClip> clip;
    uint64_t clipId = 0;
    bool oneShot = false;
    float volumeScale = 1;
    float elapsed = 0;  ///< s into a one-shot (a source's own clip follows the source's clock)
    bool paused = false;
    bool finished = false;  // played to its end (or cannot play); waits for its source to say so
    int voice = -1;
    // Worked out each frame.
    bool wanted = false;
    bool music = false;
    int priority = 128;
    float loudness = 0;   // at the listener, before the master volume
    Vector3 panPosition;  // in the card's listener frame
};

// The uploaded samples of one clip. Mono and stereo copies are made separately on first need, so a
// clip used both in 2D and in 3D can hold both. Streamed clips use an entry only to remember a
// failure.
struct ClipBuffers {
    Ref<AudioClip> clip;
    ALuint mono = 0;
    ALuint stereo = 0;
    bool failed = false;  // said once; not tried again
};

std::string AlErrorText(ALenum e) {
    switch (e) {
        case AL_INVALID_NAME:
            return "invalid name";
        case AL_INVALID_ENUM:
            return "invalid enum";
        case AL_INVALID_VALUE:
            return "invalid value";
        case AL_INVALID_OPERATION:
            return "invalid operation";
        case AL_OUT_OF_MEMORY:
            return "out of memory";
        default:
            return "error " + std::to_string(e);
    }
}

std::string ClipLabel(const AudioClip& c) {
    return "sound \"" + c.name + "\"" + (c.streamed() ? " (" + c.streamFile.string() + ")" : std::string());
}

}  // namespace

// The state behind the device. Indexes into `voices` stay valid because that list is not changed
// after creation, but `sounds` is reordered by Remove, so the indexes in `order` hold only within
// the Sync that wrote them.
struct OpenAlAudioDevice::Impl {
    OpenAlOptions options;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string name;
    bool hasRadius = false;
    std::vector<Voice> voices;
    std::vector<Sound> sounds;
    std::vector<int> order;
    std::unordered_map<uint64_t, ClipBuffers> buffers;
    Ref<AudioListener> listener;
    int listenerRetry = 0;
    int frame = 0;

    ~Impl() {
        // Creation can fail before there is a context; then at most the device has to be closed.
        if (!context) {
            if (device) alcCloseDevice(device);
            return;
        }
        MakeCurrent();
        for (Voice& v : voices) {
            // Each voice is stopped and its buffers detached before anything is deleted, because
            // OpenAL refuses to delete a buffer that is still attached to a source. The shared
            // clip buffers can go only after this loop.
            alSourceStop(v.id);
            alSourcei(v.id, AL_BUFFER, 0);
            v.stream.reset();
            alDeleteSources(1, &v.id);
        }
        for (auto& [id, b] : buffers) {
            if (b.mono) alDeleteBuffers(1, &b.mono);
            if (b.stereo) alDeleteBuffers(1, &b.stereo);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    // Several devices may live at once (tests); OpenAL has one current context per process.
    void MakeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // Finds the entry for a source's own clip. Play reuses an existing entry, so there is at most
    // one per source.
    Sound* FindMain(uint64_t sourceId) {
        for (Sound& s : sounds)
            if (!s.oneShot && s.sourceId == sourceId) return &s;
        return nullptr;
    }

    // Takes the voice away but keeps the sound in the list, so it can get a voice again later.
    // Setting the buffer to 0 also empties a stream's queue, which has to happen before the stream
    // deletes those buffers.
    void ReleaseVoice(Sound& s) {
        if (s.voice < 0) return;
        Voice& v = voices[static_cast<size_t>(s.voice)];
        alSourceStop(v.id);
        alSourcei(v.id, AL_BUFFER, 0);
        v.stream.reset();
        v.busy = false;
        v.Forget();
        s.voice = -1;
    }

    // Fills the gap with the last entry instead of shifting the rest, so order is not kept and
    // references to entries become stale. Loops that remove several entries run from the back: the
    // one moved into slot i has then already been visited.
    void Remove(size_t i) {
        ReleaseVoice(sounds[i]);
        if (i + 1 != sounds.size()) sounds[i] = std::move(sounds.back());
        sounds.pop_back();
    }

    // Finds or creates the cache entry under the clip's instance id. The reference to the clip is
    // what later tells Prune whether the clip still exists.
    ClipBuffers& EntryFor(const AudioClip& c, uint64_t id) {
        auto [it, fresh] = buffers.try_emplace(id);
        if (fresh) it->second.clip = Ref<AudioClip>(const_cast<AudioClip*>(&c));
        return it->second;
    }

    // Marks the clip so that later starts give up at once, and logs only the first failure rather
    // than one per attempt.
    void Fail(ClipBuffers& entry, const AudioClip& c, const std::string& why) {
        if (!entry.failed) Log::Error(ClipLabel(c) + " cannot play: " + why);
        entry.failed = true;
    }

    // The card's copy of a static clip: mono (a mix of every channel) or its first two channels.
    ALuint StaticBuffer(const AudioClip& c, uint64_t id, bool mono) {
        ClipBuffers& entry = EntryFor(c, id);
        if (entry.failed) return 0;
        // A one-channel clip uses the mono slot whatever was asked for, so its 2D and 3D uses
        // share one buffer.
        if (c.channels == 1) mono = true;
        ALuint& slot = mono ? entry.mono : entry.stereo;
        if (slot) return slot;
        const size_t frames = static_cast<size_t>(std::max(c.samples, 0));
        const size_t ch = static_cast<size_t>(std::max(c.channels, 1));
        if (frames == 0 || c.frequency < 1 || c.data.size() < frames * ch) {
            Fail(entry, c, frames == 0 ? "it has no samples" : "it holds fewer samples than its length says");
            return 0;
        }
        const size_t outCh = mono ? 1 : 2;
        std::vector<int16_t> pcm(frames * outCh);
        auto toPcm = [](float v) {
            // Scaling by 32767 maps -1..1 to -32767..32767, which fits 16 bits at both ends.
            // Non-finite samples become silence, and louder ones are cut off at full scale.
            v = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
            return static_cast<int16_t>(std::lrint(v * 32767.0f));
        };
        for (size_t f = 0; f < frames; ++f) {
            const float* in = c.data.data() + f * ch;
            if (mono) {
                float sum = 0;
                for (size_t k = 0; k < ch; ++k) sum += in[k];
                // Dividing by the channel count keeps the mix in range: 0.8 on the left and 0.4 on
                // the right give 0.6.
                pcm[f] = toPcm(sum / static_cast<float>(ch));
            } else {
                pcm[2 * f] = toPcm(in[0]);
                pcm[2 * f + 1] = toPcm(in[1]);
            }
        }
        // Clears any older error, so the check after the upload reports only this upload.
        alGetError();
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), c.frequency);
        if (ALenum e = alGetError(); e != AL_NO_ERROR) {
            if (b) alDeleteBuffers(1, &b);
            // Deleting the buffer may raise an error of its own, which must not be left for the
            // next check to find.
            alGetError();
            Fail(entry, c, "the sound card refused its samples (" + AlErrorText(e) + ")");
            return 0;
        }
        slot = b;
        return b;
    }

    // Decodes the next piece of a stream into `buffer`; false when there is nothing more.
    bool Fill(Stream& st, ALuint buffer) {
        // Once the end is reached no more is decoded. The last piece may be shorter than a full
        // buffer and is still queued; the call after it returns false.
        if (st.ended) return false;
        const int want = options.streamBufferFrames;
        int frames = 0;
        bool rewound = false;
        while (frames < want) {
            // The decoder takes its room in single values but returns frames per channel. With
            // 4096 stereo frames wanted and 1000 already decoded, it writes from value 2000 on and
            // may fill 6192 more.
            const int got = stb_vorbis_get_samples_short_interleaved(
                st.vorbis, st.channels, st.scratch.data() + static_cast<size_t>(frames) * st.channels,
                (want - frames) * st.channels);
            if (got > 0) {
                frames += got;
                rewound = false;
                continue;
            }
            // A file that gives nothing right after a rewind has nothing at all to loop.
            if (!st.loop || rewound || !stb_vorbis_seek_start(st.vorbis)) {
                st.ended = true;
                break;
            }
            // After a rewind the loop goes on filling the same buffer, so the end and the
            // beginning of a looped file meet inside one buffer without a gap.
            rewound = true;
        }
        if (frames == 0) return false;
        alBufferData(buffer, st.format, st.scratch.data(),
                     static_cast<ALsizei>(static_cast<size_t>(frames) * st.channels * sizeof(int16_t)),
                     st.frequency);
        return true;
    }

    // Opens a fresh decoder for each start, so two voices can play the same file at different
    // positions. A failed open marks the clip's entry, and the file is not tried again.
    std::unique_ptr<Stream> OpenStream(const AudioClip& c, ClipBuffers& entry, bool mono, bool loop,
                                       float offset) {
        int code = 0;
        stb_vorbis* vorbis = stb_vorbis_open_filename(c.streamFile.c_str(), &code, nullptr);
        if (!vorbis) {
            Fail(entry, c,
                 code == VORBIS_file_open_failure
                     ? "the file cannot be opened"
                     : "the file is not Ogg Vorbis any more (error " + std::to_string(code) + ")");
            return nullptr;
        }
        auto st = std::make_unique<Stream>();
        // From here the Stream owns the decoder and closes it on any way out.
        st->vorbis = vorbis;
        const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
        st->channels = (mono || info.channels == 1) ? 1 : 2;
        st->format = st->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        st->frequency = static_cast<int>(info.sample_rate);
        st->loop = loop;
        st->scratch.resize(static_cast<size_t>(options.streamBufferFrames) * st->channels);
        if (offset > 0) {
            // The seek counts sample frames: 2.5 s at 44100 Hz is frame 110250. If the seek fails,
            // the stream plays from its beginning.
            const auto at = static_cast<unsigned int>(offset * static_cast<float>(info.sample_rate));
            if (!stb_vorbis_seek(vorbis, at)) stb_vorbis_seek_start(vorbis);
        }
        // At least two buffers are needed, so that one can play while the other is refilled.
        st->bufferCount = std::clamp(options.streamBufferCount, 2, kMaxStreamBuffers);
        alGenBuffers(st->bufferCount, st->buffers);
        return st;
    }

    // Starts `s` on voice `k` where its clock says it is. False when the sound cannot play at all.
    bool Start(Sound& s, int k, const AudioSource& src, const AudioClip& c) {
        Voice& v = voices[static_cast<size_t>(k)];
        // OpenAL places only mono buffers in space and plays stereo ones as they are, so a sound
        // with any 3D share needs the mono form. The choice is made once per start.
        const bool mono = src.spatialBlend > 0;
        const float offset = s.oneShot ? s.elapsed : src.time();
        const bool loop = !s.oneShot && src.loop;
        // A sound played once whose clock has reached the clip's length has nothing left; this
        // also turns away clips of length 0. The caller then marks it finished.
        if (!loop && offset >= c.length()) return false;
        v.Forget();
        if (c.streamed()) {
            ClipBuffers& entry = EntryFor(c, s.clipId);
            if (entry.failed) return false;
            auto st = OpenStream(c, entry, mono, loop, offset);
            if (!st) return false;
            int queued = 0;
            for (int i = 0; i < st->bufferCount; ++i) {
                // A short file may end before every buffer is used. The spare ones stay out of the
                // queue, but the Stream still deletes them.
                if (!Fill(*st, st->buffers[i])) break;
                alSourceQueueBuffers(v.id, 1, &st->buffers[i]);
                ++queued;
            }
            if (queued == 0) return false;
            // OpenAL's own looping would repeat the queued buffers instead of the file, so it
            // stays off and Fill does the looping by rewinding.
            alSourcei(v.id, AL_LOOPING, AL_FALSE);
            v.looping = 0;
            v.stream = std::move(st);
        } else {
            const ALuint b = StaticBuffer(c, s.clipId, mono);
            if (!b) return false;
            alSourcei(v.id, AL_BUFFER, static_cast<ALint>(b));
            alSourcei(v.id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
            v.looping = loop;
            // A sound that waited without a voice joins at its current position rather than at its
            // beginning.
            if (offset > 0) alSourcef(v.id, AL_SEC_OFFSET, offset);
        }
        v.busy = true;
        s.voice = k;
        // Gain, pitch and position are set before playing starts, so the first samples do not come
        // out with the voice's previous settings.
        Apply(s, src);
        alSourcePlay(v.id);
        return true;
    }

    void Apply(const Sound& s, const AudioSource& src) {
        Voice& v = voices[static_cast<size_t>(s.voice)];
        const float gain = s.loudness;
        if (gain != v.gain) alSourcef(v.id, AL_GAIN, v.gain = gain);
        // OpenAL needs a pitch above zero. Sources with pitch 0 or less are not wanted and get no
        // voice, so the floor only matters for tiny positive values.
        const float pitch = std::max(src.pitch, 0.01f);
        if (pitch != v.pitch) alSourcef(v.id, AL_PITCH, v.pitch = pitch);
        const Vector3& p = s.panPosition;
        if (!(p.x == v.position.x && p.y == v.position.y && p.z == v.position.z)) {
            v.position = p;
            alSource3f(v.id, AL_POSITION, p.x, p.y, p.z);
        }
        if (v.stream) {
            // Takes effect when the decoder next reaches the end of the file, so looping can be
            // switched while the stream plays.
            v.stream->loop = !s.oneShot && src.loop;
        } else {
            const int loop = !s.oneShot && src.loop;
            if (loop != v.looping) alSourcei(v.id, AL_LOOPING, (v.looping = loop) ? AL_TRUE : AL_FALSE);
        }
    }

    // Moves a streamed voice's queue along; false once the stream has played out.
    bool Refill(Voice& v) {
        Stream& st = *v.stream;
        ALint processed = 0;
        alGetSourcei(v.id, AL_BUFFERS_PROCESSED, &processed);
        // Each played buffer is taken off, refilled and put back at the end of the queue. When
        // Fill has no more data the buffer stays out, so the queue shrinks until it is empty.
        for (; processed > 0; --processed) {
            ALuint b = 0;
            alSourceUnqueueBuffers(v.id, 1, &b);
            if (Fill(st, b)) alSourceQueueBuffers(v.id, 1, &b);
        }
        ALint queued = 0, state = 0;
        alGetSourcei(v.id, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(v.id, AL_SOURCE_STATE, &state);
        // An empty queue marks the end, not the stopped state, because a voice also stops when it
        // merely runs out of queued data.
        if (queued == 0) return false;
        // The queue ran dry before this frame came (a long frame): carry on from what is queued.
        if (state == AL_STOPPED) alSourcePlay(v.id);
        return true;
    }

    // Keeps the known listener while it is usable. One that was switched off is replaced at once,
    // but when none is known the search runs and then pauses for kListenerRetryFrames frames
    // before the next one.
    void FindListener() {
        AudioListener* l = listener.get();
        if (l && l->isActiveAndEnabled()) return;
        if (l || listenerRetry <= 0) {
            listener = AudioListener::main();
            listenerRetry = kListenerRetryFrames;
        } else {
            --listenerRetry;
        }
    }

    // One frame of mixing decisions, in a fixed order: drop and rate the sounds, choose the
    // winners, free the losers' voices, then update or start the winners. Voices must be freed
    // before any start, or a new winner could find none.
    void Sync(float masterVolume, const AudioDevice& device) {
        MakeCurrent();
        // Holds back the changes below until alProcessUpdatesSOFT, so the card takes the whole
        // frame's settings together.
        alDeferUpdatesSOFT();
        FindListener();
        Vector3 listenerPos;
        Quaternion toListener = Quaternion::identity;
        if (AudioListener* l = listener.get(); l && l->isActiveAndEnabled() && l->gameObject()) {
            listenerPos = l->transform()->position();
            toListener = Quaternion::Inverse(l->transform()->rotation());
        }
        const float dt = Time::deltaTime();

        for (size_t i = sounds.size(); i-- > 0;) {
            Sound& s = sounds[i];
            AudioSource* src = s.source.get();
            AudioClip* c = s.clip.get();
            if (!src || !c) {
                Remove(i);
                continue;
            }
            // A one-shot's clock runs here even without a voice, so it can join partway through. A
            // negative pitch holds it, as it does in the source.
            if (s.oneShot) s.elapsed += dt * std::max(src->pitch, 0.0f);
            if (s.voice >= 0) {
                Voice& v = voices[static_cast<size_t>(s.voice)];
                bool playing;
                if (v.stream) {
                    playing = Refill(v);
                } else {
                    ALint state = 0;
                    alGetSourcei(v.id, AL_SOURCE_STATE, &state);
                    // A looping voice does not stop by itself, so for a static clip the stopped
                    // state means it has played to its end.
                    playing = state != AL_STOPPED;
                }
                if (!playing) {
                    if (s.oneShot) {
                        Remove(i);
                        continue;
                    }
                    // The source's own entry stays in the list, marked finished, until the source
                    // sends End or Stop or plays again. Without the mark it would be given a voice
                    // again next frame.
                    ReleaseVoice(s);
                    s.finished = true;
                }
            }
            Evaluate(s, *src, device, listenerPos, toListener);
        }

        // The most important sounds get the voices: first take voices from the ones that lost theirs.
        order.clear();
        for (size_t i = 0; i < sounds.size(); ++i)
            if (sounds[i].wanted) order.push_back(static_cast<int>(i));
        const size_t winners = std::min(order.size(), voices.size());
        auto better = [this](int a, int b) {
            const Sound& x = sounds[static_cast<size_t>(a)];
            const Sound& y = sounds[static_cast<size_t>(b)];
            if (x.music != y.music) return x.music;
            if (x.priority != y.priority) return x.priority < y.priority;
            // With the bonus of 1.25, a sound at 0.40 that has a voice counts as 0.50: a newcomer
            // at 0.45 does not replace it, but one at 0.55 does.
            const float lx = x.loudness * (x.voice >= 0 ? kKeepVoiceBonus : 1.0f);
            const float ly = y.loudness * (y.voice >= 0 ? kKeepVoiceBonus : 1.0f);
            if (lx != ly) return lx > ly;
            // The index settles exact ties, so the comparison gives a definite order.
            return a < b;
        };
        // Only the split matters, not the order within it. With 40 wanted sounds and 32 voices,
        // the 8 least important end up behind position 32 and lose their voices.
        if (winners < order.size())
            std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(winners), order.end(),
                             better);
        for (size_t j = winners; j < order.size(); ++j) ReleaseVoice(sounds[static_cast<size_t>(order[j])]);
        for (Sound& s : sounds)
            if (!s.wanted && s.voice >= 0) ReleaseVoice(s);
        // Runs forward once over the voices. A failed start leaves its voice not busy, so the next
        // winner tries the same one.
        size_t nextFree = 0;
        for (size_t j = 0; j < winners; ++j) {
            Sound& s = sounds[static_cast<size_t>(order[j])];
            AudioSource* src = s.source.get();
            if (s.voice >= 0) {
                Apply(s, *src);
                continue;
            }
            while (nextFree < voices.size() && voices[nextFree].busy) ++nextFree;
            if (nextFree == voices.size()) break;
            if (!Start(s, static_cast<int>(nextFree), *src, *s.clip.get())) {
                // Nothing to play (a broken clip, or its clock is past the end): it waits silently
                // for its source to finish it.
                Voice& v = voices[nextFree];
                alSourceStop(v.id);
                alSourcei(v.id, AL_BUFFER, 0);
                s.finished = true;
            }
        }
        // The master volume is applied to the listener and kept out of each sound's loudness, so
        // turning it down to 0 does not take voices away and turning it up again restarts nothing.
        alListenerf(AL_GAIN, masterVolume);
        alProcessUpdatesSOFT();

        if (++frame % kPruneFrames == 0) Prune();
    }

    // Works out a sound's loudness, direction and whether it deserves a voice this frame. It
    // touches no voice itself; Sync acts on the results.
    void Evaluate(Sound& s, const AudioSource& src, const AudioDevice& device, const Vector3& listenerPos,
                  const Quaternion& toListener) {
        s.music = src.outputGroup == AudioGroup::Music;
        s.priority = src.priority;
        const float blend = std::isfinite(src.spatialBlend) ? std::clamp(src.spatialBlend, 0.0f, 1.0f) : 0.0f;
        float attenuation = 1;
        Vector3 pan;
        if (blend > 0 && src.gameObject()) {
            // Turns the offset to the source into the listener's own axes, which is why the voices
            // can be set up as relative to the listener.
            const Vector3 local = toListener * (src.transform()->position() - listenerPos);
            const float d = local.magnitude();
            // The lower limit avoids dividing by zero when a source sits on the listener, and the
            // next line keeps the clamp range in order even if the maximum is set below the
            // minimum.
            const float minD = std::max(src.minDistance, 1e-3f);
            const float maxD = std::max(src.maxDistance, minD);
            // Full volume up to the minimum distance, then falling as minimum / distance. With
            // minimum 1 and distance 4, blend 1 gives 0.25 and blend 0.5 gives 0.5 + 0.5 × 0.25 =
            // 0.625. Past the maximum distance the value stays constant instead of reaching 0.
            attenuation = 1 - blend + blend * (minD / std::clamp(d, minD, maxD));
            if (d > 1e-4f) {
                // The card's frame looks down -z; ours looks along +z.
                const Vector3 dir(local.x / d, local.y / d, -local.z / d);
                // Inside the source radius (1) a sound spreads out, all round at the centre; far
                // outside it is a point. Blend 1 puts it far out, blend 0 at the centre.
                const float spreadDistance =
                    hasRadius ? blend / std::max(1 - blend, 1e-3f) : (blend >= 0.5f ? 1.0f : 0.0f);
                // With radius support, blend 0.5 gives distance 1, right on the radius, 0.75 gives
                // 3 and 1 gives 1000. Without it, the sound is either at the centre or fully to
                // its side, switching at blend 0.5. Loudness is unaffected, since the card's
                // distance model is off.
                pan = dir * spreadDistance;
            }
        }
        float scale = s.oneShot ? s.volumeScale : 1.0f;
        if (!std::isfinite(scale)) scale = 0;
        s.loudness = src.mute ? 0 : device.groupVolume(src.outputGroup) * src.volume() * scale * attenuation;
        s.panPosition = pan;
        // Muted, paused, inaudible or held sounds give up their voice while their entry stays, and
        // they restart from their clock when wanted again. A NaN pitch or loudness fails its
        // comparison and counts as not wanted.
        s.wanted =
            !s.paused && !s.finished && src.pitch > 0 && s.loudness > kInaudible && src.isActiveAndEnabled();
    }

    // Frees the buffers of clips that no longer exist. It has to run at the end of Sync, after
    // sounds with dead clips have been removed and their voices detached.
    void Prune() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.get()) {
                ++it;
                continue;
            }
            // Sounds of a dead clip were dropped this frame, so nothing holds these any more.
            if (it->second.mono) alDeleteBuffers(1, &it->second.mono);
            if (it->second.stereo) alDeleteBuffers(1, &it->second.stereo);
            it = buffers.erase(it);
        }
    }
};

OpenAlAudioDevice::OpenAlAudioDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OpenAlAudioDevice::~OpenAlAudioDevice() = default;

void OpenAlAudioDevice::OnEvent(AudioEvent::Kind kind, const AudioSource& source, const AudioClip* clip,
                                float volumeScale) {
    if (!clip) return;
    Impl& m = *impl_;
    // Removing a sound or releasing its voice makes OpenAL calls, so the context has to be current
    // before the switch.
    m.MakeCurrent();
    const uint64_t id = source.instanceId();
    auto& sounds = m.sounds;
    switch (kind) {
        // Only records the sound; the next Sync gives it a voice if it ranks high enough. Playing
        // again reuses the entry and releases its voice, which makes Sync start it afresh from the
        // source's clock.
        case AudioEvent::Kind::Play: {
            Sound* s = m.FindMain(id);
            if (!s) {
                s = &sounds.emplace_back();
                s->source = Ref<AudioSource>(const_cast<AudioSource*>(&source));
                s->sourceId = id;
            }
            m.ReleaseVoice(*s);
            if (s->clipId != clip->instanceId()) s->clip = Ref<AudioClip>(const_cast<AudioClip*>(clip));
            s->clipId = clip->instanceId();
            s->paused = false;
            s->finished = false;
            break;
        }
        case AudioEvent::Kind::Stop:
            // Stop removes the source's own clip and its one-shots, while End below leaves the
            // one-shots playing.
            for (size_t i = sounds.size(); i-- > 0;)
                if (sounds[i].sourceId == id) m.Remove(i);
            break;
        case AudioEvent::Kind::End:
            for (size_t i = sounds.size(); i-- > 0;)
                if (sounds[i].sourceId == id && !sounds[i].oneShot) m.Remove(i);
            break;
        case AudioEvent::Kind::Pause:
        case AudioEvent::Kind::UnPause:
            // Pausing affects only the source's own clip. Sync then takes its voice away, and
            // after UnPause it starts again at the source's time.
            if (Sound* s = m.FindMain(id)) s->paused = kind == AudioEvent::Kind::Pause;
            break;
        case AudioEvent::Kind::OneShot: {
            // Each one-shot gets its own entry, so the same clip can overlap itself on one source.
            Sound& s = sounds.emplace_back();
            s.source = Ref<AudioSource>(const_cast<AudioSource*>(&source));
            s.sourceId = id;
            s.clip = Ref<AudioClip>(const_cast<AudioClip*>(clip));
            s.clipId = clip->instanceId();
            s.oneShot = true;
            s.volumeScale = volumeScale;
            break;
        }
        case AudioEvent::Kind::OneShotEnd:
            for (size_t i = 0; i < sounds.size(); ++i)
                if (sounds[i].oneShot && sounds[i].sourceId == id && sounds[i].clipId == clip->instanceId()) {
                    // One event removes one entry: two overlapping copies of a clip need two
                    // OneShotEnd events.
                    m.Remove(i);
                    break;
                }
            break;
    }
}

void OpenAlAudioDevice::Render() {
    impl_->Sync(volume(), *this);
}

// Mixes the next `frames` frames into `out` when the device was created for loopback. The format
// is interleaved stereo float, so `out` needs room for 2 × frames values.
bool OpenAlAudioDevice::RenderLoopback(float* out, int frames) {
    if (!impl_->options.loopback || frames < 0) return false;
    alcRenderSamplesSOFT(impl_->device, out, frames);
    return true;
}

const std::string& OpenAlAudioDevice::deviceName() const {
    return impl_->name;
}
int OpenAlAudioDevice::voiceCount() const {
    return static_cast<int>(impl_->voices.size());
}
int OpenAlAudioDevice::voicesInUse() const {
    return static_cast<int>(
        std::count_if(impl_->voices.begin(), impl_->voices.end(), [](const Voice& v) { return v.busy; }));
}
int OpenAlAudioDevice::soundCount() const {
    return static_cast<int>(impl_->sounds.size());
}

// Looks only at the source's own clip, not its one-shots. False can also mean that the sound is
// known but has no voice at the moment.
bool OpenAlAudioDevice::HasVoice(const AudioSource& source) const {
    for (const Sound& s : impl_->sounds)
        if (!s.oneShot && s.sourceId == source.instanceId()) return s.voice >= 0;
    return false;
}

// Builds the device in stages and returns nullptr with a message at the first one that fails. What
// was opened by then is closed by Impl's destructor, so the early returns need no cleanup.
std::unique_ptr<OpenAlAudioDevice> CreateOpenAlAudioDevice(const OpenAlOptions& options, std::string& error) {
    auto m = std::make_unique<OpenAlAudioDevice::Impl>();
    m->options = options;
    // Lower limits for the caller's numbers: at least one voice, and stream buffers of at least
    // 256 frames.
    m->options.maxSources = std::max(options.maxSources, 1);
    m->options.streamBufferFrames = std::max(options.streamBufferFrames, 256);
    std::vector<ALCint> attributes;
    if (options.loopback) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            error = "OpenAL has no loopback device (ALC_SOFT_loopback)";
            return nullptr;
        }
        m->device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!m->device) {
            error = "the loopback device cannot be opened";
            return nullptr;
        }
        if (options.loopbackFrequency < 8000 ||
            !alcIsRenderFormatSupportedSOFT(m->device, options.loopbackFrequency, ALC_STEREO_SOFT,
                                            ALC_FLOAT_SOFT)) {
            error = "the loopback device cannot mix stereo float at " +
                    std::to_string(options.loopbackFrequency) + " Hz";
            return nullptr;
        }
        // Plain stereo panning and no limiter, so what is mixed is exactly what the sources say.
        attributes = {ALC_FORMAT_CHANNELS_SOFT,
                      ALC_STEREO_SOFT,
                      ALC_FORMAT_TYPE_SOFT,
                      ALC_FLOAT_SOFT,
                      ALC_FREQUENCY,
                      options.loopbackFrequency,
                      ALC_HRTF_SOFT,
                      ALC_FALSE,
                      ALC_OUTPUT_LIMITER_SOFT,
                      ALC_FALSE};
    } else {
        m->device = alcOpenDevice(nullptr);
        if (!m->device) {
            error = "no sound device could be opened";
            return nullptr;
        }
    }
    // Asks for room for the wanted number of mono and stereo sources. The closing 0 ends the
    // attribute list, as OpenAL requires.
    attributes.insert(attributes.end(), {ALC_MONO_SOURCES, m->options.maxSources, ALC_STEREO_SOURCES,
                                         m->options.maxSources, 0});
    m->context = alcCreateContext(m->device, attributes.data());
    if (!m->context) {
        error = "OpenAL cannot make a context on the device (ALC error " +
                std::to_string(alcGetError(m->device)) + ")";
        return nullptr;
    }
    // The calls from here on act on the current context, so it has to be this one.
    m->MakeCurrent();
    if (const ALCchar* n = alcGetString(m->device, ALC_DEVICE_SPECIFIER)) m->name = n;
    m->hasRadius = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS");
    // Distances and directions are worked out here, relative to the listener, so the card's own
    // distance model and Doppler shift stay out of the way.
    alDistanceModel(AL_NONE);
    alDopplerFactor(0);
    // Clears earlier errors; otherwise the first check in the loop below could take one for a
    // refused voice.
    alGetError();
    m->voices.reserve(static_cast<size_t>(m->options.maxSources));
    for (int i = 0; i < m->options.maxSources; ++i) {
        ALuint id = 0;
        alGenSources(1, &id);
        // The card may give fewer voices than asked for. If 64 are wanted and the 33rd is refused,
        // the device works with 32.
        if (alGetError() != AL_NO_ERROR) break;
        Voice& v = m->voices.emplace_back();
        v.id = id;
        // Positions are then read relative to the listener, so the OpenAL listener itself is never
        // moved or turned.
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        if (m->hasRadius) alSourcef(id, AL_SOURCE_RADIUS, 1);
    }
    if (m->voices.empty()) {
        error = "the sound device gives no voices";
        return nullptr;
    }
    m->sounds.reserve(m->voices.size() * 4);
    m->order.reserve(m->voices.size() * 4);
    return std::unique_ptr<OpenAlAudioDevice>(new OpenAlAudioDevice(std::move(m)));
}

// Returns a device in either case: when OpenAL cannot be set up, the null device takes its place
// and the reason is logged.
std::unique_ptr<AudioDevice> OpenSoundOutput() {
    std::string error;
    if (auto device = CreateOpenAlAudioDevice({}, error)) return device;
    Log::Warning("No sound output (" + error + "): the game runs silent");
    return std::make_unique<NullAudioDevice>();
}

}  // namespace nl
