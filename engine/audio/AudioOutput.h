#pragma once
// Where sound goes: the audio device in a window, an ordered event log when headless.
//
// The AudioSystem decides, in game time, when a voice starts, pauses and ends; an output only
// renders those decisions. So what the game hears about (a source's IsPlaying) is the same with
// or without a device.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class AudioClip;

struct VoiceId {
    std::uint32_t slot = 0;        // 0 is empty
    std::uint32_t generation = 0;  // a reused slot gets a new generation, so old ids go stale
    explicit operator bool() const { return slot != 0; }
    friend bool operator==(VoiceId a, VoiceId b) { return a.slot == b.slot && a.generation == b.generation; }
};

// The mixer's buses: every voice goes through one, and every bus through the master gain.
enum class AudioBus { Effects, Music };

// Linear gains the player sets (0 silent, 1 as mixed).
struct BusVolumes {
    float master = 1.0f;
    float effects = 1.0f;
    float music = 1.0f;
    // What a voice on `bus` is multiplied by.
    float Gain(AudioBus bus) const { return master * (bus == AudioBus::Music ? music : effects); }
    friend bool operator==(const BusVolumes&, const BusVolumes&) = default;
};

// How one voice sounds; sent at Play and again every frame while it sounds.
struct VoiceParams {
    float volume = 1.0f;  // linear gain, 0 when the source is muted
    float pitch = 1.0f;   // playback rate; 2 is an octave up and half the length
    bool loop = false;
    float spatialBlend = 0.0f;         // 0: flat (interface, music), 1: fully positional
    Vec3 position{0.0f};               // world position of the source, metres
    float minDistance = 1.0f;          // metres within which a positional voice is at full volume
    float maxDistance = 500.0f;        // metres beyond which it gets no quieter
    double startAt = 0.0;              // seconds into the clip at which Play begins
    bool oneShot = false;              // a PlayOneShot voice (it never loops)
    AudioBus bus = AudioBus::Effects;  // the output multiplies `volume` by the bus's gain
    bool realTime = false;             // plays on through pauses and slow motion (music, ambience)
    std::string_view source;           // the source object's name, for logs; valid during the call only
};

// The one listener's pose; identity at the origin when the scene has none.
struct ListenerPose {
    Vec3 position{0.0f};
    Quat rotation = math::kIdentity;
    bool present = false;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual VoiceId Play(const AudioClip& clip, const VoiceParams& params) = 0;  // empty: none free
    // Empty or stale ids are ignored by all of these.
    virtual void Stop(VoiceId voice) = 0;  // cut by the game
    virtual void End(VoiceId voice) = 0;   // played out in game time; let it go
    virtual void Pause(VoiceId voice) = 0;
    virtual void Resume(VoiceId voice) = 0;
    virtual void SetParams(VoiceId voice, const VoiceParams& params) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;  // started, not stopped or ended (paused counts)
    virtual void SetListener(const ListenerPose& pose) = 0;
    // Game time stands still (time scale 0): hold every voice where it is, as the system does.
    virtual void SetFrozen(bool frozen) = 0;
    // The bus gains, applied to every voice from now on (sounding ones too).
    virtual void SetBusVolumes(const BusVolumes& volumes) = 0;
    // The frame's changes are all sent. An output that mixes on the game's own thread (the web
    // build has no other) renders what falls due here.
    virtual void FrameDone() {}
};

// Plays nothing and remembers the changes the game made to what is heard, in order.
class NullAudioOutput final : public AudioOutput {
public:
    enum class Kind { Play, PlayOneShot, Pause, UnPause, Stop, End };
    struct Event {
        double time;  // game time of the call
        Kind kind;
        std::string clip;    // clip name
        std::string source;  // source object name
        float volume;
        float pitch;
        bool loop;
        VoiceId voice;
    };

    static constexpr std::size_t kMaxVoices = 256;  // as many as a device mixes at once
    // The log is a ring of the newest events: a run of any length holds at most this many (a
    // tenth of it covers the busiest test's whole run).
    static constexpr std::size_t kMaxEvents = 16384;

