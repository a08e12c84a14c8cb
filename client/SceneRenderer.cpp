/*
 * Draws a world with OpenGL: a shadow map, then the main camera's opaque meshes, sky, transparent
 * meshes and billboards, then the held view and overlay cameras on top. Create builds the programs
 * and shared GL objects; Draw settles the look and lets `list` sort what each view sees into
 * groups, whose instances go through one shared buffer just before their draw call. Meshes are
 * uploaded when first drawn. The passes share the culling, depth and blending state that Draw sets
 * up, so each puts back what it changes.
 */
#include "client/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "client/Gl.h"
#include "client/MaterialTextures.h"
#include "client/Shaders.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/platform/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderState.h"

namespace client {

using engine::Mat4;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

// The GL objects of one uploaded mesh, owned by the renderer's `meshes`. The destructor needs the
// GL context current; a name still 0 is ignored by the delete calls.
struct SceneRenderer::GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;

    ~GpuMesh() {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vertices);
        glDeleteBuffers(1, &indices);
    }
};

namespace {

// Sizes the uniform arrays in UseLights; it comes from the list that also makes the light masks,
// so the two agree.
constexpr int kMaxLights = DrawList::kMaxLights;
// The shadow box is twice this across, 70 m: on a 2048 map one texel covers about 3.4 cm. A larger
// box reaches further but makes every shadow edge coarser.
constexpr float kShadowHalfExtent = 35.0f;
// Length of the shadow box along the sun's direction. DrawShadows puts the light's eye half of it,
// 100 m, back from the centre.
constexpr float kShadowDepth = 200.0f;
// Half the fog at about 58 m: an arena's far side hazes into the sky, what is near stays clear.
constexpr float kFogDensity = 0.0145f;
const Vec3 kHorizonTint{0.78f, 0.83f, 0.88f};
const Vec3 kGroundColor{0.32f, 0.30f, 0.27f};
// The fill light in linear colour: the sky's own colour from above, the ground's bounce from below.
constexpr float kSkyFill = 1.0f;
constexpr float kGroundFill = 0.9f;

// Squaring stands in for the exact sRGB curve: 0.5 becomes 0.25.
Vec3 Linear(Vec3 c) { return c * c; }

void Uniform(GLuint program, const char* name, Vec3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}
void Uniform(GLuint program, const char* name, float v) { glUniform1f(glGetUniformLocation(program, name), v); }
void Uniform(GLuint program, const char* name, const Mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(m));
}

Vec3 SkyZenith(const engine::Camera& camera) { return Vec3(camera.backgroundColor); }
Vec3 SkyHorizon(const engine::Camera& camera) { return glm::mix(SkyZenith(camera), kHorizonTint, 0.7f); }

// The #defines of the mesh shaders for `look` (client/Shaders.h).
std::string MeshDefines(const LookFeatures& look) {
    // One line per feature that is on, put in front of the shader source by ProgramSources. A
    // feature that is off stays undefined rather than being defined as 0.
    std::string defines;
    const std::pair<bool, const char*> flags[] = {{look.fill, "FILL"},
                                                  {look.fog, "FOG"},
                                                  {look.gamma, "GAMMA"},
                                                  {look.textures, "TEXTURES"},
                                                  {look.detail, "DETAIL"},
                                                  {look.edges, "EDGES"},
                                                  {look.softShadows, "SOFT_SHADOWS"}};
    for (const auto& [on, name] : flags)
        if (on) defines += std::string("#define ") + name + " 1\n";
    return defines;
}

bool IsSoftwareRenderer() {
#ifdef __EMSCRIPTEN__
    // The browser hides what draws; phones are what the page is for, so Auto keeps to Low.
    return true;
#else
    // The driver may give no name, as it does without a current context; the empty string then
    // matches nothing and counts as hardware.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = renderer ? renderer : "";
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software"})
        if (name.find(software) != std::string::npos) return true;
    return false;
#endif
}

}  // namespace

// Low is the struct's own default values, so a changed default changes this look as well.
LookFeatures LookFeatures::Low() { return {}; }

