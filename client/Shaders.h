/*
 * Supplies the GLSL for a frame's four kinds of draw as raw strings: lit instanced meshes, the
 * sun's shadow map, the sky and blended quads. The shadow pair fills a depth map through
 * uLightViewProjection, and the mesh pair sends each point through a matrix of that name to
 * compare depths, so both must hold the same value for as long as a map is in use. The mesh vertex
 * stage settles the face plane, material layer and edge width, and the fragment stage adds up the
 * light and then the fog. Attribute locations and uniform names are a contract with the code that
 * fills them.
 */
#pragma once
// GLSL sources, kept to the OpenGL ES 3.0 subset so a WebGL2 build can share them; only the
// version line differs (see Gl.h).
namespace client::shaders {

// The mesh shaders are built per look (SceneRenderer: MeshDefines), with any of
//   FILL           the sky and ground light the surface faces (else one flat ambient)
//   FOG            distance fog toward the sky's horizon
//   GAMMA          lighting in linear colour, a soft shoulder for what is over-bright, then
//                  gamma 2 out (colours in: squared)
//   TEXTURES       the surface's procedural texture, box-mapped in the object's own metres
//   DETAIL         a second, coarser look at it that hides the tiling (at the nearest size:
//                  its blotches hide the step between sizes, and a blend would double its reads)
//   EDGES          darker box edges and a darkening toward the ground, so boxes read as solid
//   SOFT_SHADOWS   four shadow taps instead of one
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
layout(location = 8) in float aMaterial;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec3 uBoundsCenter;  // the mesh's bounds in its own space
uniform vec3 uBoundsExtent;  // half their size
uniform float uTilesPerMetre[8];
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vShadow;
// The face's own plane, picked per vertex by the largest part of the normal in the object's
// space: exact on boxes; on round shapes a triangle may span two planes, which the textures'
// fine grain hides.
out vec2 vFace;            // on that plane from the bounds' centre, in metres
flat out vec4 vFaceInfo;   // xy: half the bounds on the plane, in metres; z: how wide an edge darkens; w: texture layer
flat out float vTiles;     // the layer's repeats per metre
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Inverse-transpose of a rotation-and-scale matrix without building an inverse per vertex.
    vec3 scale2 = vec3(dot(aModel0.xyz, aModel0.xyz), dot(aModel1.xyz, aModel1.xyz), dot(aModel2.xyz, aModel2.xyz));
    vNormal = mat3(model) * (aNormal / max(scale2, vec3(1e-8)));
    vColor = aColor * aTint;
#ifdef GAMMA
    vColor.rgb *= vColor.rgb;
#endif
    vWorld = world.xyz;
    // The sun's view is orthographic (w = 1): map straight to shadow-map texture space.
    vShadow = (uLightViewProjection * world).xyz * 0.5 + 0.5;
    vec3 scale = sqrt(scale2);
    vec3 local = (aPosition - uBoundsCenter) * scale;
    vec3 extent = uBoundsExtent * scale;
    vec3 an = abs(aNormal);
    vec2 faceExtent;
    if (an.x >= max(an.y, an.z)) {
        vFace = local.zy;
        faceExtent = extent.zy;
    } else if (an.y >= an.z) {
        vFace = local.xz;
        faceExtent = extent.xz;
    } else {
        vFace = local.xy;
        faceExtent = extent.xy;
    }
    int layer = clamp(int(aMaterial + 0.5), 0, 7);
    vFaceInfo = vec4(faceExtent, clamp(0.3 * min(extent.x, min(extent.y, extent.z)), 0.02, 0.15), float(layer));
    vTiles = uTilesPerMetre[layer];
    gl_Position = uViewProjection * world;
}
)";

// Built with POINT_LIGHTS for the draws a point light reaches, and without for the rest. The
// software renderer runs both sides of every branch, so work left out must be compiled out.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vShadow;
in vec2 vFace;
flat in vec4 vFaceInfo;
flat in float vTiles;
layout(location = 0) out vec4 outColor;
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform float uShadowTexel;  // one texel of the map, in its coordinates
uniform mediump sampler2DArray uMaterials;
#ifdef DETAIL
uniform mediump sampler2DArray uDetailMaterials;  // the same images, read at the nearest size
#endif
uniform float uEdges;  // 1 on box-shaped meshes, 0 elsewhere
#ifdef POINT_LIGHTS
uniform int uLightCount;
uniform vec4 uLightPosition[8];   // xyz, range
uniform vec4 uLightColor[8];      // rgb times intensity, cosine of the spot's half-angle (-2: point)
uniform vec3 uLightDirection[8];
#endif

