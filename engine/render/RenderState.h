#pragma once
// What there is to draw: cameras, lights, renderers and particles; kept, not drawn, headless.
//
// Each list holds the live components (awake, enabled, active in the hierarchy) in the order they
// came on, so the client draws without searching the scene. Particles and trails advance in game
// time after LateUpdate, once every transform has its final pose for the frame.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Subsystem.h"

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

    void AfterLateUpdate(float dt) override;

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
};

}  // namespace engine
