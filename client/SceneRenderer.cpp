#include "client/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "client/Gl.h"
#include "client/Shaders.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderState.h"
#include "engine/render/Renderers.h"
#include "engine/render/TrailRenderer.h"

namespace client {

using engine::Mat4;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

struct SceneRenderer::GpuMesh {
    std::shared_ptr<const engine::Mesh> mesh;  // held so the cache key stays valid
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
    Vec3 center{0.0f};
    float radius = 0.0f;
};

namespace {

constexpr int kMaxLights = 8;
constexpr float kShadowHalfExtent = 35.0f;
constexpr float kShadowDepth = 200.0f;
constexpr float kFogDensity = 0.011f;
const Vec3 kHorizonTint{0.78f, 0.83f, 0.88f};
const Vec3 kGroundColor{0.32f, 0.30f, 0.27f};

struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        const Mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    bool Sees(Vec3 c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

float MaxScale(const Mat4& m) {
    return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])),
                               glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

void Uniform(GLuint program, const char* name, Vec3 v) { glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z); }
void Uniform(GLuint program, const char* name, float v) { glUniform1f(glGetUniformLocation(program, name), v); }
void Uniform(GLuint program, const char* name, const Mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(m));
}

Vec3 SkyZenith(const engine::Camera& camera) { return Vec3(camera.backgroundColor); }
Vec3 SkyHorizon(const engine::Camera& camera) { return glm::mix(SkyZenith(camera), kHorizonTint, 0.7f); }

}  // namespace

std::unique_ptr<SceneRenderer> SceneRenderer::Create(std::string& error) {
    std::unique_ptr<SceneRenderer> renderer(new SceneRenderer());
    if (!renderer->Build(error)) return nullptr;
    return renderer;
}

bool SceneRenderer::Build(std::string& error) {
    meshProgram = BuildProgram("mesh", shaders::kMeshVertex, shaders::kMeshFragment, error);
    if (meshProgram) shadowProgram = BuildProgram("shadow", shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (shadowProgram) skyProgram = BuildProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (skyProgram)
        billboardProgram = BuildProgram("billboard", shaders::kBillboardVertex, shaders::kBillboardFragment, error);
    if (!billboardProgram) return false;

    glGenBuffers(1, &instanceBuffer);
    glGenVertexArrays(1, &skyVao);

    glGenVertexArrays(1, &billboardVao);
    glBindVertexArray(billboardVao);
    GLuint corners = 0;
    glGenBuffers(1, &corners);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &billboardBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer);
    const GLsizei stride = sizeof(Billboard);
    const struct {
        GLuint location;
        GLint size;
        std::size_t offset;
    } attributes[] = {{1, 3, offsetof(Billboard, center)}, {2, 3, offsetof(Billboard, axisX)},
                      {3, 3, offsetof(Billboard, axisY)},  {4, 4, offsetof(Billboard, color)},
                      {5, 1, offsetof(Billboard, round)}};
    for (const auto& a : attributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a.offset));
        glVertexAttribDivisor(a.location, 1);
    }
    glBindVertexArray(0);

    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow map framebuffer is incomplete";
        return false;
    }
    return true;
}

SceneRenderer::~SceneRenderer() {
    for (auto& [key, m] : meshes) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vertices);
        glDeleteBuffers(1, &m->indices);
    }
    const GLuint programs[] = {meshProgram, shadowProgram, skyProgram, billboardProgram};
    for (GLuint p : programs)
        if (p) glDeleteProgram(p);
    glDeleteBuffers(1, &instanceBuffer);
    glDeleteBuffers(1, &billboardBuffer);
    glDeleteVertexArrays(1, &billboardVao);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteFramebuffers(1, &shadowFramebuffer);
    glDeleteTextures(1, &shadowTexture);
}

