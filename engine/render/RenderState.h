#pragma once
// What there is to draw: cameras, lights, renderers and particles; kept, not drawn, headless.
//
// Each list holds the live components (awake, enabled, active in the hierarchy) in the order they
// came on, so the client draws without searching the scene. Particles and trails advance in game
// time after LateUpdate, once every transform has its final pose for the frame.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/Math.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ViewShake.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;
class TrailRenderer;
class World;

class RenderState final : public Subsystem {
public:
    explicit RenderState(World& world);

    // The live camera on an object tagged "MainCamera", else the first live camera; null if none.
    Camera* MainCamera() const;

    std::span<Camera* const> Cameras() const { return cameras; }
    std::span<Light* const> Lights() const { return lights; }
    std::span<MeshRenderer* const> MeshRenderers() const { return meshRenderers; }
    std::span<SpriteRenderer* const> SpriteRenderers() const { return spriteRenderers; }
    std::span<ParticleSystem* const> ParticleSystems() const { return particleSystems; }
    std::span<TrailRenderer* const> Trails() const { return trails; }

    // The drawn view's kick and shake (look only: the World's cameras never move for it).
    ViewShake& Shake() { return shake; }
    const ViewShake& Shake() const { return shake; }
    // A blast at `point`: shakes the view by `strength` (1 the strongest) when the main camera
    // is there, falling off to nothing `radius` metres away.
    void ShakeFrom(Vec3 point, float strength, float radius);

    // Particles of no system, for looks the game lets out where it has no system to hold them
    // (brass from a weapon): drawn in the main view, lived out in game time, never bodies.
    static constexpr std::size_t kMaxLooseParticles = 512;  // beyond it new ones are dropped
    void Scatter(const ParticleLayer& layer, Vec3 at, Quat rotation);
    std::span<const Particle> LooseParticles() const { return loose; }

    void AfterLateUpdate(float dt) override;
    void SceneLoaded(const std::string& name) override;

    // For the components.
    void Add(Camera& c) { AddTo(cameras, &c); }
    void Remove(Camera& c) { std::erase(cameras, &c); }
    void Add(Light& l) { AddTo(lights, &l); }
    void Remove(Light& l) { std::erase(lights, &l); }
    void Add(MeshRenderer& r) { AddTo(meshRenderers, &r); }
    void Remove(MeshRenderer& r) { std::erase(meshRenderers, &r); }
    void Add(SpriteRenderer& r) { AddTo(spriteRenderers, &r); }
    void Remove(SpriteRenderer& r) { std::erase(spriteRenderers, &r); }
    void Add(ParticleSystem& p) { AddTo(particleSystems, &p); }
    void Remove(ParticleSystem& p) { std::erase(particleSystems, &p); }
    void Add(TrailRenderer& t) { AddTo(trails, &t); }
    void Remove(TrailRenderer& t) { std::erase(trails, &t); }
    // A distinct seed per particle system, from the World's seed but not drawn from its Random,
    // so effects never shift the game's own random sequence.
    std::uint32_t NextSeed();

private:
    template <class T>
    static void AddTo(std::vector<T*>& list, T* item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }

    World& world;
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<MeshRenderer*> meshRenderers;
    std::vector<SpriteRenderer*> spriteRenderers;
    std::vector<ParticleSystem*> particleSystems;
    std::vector<TrailRenderer*> trails;
    std::uint64_t seedCounter = 0;
    ViewShake shake;
    std::vector<Particle> loose;
    std::uint32_t looseRng = 0x6C8E9CF5u;
};

}  // namespace engine
