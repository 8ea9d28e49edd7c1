#include "platform/gl/GlShaders.h"

#include <string>
#include <vector>

#include "platform/gl/GlHeaders.h"

namespace platform::gl {
namespace {

// World-space position and "_Color" per instance (or per draw through constant attributes when
// instancing is off), vertex colour per vertex, and the paint a vertex may carry (alpha 1: drawn
// in that colour instead of the material's look; a mesh without paint reads 0).
constexpr const char* MESH_VS = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aWorld0;
layout(location = 4) in vec4 aWorld1;
layout(location = 5) in vec4 aWorld2;
layout(location = 6) in vec4 aWorld3;
layout(location = 7) in vec4 aTint;
layout(location = 8) in vec4 aPaint;
layout(location = 9) in uvec4 aCell;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vPaint;
flat out uvec4 vCell;
void main() {
  vCell = aCell;
  vec4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3) * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vUv = aUv;
  vColor = aColor * aTint;
  vPaint = aPaint;
  gl_Position = uViewProjection * world;
}
)";

// A rectangle of cells (cell: first cell, width, height, side; width 0 for ordinary meshes)
// draws each cell as its own face: the fraction of the uv picks the picture, turned for cells
// facing up or down, and the cell's paint comes from the paint texture.
constexpr const char* CELL_LOOKUP = R"(
uniform int uCellPaint;
uniform sampler2D uCellPaintTexture;
uniform vec3 uPictureMap[4];  // up-facing u and v rows, then down-facing
uniform int uHasTexture;
uniform sampler2D uTexture;
const uint CELL_PAINT_WIDTH = 1024u;
void CellLookup(vec2 vUv, uvec4 vCell, inout vec4 paint, out vec4 texel) {
  texel = vec4(1.0);
  // Gradients of the whole uv, so mipmaps do not see the jump at each cell border.
  vec2 gx = dFdx(vUv);
  vec2 gy = dFdy(vUv);
  vec2 cell = clamp(floor(vUv), vec2(0.0), vec2(vCell.yz) - 1.0);
  vec2 uv = vUv - cell;
  if (uCellPaint != 0) {
    uint k = vCell.x + uint(cell.y) * vCell.y + uint(cell.x);
    paint = texelFetch(uCellPaintTexture, ivec2(int(k % CELL_PAINT_WIDTH), int(k / CELL_PAINT_WIDTH)), 0);
  }
  if (vCell.w > 0u) {
    int m = vCell.w == 2u ? 2 : 0;
    vec3 mu = uPictureMap[m];
    vec3 mv = uPictureMap[m + 1];
    uv = vec2(dot(mu, vec3(uv, 1.0)), dot(mv, vec3(uv, 1.0)));
    gx = vec2(dot(mu.xy, gx), dot(mv.xy, gx));
    gy = vec2(dot(mu.xy, gy), dot(mv.xy, gy));
  }
  // A painted cell shows no picture: spare its texture reads.
  if (uHasTexture != 0 && paint.a <= 0.5) texel = textureGrad(uTexture, uv, gx, gy);
}
// A painted face looks as the plain lit colour material would draw it in its paint (kind becomes
// 0); a numbered face lays its digit picture over a white face, then tints it.
vec3 Surface(vec4 paint, vec4 texel, vec4 color, inout int kind) {
  if (paint.a > 0.5) {
    kind = 0;
    return paint.rgb;
  }
  if (kind == 2) return color.rgb * mix(vec3(1.0), texel.rgb, texel.a);
  return color.rgb * texel.rgb;
}
)";

// Flat lighting: the face normal comes from the screen-space derivatives of the world position,
// so every triangle is lit as one flat face whatever the mesh's normals or the object's scale.
// In an orthographic view the position is affine across a triangle, which makes it exact.
constexpr const char* MESH_FS = R"(
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vPaint;
flat in uvec4 vCell;
uniform int uKind;            // 0 lit, 1 unlit, 2 numbered
uniform vec3 uToLight;        // world space, toward the light
uniform vec3 uForward;        // camera forward, world space
uniform vec4 uLight;          // lit ambient, lit diffuse, numbered ambient, numbered diffuse
out vec4 fragColor;
void main() {
  vec4 paint = vPaint;
  vec4 texel = vec4(1.0);
  if (vCell.y > 0u) {
    CellLookup(vUv, vCell, paint, texel);
  } else if (uHasTexture != 0) {
    texel = texture(uTexture, vUv);
  }
  int kind = uKind;
  vec4 base = vec4(Surface(paint, texel, vColor, kind), 1.0);
  if (kind != 1) {
    vec3 c = cross(dFdx(vWorld), dFdy(vWorld));
    float len = length(c);
    vec3 n = len > 1e-20 ? c / len : -uForward;
    if (dot(n, uForward) > 0.0) n = -n;
    float diffuse = max(dot(n, uToLight), 0.0);
    vec2 terms = kind == 2 ? uLight.zw : uLight.xy;
    base.rgb *= terms.x + terms.y * diffuse;
  }
  fragColor = vec4(base.rgb, 1.0);
}
)";