SceneRenderer::GpuMesh* SceneRenderer::Upload(const std::shared_ptr<const engine::Mesh>& mesh) {
    auto found = meshes.find(mesh.get());
    if (found != meshes.end()) return found->second.get();

    auto gpu = std::make_unique<GpuMesh>();
    gpu->mesh = mesh;
    const auto positions = mesh->Positions();
    const auto normals = mesh->Normals();
    const auto colors = mesh->Colors();
    std::vector<float> vertices;
    vertices.reserve(positions.size() * 10);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vec3 n = i < normals.size() ? normals[i] : Vec3(0.0f, 1.0f, 0.0f);
        const Vec4 c = i < colors.size() ? colors[i] : Vec4(1.0f);
        const float v[] = {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z, c.x, c.y, c.z, c.w};
        vertices.insert(vertices.end(), std::begin(v), std::end(v));
    }
    gpu->center = (mesh->BoundsMin() + mesh->BoundsMax()) * 0.5f;
    gpu->radius = glm::length(mesh->BoundsMax() - mesh->BoundsMin()) * 0.5f;
    gpu->indexCount = static_cast<GLsizei>(mesh->Indices().size());

    glGenVertexArrays(1, &gpu->vao);
    glBindVertexArray(gpu->vao);
    glGenBuffers(1, &gpu->vertices);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 10 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glGenBuffers(1, &gpu->indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(std::uint32_t)),
                 mesh->Indices().data(), GL_STATIC_DRAW);
    // Per-instance model matrix and tint, from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(3 + i);
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<std::size_t>(i) * 4 * sizeof(float)));
        glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);

    GpuMesh* raw = gpu.get();
    meshes.emplace(mesh.get(), std::move(gpu));
    return raw;
}

engine::GameObject* SceneRenderer::OwnerCamera(engine::GameObject& object, const engine::Camera* main) const {
    (void)main;
    for (engine::Transform* t = &object.GetTransform(); t; t = t->Parent())
        for (engine::Camera* c : overlayCameras)
            if (&c->GetGameObject() == &t->GetGameObject()) return &t->GetGameObject();
    return nullptr;
}