float SunVisibility(float ndl) {
    vec3 p = vShadow;
    float z = p.z - mix(0.003, 0.001, ndl);
#ifdef SOFT_SHADOWS
    float t = uShadowTexel * 0.75;
    float lit = 0.25 * (texture(uShadowMap, vec3(p.xy + vec2(-t, -t), z)) + texture(uShadowMap, vec3(p.xy + vec2(t, -t), z)) +
                        texture(uShadowMap, vec3(p.xy + vec2(-t, t), z)) + texture(uShadowMap, vec3(p.xy + vec2(t, t), z)));
#else
    // One linear-filtered compare is already a 2 × 2 soft edge.
    float lit = texture(uShadowMap, vec3(p.xy, z));
#endif
    bool outside = p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0;
    return outside ? 1.0 : lit;
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 albedo = vColor.rgb;
    float shine = 0.5;
#ifdef TEXTURES
    vec4 tex = texture(uMaterials, vec3(vFace * vTiles, vFaceInfo.w));
#ifdef DETAIL
    // Blurred three sizes down: its blotches, not its lines.
    vec4 coarse = texture(uDetailMaterials, vec3(vec2(vFace.y, -vFace.x) * (vTiles * 0.23), vFaceInfo.w), 3.0);
    tex.rgb *= 0.5 + coarse.rgb;
#endif
    albedo *= tex.rgb * 2.0;
    shine = tex.a;
#endif
    float occlusion = 1.0;
#ifdef EDGES
    // How far the point is from its face's nearest edge, in metres.
    vec2 e = vFaceInfo.xy - abs(vFace);
    occlusion = 1.0 - uEdges * 0.45 * (1.0 - smoothstep(0.0, vFaceInfo.z, min(e.x, e.y)));
    // Toward the ground, less of the sky reaches a wall or a leg; the ground itself keeps all.
    occlusion *= 1.0 - (1.0 - max(n.y, 0.0)) * 0.45 * (1.0 - clamp(vWorld.y * 1.5, 0.0, 1.0));
#endif
    vec3 toSun = -uSunDirection;
    float ndl = max(dot(n, toSun), 0.0);
    float sun = ndl * mix(1.0, SunVisibility(ndl), uShadowStrength);
    vec3 toEye = uCameraPosition - vWorld;
    float eyeDistance = length(toEye);
    vec3 view = toEye / max(eyeDistance, 1e-4);
    // x^24 by squaring: pow is dear here.
    float h = max(dot(n, normalize(toSun + view)), 0.0);
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
    float specular = h8 * h8 * h8 * 0.24 * shine * sun;
#ifdef FILL
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
#else
    vec3 ambient = (uGroundAmbient + uSkyAmbient) * 0.5;
#endif
    vec3 light = ambient * occlusion + uSunColor * (sun * (0.5 + 0.5 * occlusion));
    // A soft rim keeps silhouettes readable against the fog.
    float rim = 1.0 - max(dot(n, view), 0.0);
    light += uSkyAmbient * (rim * rim * rim * 0.25 * occlusion);
#ifdef POINT_LIGHTS
    for (int i = 0; i < 8; ++i) {
        if (i >= uLightCount) break;
        vec3 d = uLightPosition[i].xyz - vWorld;
        float distance = length(d);
        vec3 l = d / max(distance, 1e-4);
        float fade = clamp(1.0 - distance / uLightPosition[i].w, 0.0, 1.0);
        // Points have a cone cosine of -2, which every direction passes.
        float cone = smoothstep(uLightColor[i].w, uLightColor[i].w + 0.05, dot(-l, uLightDirection[i]));
        light += uLightColor[i].rgb * max(dot(n, l), 0.0) * fade * fade * cone;
    }
#endif
    vec3 color = albedo * light + uSunColor * specular;
#ifdef GAMMA
    // Linear up to 0.6, then a shoulder toward 1: flashes and highlights roll off, not clip.
    vec3 over = max(color - 0.6, 0.0);
    color = min(color, 0.6) + over / (1.0 + over * 2.5);
#endif
#ifdef FOG
    // 1 - exp(-x), x = (distance × density)^2, with exp's series in a reciprocal: close enough
    // for fog and much cheaper per pixel.
    float f = eyeDistance * uFogDensity;
    float x = f * f;
    float fogAmount = 1.0 - 1.0 / (1.0 + x * (1.0 + x * (0.5 + x * 0.16667)));
    color = mix(color, uFogColor, fogAmount);
#endif
#ifdef GAMMA
    color = sqrt(color);
#endif
    outColor = vec4(color, vColor.a);
}
)";

// Draws the casters as the sun sees them. Position at location 0 and the model columns at 3 to 6
// match kMeshVertex, so buffers laid out for the mesh shader feed this one unchanged, while
// normals, colours and materials are not read. The transform must stay the same as the mesh
// shader's vShadow, model first and then the light's matrix. The mesh shader only forgives a depth
// difference of 0.001 to 0.003, so a vertex moved in one shader alone would shade itself or part
// from its shadow.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)";

