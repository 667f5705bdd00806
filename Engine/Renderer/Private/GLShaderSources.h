/*
 * Supplies the shader text for three kinds of draw: shaded mesh triangles, a ground grid and
 * screen-space thick lines or points. Mesh data flows from the vertex stage, through the geometry
 * stage in one wireframe variant, into a fragment stage that resolves material, light, view mode
 * and wire overlay in that order. The grid builds its quad without vertex attributes and computes
 * its lines per pixel, while the line program widens segments in the vertex stage. The stages of a
 * program are tied together by names: a uniform, varying or block member changed in one stage has
 * to change in its partners too.
 */
#pragma once

// GLSL 3.30 sources of the renderer's programs. Matrices arrive as the engine's row-major doubles
// (as floats, untransposed), so the shaders multiply matrix * vector.

namespace GLShaderSources
{
// The mesh program's stages come without a version line: the renderer puts "#version 330 core" and
// the variant's defines in front. WIREFRAME adds the barycentric coordinates of the wire overlay: from
// the vertices' corner numbers with CORNER_NUMBERS, else from a geometry stage that numbers each
// triangle's corners (shared indexed vertices have no corner number of their own). FLAT drops the
// vertex normal: the face normal comes from the derivatives of the surface position.
inline constexpr const char* MeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in float aCorner;
uniform mat4 uLocalToClip;
uniform mat4 uLocalToWorld;
out MeshVaryings
{
    vec4 LocalPositionU;  // the texture coordinate rides in the spare components: fewer varyings
#ifndef FLAT
    vec4 WorldNormalV;
#else
    float V;
#endif
    vec4 Color;
#if defined(WIREFRAME) && defined(CORNER_NUMBERS)
    vec3 Barycentric;
#endif
} Out;
void main()
{
    gl_Position = uLocalToClip * vec4(aPosition, 1.0);
    Out.LocalPositionU = vec4(aPosition, aUV.x);
#ifndef FLAT
    Out.WorldNormalV = vec4(mat3(uLocalToWorld) * aNormal, aUV.y);
#else
    Out.V = aUV.y;
#endif
    Out.Color = aColor;
#if defined(WIREFRAME) && defined(CORNER_NUMBERS)
    Out.Barycentric = vec3(aCorner == 0.0, aCorner == 1.0, aCorner == 2.0);
#endif
}
)";

// The input block has no Barycentric member, so this stage pairs only with a vertex stage built
// without CORNER_NUMBERS, and its output block needs a fragment stage built with WIREFRAME. Block
// members must agree in type and order under the same defines, or the program does not link.
// Corner 1 emits (0, 1, 0), and interpolation then takes each component to 0 along the edge
// opposite its corner, which is how the fragment stage finds edges. Outputs are undefined after
// EmitVertex, so every member is written again for each corner.
inline constexpr const char* MeshGeometry = R"(
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in MeshVaryings
{
    vec4 LocalPositionU;  // the texture coordinate rides in the spare components: fewer varyings
#ifndef FLAT
    vec4 WorldNormalV;
#else
    float V;
#endif
    vec4 Color;
} In[];
out MeshVaryings
{
    vec4 LocalPositionU;  // the texture coordinate rides in the spare components: fewer varyings
#ifndef FLAT
    vec4 WorldNormalV;
#else
    float V;
#endif
    vec4 Color;
    vec3 Barycentric;
} Out;
void main()
{
    for (int Corner = 0; Corner < 3; ++Corner)
    {
        gl_Position = gl_in[Corner].gl_Position;
        Out.LocalPositionU = In[Corner].LocalPositionU;
#ifndef FLAT
        Out.WorldNormalV = In[Corner].WorldNormalV;
#else
        Out.V = In[Corner].V;
#endif
        Out.Color = In[Corner].Color;
        Out.Barycentric = vec3(Corner == 0, Corner == 1, Corner == 2);
        EmitVertex();
    }
    EndPrimitive();
}
)";