LookFeatures LookFeatures::High() {
    LookFeatures look;
    look.detail = true;
    look.softShadows = true;
    look.trilinear = true;
    // The map is redrawn every second frame here too: a walking figure's shadow trails by a couple
    // of centimetres for one frame, and each redraw holds up a software renderer's frame.
    look.shadowSize = 2048;
    return look;
}

// The order is a contract: UseLook takes entries 0 and 1 as the plain and the lit mesh program,
// and Build takes the rest from entry 2 on. The lit program is the same source with POINT_LIGHTS
// defined for its fragment shader.
std::vector<ProgramSource> SceneRenderer::ProgramSources(const LookFeatures& look) {
    const std::string defines = MeshDefines(look);
    return {{"mesh", defines + shaders::kMeshVertex, defines + shaders::kMeshFragment},
            {"lit mesh", defines + shaders::kMeshVertex, defines + "#define POINT_LIGHTS 1\n" + shaders::kMeshFragment},
            {"shadow", shaders::kShadowVertex, shaders::kShadowFragment},
            {"sky", shaders::kSkyVertex, shaders::kSkyFragment},
            {"billboard", shaders::kBillboardVertex, shaders::kBillboardFragment}};
}

// An explicit choice wins; Auto leaves the switch and is decided by what Build found out about the
// driver.
LookFeatures SceneRenderer::LookFor(engine::GraphicsQuality quality) const {
    switch (quality) {
        case engine::GraphicsQuality::Low: return LookFeatures::Low();
        case engine::GraphicsQuality::High: return LookFeatures::High();
        case engine::GraphicsQuality::Auto: break;
    }
    return software ? LookFeatures::Low() : LookFeatures::High();
}

// The caller gets either a renderer that is fully built or null; a half-built one is destroyed
// here, which the destructor allows for.
std::unique_ptr<SceneRenderer> SceneRenderer::Create(std::string& error) {
    std::unique_ptr<SceneRenderer> renderer(new SceneRenderer());
    if (!renderer->Build(error)) return nullptr;
    return renderer;
}

// The order matters: the shared instance buffer must exist before any mesh is uploaded, the
// framebuffer before MakeShadowMap attaches to it, and the material texture before UseLook sets
// its filter.
bool SceneRenderer::Build(std::string& error) {
    software = IsSoftwareRenderer();
    // Just entries 2 to 4 are used here. They do not depend on the look, so they are built once,
    // while UseLook rebuilds the two mesh programs.
    const std::vector<ProgramSource> sources = ProgramSources(look);
    GLuint* others[] = {&shadowProgram, &skyProgram, &billboardProgram};
    for (std::size_t i = 0; i < std::size(others); ++i) {
        const ProgramSource& p = sources[2 + i];
        *others[i] = BuildProgram(p.name.c_str(), p.vertex.c_str(), p.fragment.c_str(), error);
        if (!*others[i]) return false;
    }

    glGenBuffers(1, &instanceBuffer);
    glGenVertexArrays(1, &skyVao);

    glGenVertexArrays(1, &billboardVao);
    glBindVertexArray(billboardVao);
    GLuint corners = 0;
    glGenBuffers(1, &corners);
    // Four corners in triangle strip order. Attribute 0 steps through them per vertex, while the
    // billboard's own values below step per instance.
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &billboardBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer);
    // The offsets are read straight from Billboard, whose array is uploaded as it is. A field that
    // changes type or size needs its row in the table changed as well.
    const GLsizei stride = sizeof(Billboard);
    const struct {
        GLuint location;
        GLint size;
        std::size_t offset;
    } attributes[] = {{1, 3, offsetof(Billboard, center)},
                      {2, 3, offsetof(Billboard, axisX)},
                      {3, 3, offsetof(Billboard, axisY)},
                      {4, 4, offsetof(Billboard, color)},
                      {5, 1, offsetof(Billboard, round)}};
    for (const auto& a : attributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a.offset));
        // A divisor of 1 advances the attribute once per billboard, so all four corners see the
        // same centre, axes and colour.
        glVertexAttribDivisor(a.location, 1);
    }
    glBindVertexArray(0);

    MakeMaterials();
    glGenFramebuffers(1, &shadowFramebuffer);
    // Made at the starting look's size so that the framebuffer can be checked; UseLook below
    // replaces it if the chosen look wants another size.
    MakeShadowMap(look.shadowSize);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        error = "the shadow map framebuffer is incomplete";
        return false;
    }
    // The player's setting is not at hand yet, so Auto is the first look. Draw compares it with
    // the setting every frame and switches when they differ.
    return UseLook(LookFor(engine::GraphicsQuality::Auto), error);
}

