/*
 * Keeps sources, loops and point sounds playing on whichever output is set. PlayLoop and PlayAt
 * start a voice at once and keep its id; AfterLateUpdate then runs each frame: it passes on the
 * frozen state, advances the sources, sends the listener pose, moves the loops and points along
 * and closes with FrameDone. Play positions are tracked on this side of the output, which lets
 * SetOutput restart live sounds partway through on another one.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace engine {

AudioSystem::AudioSystem(World& w) : world(w) {
    // Installs a null output before anything can play, so `output` is set for the calls that
    // follow.
    SetOutput(nullptr);
    sources.reserve(256);
    AssetDatabase& assets = world.Assets();
    assets.RegisterKind<AudioClip>(
        "sound", [&assets](const std::string& name, std::string& error) -> std::shared_ptr<const AudioClip> {
            const std::string path = assets.PathOf("sounds", name, ".wav");
            const std::string key = "sound:" + path;
            if (auto shared = assets.FindShared<AudioClip>(key)) return shared;
            std::string bytes;
            FileStamp stamp;
            if (!assets.ReadFile(path, bytes, error, &stamp)) {
                // The old text of `error` goes into the new message: format builds its result
                // before the assignment replaces it.
                error = fmt::format("no sound named '{}' ({})", name, error);
                return nullptr;
            }
            auto clip = AudioClip::FromWav(name, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                                           path, error);
            // Only a decoded clip is shared, so a failed decode leaves nothing behind under the
            // key.
            if (clip) assets.Share(key, clip, {std::move(stamp)});
            return clip;
        });
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetOutput(std::unique_ptr<AudioOutput> next) {
    if (!next) {
        auto null = std::make_unique<NullAudioOutput>([this] { return world.Time().time; });
        nullOutput = null.get();
        next = std::move(null);
    } else {
        // A non-owning view of `output`, taken before the move below. The cast gives null for any
        // other kind of output, which is how Events knows there is no log to read.
        nullOutput = dynamic_cast<NullAudioOutput*>(next.get());
    }
    output = std::move(next);
    // The new output knows none of the current state, so freeze and bus gains go in before any
    // voice starts on it.
    output->SetFrozen(frozen);
    output->SetBusVolumes(volumes);
    for (AudioSource* s : sources) s->Reattach(*output);
    // Voice ids belong to the output that gave them, so each live loop and point is started again
    // from its stored position and its id replaced.
    for (Loop& loop : loops)
        if (loop.used) loop.voice = output->Play(*loop.clip, LoopParams(loop));
    for (Point& point : points) point.voice = output->Play(*point.clip, PointParams(point));
}

void AudioSystem::SetBusVolumes(const BusVolumes& next) {
    if (next == volumes) return;
    volumes = next;
    output->SetBusVolumes(volumes);
}

NullAudioOutput::EventView AudioSystem::Events() const {
    return nullOutput ? nullOutput->Events() : NullAudioOutput::EventView{};
}

VoiceParams AudioSystem::LoopParams(const Loop& loop) const {
    VoiceParams p;
    p.volume = std::clamp(loop.volume, 0.0f, 1.0f);
    p.loop = true;
    p.startAt = loop.position;
    p.bus = loop.bus;
    // Exempts the loop from time scale and freeze in the mixer, matching the unscaled time
    // AdvanceServiceVoices adds to its position.
    p.realTime = true;
    p.source = kOwnVoices;
    return p;
}

VoiceParams AudioSystem::PointParams(const Point& point) const {
    VoiceParams p;
    p.volume = std::clamp(point.volume, 0.0f, 1.0f);
    p.spatialBlend = 1.0f;
    p.position = point.position;
    p.minDistance = point.minDistance;
    p.startAt = point.elapsed;
    p.oneShot = true;
    p.source = kOwnVoices;
    return p;
}

AudioSystem::Loop* AudioSystem::FindLoop(LoopId id) {
    // Slots count from 1. The generation rejects stale ids: once slot 1 has been stopped and
    // reused, an id of generation 1 no longer matches the loop of generation 2.
    if (id.slot == 0 || id.slot > loops.size()) return nullptr;
    Loop& loop = loops[id.slot - 1];
    return loop.used && loop.generation == id.generation ? &loop : nullptr;
}

const AudioSystem::Loop* AudioSystem::FindLoop(LoopId id) const { return const_cast<AudioSystem*>(this)->FindLoop(id); }

AudioSystem::LoopId AudioSystem::PlayLoop(std::shared_ptr<const AudioClip> clip, AudioBus bus, float volume) {
    // A clip without length is refused because AdvanceServiceVoices uses the length as the divisor
    // of fmod.
    if (!clip || clip->Length() <= 0.0f) return {};
    auto free = std::find_if(loops.begin(), loops.end(), [](const Loop& l) { return !l.used; });
    if (free == loops.end()) free = loops.insert(loops.end(), Loop{});
    // Read before the slot is overwritten, so the count goes on across reuse; a new slot starts at
    // 1.
    const std::uint32_t generation = free->generation + 1;
    *free = Loop{std::move(clip), {}, bus, volume, 0.0, generation, true};
    free->voice = output->Play(*free->clip, LoopParams(*free));
    return {static_cast<std::uint32_t>(free - loops.begin()) + 1, generation};
}

void AudioSystem::SetLoopVolume(LoopId id, float volume) {
    if (Loop* loop = FindLoop(id)) loop->volume = volume;
}

void AudioSystem::StopLoop(LoopId id) {
    if (Loop* loop = FindLoop(id)) {
        output->Stop(loop->voice);
        // The slot itself stays, since erasing it would shift the index that other ids rely on.
        loop->used = false;
        loop->clip.reset();
    }
}

bool AudioSystem::IsLooping(LoopId id) const { return FindLoop(id) != nullptr; }

void AudioSystem::PlayAt(std::shared_ptr<const AudioClip> clip, Vec3 position, float volume, float minDistance) {
    if (!clip) return;
    if (points.size() >= kMaxPointSounds) {
        output->Stop(points.front().voice);
        points.erase(points.begin());
    }
    Point& point = points.emplace_back(
        Point{std::move(clip), {}, position, volume, minDistance, 0.0, world.FrameNumber()});
    point.voice = output->Play(*point.clip, PointParams(point));
}

void AudioSystem::AdvanceServiceVoices(float dt) {
    const double real = world.Time().unscaledDeltaTime;
    for (Loop& loop : loops) {
        if (!loop.used) continue;
        // Wraps at the clip's end: in a 2 s clip, 1.99 plus 0.02 becomes 0.01.
        loop.position = std::fmod(loop.position + real, static_cast<double>(loop.clip->Length()));
        output->SetParams(loop.voice, LoopParams(loop));
    }
    // In game time, as a source's one-shots are: no time in the frame it starts.
    const std::uint64_t frame = world.FrameNumber();
    std::erase_if(points, [&](Point& point) {
        if (point.startFrame != frame) point.elapsed += dt;
        // The small margin absorbs rounding in the summed steps. End, unlike Stop, lets the mixer
        // finish the remainder without a fade.
        if (point.elapsed + 1e-6 >= point.clip->Length()) {
            output->End(point.voice);
            return true;
        }
        output->SetParams(point.voice, PointParams(point));
        return false;
    });
}

void AudioSystem::AfterLateUpdate(float dt) {
    const bool nowFrozen = world.Time().timeScale <= 0.0f;
    // Sent only on a change; SetOutput hands the stored value to a new output.
    if (nowFrozen != frozen) {
        frozen = nowFrozen;
        output->SetFrozen(frozen);
    }
    const std::uint64_t frame = world.FrameNumber();
    // By index: a source never leaves the list during its own Advance, but guard against growth.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        AudioSource* s = sources[i];
        world.Guarded(s, "audio", [s, dt, frame] { s->Advance(dt, frame); });
    }
    ListenerPose pose;
    if (const AudioListener* l = Listener()) {
        const Transform& t = l->GetTransform();
        pose = {t.Position(), t.Rotation(), true};
    }
    if (listeners.size() > 1 && !warnedListeners) {
        warnedListeners = true;  // once per run, without building the message every frame
        world.Log().Warning("{} audio listeners are live; '{}' is heard from", listeners.size(),
                            listeners.front()->Name());
    }
    output->SetListener(pose);
    AdvanceServiceVoices(dt);
    // Comes last, after the voices' parameters and the listener pose have gone out for this frame.
    output->FrameDone();
}

void AudioSystem::Add(AudioSource& source) {
    // A source listed twice would be advanced twice a frame, so adding it again does nothing.
    if (std::find(sources.begin(), sources.end(), &source) == sources.end()) sources.push_back(&source);
}
void AudioSystem::Remove(AudioSource& source) { std::erase(sources, &source); }
void AudioSystem::Add(AudioListener& listener) {
    if (std::find(listeners.begin(), listeners.end(), &listener) == listeners.end()) listeners.push_back(&listener);
}
// Erasing keeps the order, so when the front listener goes, the next one added takes over.
void AudioSystem::Remove(AudioListener& listener) { std::erase(listeners, &listener); }

}  // namespace engine
