/*
 * Keeps the lists of things to draw and moves their time-based parts on once a frame. Components
 * enter and leave the lists through Add and Remove, and AfterLateUpdate then advances the view
 * shake, the loose particles, the particle systems and the trails, in that order. The constructor
 * also teaches the asset database to load meshes by name. Seeds and loose particles use random
 * state kept here, so effects leave the World's own sequence alone.
 */
#include "engine/render/RenderState.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

RenderState::RenderState(World& w) : world(w) {
    AssetDatabase& assets = world.Assets();
    assets.RegisterKind<Mesh>("mesh",
                              [&assets](const std::string& name, std::string& error) -> std::shared_ptr<const Mesh> {
                                  const std::string path = assets.PathOf("meshes", name, ".json");
                                  const std::string key = "mesh:" + path;
                                  // The key is built from the path, so a mesh already loaded from
                                  // that file is handed out again without reading it.
                                  if (auto shared = assets.FindShared<Mesh>(key)) return shared;
                                  std::string text;
                                  FileStamp stamp;
                                  if (!assets.ReadFile(path, text, error, &stamp)) {
                                      error = fmt::format("no mesh named '{}' ({})", name, error);
                                      return nullptr;
                                  }
                                  auto mesh = Mesh::FromJson(name, text, path, error);
                                  // Shared only once parsed; a failed parse returns null with
                                  // `error` set and leaves nothing under the key.
                                  if (mesh) assets.Share(key, mesh, {std::move(stamp)});
                                  return mesh;
                              });
    AddPrimitiveMeshes(assets);
}

Camera* RenderState::MainCamera() const {
    for (Camera* c : cameras)
        if (c->GetGameObject().CompareTag("MainCamera")) return c;
    return cameras.empty() ? nullptr : cameras.front();
}

std::uint32_t RenderState::NextSeed() {
    // splitmix64 over (world seed, counter): well spread even for seeds 1, 2, 3 ...
    std::uint64_t z = world.Random().SeedValue() * 0x9E3779B97F4A7C15ull + (++seedCounter) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const auto seed = static_cast<std::uint32_t>(z ^ (z >> 32));
    // Zero becomes 1, since a xorshift generator seeded with 0 yields only zeros.
    return seed ? seed : 1u;
}

void RenderState::ShakeFrom(Vec3 point, float strength, float radius) {
    const Camera* camera = MainCamera();
    // Written as a negated test so that a NaN radius is turned away along with zero and negative
    // ones.
    if (!camera || !(radius > 0.0f)) return;
    const float near = 1.0f - glm::length(camera->GetTransform().Position() - point) / radius;
    // Squared falloff: at strength 1 and radius 20, a camera 5 m away gives near = 0.75 and adds
    // 0.5625.
    if (near > 0.0f) shake.Shake(strength * near * near);
}

void RenderState::Scatter(const ParticleLayer& layer, Vec3 at, Quat rotation) {
    // Their own random sequence: looks never draw from the World's.
    EmitLayerParticles(layer, at, rotation, world.FrameNumber(), kMaxLooseParticles, loose, [this] {
        looseRng ^= looseRng << 13;
        looseRng ^= looseRng >> 17;
        looseRng ^= looseRng << 5;
        // The top 24 bits over 2^24 fit a float exactly, so the result never rounds up to 1.
        return static_cast<float>(looseRng >> 8) / 16777216.0f;
    });
}

void RenderState::SceneLoaded(const std::string&) {
    shake.Clear();
    loose.clear();
}

void RenderState::AfterLateUpdate(float dt) {
    const std::uint64_t frame = world.FrameNumber();
    shake.Advance(dt);
    AdvanceParticles(loose, dt, frame);
    for (std::size_t i = 0; i < particleSystems.size(); ++i) {
        ParticleSystem* p = particleSystems[i];
        world.Guarded(p, "particles", [p, dt, frame] { p->Advance(dt, frame); });
    }
    const double now = world.Time().time;
    for (std::size_t i = 0; i < trails.size(); ++i) {
        TrailRenderer* t = trails[i];
        world.Guarded(t, "trail", [t, now] { t->Advance(now); });
    }
}

}  // namespace engine
