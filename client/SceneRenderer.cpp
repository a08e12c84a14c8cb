#include "client/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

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
    bool closed = false;              // every edge joins two triangles: the shadow pass may cull
    std::unique_ptr<GpuMesh> coarse;  // fewer segments, for the shadow map and small on screen

    ~GpuMesh() {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vertices);
        glDeleteBuffers(1, &indices);
    }
};

namespace {

constexpr int kMaxLights = 8;  // the shader's slots
// A round shape whose on-screen radius is below this many pixels draws its coarse version.
constexpr float kCoarseBelowPixels = 48.0f;
// Opaque meshes of more than this world radius (ground, walls) draw after the rest.
constexpr float kLateRadius = 6.0f;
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

// The coarse version of a built-in round shape, or empty data for any other mesh. A mesh file may
// not take a built-in's name, but the vertex count is checked too, so nothing else is swapped.
engine::Mesh::Data CoarseShape(const engine::Mesh& mesh) {
    struct Shape {
        const char* name;
        engine::Mesh::Data full, coarse;
    };
    static const Shape shapes[] = {
        {"Sphere", engine::primitives::Sphere(), engine::primitives::Sphere(0.5f, 12, 8)},
        {"Capsule", engine::primitives::Capsule(), engine::primitives::Capsule(0.5f, 2.0f, 12, 3)},
        {"Cylinder", engine::primitives::Cylinder(), engine::primitives::Cylinder(0.5f, 2.0f, 12)},
    };
    for (const Shape& s : shapes)
        if (mesh.Name() == s.name && mesh.Positions().size() == s.full.positions.size() &&
            mesh.Indices().size() == s.full.indices.size())
            return s.coarse;
    return {};
}

// True when every edge, matched by its end positions, is shared by exactly two triangles.
bool IsClosed(const engine::Mesh& mesh) {
    const auto positions = mesh.Positions();
    const auto indices = mesh.Indices();
    if (indices.empty()) return false;
    // Welds vertices split for flat shading or seams by their quantised position.
    std::map<std::array<long, 3>, std::uint32_t> welded;
    std::vector<std::uint32_t> weld(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::array<long, 3> key{std::lround(positions[i].x * 1e4f), std::lround(positions[i].y * 1e4f),
                                      std::lround(positions[i].z * 1e4f)};
        weld[i] = welded.emplace(key, static_cast<std::uint32_t>(welded.size())).first->second;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            std::uint32_t a = weld[indices[t + e]], b = weld[indices[t + (e + 1) % 3]];
            if (a == b) continue;  // a degenerate triangle at a pole
            if (a > b) std::swap(a, b);
            ++edges[{a, b}];
        }
    return std::all_of(edges.begin(), edges.end(), [](const auto& e) { return e.second == 2; });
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
    const std::string withLights = std::string("#define POINT_LIGHTS 1\n") + shaders::kMeshFragment;
    meshPrograms[0].id = BuildProgram("mesh", shaders::kMeshVertex, shaders::kMeshFragment, error);
    if (meshPrograms[0].id)
        meshPrograms[1].id = BuildProgram("lit mesh", shaders::kMeshVertex, withLights.c_str(), error);
    if (meshPrograms[1].id) shadowProgram = BuildProgram("shadow", shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (shadowProgram) skyProgram = BuildProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (skyProgram)
        billboardProgram = BuildProgram("billboard", shaders::kBillboardVertex, shaders::kBillboardFragment, error);
    if (!billboardProgram) return false;
    for (MeshProgram& m : meshPrograms) {
        auto at = [&](const char* name) { return glGetUniformLocation(m.id, name); };
        m.u = {at("uViewProjection"), at("uLightViewProjection"), at("uCameraPosition"), at("uSunDirection"),
               at("uSunColor"),       at("uSkyAmbient"),          at("uGroundAmbient"),  at("uFogColor"),
               at("uFogDensity"),     at("uShadowStrength"),      at("uShadowMap"),      at("uLightCount"),
               at("uLightPosition"),  at("uLightColor"),          at("uLightDirection")};
    }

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
    meshes.clear();
    const GLuint programs[] = {meshPrograms[0].id, meshPrograms[1].id, shadowProgram, skyProgram, billboardProgram};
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
    std::unique_ptr<GpuMesh> gpu = MakeGpuMesh(mesh);
    engine::Mesh::Data coarse = CoarseShape(*mesh);
    if (!coarse.indices.empty()) {
        std::string error;
        if (auto made = engine::Mesh::Create(mesh->Name() + " (coarse)", std::move(coarse), error)) {
            gpu->coarse = MakeGpuMesh(made);
            // Culling bounds stay the full shape's, so both versions are kept or dropped together.
            gpu->coarse->center = gpu->center;
            gpu->coarse->radius = gpu->radius;
        }
    }
    GpuMesh* raw = gpu.get();
    meshes.emplace(mesh.get(), std::move(gpu));
    return raw;
}

std::unique_ptr<SceneRenderer::GpuMesh> SceneRenderer::MakeGpuMesh(const std::shared_ptr<const engine::Mesh>& mesh) {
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
    gpu->closed = IsClosed(*mesh);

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
    return gpu;
}

const engine::Camera* SceneRenderer::OwnerCamera(engine::GameObject& object) const {
    for (engine::Transform* t = &object.GetTransform(); t; t = t->Parent())
        for (const Rig& rig : rigs)
            if (rig.root == &t->GetGameObject()) return rig.camera;
    return nullptr;
}

void SceneRenderer::Collect(engine::World& world, const engine::Camera* main, const engine::Camera* camera,
                            const View& view) {
    for (std::vector<Group>* list : {&groups, &lateGroups, &transparentGroups})
        for (Group& g : *list) g.plain.clear(), g.lit.clear(), g.lights = 0;
    billboards.clear();
    const engine::Camera* wanted = camera == main ? nullptr : camera;
    const Frustum frustum(view.viewProjection);
    auto mine = [&](engine::GameObject& object) { return (rigs.empty() ? nullptr : OwnerCamera(object)) == wanted; };

    engine::RenderState& state = world.Render();
    for (engine::MeshRenderer* r : state.MeshRenderers()) {
        if (!r->mesh || r->color.w <= 0.0f) continue;
        engine::GameObject& object = r->GetGameObject();
        if (!mine(object)) continue;
        GpuMesh* gpu = Upload(r->mesh);
        const Mat4& model = object.GetTransform().LocalToWorld();
        const Vec3 center(model * Vec4(gpu->center, 1.0f));
        const float radius = gpu->radius * MaxScale(model);
        if (!frustum.Sees(center, radius)) continue;
        const float distance = glm::length(center - view.position);
        if (gpu->coarse && radius * view.pixelsPerUnit < kCoarseBelowPixels * std::max(distance, 1e-3f))
            gpu = gpu->coarse.get();
        const bool transparent = r->color.w < 0.999f;
        std::vector<Group>& list = transparent ? transparentGroups : radius > kLateRadius ? lateGroups : groups;
        auto g = std::find_if(list.begin(), list.end(), [&](const Group& x) { return x.mesh == gpu; });
        if (g == list.end()) g = list.insert(list.end(), Group{gpu, {}, {}, 0});
        Instance instance;
        std::memcpy(instance.model, glm::value_ptr(model), sizeof instance.model);
        std::memcpy(instance.color, glm::value_ptr(r->color), sizeof instance.color);
        unsigned reach = 0;
        for (std::size_t i = 0; i < pointLights.size(); ++i) {
            const float d = radius + pointLights[i].range;
            const Vec3 offset = center - pointLights[i].position;
            if (glm::dot(offset, offset) < d * d) reach |= 1u << i;
        }
        (reach ? g->lit : g->plain).push_back(instance);
        g->lights |= reach;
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
        if (s->reticle || !mine(object)) continue;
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

bool SceneRenderer::AnythingCollected() const {
    for (const std::vector<Group>* list : {&groups, &lateGroups, &transparentGroups})
        for (const Group& g : *list)
            if (!g.plain.empty() || !g.lit.empty()) return true;
    return !billboards.empty();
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

void SceneRenderer::ChooseLights(engine::World& world, const View& view) {
    struct Candidate {
        float distance;
        engine::Light* light;
    };
    std::vector<Candidate> candidates;
    for (engine::Light* l : world.Render().Lights()) {
        if (l->lightType == engine::LightType::Directional || l->intensity <= 0.0f || l->range <= 0.0f) continue;
        const float d = glm::length(l->GetTransform().Position() - view.position) - l->range;
        candidates.push_back({d, l});
    }
    // The lights nearest the viewer matter most; beyond the shader's slots the rest are left out.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    pointLights.clear();
    for (const Candidate& c : candidates) {
        if (pointLights.size() == kMaxLights) break;
        const engine::Light& l = *c.light;
        pointLights.push_back({l.GetTransform().Position(), std::max(l.range, 0.01f), Vec4(Vec3(l.color) * l.intensity, 0.0f),
                               l.GetTransform().Forward()});
        pointLights.back().color.w = l.lightType == engine::LightType::Spot
                                         ? std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f))
                                         : -2.0f;
    }
    lightsInUse = ~0u;
}

void SceneRenderer::UseLights(unsigned mask) {
    if (mask == lightsInUse) return;
    lightsInUse = mask;
    float positions[kMaxLights * 4] = {}, colors[kMaxLights * 4] = {}, directions[kMaxLights * 3] = {};
    int count = 0;
    for (std::size_t i = 0; i < pointLights.size(); ++i) {
        if (!(mask >> i & 1u)) continue;
        const PointLight& l = pointLights[i];
        std::memcpy(positions + count * 4, glm::value_ptr(l.position), 3 * sizeof(float));
        positions[count * 4 + 3] = l.range;
        std::memcpy(colors + count * 4, glm::value_ptr(l.color), 4 * sizeof(float));
        std::memcpy(directions + count * 3, glm::value_ptr(l.direction), 3 * sizeof(float));
        ++count;
    }
    const MeshUniforms& u = meshPrograms[1].u;
    glUniform1i(u.lightCount, count);
    glUniform4fv(u.lightPosition, count, positions);
    glUniform4fv(u.lightColor, count, colors);
    glUniform3fv(u.lightDirection, count, directions);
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

    // Casters: every shadow-casting opaque renderer near the box, whichever camera draws it, in
    // its coarse version where it has one (a texel is several centimetres wide).
    for (Group& g : casterGroups) g.plain.clear();
    const Frustum frustum(lightViewProjection);
    for (engine::MeshRenderer* r : world.Render().MeshRenderers()) {
        if (!r->mesh || !r->castShadows || r->color.w < 0.999f) continue;
        GpuMesh* gpu = Upload(r->mesh);
        const Mat4& model = r->GetTransform().LocalToWorld();
        if (!frustum.Sees(Vec3(model * Vec4(gpu->center, 1.0f)), gpu->radius * MaxScale(model))) continue;
        if (gpu->coarse) gpu = gpu->coarse.get();
        auto g = std::find_if(casterGroups.begin(), casterGroups.end(), [&](const Group& x) { return x.mesh == gpu; });
        if (g == casterGroups.end()) g = casterGroups.insert(casterGroups.end(), Group{gpu, {}, {}, 0});
        Instance instance;
        std::memcpy(instance.model, glm::value_ptr(model), sizeof instance.model);
        std::memset(instance.color, 0, sizeof instance.color);
        g->plain.push_back(instance);
    }
    // Closed meshes first, then open ones (planes, quads), which cast from both sides.
    std::stable_partition(casterGroups.begin(), casterGroups.end(), [](const Group& g) { return g.mesh->closed; });
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Closed meshes keep only their faces turned from the sun: half the triangles, and the lit
    // faces never compare against their own depth. The light's view is right-handed (glm's
    // lookAt), so outward faces wind counter-clockwise in it.
    glFrontFace(GL_CCW);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadowProgram);
    Uniform(shadowProgram, "uLightViewProjection", lightViewProjection);
    bool culling = true;
    for (Group& g : casterGroups) {
        if (!g.mesh->closed && culling) glDisable(GL_CULL_FACE), culling = false;
        DrawInstances(*g.mesh, g.plain);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::DrawSky(const View& view) {
    // Last of the opaque work, at the far plane: only pixels nothing else covered are shaded.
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
    glEnable(GL_CULL_FACE);
}

void SceneRenderer::SetMeshUniforms(const MeshProgram& program, const View& view) {
    const MeshUniforms& u = program.u;
    glUseProgram(program.id);
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniformMatrix4fv(u.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    glUniform3fv(u.cameraPosition, 1, glm::value_ptr(view.position));
    glUniform3fv(u.sunDirection, 1, glm::value_ptr(sunDirection));
    glUniform3fv(u.sunColor, 1, glm::value_ptr(sunColor));
    const Vec3 zenith = SkyZenith(*view.camera);
    const Vec3 sky = glm::mix(zenith, Vec3(0.7f, 0.75f, 0.8f), 0.5f) * 0.55f;
    const Vec3 ground = kGroundColor * 0.45f;
    const Vec3 fog = SkyHorizon(*view.camera);
    glUniform3fv(u.skyAmbient, 1, glm::value_ptr(sky));
    glUniform3fv(u.groundAmbient, 1, glm::value_ptr(ground));
    glUniform3fv(u.fogColor, 1, glm::value_ptr(fog));
    glUniform1f(u.fogDensity, kFogDensity);
    glUniform1f(u.shadowStrength, shadowsOn ? 0.85f : 0.0f);
    glUniform1i(u.shadowMap, 0);
}

void SceneRenderer::DrawMeshes(const View& view, bool transparent) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    SetMeshUniforms(meshPrograms[1], view);
    lightsInUse = ~0u;
    SetMeshUniforms(meshPrograms[0], view);
    // Everything out of the lights' reach first, with the program that has none; then each
    // group that some light reaches, with only those lights.
    auto drawAll = [&](std::vector<Group>& list) {
        for (Group& g : list) DrawInstances(*g.mesh, g.plain);
        bool switched = false;
        for (Group& g : list) {
            if (g.lit.empty()) continue;
            if (!switched) glUseProgram(meshPrograms[1].id), switched = true;
            UseLights(g.lights);
            DrawInstances(*g.mesh, g.lit);
        }
        if (switched) glUseProgram(meshPrograms[0].id);
    };
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawAll(transparentGroups);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    } else {
        drawAll(groups);
        drawAll(lateGroups);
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
    reticles.clear();
    for (engine::SpriteRenderer* s : state.SpriteRenderers())
        if (s->reticle) reticles.push_back({s->sprite, s->color});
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
    rigs.clear();
    for (engine::Camera* c : overlayCameras) rigs.push_back({&c->GetGameObject(), c});

    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    auto makeView = [&](engine::Camera* camera) {
        View v{camera, camera->ViewMatrix(), camera->ProjectionMatrix(aspect), Mat4(1.0f),
               camera->GetTransform().Position(), 0.0f};
        v.viewProjection = v.projection * v.view;
        v.pixelsPerUnit = v.projection[1][1] * 0.5f * static_cast<float>(height);
        return v;
    };
    const View mainView = makeView(main);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // outward faces wind clockwise on screen in the engine's left-handed axes

    if (shadowsOn) {
        // The map is redrawn every second frame, and at once when the sun turns or the view
        // jumps: casters' shadows trail by one frame at most, for half the cost. The matrix
        // always stays the one the map was drawn with.
        const Vec3 forward = main->GetTransform().Forward();
        const Vec3 center = mainView.position + Vec3(forward.x, 0.0f, forward.z) * (kShadowHalfExtent * 0.5f);
        const bool stale = !shadowValid || ++shadowAge >= 2 || glm::dot(sunDirection, shadowSun) < 0.99999f ||
                           glm::length(center - shadowCenter) > 2.0f;
        if (stale) {
            DrawShadows(world, center);
            shadowValid = true, shadowAge = 0, shadowSun = sunDirection, shadowCenter = center;
            glViewport(0, 0, width, height);
        }
    } else {
        shadowValid = false;
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ChooseLights(world, mainView);
    Collect(world, main, main, mainView);
    DrawMeshes(mainView, false);
    DrawSky(mainView);
    DrawMeshes(mainView, true);
    DrawBillboards(mainView);

    for (engine::Camera* camera : overlayCameras) {
        const View view = makeView(camera);
        ChooseLights(world, view);
        Collect(world, main, camera, view);
        if (!AnythingCollected()) continue;  // a camera with nothing below it (the rig's spare eye)
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawMeshes(view, false);
        DrawMeshes(view, true);
        DrawBillboards(view);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace client
