#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace engine {

AudioSystem::AudioSystem(World& w) : world(w) {
    SetOutput(nullptr);
    sources.reserve(256);
    AssetDatabase& assets = world.Assets();
    assets.RegisterKind<AudioClip>(
        "sound", [&assets](const std::string& name, std::string& error) -> std::shared_ptr<const AudioClip> {
            const std::string path = assets.PathOf("sounds", name, ".wav");
            std::string bytes;
            if (!assets.ReadFile(path, bytes, error)) {
                error = fmt::format("no sound named '{}' ({})", name, error);
                return nullptr;
            }
            return AudioClip::FromWav(name, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, path,
                                      error);
        });
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetOutput(std::unique_ptr<AudioOutput> next) {
    if (!next) {
        auto null = std::make_unique<NullAudioOutput>([this] { return world.Time().time; });
        nullOutput = null.get();
        next = std::move(null);
    } else {
        nullOutput = dynamic_cast<NullAudioOutput*>(next.get());
    }
    output = std::move(next);
    output->SetFrozen(frozen);
    output->SetBusVolumes(volumes);
    for (AudioSource* s : sources) s->Reattach(*output);
}

void AudioSystem::SetBusVolumes(const BusVolumes& next) {
    if (next == volumes) return;
    volumes = next;
    output->SetBusVolumes(volumes);
}

NullAudioOutput::EventView AudioSystem::Events() const {
    return nullOutput ? nullOutput->Events() : NullAudioOutput::EventView{};
}

void AudioSystem::AfterLateUpdate(float dt) {
    const bool nowFrozen = world.Time().timeScale <= 0.0f;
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
}

void AudioSystem::Add(AudioSource& source) {
    if (std::find(sources.begin(), sources.end(), &source) == sources.end()) sources.push_back(&source);
}
void AudioSystem::Remove(AudioSource& source) { std::erase(sources, &source); }
void AudioSystem::Add(AudioListener& listener) {
    if (std::find(listeners.begin(), listeners.end(), &listener) == listeners.end()) listeners.push_back(&listener);
}
void AudioSystem::Remove(AudioListener& listener) { std::erase(listeners, &listener); }

}  // namespace engine
