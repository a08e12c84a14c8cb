#pragma once
// Sprays of short-lived particles (blood, sparks, muzzle flashes, smoke), simulated headless.
//
// Particles live in world space, so smoke stays where it was let out while its emitter flies on.
// A particle gains no age in the frame it is born, so it lives `startLifetime` seconds of game
// time from then. Play starts timed emission; Stop ends it and lets the particles live out;
// Emit adds particles at once, playing or not. Switching the system off clears it, and Emit on
// a switched-off system adds nothing: there is nothing to show them.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"

namespace engine {

enum class ParticleShape { Cone, Sphere };

struct Particle {
    Vec3 position;  // world, metres
    Vec3 velocity;  // metres per second
    Vec4 color;
    float size;      // metres across
    float age;       // seconds
    float lifetime;  // seconds
    std::uint64_t bornFrame;
};

class ParticleSystem final : public Behaviour {
    ENGINE_REFLECT()
public:
    float duration = 5.0f;       // seconds of one emission cycle; > 0
    bool loop = true;            // cycles again; otherwise emission ends after `duration`
    float startLifetime = 5.0f;  // seconds each particle lives
    float startSpeed = 5.0f;     // metres per second
    float startSize = 1.0f;      // metres
    Vec4 startColor{1.0f};
    float emissionRate = 10.0f;  // particles per second while playing
    int burstCount = 0;          // particles let out at the start of each cycle
    int maxParticles = 1000;     // alive at once; emission beyond it is dropped (read at wake, <= 100000)
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25.0f;      // degrees, cone half-angle around the object's +Z
    float shapeRadius = 1.0f;      // metres, cone base or sphere
    float gravityModifier = 0.0f;  // times standard gravity
    bool playOnAwake = true;
    int randomSeed = 0;  // 0: a seed from the World's, distinct per system

    void Play();
    void Stop();   // no new particles; the live ones finish
    void Clear();  // removes the live particles
    void Emit(int count);
    bool IsPlaying() const { return playing; }
    bool IsAlive() const { return playing || !particles.empty(); }  // emitting or anything left
    int ParticleCount() const { return static_cast<int>(particles.size()); }
    std::span<const Particle> Particles() const { return particles; }  // valid until the next frame

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderState;
    void Advance(float dt, std::uint64_t frame);
    void EmitNow(int count, std::uint64_t frame);
    float NextUnit();  // uniform in [0, 1)

    std::vector<Particle> particles;  // capacity reserved at wake
    std::size_t capacity = 0;
    std::uint32_t rng = 1;
    float cycleTime = 0.0f;
    float emitDebt = 0.0f;  // fractional particles carried between frames
    bool playing = false;
    bool playPending = false;
};

template <>
struct EnumNames<ParticleShape> {
    static constexpr std::pair<ParticleShape, const char*> kNames[] = {{ParticleShape::Cone, "Cone"},
                                                                       {ParticleShape::Sphere, "Sphere"}};
};

}  // namespace engine
