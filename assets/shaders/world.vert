#version 330 core
// Meshes and the terrain. The model matrix comes per instance, so one draw call can place many copies.
precision highp float;

layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;

uniform mat4 uViewProj;
uniform mat4 uView;
uniform mat4 uShadowMatrix;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vViewDistance;
out vec4 vShadowPos;
out vec4 vClipPos;

void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = mat3(model) * aNormal;
    vUv = aUv;
    vColor = aColor;
    vViewDistance = length((uView * world).xyz);
    vShadowPos = uShadowMatrix * world;
    gl_Position = uViewProj * world;
    vClipPos = gl_Position;
}
