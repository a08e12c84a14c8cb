#pragma once
// Sprays of short-lived particles (blood, sparks, muzzle flashes, smoke), simulated headless.
//
// Particles live in world space, so smoke stays where it was let out while its emitter flies on.
// A particle gains no age in the frame it is born, so it lives `startLifetime` seconds of game
// time from then. Play starts timed emission; Stop ends it and lets the particles live out;
// Emit adds particles at once, playing or not. Switching the system off clears it, and Emit on
// a switched-off system adds nothing: there is nothing to show them.
//
// Each burst (at Play and at the start of each looping cycle) also lets out the system's
// `layers`: particles of other looks in the same list and room, such as an explosion's smoke
// and the debris that bounces on the ground below it. They are drawn, never simulated as bodies.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/FieldCodec.h"

namespace engine {

enum class ParticleShape { Cone, Sphere };

// How a particle is drawn: a soft puff, a flat chunk, or a glow that adds light (it reads against
// a bright sky, as a muzzle flash must).
enum class ParticleLook : std::uint8_t { Puff, Chunk, Glow };

struct Particle {
    Vec3 position;  // world, metres
    Vec3 velocity;  // metres per second
    Vec4 color;
    float size;      // metres across
    float age;       // seconds
    float lifetime;  // seconds
    std::uint64_t bornFrame;
    float gravity = 0.0f;  // times standard gravity, down
    float drag = 0.0f;     // share of the speed lost per second
    float grow = 0.5f;     // how much larger it is drawn at the end than at birth (0.5: half again)
    float bounce = 0.0f;   // share of the speed kept off `floor`; 0: no floor
    float floor = 0.0f;    // world height, metres
    float spin = 0.0f;     // radians per second a chunk turns as drawn
    ParticleLook look = ParticleLook::Puff;
};

// One more look a system's bursts let out. Each particle varies about these: lifetime ±25 %,
// speed 50–100 %, size ±30 %.
struct ParticleLayer {
    int count = 0;
    float lifetime = 1.0f;  // seconds
    float speed = 1.0f;     // metres per second
    float size = 0.1f;      // metres across
    Vec4 color{1.0f};
    float angle = 90.0f;   // degrees: half-angle of the cone round the system's +Z they fly in; 180 all ways
    float gravity = 0.0f;  // times standard gravity, down (negative rises)
    float drag = 0.0f;     // share of the speed lost per second
    float grow = 0.5f;     // as Particle::grow
    float bounce = 0.0f;   // share of the speed kept off the floor; 0: they fall through
    float floor = 0.0f;    // metres below the system's position at the burst where they bounce
    ParticleLook look = ParticleLook::Puff;  // Chunk: flat turning pieces (debris); Glow: fire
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
    bool glow = false;   // its own particles add light (muzzle flashes, fire); layers keep their look
    std::vector<ParticleLayer> layers;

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
    void Burst(std::uint64_t frame);  // burstCount of its own and every layer's count
    void EmitLayer(const ParticleLayer& layer, std::uint64_t frame);
    float NextUnit();  // uniform in [0, 1)

    std::vector<Particle> particles;  // capacity reserved at wake
    std::size_t capacity = 0;
    std::uint32_t rng = 1;
    float cycleTime = 0.0f;
    float emitDebt = 0.0f;  // fractional particles carried between frames
    bool playing = false;
    bool playPending = false;
};

// Adds `layer`'s particles let out at `origin` facing `rotation` to `out`, up to `capacity` in
// all; `unit` draws uniformly from [0, 1).
void EmitLayerParticles(const ParticleLayer& layer, Vec3 origin, Quat rotation, std::uint64_t frame,
                        std::size_t capacity, std::vector<Particle>& out, const std::function<float()>& unit);
// Ages and moves particles by `dt` (those born in `frame` wait a frame), and drops the spent ones.
void AdvanceParticles(std::vector<Particle>& particles, float dt, std::uint64_t frame);

// A layer is read from an object of its fields, each optional; an unknown key is an error.
template <>
struct FieldCodec<ParticleLayer> {
    static constexpr const char* kName = "particle layer";
    static void Load(ParticleLayer& out, const JsonValue& v, LoadContext& context);
    static std::string Dump(const ParticleLayer& layer);
};

template <>
struct EnumNames<ParticleLook> {
    static constexpr std::pair<ParticleLook, const char*> kNames[] = {
        {ParticleLook::Puff, "Puff"}, {ParticleLook::Chunk, "Chunk"}, {ParticleLook::Glow, "Glow"}};
};

template <>
struct EnumNames<ParticleShape> {
    static constexpr std::pair<ParticleShape, const char*> kNames[] = {{ParticleShape::Cone, "Cone"},
                                                                       {ParticleShape::Sphere, "Sphere"}};
};

}  // namespace engine
