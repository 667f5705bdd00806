#pragma once

// GLSL 3.30 sources of the renderer's programs. Matrices arrive as the engine's row-major doubles
// (as floats, untransposed), so the shaders multiply matrix * vector.

namespace GLShaderSources
{
inline constexpr const char* MeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uLocalToClip;
uniform mat4 uLocalToWorld;
out vec3 vWorldPosition;
out vec3 vWorldNormal;
out vec3 vLocalPosition;
out vec2 vUV;
out vec4 vColor;
out vec3 vBarycentric;
void main()
{
    gl_Position = uLocalToClip * vec4(aPosition, 1.0);
    vWorldPosition = (uLocalToWorld * vec4(aPosition, 1.0)).xyz;
    vWorldNormal = mat3(uLocalToWorld) * aNormal;
    vLocalPosition = aPosition;
    vUV = aUV;
    vColor = aColor;
    int Corner = gl_VertexID % 3;
    vBarycentric = vec3(Corner == 0, Corner == 1, Corner == 2);
}
)";

inline constexpr const char* MeshFragment = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vWorldNormal;
in vec3 vLocalPosition;
in vec2 vUV;
in vec4 vColor;
in vec3 vBarycentric;
uniform vec4 uBaseColor;
uniform float uOpacity;
uniform int uUseVertexColor;
uniform int uShader;      // 0 lit, 1 unlit, 2 checker, 3 grid cells
uniform int uViewMode;    // EViewModeIndex
uniform int uWireframe;
uniform vec3 uCameraPos;
uniform sampler2D uTexture;
uniform int uHasTexture;
uniform float uDensity;
uniform vec3 uCellDims;
uniform vec4 uWireColor;
out vec4 FragColor;
void main()
{
    vec3 Albedo = uBaseColor.rgb;
    float Alpha = uBaseColor.a * uOpacity;
    if (uUseVertexColor != 0) { Albedo *= vColor.rgb; Alpha *= vColor.a; }
    if (uHasTexture != 0) { vec4 T = texture(uTexture, vUV); Albedo *= T.rgb; Alpha *= T.a; }
    if (uShader == 2)
    {
        vec2 Cell = floor(vUV * max(uDensity, 0.001));
        Albedo *= mix(0.55, 1.0, mod(Cell.x + Cell.y, 2.0));
    }
    if (uShader == 3)
    {
        vec3 Coord = vLocalPosition / max(uCellDims, vec3(0.001));
        vec3 Width = fwidth(Coord);
        vec3 Edge = abs(fract(Coord) - 0.5);
        bvec3 OnLine = greaterThan(Edge, vec3(0.5) - Width);
        if (any(OnLine)) Albedo *= 0.6;
    }
    vec3 N = normalize(gl_FrontFacing ? vWorldNormal : -vWorldNormal);
    vec3 V = normalize(uCameraPos - vWorldPosition);
    float Light = 0.3 + 0.7 * abs(dot(N, V));
    vec3 Color = (uShader == 1) ? Albedo : Albedo * Light;
    if (uViewMode == 1 || uViewMode == 5) Color = Albedo;
    if (uViewMode == 3 || uViewMode == 4) Color = vec3(0.8) * Light;
    if (uViewMode == 6) Color = N * 0.5 + 0.5;
    if (uWireframe != 0 || uViewMode == 2)
    {
        vec3 Delta = fwidth(vBarycentric);
        vec3 Ramp = smoothstep(vec3(0.0), Delta * 1.5, vBarycentric);
        float Interior = min(min(Ramp.x, Ramp.y), Ramp.z);
        if (uViewMode == 2)
        {
            if (Interior > 0.99) discard;
            Color = uWireColor.rgb;
            Alpha = 1.0;
        }
        else
        {
            Color = mix(uWireColor.rgb, Color, Interior);
        }
    }
    FragColor = vec4(Color, Alpha);
}
)";

inline constexpr const char* GridVertex = R"(#version 330 core
uniform mat4 uWorldToClip;
uniform vec3 uCamera;
uniform float uExtent;
out vec2 vWorld;
void main()
{
    vec2 Corners[4] = vec2[4](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));
    vec2 P = uCamera.xy + Corners[gl_VertexID] * uExtent;
    vWorld = P;
    gl_Position = uWorldToClip * vec4(P, 0.0, 1.0);
}
)";

inline constexpr const char* GridFragment = R"(#version 330 core
in vec2 vWorld;
uniform float uCell;
uniform vec4 uColor;
uniform vec3 uCamera;
out vec4 FragColor;
float Lines(vec2 Coord)
{
    vec2 Width = fwidth(Coord);
    vec2 Distance = abs(fract(Coord - 0.5) - 0.5) / max(Width, vec2(1e-6));
    return 1.0 - min(min(Distance.x, Distance.y), 1.0);
}
void main()
{
    float Minor = Lines(vWorld / uCell);
    float Major = Lines(vWorld / (uCell * 10.0));
    float Fade = clamp(1.0 - length(vWorld - uCamera.xy) / (uCell * 400.0), 0.0, 1.0);
    float Alpha = max(Minor * 0.5, Major) * Fade * uColor.a;
    if (Alpha < 0.01) discard;
    FragColor = vec4(uColor.rgb * (Major > Minor * 0.5 ? 1.3 : 1.0), Alpha);
}
)";

inline constexpr const char* LineVertex = R"(#version 330 core
layout(location = 0) in vec3 aP0;
layout(location = 1) in vec3 aP1;
layout(location = 2) in vec3 aParams;
layout(location = 3) in vec4 aColor;
uniform mat4 uWorldToClip;
uniform vec2 uViewport;
uniform int uPoints;
out vec4 vColor;
void main()
{
    vColor = aColor;
    vec4 C0 = uWorldToClip * vec4(aP0, 1.0);
    if (uPoints != 0)
    {
        vec2 Offset = vec2(aParams.y, aParams.x * 2.0 - 1.0) * aParams.z / uViewport;
        gl_Position = C0 + vec4(Offset * C0.w, 0.0, 0.0);
        return;
    }
    vec4 C1 = uWorldToClip * vec4(aP1, 1.0);
    vec2 S0 = C0.xy / max(abs(C0.w), 1e-6) * uViewport;
    vec2 S1 = C1.xy / max(abs(C1.w), 1e-6) * uViewport;
    vec2 Direction = S1 - S0;
    Direction = length(Direction) > 1e-6 ? normalize(Direction) : vec2(1.0, 0.0);
    vec2 Normal = vec2(-Direction.y, Direction.x);
    vec4 C = aParams.x < 0.5 ? C0 : C1;
    gl_Position = C + vec4(Normal * aParams.y * aParams.z / uViewport * C.w, 0.0, 0.0);
}
)";

inline constexpr const char* LineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 FragColor;
void main() { FragColor = vColor; }
)";
} // namespace GLShaderSources
