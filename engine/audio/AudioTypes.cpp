#include "engine/assets/EngineTypes.h"
#include "engine/assets/TypeInfo.h"
#include "engine/audio/AudioSource.h"

namespace engine {

void RegisterAudioTypes(TypeRegistry& registry) {
    registry.Register(AudioSource::Reflect());
    registry.Register(AudioListener::Reflect());
}

}  // namespace engine