// The shadow comparison reads depth, which the rasteriser writes without help, so the white output
// carries no information. With no discard and no look at alpha, each triangle drawn here casts a
// full shadow however transparent its colour is; what should not cast has to be kept out of the
// draw.
inline constexpr const char* kShadowFragment = R"(
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";

// One triangle made from gl_VertexID covers the screen, so no vertex attributes are needed:
// vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), and clipping leaves the full square.
// With z and w both 1 its depth is the far plane's, equal to a buffer cleared to 1, so a strict
// less-than depth test would reject it. The direction is passed on without normalising, as unit
// vectors at the corners would no longer interpolate to the exact ray; the fragment stage
// normalises it.
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
out vec3 vDirection;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    // The far plane's points are an affine function of the screen position, so the view ray
    // interpolates exactly from the corners and no pixel needs the inverse matrix.
    vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vDirection = far.xyz / far.w - uCameraPosition;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Both gradients start from uHorizon at dir.y = 0, so sky and ground meet without a seam. The
// square root lifts the zenith colour quickly, half of it being reached at dir.y = 0.25, and the
// ground colour is full from dir.y = -1/6 down. uSunDirection points the way the light travels,
// hence the minus, and must have unit length: the disc starts where the cosine passes 0.9975,
// about 4 degrees from the sun's centre. The step hides the sun below the horizon. Colours leave
// as given, without the square root that ends the mesh shader under GAMMA.
inline constexpr const char* kSkyFragment = R"(
in vec3 vDirection;
layout(location = 0) out vec4 outColor;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
void main() {
    vec3 dir = normalize(vDirection);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 sky = mix(uHorizon, uZenith, sqrt(up));
    vec3 ground = mix(uHorizon, uGround, clamp(-dir.y * 6.0, 0.0, 1.0));
    vec3 color = dir.y >= 0.0 ? sky : ground;
    // The sun's disc and its glow (s^12 by squaring); no pow or exp: they are dear per pixel.
    float s = max(dot(dir, -uSunDirection), 0.0);
    float s2 = s * s, s4 = s2 * s2;
    float disc = max(1.0 - (1.0 - s) * 400.0, 0.0);
    color += uSunColor * (disc * disc * 2.0 + s4 * s4 * s4 * 0.15) * step(0.0, dir.y);
    outColor = vec4(color, 1.0);
}
)";

// Spreads a quad over two world-space axes that carry both its direction and its size, so the same
// shader serves quads that face the camera and ones stretched along a path. Fog is worked out per
// corner and interpolated, which makes the real exponential affordable here. It follows the curve
// the mesh shader approximates: where distance times density is 1, this gives 0.632 and the mesh
// shader 0.625, so a change to one curve needs the same change in the other. A density of 0 gives
// no fog.
inline constexpr const char* kBillboardVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec3 aCenter;
layout(location = 2) in vec3 aAxisX;
layout(location = 3) in vec3 aAxisY;
layout(location = 4) in vec4 aColor;
layout(location = 5) in float aRound;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform float uFogDensity;
out vec2 vCorner;
out vec4 vColor;
out float vRound;
out float vFog;
void main() {
    vec3 world = aCenter + aAxisX * aCorner.x + aAxisY * aCorner.y;
    vCorner = aCorner;
    vColor = aColor;
    vRound = aRound;
    vFog = 1.0 - exp(-pow(length(world - uCameraPosition) * uFogDensity, 2.0));
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// vRound selects the shape: up to 0.5 a plain quad, up to 1.5 a soft disc, above that a glow. A
// glow's value carries its heat as the part over 2, so it should run from 2 to 3; at 2.5 the
// centre goes 0.4 of the way to white. All corners of a quad need the same value, or interpolation
// would mix the kinds. Both round shapes reach zero at r = 1, so the quad's corners stay empty.
// The discard comes after the fog has dimmed a glow, and so also drops glows lost in the haze.
inline constexpr const char* kBillboardFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in float vRound;
in float vFog;
layout(location = 0) out vec4 outColor;
uniform vec3 uFogColor;
void main() {
    float alpha = vColor.a;
    float r = length(vCorner);
    vec3 color = vColor.rgb;
    if (vRound > 1.5) {
        // A glow: soft to its edge, its middle white-hot while it is young.
        float core = 1.0 - smoothstep(0.0, 0.45, r);
        color = mix(color, vec3(1.0), core * 0.8 * (vRound - 2.0));
        alpha *= 1.0 - smoothstep(0.2, 1.0, r);
    } else if (vRound > 0.5) {
        alpha *= 1.0 - smoothstep(0.35, 1.0, r);
    }
    // Fog covers what is blended but dims what adds light, or a far glow would brighten the haze.
    bool glow = vRound > 1.5;
    if (glow) alpha *= 1.0 - vFog;
    if (alpha <= 0.004) discard;
    outColor = vec4(glow ? color : mix(color, uFogColor, vFog), alpha);
}
)";

}  // namespace client::shaders
