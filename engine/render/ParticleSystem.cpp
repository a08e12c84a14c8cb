#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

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
                                 .Operation("Play", &ParticleSystem::Play)
                                 .Operation("Stop", &ParticleSystem::Stop)
                                 .Operation("Clear", &ParticleSystem::Clear)
                                 .Operation("Emit", &ParticleSystem::Emit);
    return info;
}

float ParticleSystem::NextUnit() {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return static_cast<float>(rng >> 8) / 16777216.0f;
}

void ParticleSystem::Awake() {
    capacity = static_cast<std::size_t>(std::clamp(maxParticles, 0, kMaxParticlesLimit));
    particles.reserve(capacity);
    const std::uint32_t seed = randomSeed != 0 ? static_cast<std::uint32_t>(randomSeed) : World().Render().NextSeed();
    rng = seed ? seed : 1u;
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
    playing = false;
    particles.clear();
    World().Render().Remove(*this);
}

void ParticleSystem::Play() {
    CheckAlive("ParticleSystem.Play");
    if (playing) return;
    playing = true;
    cycleTime = 0.0f;
    emitDebt = 0.0f;
    if (burstCount > 0) EmitNow(burstCount, World().FrameNumber());
}

void ParticleSystem::Stop() { playing = false; }
void ParticleSystem::Clear() { particles.clear(); }

void ParticleSystem::Emit(int count) {
    CheckAlive("ParticleSystem.Emit");
    if (!IsActiveAndEnabled()) return;  // a switched-off system shows nothing and keeps nothing
    EmitNow(count, World().FrameNumber());
}

void ParticleSystem::EmitNow(int count, std::uint64_t frame) {
    if (count <= 0) return;
    const Transform& t = GetTransform();
    const Vec3 origin = t.Position();
    const Quat rotation = t.Rotation();
    const auto room = capacity - std::min(capacity, particles.size());
    const auto n = std::min(static_cast<std::size_t>(count), room);
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 offset, direction;
        if (shape == ParticleShape::Sphere) {
            // Uniform direction, then a radius with cube-root spread so the ball fills evenly.
            const float z = 2.0f * NextUnit() - 1.0f, a = 2.0f * glm::pi<float>() * NextUnit();
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            direction = {r * std::cos(a), r * std::sin(a), z};
            offset = direction * (shapeRadius * std::cbrt(NextUnit()));
        } else {
            const float a = 2.0f * glm::pi<float>() * NextUnit();
            const float r = shapeRadius * std::sqrt(NextUnit());
            offset = {r * std::cos(a), r * std::sin(a), 0.0f};
            const float spread = glm::radians(std::clamp(shapeAngle, 0.0f, 90.0f)) * std::sqrt(NextUnit());
            const float b = 2.0f * glm::pi<float>() * NextUnit();
            direction = {std::sin(spread) * std::cos(b), std::sin(spread) * std::sin(b), std::cos(spread)};
        }
        particles.push_back({origin + rotation * offset, rotation * direction * startSpeed, startColor, startSize, 0.0f,
                             std::max(startLifetime, 0.0f), frame});
    }
}

void ParticleSystem::Advance(float dt, std::uint64_t frame) {
    const Vec3 gravity(0.0f, -kGravity * gravityModifier, 0.0f);
    for (std::size_t i = 0; i < particles.size();) {
        Particle& p = particles[i];
        if (p.bornFrame != frame) {
            p.age += dt;
            p.velocity += gravity * dt;
            p.position += p.velocity * dt;
        }
        if (p.age + kAgeEpsilon >= p.lifetime) {
            p = particles.back();  // order does not matter to drawing; swap-remove keeps it O(1)
            particles.pop_back();
        } else {
            ++i;
        }
    }
    if (!playing || dt <= 0.0f) return;
    const float cycle = std::max(duration, 1e-3f);
    float remaining = dt;
    while (remaining > 0.0f && playing) {
        const float slice = std::min(remaining, cycle - cycleTime);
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
                if (burstCount > 0) EmitNow(burstCount, frame);
            }
        }
    }
}

}  // namespace engine