void SceneRenderer::Collect(engine::World& world, const engine::Camera* main, const engine::Camera* camera,
                            const View& view) {
    for (Group& g : groups) g.casters.clear(), g.others.clear();
    for (Group& g : transparentGroups) g.casters.clear(), g.others.clear();
    billboards.clear();
    engine::GameObject* wanted = camera == main ? nullptr : &camera->GetGameObject();
    const Frustum frustum(view.viewProjection);
    const bool anyOverlay = !overlayCameras.empty();
    auto mine = [&](engine::GameObject& object) {
        return (anyOverlay ? OwnerCamera(object, main) : nullptr) == wanted;
    };

    engine::RenderState& state = world.Render();
    for (engine::MeshRenderer* r : state.MeshRenderers()) {
        if (!r->mesh || r->color.w <= 0.0f) continue;
        engine::GameObject& object = r->GetGameObject();
        if (!mine(object)) continue;
        GpuMesh* gpu = Upload(r->mesh);
        const Mat4& model = object.GetTransform().LocalToWorld();
        if (!frustum.Sees(Vec3(model * Vec4(gpu->center, 1.0f)), gpu->radius * MaxScale(model))) continue;
        const bool transparent = r->color.w < 0.999f;
        std::vector<Group>& list = transparent ? transparentGroups : groups;
        auto g = std::find_if(list.begin(), list.end(), [&](const Group& x) { return x.mesh == gpu; });
        if (g == list.end()) g = list.insert(list.end(), Group{gpu, {}, {}});
        Instance instance;
        std::memcpy(instance.model, glm::value_ptr(model), sizeof instance.model);
        std::memcpy(instance.color, glm::value_ptr(r->color), sizeof instance.color);
        (r->castShadows && !transparent ? g->casters : g->others).push_back(instance);
    }

    const Vec3 right = glm::inverse(view.view)[0];
    const Vec3 up = glm::inverse(view.view)[1];
    auto push = [&](Vec3 center, Vec3 ax, Vec3 ay, Vec4 color, bool round) {
        Billboard b;
        std::memcpy(b.center, &center, sizeof b.center);
        std::memcpy(b.axisX, &ax, sizeof b.axisX);
        std::memcpy(b.axisY, &ay, sizeof b.axisY);
        std::memcpy(b.color, &color, sizeof b.color);
        b.round = round ? 1.0f : 0.0f;
        billboards.push_back(b);
    };
    for (engine::ParticleSystem* p : state.ParticleSystems()) {
        if (!mine(p->GetGameObject())) continue;
        for (const engine::Particle& particle : p->Particles()) {
            const float life = particle.lifetime > 0.0f ? std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f) : 1.0f;
            // Fade out and swell a little over the lifetime: sparks and smoke both read better.
            Vec4 color = particle.color;
            color.w *= 1.0f - life * life;
            const float half = particle.size * (0.5f + 0.25f * life);
            if (!frustum.Sees(particle.position, half)) continue;
            push(particle.position, right * half, up * half, color, true);
        }
    }
    for (engine::SpriteRenderer* s : state.SpriteRenderers()) {
        engine::GameObject& object = s->GetGameObject();
        if (!mine(object)) continue;
        const engine::Transform& t = object.GetTransform();
        const Vec3 scale = t.LossyScale();
        const Vec2 half = s->size * 0.5f * Vec2(scale.x, scale.y);
        const Vec3 ax = s->billboard ? right : t.TransformDirection(Vec3(1, 0, 0));
        const Vec3 ay = s->billboard ? up : t.TransformDirection(Vec3(0, 1, 0));
        push(t.Position(), ax * half.x, ay * half.y, s->color, false);
    }
    for (engine::TrailRenderer* trail : state.Trails()) {
        if (!mine(trail->GetGameObject())) continue;
        const auto points = trail->Points();
        const double now = world.Time().time;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Vec3 a = points[i - 1].position, b = points[i].position;
            const float age = trail->time > 0.0f ? static_cast<float>((now - points[i].time) / trail->time) : 1.0f;
            const float fade = std::clamp(1.0f - age, 0.0f, 1.0f);
            const Vec3 along = (b - a) * 0.5f;
            Vec3 side = glm::cross(b - a, view.position - (a + b) * 0.5f);
            if (glm::dot(side, side) < 1e-12f) continue;
            side = glm::normalize(side) * (trail->width * 0.5f * fade);
            Vec4 color = trail->color;
            color.w *= fade;
            push((a + b) * 0.5f, along, side, color, false);
        }
    }
    std::sort(billboards.begin(), billboards.end(), [&](const Billboard& x, const Billboard& y) {
        const Vec3 a(x.center[0], x.center[1], x.center[2]), b(y.center[0], y.center[1], y.center[2]);
        return glm::dot(a - view.position, a - view.position) > glm::dot(b - view.position, b - view.position);
    });
    stats.particles += static_cast<int>(billboards.size());
}

void SceneRenderer::DrawInstances(GpuMesh& mesh, const std::vector<Instance>& instances) {
    if (instances.empty()) return;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(),
                 GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(instances.size()));
    ++stats.drawCalls;
    stats.instances += static_cast<int>(instances.size());
}

void SceneRenderer::SetupLights(engine::World& world, const View& view) {
    struct Candidate {
        float distance;
        engine::Light* light;
    };
    std::vector<Candidate> candidates;
    for (engine::Light* l : world.Render().Lights()) {
        if (l->lightType == engine::LightType::Directional || l->intensity <= 0.0f) continue;
        const Vec3 p = l->GetTransform().Position();
        const float d = glm::length(p - view.position) - l->range;
        candidates.push_back({d, l});
    }
    // The lights nearest the viewer matter most; beyond eight the rest are left out.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    const int count = std::min<int>(static_cast<int>(candidates.size()), kMaxLights);
    float positions[kMaxLights * 4] = {}, colors[kMaxLights * 4] = {}, directions[kMaxLights * 3] = {};
    for (int i = 0; i < count; ++i) {
        const engine::Light& l = *candidates[static_cast<std::size_t>(i)].light;
        const Vec3 p = l.GetTransform().Position();
        const Vec3 d = l.GetTransform().Forward();
        const Vec3 c = Vec3(l.color) * l.intensity;
        positions[i * 4 + 0] = p.x, positions[i * 4 + 1] = p.y, positions[i * 4 + 2] = p.z;
        positions[i * 4 + 3] = std::max(l.range, 0.01f);
        colors[i * 4 + 0] = c.x, colors[i * 4 + 1] = c.y, colors[i * 4 + 2] = c.z;
        colors[i * 4 + 3] = l.lightType == engine::LightType::Spot
                                ? std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f))
                                : -2.0f;
        directions[i * 3 + 0] = d.x, directions[i * 3 + 1] = d.y, directions[i * 3 + 2] = d.z;
    }
    glUniform1i(glGetUniformLocation(meshProgram, "uLightCount"), count);
    glUniform4fv(glGetUniformLocation(meshProgram, "uLightPosition"), kMaxLights, positions);
    glUniform4fv(glGetUniformLocation(meshProgram, "uLightColor"), kMaxLights, colors);
    glUniform3fv(glGetUniformLocation(meshProgram, "uLightDirection"), kMaxLights, directions);
}

