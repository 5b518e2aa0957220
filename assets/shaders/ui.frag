#version 330 core
precision highp float;

in vec2 vUv;
in vec4 vColor;

uniform sampler2D uMainTex;

layout(location = 0) out vec4 fragColor;

void main() { fragColor = texture(uMainTex, vUv) * vColor; }
