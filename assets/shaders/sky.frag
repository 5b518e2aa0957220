#version 330 core
// The procedural sky: a gradient from the horizon colour up to the zenith, the ground colour below the
// horizon; or one flat colour (a camera's own sky material).
precision highp float;

in vec2 vNdc;

uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec4 uSkyZenith;
uniform vec4 uSkyHorizon;
uniform vec4 uSkyGround;
uniform int uSkyFlat;

layout(location = 0) out vec4 fragColor;

void main() {
    if (uSkyFlat != 0) {
        fragColor = vec4(uSkyZenith.rgb, 1.0);
        return;
    }
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    float up = dir.y;
    vec3 c;
    if (up >= 0.0) c = mix(uSkyHorizon.rgb, uSkyZenith.rgb, pow(clamp(up, 0.0, 1.0), 0.6));
    else c = mix(uSkyHorizon.rgb, uSkyGround.rgb, clamp(-up * 6.0, 0.0, 1.0));
    fragColor = vec4(c, 1.0);
}