// The lean path for a mesh of cell rectangles drawn one facing direction at a time: placement,
// "_Color" and the direction's light are the draw's uniforms, so a vertex carries only its
// position, uv and cell, and a fragment interpolates the uv alone. The same picture as the mesh
// program draws for those faces.
constexpr const char* CELLS_VS = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 9) in uvec4 aCell;
uniform mat4 uViewProjection;
uniform mat4 uWorld;
out vec2 vUv;
flat out uvec4 vCell;
void main() {
  vCell = aCell;
  vUv = aUv;
  gl_Position = uViewProjection * (uWorld * vec4(aPosition, 1.0));
}
)";

constexpr const char* CELLS_FS = R"(
in vec2 vUv;
flat in uvec4 vCell;
uniform int uKind;   // 0 lit, 1 unlit, 2 numbered
uniform vec4 uTint;
uniform vec2 uShade; // the direction's light: lit, numbered
out vec4 fragColor;
void main() {
  vec4 paint = vec4(0.0);
  vec4 texel;
  CellLookup(vUv, vCell, paint, texel);
  int kind = uKind;
  vec4 base = vec4(Surface(paint, texel, uTint, kind), 1.0);
  if (kind != 1) base.rgb *= kind == 2 ? uShade.y : uShade.x;
  fragColor = vec4(base.rgb, 1.0);
}
)";

constexpr const char* PARTICLE_VS = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Without a material texture a particle is a soft round dot.
constexpr const char* PARTICLE_FS = R"(
in vec2 vUv;
in vec4 vColor;
uniform int uHasTexture;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 c = vColor;
  if (uHasTexture != 0) {
    c *= texture(uTexture, vUv);
  } else {
    float r = length(vUv * 2.0 - 1.0);
    c.a *= clamp((1.0 - r) * 4.0, 0.0, 1.0);
  }
  if (c.a <= 0.0) discard;
  fragColor = c;
}
)";

constexpr const char* UI_VS = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec2 aSize;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aParams;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec2 vLocal;
out vec2 vSize;
out vec4 vColor;
out vec4 vParams;
void main() {
  vUv = aUv;
  vLocal = aLocal;
  vSize = aSize;
  vColor = aColor;
  vParams = aParams;
  gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// params: corner radius (pixels), fill amount, fill mode (0 none, 1 radial clockwise,
// 2 radial counter-clockwise), unused.
constexpr const char* UI_FS = R"(
in vec2 vUv;
in vec2 vLocal;
in vec2 vSize;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uTexture;
out vec4 fragColor;
const float TAU = 6.28318530718;
void main() {
  vec4 c = vColor * texture(uTexture, vUv);
  vec2 halfSize = vSize * 0.5;
  vec2 p = vLocal - halfSize;
  float radius = min(vParams.x, min(halfSize.x, halfSize.y));
  if (radius > 0.0) {
    vec2 q = abs(p) - halfSize + radius;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  }
  if (vParams.z > 0.5) {
    float angle = atan(vParams.z > 1.5 ? -p.x : p.x, p.y);
    if (angle < 0.0) angle += TAU;
    if (angle > vParams.y * TAU) discard;
  }
  if (c.a <= 0.0) discard;
  fragColor = c;
}
)";

const char* Body(ShaderProgram program, bool fragment) {
  switch (program) {
    case ShaderProgram::Mesh: return fragment ? MESH_FS : MESH_VS;
    case ShaderProgram::Cells:
      return fragment ? CELLS_FS : CELLS_VS;
    case ShaderProgram::Particle: return fragment ? PARTICLE_FS : PARTICLE_VS;
    case ShaderProgram::Ui: return fragment ? UI_FS : UI_VS;
  }
  return "";
}

const char* Name(ShaderProgram program) {
  switch (program) {
    case ShaderProgram::Mesh: return "mesh";
    case ShaderProgram::Cells:
      return "cells";
    case ShaderProgram::Particle: return "particle";
    case ShaderProgram::Ui: return "ui";
  }
  return "?";
}

engine::Result<GLuint> Compile(ShaderProgram program, bool fragment, bool es) {
  const std::string source = ShaderSource(program, fragment, es);
  GLuint shader = glCreateShader(fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  glDeleteShader(shader);
  return engine::MakeError(std::string("GL renderer: the ") + Name(program) +
                           (fragment ? " fragment" : " vertex") + " shader does not compile: " +
                           log.data());
}

}  // namespace

std::string ShaderSource(ShaderProgram program, bool fragment, bool es) {
  std::string source = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                          : "#version 330 core\n";
  const bool cells = program == ShaderProgram::Mesh || program == ShaderProgram::Cells;
  if (fragment && cells) source += CELL_LOOKUP;
  source += Body(program, fragment);
  return source;
}

engine::Result<unsigned> BuildProgram(ShaderProgram program, bool es) {
  auto vs = Compile(program, false, es);
  if (!vs) return engine::Error{vs.ErrorMessage()};
  auto fs = Compile(program, true, es);
  if (!fs) {
    glDeleteShader(*vs);
    return engine::Error{fs.ErrorMessage()};
  }
  GLuint id = glCreateProgram();
  glAttachShader(id, *vs);
  glAttachShader(id, *fs);
  glLinkProgram(id);
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return static_cast<unsigned>(id);
  GLint length = 0;
  glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetProgramInfoLog(id, static_cast<GLsizei>(log.size()), nullptr, log.data());
  glDeleteProgram(id);
  return engine::MakeError(std::string("GL renderer: the ") + Name(program) +
                           " program does not link: " + log.data());
}

}  // namespace platform::gl
