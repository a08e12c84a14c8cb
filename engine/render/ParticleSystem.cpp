/*
 * Emits particles and moves them frame by frame in one flat list. Awake fixes the capacity and the
 * random state, OnEnable registers with the render state and may start playing, and Play fires the
 * opening burst. Advance then ages what exists before it emits what is due, and starts a new burst
 * at each loop. Each particle carries the frame it was born in, so it is not aged in that same
 * frame. The two free functions at the end hold the layer emission and the motion, and work on
 * whatever list they are passed.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/render/RenderState.h"

namespace engine {
namespace {
constexpr float kGravity = 9.81f;           // metres per second squared, down
constexpr int kMaxParticlesLimit = 100000;  // beyond any effect; keeps a typo from taking the memory
constexpr float kAgeEpsilon = 1e-4f;        // float ages summed frame by frame land short of the lifetime
}  // namespace

const TypeInfo& ParticleSystem::Reflect() {
    static const auto info = TypeInfo::For<ParticleSystem>("ParticleSystem")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("duration", &ParticleSystem::duration)
                                 .Field("loop", &ParticleSystem::loop)
                                 .Field("startLifetime", &ParticleSystem::startLifetime)
                                 .Field("startSpeed", &ParticleSystem::startSpeed)
                                 .Field("startSize", &ParticleSystem::startSize)
                                 .Field("startColor", &ParticleSystem::startColor)
                                 .Field("emissionRate", &ParticleSystem::emissionRate)
                                 .Field("burstCount", &ParticleSystem::burstCount)
                                 .Field("maxParticles", &ParticleSystem::maxParticles)
                                 .Field("shape", &ParticleSystem::shape)
                                 .Field("shapeAngle", &ParticleSystem::shapeAngle)
                                 .Field("shapeRadius", &ParticleSystem::shapeRadius)
                                 .Field("gravityModifier", &ParticleSystem::gravityModifier)
                                 .Field("playOnAwake", &ParticleSystem::playOnAwake)
                                 .Field("randomSeed", &ParticleSystem::randomSeed)
                                 .Field("glow", &ParticleSystem::glow)
                                 .Field("layers", &ParticleSystem::layers)
                                 .Operation("Play", &ParticleSystem::Play)
                                 .Operation("Stop", &ParticleSystem::Stop)
                                 .Operation("Clear", &ParticleSystem::Clear)
                                 .Operation("Emit", &ParticleSystem::Emit);
    return info;
}

namespace {

// A layer's fields, a row each, for reading and dumping.
template <class L, class F>
void VisitLayer(L& layer, F f) {
    // Load and Dump both walk this list, so a field added here is read and written alike. The
    // order here is the order of the dump.
    f("count", layer.count);
    f("lifetime", layer.lifetime);
    f("speed", layer.speed);
    f("size", layer.size);
    f("color", layer.color);
    f("angle", layer.angle);
    f("gravity", layer.gravity);
    f("drag", layer.drag);
    f("grow", layer.grow);
    f("bounce", layer.bounce);
    f("floor", layer.floor);
    f("look", layer.look);
}

}  // namespace

void FieldCodec<ParticleLayer>::Load(ParticleLayer& out, const JsonValue& v, LoadContext& context) {
    if (!v.IsObject()) ThrowWrongKind(v, "object");
    // Resets first, so fields the JSON leaves out get their defaults and not values from an
    // earlier load.
    out = {};
    for (const JsonMember& entry : v.members) {
        bool found = false;
        VisitLayer(out, [&](const char* name, auto& member) {
            // The visit cannot stop early, so rows after the match fall through here.
            if (found || entry.first != name) return;
            found = true;
            FieldCodec<std::remove_reference_t<decltype(member)>>::Load(member, entry.second, context);
        });
        if (!found)
            throw DataError(entry.second.line, fmt::format("unknown field \"{}\" of a particle layer", entry.first));
    }
    // Just the count is range-checked on load; EmitLayerParticles clamps the angle and bounce, and
    // raises negative sizes, lifetimes and drag to 0.
    if (out.count < 0 || out.count > kMaxParticlesLimit)
        throw DataError(v.line, fmt::format("count {} is outside 0 to {}", out.count, kMaxParticlesLimit));
}

std::string FieldCodec<ParticleLayer>::Dump(const ParticleLayer& layer) {
    std::string s = "{";
    VisitLayer(layer, [&](const char* name, const auto& member) {
        // Before the first field the string is the lone brace, so a size above 1 means a comma is
        // due.
        s += fmt::format("{}{}: {}", s.size() > 1 ? ", " : "", name,
                         FieldCodec<std::remove_cv_t<std::remove_reference_t<decltype(member)>>>::Dump(member));
    });
    return s + "}";
}

// A xorshift step, which would stay at 0 forever if started there. The top 24 bits divided by 2^24
// fit a float exactly, so the result runs from 0 up to but not including 1.
float ParticleSystem::NextUnit() {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return static_cast<float>(rng >> 8) / 16777216.0f;
}

void ParticleSystem::Awake() {
    // Emission goes by this capacity, so changing maxParticles after Awake does not alter the
    // limit.
    capacity = static_cast<std::size_t>(std::clamp(maxParticles, 0, kMaxParticlesLimit));
    particles.reserve(capacity);
    // A nonzero randomSeed repeats the same sequence of draws; 0 asks the render state for a seed.
    const std::uint32_t seed = randomSeed != 0 ? static_cast<std::uint32_t>(randomSeed) : World().Render().NextSeed();
    // Zero would lock NextUnit at zero, so it is replaced by 1.
    rng = seed ? seed : 1u;
    // Leaves the start to OnEnable, which consumes the flag, so playOnAwake acts on the first
    // enabling. Enabling again later needs an explicit Play.
    playPending = true;
}

void ParticleSystem::OnEnable() {
    World().Render().Add(*this);
    if (playPending) {
        playPending = false;
        if (playOnAwake) Play();
    }
}

void ParticleSystem::OnDisable() {
    // Stops and empties the system, but the capacity and random state survive for the next
    // enabling.
    playing = false;
    particles.clear();
    World().Render().Remove(*this);
}

void ParticleSystem::Play() {
    CheckAlive("ParticleSystem.Play");
    // A second call in mid-cycle changes nothing, so it cannot fire the burst again. After Stop, a
    // call starts a fresh cycle and particles still alive stay.
    if (playing) return;
    playing = true;
    cycleTime = 0.0f;
    emitDebt = 0.0f;
    Burst(World().FrameNumber());
}

// The system's own burst takes room first and the layers share the rest in order: with capacity
// 100, an empty list and a burst of 80, a layer of 30 gets 20.
void ParticleSystem::Burst(std::uint64_t frame) {
    if (burstCount > 0) EmitNow(burstCount, frame);
    for (const ParticleLayer& layer : layers) EmitLayer(layer, frame);
}

void ParticleSystem::EmitLayer(const ParticleLayer& layer, std::uint64_t frame) {
    const Transform& t = GetTransform();
    // Layers draw from the same generator as the main emission, so one seed settles both.
    EmitLayerParticles(layer, t.Position(), t.Rotation(), frame, capacity, particles, [this] { return NextUnit(); });
}

// Living particles keep moving and age out in Advance; just the emission ends.
void ParticleSystem::Stop() { playing = false; }
// Leaves `playing` alone, so a running system goes on emitting.
void ParticleSystem::Clear() { particles.clear(); }

void ParticleSystem::Emit(int count) {
    CheckAlive("ParticleSystem.Emit");
    if (!IsActiveAndEnabled()) return;  // a switched-off system shows nothing and keeps nothing
    // Does not depend on `playing`: a stopped system can still emit by hand, and Advance ages the
    // result.
    EmitNow(count, World().FrameNumber());
}

void ParticleSystem::EmitNow(int count, std::uint64_t frame) {
    if (count <= 0) return;
    const Transform& t = GetTransform();
    const Vec3 origin = t.Position();
    const Quat rotation = t.Rotation();
    // The inner min keeps the unsigned subtraction from wrapping. Particles beyond the room are
    // dropped, not queued.
    const auto room = capacity - std::min(capacity, particles.size());
    const auto n = std::min(static_cast<std::size_t>(count), room);
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 offset, direction;
        if (shape == ParticleShape::Sphere) {
            // Uniform direction, then a radius with cube-root spread so the ball fills evenly.
            const float z = 2.0f * NextUnit() - 1.0f, a = 2.0f * glm::pi<float>() * NextUnit();
            // Radius of the unit sphere's circle at height z; the max guards against rounding
            // slightly below zero.
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            direction = {r * std::cos(a), r * std::sin(a), z};
            // Offset and direction agree, so particles fly straight out from the centre. A draw of
            // 0.125 gives half the radius, matching the eighth of the ball's volume inside it.
            offset = direction * (shapeRadius * std::cbrt(NextUnit()));
        } else {
            const float a = 2.0f * glm::pi<float>() * NextUnit();
            // The square root spreads points evenly over the disc: a draw of 0.25 gives half the
            // radius, which encloses a quarter of the area.
            const float r = shapeRadius * std::sqrt(NextUnit());
            offset = {r * std::cos(a), r * std::sin(a), 0.0f};
            // shapeAngle is measured from the +Z axis to the cone's side, so 30 makes a cone 60
            // degrees wide. The direction is drawn independently of the offset.
            const float spread = glm::radians(std::clamp(shapeAngle, 0.0f, 90.0f)) * std::sqrt(NextUnit());
            const float b = 2.0f * glm::pi<float>() * NextUnit();
            direction = {std::sin(spread) * std::cos(b), std::sin(spread) * std::sin(b), std::cos(spread)};
        }
        // Position and velocity are turned by the transform once, at birth; later moves of the
        // emitter do not carry the particle along.
        Particle p{origin + rotation * offset,
                   rotation * direction * startSpeed,
                   startColor,
                   startSize,
                   0.0f,
                   std::max(startLifetime, 0.0f),
                   frame};
        p.gravity = gravityModifier;
        p.look = glow ? ParticleLook::Glow : ParticleLook::Puff;
        particles.push_back(p);
    }
}

void ParticleSystem::Advance(float dt, std::uint64_t frame) {
    // Runs even when stopped, so leftover particles finish their lives. It comes before emission
    // so that new particles begin at their starting state.
    AdvanceParticles(particles, dt, frame);
    if (!playing || dt <= 0.0f) return;
    // The lower bound keeps a zero or negative duration from producing empty slices that would
    // never use up the step.
    const float cycle = std::max(duration, 1e-3f);
    float remaining = dt;
    while (remaining > 0.0f && playing) {
        // Cuts the step at the cycle's end so a long one misses no burst: looping with duration 1,
        // a step of 2.5 from the start runs as 1, 1 and 0.5 with two bursts.
        const float slice = std::min(remaining, cycle - cycleTime);
        // Carries the fraction of a particle between steps: a rate of 32 with steps of 1/64 second
        // adds 0.5 each time, so one is emitted every second step.
        emitDebt += std::max(emissionRate, 0.0f) * slice;
        const int due = static_cast<int>(emitDebt);
        emitDebt -= static_cast<float>(due);
        EmitNow(due, frame);
        cycleTime += slice;
        remaining -= slice;
        if (cycleTime + kAgeEpsilon >= cycle) {
            if (!loop) {
                playing = false;
            } else {
                cycleTime = 0.0f;
                Burst(frame);
            }
        }
    }
}

void EmitLayerParticles(const ParticleLayer& layer, Vec3 origin, Quat rotation, std::uint64_t frame,
                        std::size_t capacity, std::vector<Particle>& out, const std::function<float()>& unit) {
    const auto room = capacity - std::min(capacity, out.size());
    const auto n = std::min(static_cast<std::size_t>(std::max(layer.count, 0)), room);
    // At angle 0 the cosine is 1 and everything goes along +Z; 90 gives a half sphere, 180 the
    // whole one.
    const float cosine = std::cos(glm::radians(std::clamp(layer.angle, 0.0f, 180.0f)));
    for (std::size_t i = 0; i < n; ++i) {
        // Uniform over the cap of the sphere within `angle` of +Z.
        const float z = 1.0f - unit() * (1.0f - cosine), a = 2.0f * glm::pi<float>() * unit();
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const Vec3 direction = rotation * Vec3(r * std::cos(a), r * std::sin(a), z);
        // Between half and the full speed. Each draw advances the shared sequence, so adding or
        // reordering draws changes what a given seed produces.
        const float speed = layer.speed * (0.5f + 0.5f * unit());
        const float size = std::max(layer.size, 0.0f) * (0.7f + 0.6f * unit());
        // From 0.75 to 1.25 times the layer's value: a lifetime of 2 gives 1.5 to 2.5 seconds.
        const float lifetime = std::max(layer.lifetime, 0.0f) * (0.75f + 0.5f * unit());
        Particle p{origin, direction * speed, layer.color, size, 0.0f, lifetime, frame};
        p.gravity = layer.gravity;
        p.drag = std::max(layer.drag, 0.0f);
        p.grow = layer.grow;
        p.bounce = std::clamp(layer.bounce, 0.0f, 1.0f);
        // The floor is a drop below the origin, fixed at birth: an origin at height 3 with a floor
        // of 1 puts it at 2.
        p.floor = origin.y - layer.floor;
        p.look = layer.look;
        // Between -12 and 12. The other looks skip this draw as well as the spin.
        p.spin = layer.look == ParticleLook::Chunk ? (unit() * 2.0f - 1.0f) * 12.0f : 0.0f;
        out.push_back(p);
    }
}

void AdvanceParticles(std::vector<Particle>& particles, float dt, std::uint64_t frame) {
    for (std::size_t i = 0; i < particles.size();) {
        Particle& p = particles[i];
        // A particle emitted earlier in this frame, by Play for instance, stays where it was born
        // until the next frame.
        if (p.bornFrame != frame) {
            p.age += dt;
            p.velocity += Vec3(0.0f, -kGravity * p.gravity, 0.0f) * dt;
            // The max stops strong drag from reversing the motion: drag 20 over 0.1 seconds would
            // give a factor of -1, and gives 0.
            if (p.drag > 0.0f) p.velocity *= std::max(1.0f - p.drag * dt, 0.0f);
            p.position += p.velocity * dt;
            // A bounce of 0 switches the floor off and the particle falls through. Testing for
            // downward motion leaves one that is already rising alone.
            if (p.bounce > 0.0f && p.position.y < p.floor && p.velocity.y < 0.0f) {
                // Off the floor with some of its speed; scraping along it loses more.
                p.position.y = p.floor;
                // With bounce 0.5, falling at 4 becomes rising at 2, while sideways speed keeps 60
                // percent.
                p.velocity = Vec3(p.velocity.x * 0.6f, -p.velocity.y * p.bounce, p.velocity.z * 0.6f);
                p.spin *= 0.6f;
            }
        }
        // Also reached by newborn particles, so a lifetime of 0 ends at the first call that sees
        // it.
        if (p.age + kAgeEpsilon >= p.lifetime) {
            p = particles.back();  // order does not matter to drawing; swap-remove keeps it O(1)
            particles.pop_back();
        } else {
            // The index moves on just for a kept particle; after a removal, the one swapped into
            // this slot has yet to be advanced.
            ++i;
        }
    }
}

}  // namespace engine
