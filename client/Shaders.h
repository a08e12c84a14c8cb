#pragma once
// GLSL sources, kept to the OpenGL ES 3.0 subset so a WebGL2 build can share them; only the
// version line differs (see Gl.h).
namespace client::shaders {

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vShadow;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Inverse-transpose of a rotation-and-scale matrix without building an inverse per vertex.
    vec3 scale2 = vec3(dot(aModel0.xyz, aModel0.xyz), dot(aModel1.xyz, aModel1.xyz), dot(aModel2.xyz, aModel2.xyz));
    vNormal = mat3(model) * (aNormal / max(scale2, vec3(1e-8)));
    vColor = aColor * aTint;
    vWorld = world.xyz;
    // The sun's view is orthographic (w = 1): map straight to shadow-map texture space.
    vShadow = (uLightViewProjection * world).xyz * 0.5 + 0.5;
    gl_Position = uViewProjection * world;
}
)";

// Built twice: with POINT_LIGHTS for the draws a point light reaches, and without for the rest.
// The software renderer runs both sides of every branch, so work left out must be compiled out.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vShadow;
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
#ifdef POINT_LIGHTS
uniform int uLightCount;
uniform vec4 uLightPosition[8];   // xyz, range
uniform vec4 uLightColor[8];      // rgb times intensity, cosine of the spot's half-angle (-2: point)
uniform vec3 uLightDirection[8];
#endif

float SunVisibility(float ndl) {
    vec3 p = vShadow;
    // One linear-filtered compare is already a 2 × 2 soft edge; more taps cost the software
    // renderer more than they show.
    float bias = mix(0.003, 0.001, ndl);
    float lit = texture(uShadowMap, vec3(p.xy, p.z - bias));
    bool outside = p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0;
    return outside ? 1.0 : lit;
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toSun = -uSunDirection;
    float ndl = max(dot(n, toSun), 0.0);
    float sun = ndl * mix(1.0, SunVisibility(ndl), uShadowStrength);
    vec3 toEye = uCameraPosition - vWorld;
    float eyeDistance = length(toEye);
    vec3 view = toEye / max(eyeDistance, 1e-4);
    // x^24 by squaring: pow is dear here.
    float h = max(dot(n, normalize(toSun + view)), 0.0);
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
    float specular = h8 * h8 * h8 * 0.12 * sun;
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uSunColor * sun;
    // A soft rim keeps silhouettes readable against the fog.
    float rim = 1.0 - max(dot(n, view), 0.0);
    light += uSkyAmbient * (rim * rim * rim * 0.25);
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
    vec3 color = vColor.rgb * light + uSunColor * specular;
    // 1 - exp(-x), x = (distance × density)^2, with exp's series in a reciprocal: close enough
    // for fog and much cheaper per pixel.
    float f = eyeDistance * uFogDensity;
    float x = f * f;
    float fogAmount = 1.0 - 1.0 / (1.0 + x * (1.0 + x * (0.5 + x * 0.16667)));
    outColor = vec4(mix(color, uFogColor, fogAmount), vColor.a);
}
)";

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

inline constexpr const char* kShadowFragment = R"(
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";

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

inline constexpr const char* kBillboardFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in float vRound;
in float vFog;
layout(location = 0) out vec4 outColor;
uniform vec3 uFogColor;
void main() {
    float alpha = vColor.a;
    if (vRound > 0.5) alpha *= 1.0 - smoothstep(0.35, 1.0, length(vCorner));
    if (alpha <= 0.004) discard;
    outColor = vec4(mix(vColor.rgb, uFogColor, vFog), alpha);
}
)";

}  // namespace client::shaders