// Builds everything that can fail first and swaps it in afterwards, so a failed call leaves the
// current programs, shadow map and `look` as they were.
bool SceneRenderer::UseLook(const LookFeatures& next, std::string& error) {
    const std::vector<ProgramSource> sources = ProgramSources(next);
    MeshProgram built[2];
    for (int i = 0; i < 2; ++i) {
        const ProgramSource& p = sources[static_cast<std::size_t>(i)];
        built[i].id = BuildProgram(p.name.c_str(), p.vertex.c_str(), p.fragment.c_str(), error);
        if (!built[i].id) {
            // The second program failed: the first new one is not owned by the renderer yet and
            // has to be deleted here.
            if (i == 1) glDeleteProgram(built[0].id);
            return false;
        }
        // Looked up once per build. A name the shader does not use gives -1, which the glUniform
        // calls ignore, so the same code can set uniforms for any mix of features.
        auto at = [&](const char* name) { return glGetUniformLocation(built[i].id, name); };
        // Filled by position: the names must stand in the order of MeshUniforms' fields.
        built[i].u = {at("uViewProjection"), at("uLightViewProjection"),
                      at("uCameraPosition"), at("uSunDirection"),
                      at("uSunColor"),       at("uSkyAmbient"),
                      at("uGroundAmbient"),  at("uFogColor"),
                      at("uFogDensity"),     at("uShadowStrength"),
                      at("uShadowMap"),      at("uLightCount"),
                      at("uLightPosition"),  at("uLightColor"),
                      at("uLightDirection"), at("uShadowTexel"),
                      at("uMaterials"),      at("uDetailMaterials"),
                      at("uTilesPerMetre"),  at("uBoundsCenter"),
                      at("uBoundsExtent"),   at("uEdges")};
    }
    // Nothing from here on reports an error, so the old programs can go.
    for (int i = 0; i < 2; ++i) {
        if (meshPrograms[i].id) glDeleteProgram(meshPrograms[i].id);
        meshPrograms[i] = built[i];
    }
    if (next.shadowSize != shadowSize) MakeShadowMap(next.shadowSize);
    glBindTexture(GL_TEXTURE_2D_ARRAY, materialTexture);
    // The filter belongs to the texture, so it is set again with each look. Detail reads on unit 2
    // go through a sampler and do not see this change.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER,
                    next.trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    look = next;
    // The map may be a fresh, empty texture now, so the next frame with shadows has to draw it.
    shadowValid = false;
    return true;
}