void SceneRenderer::DrawShadows(engine::World& world, const Vec3& center) {
    const Vec3 up = std::abs(sunDirection.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 lightView = glm::lookAt(center - sunDirection * (kShadowDepth * 0.5f), center, up);
    // Snap the box to whole texels so shadow edges do not crawl as the camera moves.
    const float texel = 2.0f * kShadowHalfExtent / kShadowSize;
    const Vec4 origin = lightView * Vec4(0, 0, 0, 1);
    lightView = glm::translate(Mat4(1.0f), Vec3(std::round(origin.x / texel) * texel - origin.x,
                                                std::round(origin.y / texel) * texel - origin.y, 0.0f)) *
                lightView;
    const Mat4 projection = glm::ortho(-kShadowHalfExtent, kShadowHalfExtent, -kShadowHalfExtent, kShadowHalfExtent,
                                       0.1f, kShadowDepth);
    lightViewProjection = projection * lightView;

    // Casters: every shadow-casting opaque renderer near the box, whichever camera draws it.
    for (Group& g : groups) g.casters.clear(), g.others.clear();
    const Frustum frustum(lightViewProjection);
    for (engine::MeshRenderer* r : world.Render().MeshRenderers()) {
        if (!r->mesh || !r->castShadows || r->color.w < 0.999f) continue;
        GpuMesh* gpu = Upload(r->mesh);
        const Mat4& model = r->GetTransform().LocalToWorld();
        if (!frustum.Sees(Vec3(model * Vec4(gpu->center, 1.0f)), gpu->radius * MaxScale(model))) continue;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.mesh == gpu; });
        if (g == groups.end()) g = groups.insert(groups.end(), Group{gpu, {}, {}});
        Instance instance;
        std::memcpy(instance.model, glm::value_ptr(model), sizeof instance.model);
        std::memset(instance.color, 0, sizeof instance.color);
        g->casters.push_back(instance);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);  // open meshes (planes, quads) cast from both sides
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadowProgram);
    Uniform(shadowProgram, "uLightViewProjection", lightViewProjection);
    for (Group& g : groups) DrawInstances(*g.mesh, g.casters);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::DrawSky(const View& view, Vec4 background) {
    (void)background;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram);
    Uniform(skyProgram, "uInverseViewProjection", glm::inverse(view.viewProjection));
    Uniform(skyProgram, "uCameraPosition", view.position);
    Uniform(skyProgram, "uZenith", SkyZenith(*view.camera));
    Uniform(skyProgram, "uHorizon", SkyHorizon(*view.camera));
    Uniform(skyProgram, "uGround", kGroundColor);
    Uniform(skyProgram, "uSunDirection", sunDirection);
    Uniform(skyProgram, "uSunColor", sunColor);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

