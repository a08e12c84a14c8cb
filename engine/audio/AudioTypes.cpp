/*
 * Adds the reflected types of the sound source and the listener to a registry.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/TypeInfo.h"

namespace engine {

void RegisterAudioTypes(TypeRegistry& registry) {
    registry.Register(AudioSource::Reflect());
    registry.Register(AudioListener::Reflect());
}

}  // namespace engine
