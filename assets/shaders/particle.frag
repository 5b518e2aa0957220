#version 330 core
// A soft round sprite, tinted per particle and fogged like the world.
precision highp float;

in vec2 vUv;
in vec4 vColor;
in float vViewDistance;

uniform sampler2D uMainTex;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;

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

void main() {
    vec4 c = texture(uMainTex, vUv) * vColor;
    c.rgb = mix(uFogColor, c.rgb, FogFactor(vViewDistance));
    fragColor = c;
}