void SceneRenderer::DrawMeshes(const View& view, bool transparent) {
    glUseProgram(meshProgram);
    Uniform(meshProgram, "uViewProjection", view.viewProjection);
    Uniform(meshProgram, "uLightViewProjection", lightViewProjection);
    Uniform(meshProgram, "uCameraPosition", view.position);
    Uniform(meshProgram, "uSunDirection", sunDirection);
    Uniform(meshProgram, "uSunColor", sunColor);
    const Vec3 zenith = SkyZenith(*view.camera);
    Uniform(meshProgram, "uSkyAmbient", glm::mix(zenith, Vec3(0.7f, 0.75f, 0.8f), 0.5f) * 0.55f);
    Uniform(meshProgram, "uGroundAmbient", kGroundColor * 0.45f);
    Uniform(meshProgram, "uFogColor", SkyHorizon(*view.camera));
    Uniform(meshProgram, "uFogDensity", kFogDensity);
    Uniform(meshProgram, "uShadowStrength", shadowsOn ? 0.85f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glUniform1i(glGetUniformLocation(meshProgram, "uShadowMap"), 0);
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (Group& g : transparentGroups) DrawInstances(*g.mesh, g.others);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    } else {
        for (Group& g : groups) {
            DrawInstances(*g.mesh, g.casters);
            DrawInstances(*g.mesh, g.others);
        }
    }
}

void SceneRenderer::DrawBillboards(const View& view) {
    if (billboards.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(billboardProgram);
    Uniform(billboardProgram, "uViewProjection", view.viewProjection);
    Uniform(billboardProgram, "uCameraPosition", view.position);
    Uniform(billboardProgram, "uFogDensity", kFogDensity);
    Uniform(billboardProgram, "uFogColor", SkyHorizon(*view.camera));
    glBindVertexArray(billboardVao);
    glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(billboards.size() * sizeof(Billboard)), billboards.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(billboards.size()));
    ++stats.drawCalls;
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void SceneRenderer::Draw(engine::World& world, int width, int height) {
    stats = {};
    engine::RenderState& state = world.Render();
    engine::Camera* main = state.MainCamera();
    glViewport(0, 0, width, height);
    if (!main) {
        // Nothing to look through: a plain dark frame, the interface still goes on top.
        glClearColor(0.05f, 0.05f, 0.07f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }

    // The sun: the first live directional light, else a soft default so no scene is black.
    sunDirection = glm::normalize(Vec3(0.35f, -0.8f, 0.45f));
    sunColor = Vec3(1.0f, 0.95f, 0.85f) * 0.9f;
    shadowsOn = true;
    for (engine::Light* l : state.Lights()) {
        if (l->lightType != engine::LightType::Directional) continue;
        sunDirection = glm::normalize(l->GetTransform().Forward());
        sunColor = Vec3(l->color) * l->intensity;
        shadowsOn = l->shadows != engine::LightShadows::None && l->intensity > 0.0f;
        break;
    }

    overlayCameras.clear();
    for (engine::Camera* c : state.Cameras())
        if (c != main) overlayCameras.push_back(c);
    std::stable_sort(overlayCameras.begin(), overlayCameras.end(),
                     [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });

    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    auto makeView = [&](engine::Camera* camera) {
        View v{camera, camera->ViewMatrix(), camera->ProjectionMatrix(aspect), Mat4(1.0f), camera->GetTransform().Position()};
        v.viewProjection = v.projection * v.view;
        return v;
    };
    const View mainView = makeView(main);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // outward faces wind clockwise on screen in the engine's left-handed axes

    if (shadowsOn) {
        const Vec3 forward = main->GetTransform().Forward();
        DrawShadows(world, mainView.position + Vec3(forward.x, 0.0f, forward.z) * (kShadowHalfExtent * 0.5f));
        glViewport(0, 0, width, height);
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawSky(mainView, main->backgroundColor);
    Collect(world, main, main, mainView);
    glUseProgram(meshProgram);
    SetupLights(world, mainView);
    DrawMeshes(mainView, false);
    DrawMeshes(mainView, true);
    DrawBillboards(mainView);

    for (engine::Camera* camera : overlayCameras) {
        const View view = makeView(camera);
        Collect(world, main, camera, view);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(meshProgram);
        SetupLights(world, view);
        DrawMeshes(view, false);
        DrawMeshes(view, true);
        DrawBillboards(view);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace client