// The order of the colour steps matters: the selection tint comes before the view modes, which
// overwrite it, and the wire overlay comes last so that edges stay on top. The checker with UV
// (0.3, 0.7) and density 4 gives cell (1, 2), an odd sum, so full albedo; an even sum darkens to
// 0.55. With cells of 10, local x = 30 gives fract 0 and edge 0.5, a line, while x = 25 gives edge
// 0, none. Roughness 0 gives exponent 1024 and roughness 1 gives 2. View mode 2 needs the
// WIREFRAME define, or the triangles come out filled.
inline constexpr const char* MeshFragment = R"(
in MeshVaryings
{
    vec4 LocalPositionU;  // the texture coordinate rides in the spare components: fewer varyings
#ifndef FLAT
    vec4 WorldNormalV;
#else
    float V;
#endif
    vec4 Color;
#ifdef WIREFRAME
    vec3 Barycentric;
#endif
} In;
uniform mat4 uLocalToWorld;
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
uniform float uMetallic;
uniform float uRoughness;
uniform float uSpecular;
uniform int uMaterialWireframe;
uniform int uHighlight;
out vec4 FragColor;
void main()
{
    vec3 LocalPosition = In.LocalPositionU.xyz;
#ifndef FLAT
    vec2 UV = vec2(In.LocalPositionU.w, In.WorldNormalV.w);
#else
    vec2 UV = vec2(In.LocalPositionU.w, In.V);
#endif
    // The world position is rebuilt here rather than interpolated: one varying less for every triangle.
    vec3 WorldPosition = (uLocalToWorld * vec4(LocalPosition, 1.0)).xyz;
    vec3 Albedo = uBaseColor.rgb;
    float Alpha = uBaseColor.a * uOpacity;
    if (uUseVertexColor != 0) { Albedo *= In.Color.rgb; Alpha *= In.Color.a; }
    if (uHasTexture != 0) { vec4 T = texture(uTexture, UV); Albedo *= T.rgb; Alpha *= T.a; }
    if (uShader == 2)
    {
        vec2 Cell = floor(UV * max(uDensity, 0.001));
        Albedo *= mix(0.55, 1.0, mod(Cell.x + Cell.y, 2.0));
    }
    if (uShader == 3)
    {
        vec3 Coord = LocalPosition / max(uCellDims, vec3(0.001));
        vec3 Width = fwidth(Coord);
        vec3 Edge = abs(fract(Coord) - 0.5);
        // A face lying on a cell boundary has a constant, integral coordinate along its normal; that
        // axis draws no line, or rounding would stripe the whole face.
        vec3 OnLine = step(vec3(0.5) - Width, Edge) * step(vec3(1e-5), Width);
        if (OnLine.x + OnLine.y + OnLine.z > 0.0) Albedo *= 0.6;
    }
    vec3 V = normalize(uCameraPos - WorldPosition);
#ifdef FLAT
    // The face normal turned towards the camera, as a face normal flipped on back faces is. The
    // derivatives are taken in local space, whose smaller coordinates keep more precision.
    mat3 LocalToWorld3 = mat3(uLocalToWorld);
    vec3 N = normalize(cross(LocalToWorld3 * dFdx(LocalPosition), LocalToWorld3 * dFdy(LocalPosition)));
    if (dot(N, V) < 0.0) N = -N;
#else
    vec3 N = normalize(gl_FrontFacing ? In.WorldNormalV.xyz : -In.WorldNormalV.xyz);
#endif
    float Facing = abs(dot(N, V));
    float Light = 0.3 + 0.7 * Facing;
    // The light sits at the camera, so the half vector is the view vector. Metals tint the highlight
    // with their colour and keep little diffuse; rougher surfaces spread a dimmer highlight.
    float Shininess = exp2(1.0 + 9.0 * (1.0 - uRoughness));
    vec3 SpecularColor = mix(vec3(0.5 * uSpecular), Albedo, uMetallic);
    vec3 Highlight = SpecularColor * pow(Facing, Shininess) * (0.25 + 0.75 * (1.0 - uRoughness));
    vec3 Color = (uShader == 1) ? Albedo : Albedo * (1.0 - 0.6 * uMetallic) * Light + Highlight;
    if (uHighlight != 0) Color = mix(Color, vec3(1.0, 0.55, 0.1), 0.35);
    if (uViewMode == 1 || uViewMode == 5) Color = Albedo;
    if (uViewMode == 3 || uViewMode == 4) Color = vec3(0.8) * Light;
    if (uViewMode == 6) Color = N * 0.5 + 0.5;
    // The collision views show shapes, not surfaces: one colour per view, shaded by facing.
    if (uViewMode == 7) Color = vec3(0.25, 0.55, 1.0) * Light;
    if (uViewMode == 8) Color = vec3(0.3, 0.85, 0.4) * Light;
#ifdef WIREFRAME
    if (uWireframe != 0 || uMaterialWireframe != 0 || uViewMode == 2)
    {
        vec3 Delta = fwidth(In.Barycentric);
        vec3 Ramp = smoothstep(vec3(0.0), Delta * 1.5, In.Barycentric);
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
#endif
    FragColor = vec4(Color, Alpha);
}
)";

// Expects exactly four vertices with IDs 0 to 3, in triangle strip order, because gl_VertexID
// indexes the corner table directly. The quad lies at Z = 0 and moves with the camera: with the
// camera at (500, 200) and an extent of 1000, vertex 1 lands at (1500, -800). Passing on the world
// position rather than the corner keeps the lines fixed in the world while the quad slides beneath
// the camera.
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

// Lines turns the distance to the nearest whole coordinate into pixels by dividing by fwidth, so
// lines stay about a pixel wide at any distance. With a cell of 100, x = 199.5 gives 1.995, which
// is 0.005 from a line; at 0.01 per pixel that is half a pixel, so coverage is 0.5. Every tenth
// line counts as major, at full rather than half strength and 1.3 times as bright. The fade
// reaches zero at 400 cells from the camera, so a quad reaching less far would show a cut edge
// there.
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

// Each vertex carries both end points, since the screen direction of the segment is needed at
// either end. Directions are measured after scaling by the viewport, otherwise the normal would
// lean on a viewport that is not square. Clip space is 2 units wide, so thickness 4 on 800 pixels
// moves each side by 0.005, or 2 pixels, and both sides make 4. Multiplying by w cancels the later
// perspective divide and keeps the width constant on screen. A segment of no screen length falls
// back to a horizontal direction, as normalizing zero is undefined. Points use aP0 alone, with
// side and end as the square's corners.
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

// Lines take no light and no view mode; alpha goes out unchanged, so whether it blends depends on
// the GL state at the draw.
inline constexpr const char* LineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 FragColor;
void main() { FragColor = vColor; }
)";
} // namespace GLShaderSources