// Replaces the depth texture and attaches the new one to the framebuffer, which must already
// exist. What it holds is undefined until DrawShadows runs, so the caller has to see that the map
// is redrawn.
void SceneRenderer::MakeShadowMap(int size) {
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    shadowSize = size;
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a texture read return the result of a depth comparison instead of the depth. With
    // linear filtering, neighbouring results can be blended, which softens the edge a little.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has depth and no colour; without these two calls some GL versions report it
    // as incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::MakeMaterials() {
    const MaterialImages& images = ProceduralMaterials();
    glGenTextures(1, &materialTexture);
    glBindTexture(GL_TEXTURE_2D_ARRAY, materialTexture);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, MaterialImages::kSize, MaterialImages::kSize, images.layers, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, images.rgba.data());
    // Both minifying filters used with this texture read mip levels, so it would be incomplete
    // without them.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    // A sampler bound to a unit overrides the texture's own filtering there. That lets one texture
    // be read two ways at once: by the look's filter on unit 1, and by the nearest mip level on
    // unit 2.
    glGenSamplers(1, &detailSampler);
    glSamplerParameteri(detailSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glSamplerParameteri(detailSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(detailSampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(detailSampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// Needs the GL context current. It also runs after a failed Build, where some names are still 0;
// the delete calls ignore those.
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
    glDeleteTextures(1, &materialTexture);
    glDeleteSamplers(1, &detailSampler);
}

// Uploads a shape on its first draw and finds it by address afterwards. The shape must therefore
// keep its address, and changes made to its mesh after the upload are not picked up here.
SceneRenderer::GpuMesh& SceneRenderer::Gpu(const MeshShape& shape) {
    auto found = meshes.find(&shape);
    if (found == meshes.end()) found = meshes.emplace(&shape, MakeGpuMesh(*shape.mesh)).first;
    return *found->second;
}

// Packs each vertex into 10 floats: position 3, normal 3, colour 4. A mesh with too few normals
// gets straight up for the rest, one with too few colours gets white.
std::unique_ptr<SceneRenderer::GpuMesh> SceneRenderer::MakeGpuMesh(const engine::Mesh& mesh) {
    auto gpu = std::make_unique<GpuMesh>();
    const auto positions = mesh.Positions();
    const auto normals = mesh.Normals();
    const auto colors = mesh.Colors();
    std::vector<float> vertices;
    vertices.reserve(positions.size() * 10);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vec3 n = i < normals.size() ? normals[i] : Vec3(0.0f, 1.0f, 0.0f);
        const Vec4 c = i < colors.size() ? colors[i] : Vec4(1.0f);
        const float v[] = {positions[i].x, positions[i].y, positions[i].z, n.x, n.y, n.z, c.x, c.y, c.z, c.w};
        vertices.insert(vertices.end(), std::begin(v), std::end(v));
    }
    gpu->indexCount = static_cast<GLsizei>(mesh.Indices().size());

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
    // The vertex array records the index buffer bound while it is bound itself, so this has to
    // come after glBindVertexArray and before it is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices().size() * sizeof(std::uint32_t)),
                 mesh.Indices().data(), GL_STATIC_DRAW);
    // Per-instance model matrix, tint and texture layer, from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Locations 3 to 6 are the model matrix's columns, 7 the tint and 8 the single float of the
    // texture layer, which starts at 5 * 4 * 4 = 80 bytes. Instance must keep this layout. Each
    // vertex array remembers the buffer's name, so later draws may refill the buffer but must not
    // replace it with another.
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(3 + i);
        glVertexAttribPointer(3 + i, i < 5 ? 4 : 1, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<std::size_t>(i) * 4 * sizeof(float)));
        glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
    return gpu;
}

// The caller has already put the right program in use with its uniforms set; this adds the
// geometry and the instances.
void SceneRenderer::DrawInstances(const MeshShape& shape, const std::vector<Instance>& instances) {
    if (instances.empty()) return;
    // Fetched before the vertex array is bound, since a first upload binds its own and leaves none
    // bound.
    const GpuMesh& mesh = Gpu(shape);
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Giving the whole buffer new storage lets the driver keep the old one for draws still waiting
    // on it, so one buffer can serve every group without a stall.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(),
                 GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(instances.size()));
    ++stats.drawCalls;
    stats.instances += static_cast<int>(instances.size());
    // A cube of 36 indices drawn 10 times counts as 12 * 10 = 120 triangles. The product is taken
    // in `long`.
    stats.triangles += static_cast<long>(mesh.indexCount / 3) * static_cast<long>(instances.size());
}

