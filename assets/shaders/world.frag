#version 330 core
// Surfaces of the world: colour x main texture x vertex colour, the sun (Lambert and a small highlight),
// ambient light, the sun's shadow map, emission, an optional planar reflection and fog. Variants: LIT
// (anything but "Unlit/..."), TERRAIN (texture layers blended by a weight map).
precision highp float;
precision highp sampler2DShadow;

in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vViewDistance;
in vec4 vShadowPos;
in vec4 vClipPos;

uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform float uGlossiness;
uniform float uEmission;
uniform float uAlphaCutoff;

uniform vec3 uCameraPos;
uniform vec3 uSunDir;      // the way the light travels
uniform vec3 uSunColor;    // zero without a sun
uniform vec3 uAmbient;

uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;  // 0: no shadow on this surface
uniform float uShadowTexel;     // one shadow-map texel, in map coordinates
uniform float uShadowBias;      // one texel's width of the map in its depth units

uniform sampler2D uReflectionTex;
uniform float uReflection;      // blend of the mirrored view, 0: none

uniform int uFogMode;           // 0 off, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogColor;
uniform vec3 uFogParams;        // density, start, end

#ifdef TERRAIN
uniform sampler2D uSplat;       // layer weights over the whole terrain, one channel a layer
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform vec2 uTerrainSize;      // m
uniform float uLayerTiling;     // m per texture repeat
uniform int uLayerCount;
#endif

layout(location = 0) out vec4 fragColor;

float FogFactor(float d) {
    if (uFogMode == 1) return clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 0.001), 0.0, 1.0);
    if (uFogMode == 2) return clamp(exp(-uFogParams.x * d), 0.0, 1.0);
    if (uFogMode == 3) {
        float f = uFogParams.x * d;
        return clamp(exp(-f * f), 0.0, 1.0);
    }
    return 1.0;
}

float Shadow(vec3 normal) {
    if (uShadowStrength <= 0.0) return 1.0;
    vec3 p = vShadowPos.xyz / vShadowPos.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // A slope-scaled bias keeps surfaces from shadowing themselves.
    float bias = uShadowBias * (1.5 + 2.0 * (1.0 - abs(dot(normal, uSunDir))));
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, p.z - bias));
    lit /= 9.0;
    return mix(1.0, lit, uShadowStrength);
}

void main() {
#ifdef TERRAIN
    vec2 cell = vUv;  // 0..1 over the terrain
    vec2 tiled = cell * uTerrainSize / max(uLayerTiling, 0.01);
    vec4 w = texture(uSplat, cell);
    vec4 albedo = texture(uLayer0, tiled) * w.r;
    if (uLayerCount > 1) albedo += texture(uLayer1, tiled) * w.g;
    if (uLayerCount > 2) albedo += texture(uLayer2, tiled) * w.b;
    if (uLayerCount > 3) albedo += texture(uLayer3, tiled) * w.a;
    float total = w.r + (uLayerCount > 1 ? w.g : 0.0) + (uLayerCount > 2 ? w.b : 0.0) + (uLayerCount > 3 ? w.a : 0.0);
    albedo = total > 0.001 ? albedo / total : texture(uLayer0, tiled);
    albedo *= uColor;
#else
    vec4 albedo = uColor * texture(uMainTex, vUv) * vColor;
#endif
    if (albedo.a < uAlphaCutoff) discard;

    vec3 rgb = albedo.rgb;
#ifdef LIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toLight = -uSunDir;
    float diffuse = max(dot(n, toLight), 0.0);
    vec3 toEye = normalize(uCameraPos - vWorldPos);
    vec3 h = normalize(toLight + toEye);
    float power = mix(8.0, 96.0, clamp(uGlossiness, 0.0, 1.0));
    float specular = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), power) * (0.04 + 0.5 * uGlossiness) : 0.0;
    float shadow = Shadow(n);
    rgb = albedo.rgb * (uAmbient + uSunColor * diffuse * shadow) + uSunColor * specular * shadow;
#endif
    if (uReflection > 0.0) {
        vec2 screen = vClipPos.xy / vClipPos.w * 0.5 + 0.5;
        rgb = mix(rgb, texture(uReflectionTex, screen).rgb, clamp(uReflection, 0.0, 1.0));
    }
    rgb += albedo.rgb * uEmission;
    rgb = mix(uFogColor, rgb, FogFactor(vViewDistance));
    fragColor = vec4(rgb, albedo.a);
}