    // The kept events, oldest first; valid until the next call that records one.
    class EventView {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Event;
            using difference_type = std::ptrdiff_t;
            using pointer = const Event*;
            using reference = const Event&;
            Iterator() = default;
            reference operator*() const { return At(ring, oldest, index); }
            pointer operator->() const { return &At(ring, oldest, index); }
            Iterator& operator++() {
                ++index;
                return *this;
            }
            Iterator operator++(int) {
                Iterator was = *this;
                ++index;
                return was;
            }
            friend bool operator==(const Iterator& a, const Iterator& b) { return a.index == b.index; }

        private:
            friend class EventView;
            Iterator(std::span<const Event> r, std::size_t o, std::size_t i) : ring(r), oldest(o), index(i) {}
            std::span<const Event> ring;
            std::size_t oldest = 0;
            std::size_t index = 0;
        };

        EventView() = default;
        EventView(std::span<const Event> r, std::size_t o) : ring(r), oldest(o) {}
        std::size_t size() const { return ring.size(); }
        bool empty() const { return ring.empty(); }
        const Event& operator[](std::size_t i) const { return At(ring, oldest, i); }
        const Event& front() const { return (*this)[0]; }
        const Event& back() const { return (*this)[size() - 1]; }
        Iterator begin() const { return {ring, oldest, 0}; }
        Iterator end() const { return {ring, oldest, size()}; }

    private:
        static const Event& At(std::span<const Event> ring, std::size_t oldest, std::size_t i) {
            const std::size_t at = oldest + i;
            return ring[at < ring.size() ? at : at - ring.size()];
        }
        std::span<const Event> ring;
        std::size_t oldest = 0;  // where the oldest event sits in the ring
    };

    explicit NullAudioOutput(std::function<double()> clock);

    VoiceId Play(const AudioClip& clip, const VoiceParams& params) override;
    void Stop(VoiceId voice) override;
    void End(VoiceId voice) override;
    void Pause(VoiceId voice) override;
    void Resume(VoiceId voice) override;
    void SetParams(VoiceId voice, const VoiceParams& params) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetListener(const ListenerPose& pose) override { listener = pose; }
    void SetFrozen(bool frozen) override { isFrozen = frozen; }
    // Kept, not applied: events keep the sources' own volumes, and tests read the gains here.
    void SetBusVolumes(const BusVolumes& volumes) override {
        busVolumes = volumes;
        ++busChanges;
    }

    EventView Events() const { return {events, oldest}; }
    std::size_t DroppedEvents() const { return dropped; }  // overwritten by newer ones
    void ClearEvents() {
        events.clear();
        oldest = 0;
    }
    // Events of one kind, optionally for one clip name; for tests.
    std::size_t Count(Kind kind, std::string_view clip = {}) const;
    std::size_t VoicesInUse() const;
    const VoiceParams* ParamsOf(VoiceId voice) const;  // last params sent; null when stale
    const ListenerPose& Listener() const { return listener; }
    bool Frozen() const { return isFrozen; }
    const BusVolumes& Volumes() const { return busVolumes; }
    int VolumeChanges() const { return busChanges; }  // SetBusVolumes calls so far

private:
    struct Voice {
        std::uint32_t generation = 0;
        bool used = false;
        bool paused = false;
        const AudioClip* clip = nullptr;
        VoiceParams params;
    };
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    void Record(Kind kind, const Voice& voice, std::string_view source);

    std::function<double()> clock;
    std::vector<Voice> voices;             // slot i + 1; sized once
    std::vector<std::string> sourceNames;  // per slot, so Stop and End can name the source
    std::vector<Event> events;             // the ring: grows to kMaxEvents, then the oldest is overwritten
    std::size_t oldest = 0;
    std::size_t dropped = 0;
    ListenerPose listener;
    bool isFrozen = false;
    BusVolumes busVolumes;
    int busChanges = 0;
};

const char* ToString(NullAudioOutput::Kind kind);

}  // namespace engine