// Sends the lights whose bits are set in `mask` to the lit mesh program, which must be in use
// already. Bit i stands for entry i of the list's PointLights, and the chosen ones are packed to
// the front: mask 5 puts lights 0 and 2 into slots 0 and 1.
void SceneRenderer::UseLights(unsigned mask) {
    // Neighbouring groups often share their lights, so an equal mask sends nothing. DrawMeshes and
    // Collect set `lightsInUse` to all ones to force the next call through.
    if (mask == lightsInUse) return;
    lightsInUse = mask;
    float positions[kMaxLights * 4] = {}, colors[kMaxLights * 4] = {}, directions[kMaxLights * 3] = {};
    int count = 0;
    const std::vector<PointLight>& pointLights = list.PointLights();
    for (std::size_t i = 0; i < pointLights.size(); ++i) {
        if (!(mask >> i & 1u)) continue;
        const PointLight& l = pointLights[i];
        std::memcpy(positions + count * 4, glm::value_ptr(l.position), 3 * sizeof(float));
        positions[count * 4 + 3] = l.range;
        Vec4 color = l.color;
        // The colour already contains the intensity, which must not be squared with it. A channel
        // of 1.0 at intensity 2 becomes 0.5 * 0.5 * 2 = 0.5. The test on the intensity also avoids
        // dividing by zero.
        if (look.gamma && l.intensity > 0.0f)
            color = Vec4(Linear(Vec3(l.color) / l.intensity) * l.intensity, l.color.w);
        std::memcpy(colors + count * 4, glm::value_ptr(color), 4 * sizeof(float));
        std::memcpy(directions + count * 3, glm::value_ptr(l.direction), 3 * sizeof(float));
        ++count;
    }
    const MeshUniforms& u = meshPrograms[1].u;
    glUniform1i(u.lightCount, count);
    glUniform4fv(u.lightPosition, count, positions);
    glUniform4fv(u.lightColor, count, colors);
    glUniform3fv(u.lightDirection, count, directions);
}

