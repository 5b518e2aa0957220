#version 330 core
// Particles: quads built on the CPU facing the camera, already in world space.
precision highp float;

layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;

uniform mat4 uViewProj;
uniform mat4 uView;

out vec2 vUv;
out vec4 vColor;
out float vViewDistance;

void main() {
    vUv = aUv;
    vColor = aColor;
    vViewDistance = length((uView * vec4(aPosition, 1.0)).xyz);
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