// Draws the casters around `center` into the shadow map and leaves the matrix used in
// `lightViewProjection`, which later frames reuse while the map is kept. It changes the viewport
// and does not restore it; Draw does.
void SceneRenderer::DrawShadows(const Vec3& center, const DrawView& view) {
    const Vec3 sunDirection = list.FrameSun().direction;
    // lookAt breaks down when the up vector runs along the view direction, so a sun almost
    // straight overhead takes Z as up.
    const Vec3 up = std::abs(sunDirection.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 lightView = glm::lookAt(center - sunDirection * (kShadowDepth * 0.5f), center, up);
    // Snap the box to whole texels so shadow edges do not crawl as the camera moves.
    const float texel = 2.0f * kShadowHalfExtent / static_cast<float>(shadowSize);
    // Where the world's origin falls in light space. Moving it to the nearest multiple of a texel
    // ties the grid to the world: with texels of 70 / 2048 = 0.0342 m, an origin at 10.0 goes to
    // texel 293, at 10.0146. The shift is at most half a texel on each axis.
    const Vec4 origin = lightView * Vec4(0, 0, 0, 1);
    lightView = glm::translate(Mat4(1.0f), Vec3(std::round(origin.x / texel) * texel - origin.x,
                                                std::round(origin.y / texel) * texel - origin.y, 0.0f)) *
                lightView;
    const Mat4 projection = glm::ortho(-kShadowHalfExtent, kShadowHalfExtent, -kShadowHalfExtent, kShadowHalfExtent,
                                       0.1f, kShadowDepth);
    lightViewProjection = projection * lightView;

    // Casters: every shadow-casting opaque renderer near the box, whichever camera draws it,
    // less the specks `view` would not draw.
    list.CollectCasters(lightViewProjection, &view);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glViewport(0, 0, shadowSize, shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Closed meshes keep only their faces turned from the sun: half the triangles, and the lit
    // faces never compare against their own depth. The light's view is right-handed (glm's
    // lookAt), so outward faces wind counter-clockwise in it.
    glFrontFace(GL_CCW);
    // Culls front faces, so what lands in the map is the side of a closed mesh that faces away
    // from the sun.
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, more on steep slopes, so that a
    // surface does not shadow itself through rounding.
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(shadowProgram);
    Uniform(shadowProgram, "uLightViewProjection", lightViewProjection);
    bool culling = true;
    for (const DrawGroup& g : list.CasterGroups()) {
        // An open mesh may show the sun just its back or its front, so both sides have to be
        // drawn. Culling stays off from the first such group to the end of the pass.
        if (!g.mesh->closed && culling) glDisable(GL_CULL_FACE), culling = false;
        DrawInstances(*g.mesh, g.plain);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Back to the state the main passes expect, as set in Draw.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::DrawSky(const DrawView& view) {
    // Last of the opaque work, at the far plane: only pixels nothing else covered are shaded.
    glDisable(GL_CULL_FACE);
    // The sky is tested against depth but leaves none behind, so what is drawn after it is still
    // compared with the scene.
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram);
    Uniform(skyProgram, "uInverseViewProjection", glm::inverse(view.viewProjection));
    Uniform(skyProgram, "uCameraPosition", view.position);
    Uniform(skyProgram, "uZenith", SkyZenith(*view.camera));
    Uniform(skyProgram, "uHorizon", SkyHorizon(*view.camera));
    Uniform(skyProgram, "uGround", kGroundColor);
    Uniform(skyProgram, "uSunDirection", list.FrameSun().direction);
    Uniform(skyProgram, "uSunColor", list.FrameSun().color);
    glBindVertexArray(skyVao);
    // One triangle with no vertex attributes; a vertex array still has to be bound for the draw
    // call.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

// Sends everything that stays the same for a whole view and leaves `program` in use, which the
// calling order in DrawMeshes relies on. The values depend on the look, the sun and the view's
// camera.
void SceneRenderer::SetMeshUniforms(const MeshProgram& program, const DrawView& view) {
    const MeshUniforms& u = program.u;
    glUseProgram(program.id);
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniformMatrix4fv(u.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    glUniform3fv(u.cameraPosition, 1, glm::value_ptr(view.position));
    const Sun& sun = list.FrameSun();
    glUniform3fv(u.sunDirection, 1, glm::value_ptr(sun.direction));
    const Vec3 zenith = SkyZenith(*view.camera);
    Vec3 sunColor = sun.color, sky, ground, fog = SkyHorizon(*view.camera);
    // With gamma on, lighting is worked out in linear colour, so each colour made for the screen
    // is squared first. The sun's intensity is divided out and put back around the squaring, as
    // for the point lights.
    if (look.gamma) {
        if (sun.intensity > 0.0f) sunColor = Linear(sun.color / sun.intensity) * sun.intensity;
        sky = Linear(glm::mix(zenith, kHorizonTint, 0.65f)) * kSkyFill;
        ground = Linear(kGroundColor) * kGroundFill;
        fog = Linear(fog);
    } else {
        // Without gamma the colours are used as they are, with weaker fill to suit.
        sky = glm::mix(zenith, Vec3(0.7f, 0.75f, 0.8f), 0.5f) * 0.55f;
        ground = kGroundColor * 0.45f;
    }
    glUniform3fv(u.sunColor, 1, glm::value_ptr(sunColor));
    glUniform3fv(u.skyAmbient, 1, glm::value_ptr(sky));
    glUniform3fv(u.groundAmbient, 1, glm::value_ptr(ground));
    glUniform3fv(u.fogColor, 1, glm::value_ptr(fog));
    glUniform1f(u.fogDensity, kFogDensity);
    // Draw leaves the map alone while the sun casts no shadows, so the strength goes to 0 and the
    // old map does not count.
    glUniform1f(u.shadowStrength, sun.shadows ? 0.85f : 0.0f);
    glUniform1f(u.shadowTexel, 1.0f / static_cast<float>(shadowSize));
    // These unit numbers must match the bindings at the top of DrawMeshes.
    glUniform1i(u.shadowMap, 0);
    glUniform1i(u.materials, 1);
    glUniform1i(u.detailMaterials, 2);
    const std::vector<float>& tiles = ProceduralMaterials().tilesPerMetre;
    // At most 8 values are sent, however many layers the materials have.
    glUniform1fv(u.tilesPerMetre, static_cast<GLsizei>(std::min<std::size_t>(tiles.size(), 8)), tiles.data());
}

// Sends the mesh's bounding box as centre and half size: a side from -1 to 3 gives centre 1 and
// extent 2. `program` must be in use, as glUniform writes to the current program.
void SceneRenderer::SetShapeUniforms(const MeshProgram& program, const MeshShape& shape) {
    const engine::Mesh& mesh = *shape.mesh;
    const Vec3 center = (mesh.BoundsMin() + mesh.BoundsMax()) * 0.5f,
               extent = (mesh.BoundsMax() - mesh.BoundsMin()) * 0.5f;
    glUniform3fv(program.u.boundsCenter, 1, glm::value_ptr(center));
    glUniform3fv(program.u.boundsExtent, 1, glm::value_ptr(extent));
    glUniform1f(program.u.edges, shape.box ? 1.0f : 0.0f);
}

// Draws one pass of what Collect gathered for `view`. The opaque pass covers the normal groups and
// then the late ones; the transparent pass blends over both.
void SceneRenderer::DrawMeshes(const DrawView& view, bool transparent) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D_ARRAY, materialTexture);
    glBindSampler(2, detailSampler);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D_ARRAY, materialTexture);
    glActiveTexture(GL_TEXTURE0);
    // Bound last so that unit 0 stays the active one, which later texture calls count on.
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    // The lit program is set up first and the plain one second, because the call leaves its
    // program in use and drawAll starts with the plain one.
    SetMeshUniforms(meshPrograms[1], view);
    lightsInUse = ~0u;
    SetMeshUniforms(meshPrograms[0], view);
    // Everything out of the lights' reach first, with the program that has none; then each
    // group that some light reaches, with only those lights.
    auto drawAll = [&](const std::vector<DrawGroup>& groups) {
        for (const DrawGroup& g : groups) {
            if (g.plain.empty()) continue;
            SetShapeUniforms(meshPrograms[0], *g.mesh);
            DrawInstances(*g.mesh, g.plain);
        }
        bool switched = false;
        for (const DrawGroup& g : groups) {
            if (g.lit.empty()) continue;
            // Switched at the first lit group, so a view without any costs no program change.
            if (!switched) glUseProgram(meshPrograms[1].id), switched = true;
            UseLights(g.lights);
            SetShapeUniforms(meshPrograms[1], *g.mesh);
            DrawInstances(*g.mesh, g.lit);
        }
        // drawAll runs twice in the opaque pass, and each run starts out with the plain program.
        if (switched) glUseProgram(meshPrograms[0].id);
    };
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are hidden by nearer opaque ones, but write no depth, so one does
        // not cut out another drawn after it.
        glDepthMask(GL_FALSE);
        drawAll(list.TransparentGroups());
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    } else {
        drawAll(list.Groups());
        drawAll(list.LateGroups());
    }
}

// Draws flat quads in one instanced call, in the order given. `adding` puts light on top instead
// of covering: a colour of 0.4 at alpha 0.5 over 0.3 gives 0.2 + 0.3 = 0.5, where normal blending
// gives 0.2 + 0.15 = 0.35.
void SceneRenderer::DrawBillboards(const DrawView& view, const std::vector<Billboard>& billboards, bool fog,
                                   bool adding) {
    if (billboards.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, adding ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // A quad's axes may be given either way round, so its winding says nothing about which side is
    // seen.
    glDisable(GL_CULL_FACE);
    glUseProgram(billboardProgram);
    Uniform(billboardProgram, "uViewProjection", view.viewProjection);
    Uniform(billboardProgram, "uCameraPosition", view.position);
    // One program serves both cases: zero density means no fog.
    Uniform(billboardProgram, "uFogDensity", fog ? kFogDensity : 0.0f);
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

void SceneRenderer::DrawEffects(const DrawView& view) {
    DrawBillboards(view, list.Billboards(), true);
    // Glows add light over what is blended behind them, so their order does not matter.
    DrawBillboards(view, list.Glows(), true, true);
    // World-space canvases last, tested against the scene's depth so a wall hides them; no fog,
    // so a far bar stays readable.
    DrawBillboards(view, list.CanvasQuads(), false);
}

// Draws one whole frame. The list's Begin has to run before its main camera and sun are read, and
// the shadow map has to be ready before the meshes that use it.
void SceneRenderer::Draw(engine::World& world, int width, int height) {
    stats = {};
    // An override set on the renderer goes before the player's setting.
    const LookFeatures wanted = lookOverride ? *lookOverride : LookFor(world.Settings().Values().graphicsQuality);
    if (wanted != look && wanted != failedLook) {
        std::string error;
        // A look that does not build keeps the one in use, and is not tried again.
        if (!UseLook(wanted, error)) {
            // Without this a failing look would be compiled again every frame. One look is
            // remembered, so choosing a different one is still tried.
            failedLook = wanted;
            world.Log().Error("graphics: {}; the look in use is kept", error);
        }
    }
    list.Begin(world);
    engine::Camera* main = list.MainCamera();
    glViewport(0, 0, width, height);
    if (!main) {
        // Nothing to look through: a plain dark frame, the interface still goes on top.
        glClearColor(0.05f, 0.05f, 0.07f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    const Sun& sun = list.FrameSun();
    const DrawView mainView = DrawView::Of(*main, width, height, &world.Render().Shake());

    glEnable(GL_DEPTH_TEST);
    // Equal depth passes because the depth buffer is cleared to the far plane, which is where the
    // sky is drawn.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // outward faces wind clockwise on screen in the engine's left-handed axes

    if (sun.shadows) {
        // Unless the look asks for every frame, the map is redrawn every second frame, and at once
        // when the sun turns or the view jumps: casters' shadows trail by one frame at most, for
        // half the cost. The matrix always stays the one the map was drawn with.
        const Vec3 forward = main->GetTransform().Forward();
        // The box is centred up to 17.5 m ahead of the camera on the level, since what lies behind
        // it matters less. Looking steeply down shortens the step, as less of `forward` is
        // horizontal.
        const Vec3 center = mainView.position + Vec3(forward.x, 0.0f, forward.z) * (kShadowHalfExtent * 0.5f);
        // After a redraw the age is 0; the next frame makes it 1 and keeps the map, the one after
        // makes it 2 and redraws. The other limits are a sun turned by about a quarter of a degree
        // and a centre moved by more than 2 m.
        const bool stale = !shadowValid || look.shadowEveryFrame || ++shadowAge >= 2 ||
                           glm::dot(sun.direction, shadowSun) < 0.99999f || glm::length(center - shadowCenter) > 2.0f;
        if (stale) {
            DrawShadows(center, mainView);
            // The sun and centre stored are those the map was drawn with, so small moves add up
            // against them instead of being forgiven frame by frame.
            shadowValid = true, shadowAge = 0, shadowSun = sun.direction, shadowCenter = center;
            // DrawShadows left the viewport at the map's size.
            glViewport(0, 0, width, height);
        }
    } else {
        // When the sun casts shadows again the map is redrawn at once instead of showing an old
        // scene.
        shadowValid = false;
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Collect(world, mainView);
    // The sky follows the opaque meshes so that it shades just the gaps, and comes before the
    // transparent ones: they write no depth, so a later sky would paint over them.
    DrawMeshes(mainView, false);
    DrawSky(mainView);
    DrawMeshes(mainView, true);
    DrawEffects(mainView);

    if (const std::optional<DrawView> held = list.HeldView(width, height)) DrawOver(world, *held);
    // In the list's order, so a later camera covers an earlier one. These views are made without
    // the main view's shake.
    for (engine::Camera* camera : list.OverlayCameras()) DrawOver(world, DrawView::Of(*camera, width, height));
    glBindVertexArray(0);
    glUseProgram(0);
}

// Draws a further view on top of the finished picture, with no sky and no shadow redraw; the main
// view's map is used again.
void SceneRenderer::DrawOver(engine::World& world, const DrawView& view) {
    Collect(world, view);
    if (!list.AnythingCollected()) return;  // a camera with nothing below it (the rig's spare eye)
    // Clearing depth and keeping colour lets this view cover all that was drawn before, however
    // near that was, while its own meshes still hide one another.
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawMeshes(view, false);
    DrawMeshes(view, true);
    DrawEffects(view);
}

// Gathers what `view` sees, replacing what the list held for the view before. The lights are
// chosen first because the groups collected next are split by which of them reach an instance.
void SceneRenderer::Collect(engine::World& world, const DrawView& view) {
    list.ChooseLights(world, view);
    lightsInUse = ~0u;  // the chosen lights are new: the next UseLights sends them
    list.Collect(world, view);
    // Added up over all the views of a frame; Draw resets the counts at its start.
    stats.particles += static_cast<int>(list.Billboards().size());
}

}  // namespace client
