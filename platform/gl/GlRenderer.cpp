#include "platform/gl/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"
#include "platform/gl/GlHeaders.h"
#include "platform/gl/GlShaders.h"

namespace platform::gl {
namespace {

// One mesh vertex on the GPU: position, texture coordinate, colour (normals are not needed:
// lighting is flat and takes the face normal from the fragment's derivatives).
struct GpuVertex {
  float position[3];
  float uv[2];
  uint8_t color[4];
};
static_assert(sizeof(GpuVertex) == 24);

// Per-instance data: the world matrix by columns, then "_Color".
constexpr size_t INSTANCE_FLOATS = 20;
constexpr GLsizei INSTANCE_STRIDE = INSTANCE_FLOATS * sizeof(float);

struct ParticleVertex {
  float position[3];
  float uv[2];
  float color[4];
};

struct UiGpuVertex {
  float position[2];
  float uv[2];
  float local[2];
  float size[2];
  float color[4];
  float params[4];
};

int KindIndex(engine::MaterialKind kind) {
  switch (kind) {
    case engine::MaterialKind::Lit: return 0;
    case engine::MaterialKind::Unlit: return 1;
    case engine::MaterialKind::Numbered: return 2;
  }
  return 0;
}

const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

}  // namespace

struct GlRenderer::Impl {
  struct MeshEntry {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint paintVbo = 0;  // made with the mesh's first paint
    GLuint cellVbo = 0;   // Mesh::CellRects(), for a mesh of cell rectangles
    GLuint cellPaintTexture = 0;  // its paint, one texel a cell (CELL_PAINT_WIDTH wide)
    uint32_t cellPaintRows = 0;
    bool cells = false;
    const engine::Mesh* source = nullptr;
    uint64_t version = 0;
    uint64_t paintVersion = 0;
    GLsizei indexCount = 0;
    uint64_t lastUsed = 0;
    bool valid = false;
    bool instanceArrays = false;  // attributes 3..7 read the instance buffer
    bool painted = false;         // the paint attribute reads paintVbo
    bool directions =
        false;  // the indices come by facing direction (Mesh::GroupTrianglesByDirection)
    std::array<uint32_t, engine::Mesh::DIRECTION_RANGE_COUNT + 1> directionStart{};
  };
  struct TextureEntry {
    GLuint texture = 0;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
  };
  struct TargetEntry {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, depthBits = 0;
    uint64_t lastUsed = 0;
  };
  // A run of instances of one mesh within a batch.
  struct Run {
    MeshEntry* mesh = nullptr;
    uint32_t firstInstance = 0;
    uint32_t count = 0;
    uint32_t firstItem = 0;
  };
  struct BatchRuns {
    uint32_t batch = 0;
    uint32_t firstRun = 0;
    uint32_t runCount = 0;
  };
  struct UiRun {
    GLuint texture = 0;
    bool clipped = false;
    engine::ui::Rect clip;
    uint32_t firstQuad = 0;
    uint32_t quadCount = 0;
  };

  GlApi api = GlApi::DesktopCore;
  std::string description;
  std::function<bool()> contextCurrent;

  // Where a program that draws cells keeps what UseCells sets.
  struct CellUniforms {
    GLint paint = -1, pictureMap = -1;
  };
  GLuint meshProgram = 0, cellsProgram = 0, particleProgram = 0, uiProgram = 0;
  GLint uMeshViewProjection = -1, uMeshKind = -1, uMeshHasTexture = -1, uMeshToLight = -1,
        uMeshForward = -1, uMeshLight = -1;
  CellUniforms meshCells, cellsCells;
  GLint uCellsViewProjection = -1, uCellsWorld = -1, uCellsTint = -1, uCellsShade = -1,
        uCellsKind = -1, uCellsHasTexture = -1;
  GLint uParticleViewProjection = -1, uParticleHasTexture = -1, uParticleTexture = -1;
  GLint uUiScreenSize = -1, uUiTexture = -1;

  GLuint whiteTexture = 0;
  GLuint instanceVbo = 0;
  size_t instanceCapacity = 0;  // bytes
  GLuint particleVao = 0, particleVbo = 0;
  size_t particleCapacity = 0;
  GLuint uiVao = 0, uiVbo = 0;
  size_t uiCapacity = 0;
  GLuint quadIbo = 0;
  uint32_t quadCapacity = 0;  // quads the index buffer covers

  GLuint screenFbo = 0;
  glm::ivec2 screenSize{1, 1};
  bool ownsScreen = false;
  GLuint screenColor = 0, screenDepth = 0;

  std::unordered_map<const engine::Mesh*, MeshEntry> meshes;
  std::unordered_map<const engine::Texture*, TextureEntry> textures;
  std::unordered_map<const engine::RenderTexture*, TargetEntry> targets;

  uint64_t frame = 1;
  GlRendererStats stats;
  GlLighting lighting;
  bool instancing = true;
  bool drawByDirection = true;

  // Scratch, reused every frame.
  std::vector<float> instanceData;
  std::vector<Run> runs;
  std::vector<BatchRuns> batchRuns;
  std::unordered_map<const engine::Mesh*, uint32_t> runOfMesh;
  std::vector<uint32_t> runFill;
  std::vector<ParticleVertex> particleData;
  std::vector<UiGpuVertex> uiData;
  std::vector<UiRun> uiRuns;
  std::vector<std::pair<uint32_t, uint32_t>> paintRanges;
  std::vector<std::pair<uint32_t, uint32_t>> drawRanges;
  std::vector<uint32_t> cellPaintRowsScratch;
  // The facing directions of one lone placement to draw: (direction, first index, count).
  std::vector<std::tuple<int, uint32_t, uint32_t>> directionRanges;
  // The current material's, for the cells program, which takes them when it first draws with it.
  int materialKind = 0, materialHasTexture = 0;
  int cellsKind = -1, cellsHasTexture = -1;
  glm::vec3 frameToLight{0, 1, 0};
  bool leanCells = true;

  bool Init() {
    api = ContextIsDesktopGl() ? GlApi::DesktopCore : GlApi::ES;
    const int version = ContextGlVersion();
    const auto* glVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    description = std::string(glVersion ? glVersion : "?") + " | " + (glRenderer ? glRenderer : "?");
    if ((api == GlApi::DesktopCore && version < 33) || (api == GlApi::ES && version < 30)) {
      error = "GL renderer: needs OpenGL 3.3 core or OpenGL ES 3.0, the context has " + description;
      return false;
    }
    const bool es = api == GlApi::ES;
    for (auto [program, out] : {std::pair{ShaderProgram::Mesh, &meshProgram},
                                std::pair{ShaderProgram::Cells, &cellsProgram},
                                std::pair{ShaderProgram::Particle, &particleProgram},
                                std::pair{ShaderProgram::Ui, &uiProgram}}) {
      auto built = BuildProgram(program, es);
      if (!built) {
        error = built.ErrorMessage();
        return false;
      }
      *out = *built;
    }
    uMeshViewProjection = glGetUniformLocation(meshProgram, "uViewProjection");
    uMeshKind = glGetUniformLocation(meshProgram, "uKind");
    uMeshHasTexture = glGetUniformLocation(meshProgram, "uHasTexture");
    uMeshToLight = glGetUniformLocation(meshProgram, "uToLight");
    uMeshForward = glGetUniformLocation(meshProgram, "uForward");
    uMeshLight = glGetUniformLocation(meshProgram, "uLight");
    uCellsViewProjection = glGetUniformLocation(cellsProgram, "uViewProjection");
    uCellsWorld = glGetUniformLocation(cellsProgram, "uWorld");
    uCellsTint = glGetUniformLocation(cellsProgram, "uTint");
    uCellsShade = glGetUniformLocation(cellsProgram, "uShade");
    uCellsKind = glGetUniformLocation(cellsProgram, "uKind");
    uCellsHasTexture = glGetUniformLocation(cellsProgram, "uHasTexture");
    uParticleViewProjection = glGetUniformLocation(particleProgram, "uViewProjection");
    uParticleHasTexture = glGetUniformLocation(particleProgram, "uHasTexture");
    uParticleTexture = glGetUniformLocation(particleProgram, "uTexture");
    uUiScreenSize = glGetUniformLocation(uiProgram, "uScreenSize");
    uUiTexture = glGetUniformLocation(uiProgram, "uTexture");
    for (auto [program, cellUniforms] :
         {std::pair{meshProgram, &meshCells}, std::pair{cellsProgram, &cellsCells}}) {
      glUseProgram(program);
      cellUniforms->paint = glGetUniformLocation(program, "uCellPaint");
      cellUniforms->pictureMap = glGetUniformLocation(program, "uPictureMap");
      glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
      glUniform1i(glGetUniformLocation(program, "uCellPaintTexture"), 1);
      glUniform1i(cellUniforms->paint, 0);
    }
    glUseProgram(particleProgram);
    glUniform1i(uParticleTexture, 0);
    glUseProgram(uiProgram);
    glUniform1i(uUiTexture, 0);
    glUseProgram(0);

    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    SetSampling(engine::FilterMode::Point, engine::WrapMode::Clamp, false);

    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &quadIbo);
    // A mesh without paint reads this constant (GL's own default would be alpha 1: painted black).
    glVertexAttrib4f(ATTR_PAINT, 0, 0, 0, 0);
    // And this: no cells, an ordinary mesh.
    glVertexAttribI4ui(ATTR_CELL, 0, 0, 0, 0);

    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glEnableVertexAttribArray(ATTR_POSITION);
    glVertexAttribPointer(ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          Offset(offsetof(ParticleVertex, position)));
    glEnableVertexAttribArray(ATTR_UV);
    glVertexAttribPointer(ATTR_UV, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          Offset(offsetof(ParticleVertex, uv)));
    glEnableVertexAttribArray(ATTR_COLOR);
    glVertexAttribPointer(ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          Offset(offsetof(ParticleVertex, color)));

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    const std::array<std::pair<unsigned, std::pair<int, size_t>>, 6> uiAttributes{{
        {UI_ATTR_POSITION, {2, offsetof(UiGpuVertex, position)}},
        {UI_ATTR_UV, {2, offsetof(UiGpuVertex, uv)}},
        {UI_ATTR_LOCAL, {2, offsetof(UiGpuVertex, local)}},
        {UI_ATTR_SIZE, {2, offsetof(UiGpuVertex, size)}},
        {UI_ATTR_COLOR, {4, offsetof(UiGpuVertex, color)}},
        {UI_ATTR_PARAMS, {4, offsetof(UiGpuVertex, params)}},
    }};
    for (const auto& [location, format] : uiAttributes) {
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, format.first, GL_FLOAT, GL_FALSE, sizeof(UiGpuVertex),
                            Offset(format.second));
    }
    glBindVertexArray(0);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const GLenum status = glGetError();
    if (status != GL_NO_ERROR) {
      error = "GL renderer: setting up failed with GL error " + std::to_string(status);
      return false;
    }
    return true;
  }

  void Destroy() {
    for (auto& [mesh, e] : meshes) FreeMesh(e);
    meshes.clear();
    for (auto& [texture, e] : textures) glDeleteTextures(1, &e.texture);
    textures.clear();
    for (auto& [target, e] : targets) FreeTarget(e);
    targets.clear();
    FreeOwnedScreen();
    glDeleteProgram(meshProgram);
    glDeleteProgram(cellsProgram);
    glDeleteProgram(particleProgram);
    glDeleteProgram(uiProgram);
    glDeleteTextures(1, &whiteTexture);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteBuffers(1, &quadIbo);
    glDeleteBuffers(1, &particleVbo);
    glDeleteBuffers(1, &uiVbo);
    glDeleteVertexArrays(1, &particleVao);
    glDeleteVertexArrays(1, &uiVao);
  }

  std::string error;

  // --- Resources -----------------------------------------------------------------------

  static void SetSampling(engine::FilterMode filter, engine::WrapMode wrap, bool mipmaps) {
    const GLint mag = filter == engine::FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    if (mipmaps)
      min = filter == engine::FilterMode::Point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    const GLint w = wrap == engine::WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
  }

  static void FreeMesh(MeshEntry& e) {
    glDeleteVertexArrays(1, &e.vao);
    glDeleteBuffers(1, &e.vbo);
    glDeleteBuffers(1, &e.ibo);
    if (e.paintVbo) glDeleteBuffers(1, &e.paintVbo);
    if (e.cellVbo) glDeleteBuffers(1, &e.cellVbo);
    if (e.cellPaintTexture) glDeleteTextures(1, &e.cellPaintTexture);
    e = MeshEntry{};
  }

  // Paint goes to its own buffer, so painting a cube rewrites four bytes a vertex of its faces
  // and nothing else.
  void SyncPaint(MeshEntry& e, const engine::Mesh& mesh, bool geometryUploaded) {
    if (e.cells) {
      SyncCellPaint(e, mesh, geometryUploaded);
      return;
    }
    const std::vector<uint32_t>& paint = mesh.Paint();
    if (paint.empty()) {
      if (e.painted) {
        glBindVertexArray(e.vao);
        glDisableVertexAttribArray(ATTR_PAINT);
        glBindVertexArray(0);
        e.painted = false;
      }
      e.paintVersion = mesh.PaintVersion();
      return;
    }
    if (!geometryUploaded && e.painted && e.paintVersion == mesh.PaintVersion()) return;
    const auto bytes = static_cast<GLsizeiptr>(paint.size() * sizeof(uint32_t));
    glBindVertexArray(e.vao);
    bool whole = geometryUploaded || !e.painted || e.paintVbo == 0;
    if (!whole && !mesh.PaintChangesSince(e.paintVersion, paintRanges)) whole = true;
    if (e.paintVbo == 0) glGenBuffers(1, &e.paintVbo);
    glBindBuffer(GL_ARRAY_BUFFER, e.paintVbo);
    if (whole) {
      glBufferData(GL_ARRAY_BUFFER, bytes, paint.data(), GL_DYNAMIC_DRAW);
      ++stats.paintUploads;
    } else {
      for (const auto& [first, count] : paintRanges) {
        if (first >= paint.size()) continue;
        const size_t n = std::min<size_t>(count, paint.size() - first);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * sizeof(uint32_t)),
                        static_cast<GLsizeiptr>(n * sizeof(uint32_t)), paint.data() + first);
        stats.paintVerticesUpdated += n;
      }
    }
    if (!e.painted) {
      glEnableVertexAttribArray(ATTR_PAINT);
      glVertexAttribPointer(ATTR_PAINT, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(uint32_t), nullptr);
      e.painted = true;
    }
    glBindVertexArray(0);
    e.paintVersion = mesh.PaintVersion();
  }

  // Cell paint goes to a texture: painting a cube rewrites a texel for each of its faces.
  void SyncCellPaint(MeshEntry& e, const engine::Mesh& mesh, bool geometryUploaded) {
    const std::vector<uint32_t>& paint = mesh.Paint();
    if (!geometryUploaded && e.paintVersion == mesh.PaintVersion()) return;
    const bool hadTexture = e.cellPaintTexture != 0;
    const uint64_t seen = e.paintVersion;
    e.paintVersion = mesh.PaintVersion();
    if (paint.empty()) {
      e.painted = false;
      return;
    }
    const auto rows =
        static_cast<uint32_t>((paint.size() + CELL_PAINT_WIDTH - 1) / CELL_PAINT_WIDTH);
    bool whole = geometryUploaded || !hadTexture || !e.painted || rows != e.cellPaintRows;
    if (!whole && !mesh.PaintChangesSince(seen, paintRanges)) whole = true;
    if (!hadTexture) glGenTextures(1, &e.cellPaintTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, e.cellPaintTexture);
    if (whole) {
      cellPaintRowsScratch.assign(static_cast<size_t>(rows) * CELL_PAINT_WIDTH, 0);
      std::copy(paint.begin(), paint.end(), cellPaintRowsScratch.begin());
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, CELL_PAINT_WIDTH, static_cast<GLsizei>(rows), 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, cellPaintRowsScratch.data());
      // Read with texelFetch only, but a texture must be complete to be read at all.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      e.cellPaintRows = rows;
      ++stats.paintUploads;
    } else {
      for (const auto& [first, count] : paintRanges) {
        size_t at = first;
        const size_t end = std::min<size_t>(static_cast<size_t>(first) + count, paint.size());
        while (at < end) {
          const size_t x = at % CELL_PAINT_WIDTH;
          const size_t n = std::min(end - at, CELL_PAINT_WIDTH - x);
          glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x),
                          static_cast<GLint>(at / CELL_PAINT_WIDTH), static_cast<GLsizei>(n), 1,
                          GL_RGBA, GL_UNSIGNED_BYTE, paint.data() + at);
          stats.paintCellsUpdated += n;
          at += n;
        }
      }
    }
    glActiveTexture(GL_TEXTURE0);
    e.painted = true;
  }

  static void FreeTarget(TargetEntry& e) {
    glDeleteFramebuffers(1, &e.fbo);
    glDeleteRenderbuffers(1, &e.color);
    if (e.depth) glDeleteRenderbuffers(1, &e.depth);
    e = TargetEntry{};
  }

  void FreeOwnedScreen() {
    if (!ownsScreen) return;
    glDeleteFramebuffers(1, &screenFbo);
    glDeleteRenderbuffers(1, &screenColor);
    glDeleteRenderbuffers(1, &screenDepth);
    screenFbo = screenColor = screenDepth = 0;
    ownsScreen = false;
  }

  // The mesh's buffers, uploaded again when its version moved; null when it cannot be drawn.
  MeshEntry* MeshFor(const engine::Mesh& mesh) {
    MeshEntry& e = meshes[&mesh];
    e.lastUsed = frame;
    if (e.vao != 0 && e.version == mesh.Version()) {
      if (!e.valid) return nullptr;
      SyncPaint(e, mesh, false);
      return &e;
    }
    e.version = mesh.Version();
    if (auto ok = mesh.Validate(); !ok) {
      // Out-of-range indices would make the driver read outside the buffer.
      if (e.valid || e.vao == 0)
        engine::LogWarning("GL renderer: not drawing mesh '", mesh.Name(), "': ", ok.ErrorMessage());
      e.valid = false;
      if (e.vao == 0) glGenVertexArrays(1, &e.vao);
      return nullptr;
    }
    if (e.vbo == 0) {
      if (e.vao == 0) glGenVertexArrays(1, &e.vao);
      glGenBuffers(1, &e.vbo);
      glGenBuffers(1, &e.ibo);
      glBindVertexArray(e.vao);
      glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
      glEnableVertexAttribArray(ATTR_POSITION);
      glVertexAttribPointer(ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                            Offset(offsetof(GpuVertex, position)));
      glEnableVertexAttribArray(ATTR_UV);
      glVertexAttribPointer(ATTR_UV, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                            Offset(offsetof(GpuVertex, uv)));
      glEnableVertexAttribArray(ATTR_COLOR);
      glVertexAttribPointer(ATTR_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                            Offset(offsetof(GpuVertex, color)));
      for (unsigned i = 0; i < 5; ++i) glVertexAttribDivisor(ATTR_WORLD0 + i, 1);
      e.instanceArrays = false;
    } else {
      glBindVertexArray(e.vao);
    }
    const auto& positions = mesh.Positions();
    const auto& uvs = mesh.Uvs();
    const auto& colors = mesh.Colors();
    std::vector<GpuVertex> vertices(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
      GpuVertex& v = vertices[i];
      v.position[0] = positions[i].x;
      v.position[1] = positions[i].y;
      v.position[2] = positions[i].z;
      v.uv[0] = uvs.empty() ? 0.0f : uvs[i].x;
      v.uv[1] = uvs.empty() ? 0.0f : uvs[i].y;
      const auto rgba = colors.empty() ? std::array<uint8_t, 4>{255, 255, 255, 255}
                                       : engine::ToRGBA8(colors[i]);
      std::memcpy(v.color, rgba.data(), 4);
    }
    glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    const auto& indices = mesh.Indices();
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    const auto& cellRects = mesh.CellRects();
    const bool cells = !cellRects.empty();
    if (cells != e.cells && e.painted) {
      // Paint moves between the vertex buffer and the cell texture.
      if (!e.cells) glDisableVertexAttribArray(ATTR_PAINT);
      e.painted = false;
    }
    if (cells) {
      if (e.cellVbo == 0) glGenBuffers(1, &e.cellVbo);
      glBindBuffer(GL_ARRAY_BUFFER, e.cellVbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cellRects.size() * sizeof(glm::uvec4)),
                   cellRects.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(ATTR_CELL);
      glVertexAttribIPointer(ATTR_CELL, 4, GL_UNSIGNED_INT, sizeof(glm::uvec4), nullptr);
    } else if (e.cells) {
      glDisableVertexAttribArray(ATTR_CELL);
    }
    e.cells = cells;
    e.source = &mesh;
    glBindVertexArray(0);
    e.indexCount = static_cast<GLsizei>(indices.size());
    e.valid = e.indexCount > 0;
    e.directions = mesh.HasDirectionRanges();
    for (int d = 0; d < engine::Mesh::DIRECTION_RANGE_COUNT; ++d)
      e.directionStart[static_cast<size_t>(d)] = mesh.DirectionRangeFirst(d);
    e.directionStart[engine::Mesh::DIRECTION_RANGE_COUNT] =
        e.directions ? mesh.DirectionRangeFirst(engine::Mesh::DIRECTION_RANGE_COUNT - 1) +
                           mesh.DirectionRangeCount(engine::Mesh::DIRECTION_RANGE_COUNT - 1)
                     : 0;
    ++stats.meshUploads;
    if (e.valid) SyncPaint(e, mesh, true);
    return e.valid ? &e : nullptr;
  }

  GLuint TextureFor(const engine::Texture* texture) {
    if (!texture || texture->GetImage().Empty()) return whiteTexture;
    TextureEntry& e = textures[texture];
    e.lastUsed = frame;
    if (e.texture != 0 && e.version == texture->Version()) return e.texture;
    if (e.texture == 0) glGenTextures(1, &e.texture);
    e.version = texture->Version();
    const engine::Image& image = texture->GetImage();
    glBindTexture(GL_TEXTURE_2D, e.texture);
    const bool rgba = image.Channels() == 4;
    glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_RGB8, image.Width(), image.Height(), 0,
                 rgba ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image.Pixels().data());
    SetSampling(texture->Filter(), texture->Wrap(), texture->Mipmaps());
    if (texture->Mipmaps()) glGenerateMipmap(GL_TEXTURE_2D);
    ++stats.textureUploads;
    return e.texture;
  }

  // Colour and depth renderbuffers in a framebuffer; false when the driver refuses.
  static bool MakeFramebuffer(int width, int height, int depthBits, GLuint& fbo, GLuint& color,
                              GLuint& depth) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    depth = 0;
    if (depthBits > 0) {
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      glRenderbufferStorage(GL_RENDERBUFFER, depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                            width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // The framebuffer of a render texture; a new one starts transparent black.
  TargetEntry* TargetFor(const engine::RenderTexture& target) {
    TargetEntry& e = targets[&target];
    e.lastUsed = frame;
    if (e.fbo != 0 && e.width == target.Width() && e.height == target.Height() &&
        e.depthBits == target.DepthBits())
      return &e;
    if (e.fbo != 0) FreeTarget(e);
    e.lastUsed = frame;
    e.width = target.Width();
    e.height = target.Height();
    e.depthBits = target.DepthBits();
    if (!MakeFramebuffer(e.width, e.height, e.depthBits, e.fbo, e.color, e.depth)) {
      engine::LogError("GL renderer: cannot make a ", e.width, " x ", e.height,
                       " render target framebuffer");
      FreeTarget(e);
      targets.erase(&target);
      glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
      return nullptr;
    }
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | (e.depth ? GL_DEPTH_BUFFER_BIT : 0));
    return &e;
  }

  void EnsureQuadIndices(uint32_t quads) {
    if (quads <= quadCapacity) return;
    uint32_t capacity = std::max<uint32_t>(quadCapacity * 2, 1024);
    while (capacity < quads) capacity *= 2;
    std::vector<uint32_t> indices(static_cast<size_t>(capacity) * 6);
    for (uint32_t q = 0; q < capacity; ++q) {
      const uint32_t v = q * 4;
      uint32_t* out = &indices[static_cast<size_t>(q) * 6];
      out[0] = v;
      out[1] = v + 1;
      out[2] = v + 2;
      out[3] = v;
      out[4] = v + 2;
      out[5] = v + 3;
    }
    // The element binding belongs to the vertex array: set it through one that uses it.
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    quadCapacity = capacity;
  }

  static void Upload(GLenum binding, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(binding, buffer);
    if (bytes > capacity) {
      capacity = std::max(bytes, capacity * 2);
      glBufferData(binding, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    } else {
      // Orphan the old storage so that the driver need not wait for draws still reading it.
      glBufferData(binding, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(binding, 0, static_cast<GLsizeiptr>(bytes), data);
  }

  void Evict() {
    auto stale = [this](uint64_t lastUsed) { return lastUsed + CACHE_KEEP_FRAMES < frame; };
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (stale(it->second.lastUsed)) {
        FreeMesh(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (stale(it->second.lastUsed)) {
        glDeleteTextures(1, &it->second.texture);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = targets.begin(); it != targets.end();) {
      if (stale(it->second.lastUsed)) {
        FreeTarget(it->second);
        it = targets.erase(it);
      } else {
        ++it;
      }
    }
  }

  // --- Scene ---------------------------------------------------------------------------

  void SetMaterial(const engine::Material* material) {
    const engine::MaterialKind kind = material ? material->Kind() : engine::MaterialKind::Lit;
    const engine::Texture* texture = material ? material->MainTexture().get() : nullptr;
    const GLuint tex = TextureFor(texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    materialKind = KindIndex(kind);
    materialHasTexture = tex != whiteTexture ? 1 : 0;
    glUniform1i(uMeshKind, materialKind);
    glUniform1i(uMeshHasTexture, materialHasTexture);
    const engine::DepthBias bias = material ? material->GetDepthBias() : engine::DepthBias{};
    if (bias.factor != 0 || bias.units != 0) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(bias.factor, bias.units);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }

  static void AppendInstance(float* out, const engine::DrawItem& item) {
    std::memcpy(out, &item.world[0][0], 16 * sizeof(float));
    out[16] = item.color.r;
    out[17] = item.color.g;
    out[18] = item.color.b;
    out[19] = item.color.a;
  }

  void DrawItemsInstanced(const engine::DrawList& list) {
    runs.clear();
    batchRuns.clear();
    uint32_t instanceCount = 0;
    // Pass 1: runs per (batch, mesh) and their sizes, in order of first appearance.
    for (uint32_t b = 0; b < list.batches.size(); ++b) {
      const engine::DrawBatch& batch = list.batches[b];
      BatchRuns br{b, static_cast<uint32_t>(runs.size()), 0};
      runOfMesh.clear();
      const engine::Mesh* lastMesh = nullptr;
      uint32_t lastRun = 0;
      const uint32_t end = std::min<uint32_t>(batch.first + batch.count,
                                              static_cast<uint32_t>(list.items.size()));
      for (uint32_t i = batch.first; i < end; ++i) {
        const engine::Mesh* mesh = list.items[i].mesh;
        if (!mesh) continue;
        if (mesh != lastMesh) {
          auto [it, added] = runOfMesh.try_emplace(mesh, static_cast<uint32_t>(runs.size()));
          if (added) {
            MeshEntry* entry = MeshFor(*mesh);
            runs.push_back({entry, 0, 0, i});
          }
          lastMesh = mesh;
          lastRun = it->second;
        }
        ++runs[lastRun].count;
      }
      br.runCount = static_cast<uint32_t>(runs.size()) - br.firstRun;
      for (uint32_t r = br.firstRun; r < br.firstRun + br.runCount; ++r) {
        runs[r].firstInstance = instanceCount;
        if (runs[r].mesh) instanceCount += runs[r].count;
      }
      batchRuns.push_back(br);
    }
    if (instanceCount == 0) return;
    // Pass 2: scatter the instance data into place.
    instanceData.resize(static_cast<size_t>(instanceCount) * INSTANCE_FLOATS);
    runFill.assign(runs.size(), 0);
    for (const BatchRuns& br : batchRuns) {
      const engine::DrawBatch& batch = list.batches[br.batch];
      runOfMesh.clear();
      const engine::Mesh* lastMesh = nullptr;
      uint32_t lastRun = 0;
      uint32_t nextRun = br.firstRun;
      const uint32_t end = std::min<uint32_t>(batch.first + batch.count,
                                              static_cast<uint32_t>(list.items.size()));
      for (uint32_t i = batch.first; i < end; ++i) {
        const engine::DrawItem& item = list.items[i];
        if (!item.mesh) continue;
        if (item.mesh != lastMesh) {
          // Runs were made in order of first appearance, so a new mesh takes the next run.
          auto [it, added] = runOfMesh.try_emplace(item.mesh, nextRun);
          if (added) ++nextRun;
          lastMesh = item.mesh;
          lastRun = it->second;
        }
        Run& run = runs[lastRun];
        if (!run.mesh) continue;
        const uint32_t slot = run.firstInstance + runFill[lastRun]++;
        AppendInstance(&instanceData[static_cast<size_t>(slot) * INSTANCE_FLOATS], item);
      }
    }
    Upload(GL_ARRAY_BUFFER, instanceVbo, instanceCapacity, instanceData.data(),
           instanceData.size() * sizeof(float));

    for (const BatchRuns& br : batchRuns) {
      SetMaterial(list.batches[br.batch].material);
      for (uint32_t r = br.firstRun; r < br.firstRun + br.runCount; ++r) {
        const Run& run = runs[r];
        if (!run.mesh || run.count == 0) continue;
        MeshEntry& mesh = *run.mesh;
        glBindVertexArray(mesh.vao);
        const bool lone = run.count == 1;
        if (lone) {
          // A lone instance (a model's group meshes) reads its placement as constants: the vertex
          // stage then fetches five attributes a vertex fewer.
          if (mesh.instanceArrays) {
            for (unsigned a = 0; a < 5; ++a) glDisableVertexAttribArray(ATTR_WORLD0 + a);
            mesh.instanceArrays = false;
          }
          const engine::DrawItem& item = list.items[run.firstItem];
          for (unsigned c = 0; c < 4; ++c)
            glVertexAttrib4fv(ATTR_WORLD0 + c, &item.world[static_cast<int>(c)][0]);
          glVertexAttrib4f(ATTR_TINT, item.color.r, item.color.g, item.color.b, item.color.a);
        } else {
          glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
          const size_t base = static_cast<size_t>(run.firstInstance) * INSTANCE_STRIDE;
          if (!mesh.instanceArrays) {
            for (unsigned a = 0; a < 5; ++a) glEnableVertexAttribArray(ATTR_WORLD0 + a);
            mesh.instanceArrays = true;
          }
          for (unsigned c = 0; c < 4; ++c)
            glVertexAttribPointer(ATTR_WORLD0 + c, 4, GL_FLOAT, GL_FALSE, INSTANCE_STRIDE,
                                  Offset(base + c * 4 * sizeof(float)));
          glVertexAttribPointer(ATTR_TINT, 4, GL_FLOAT, GL_FALSE, INSTANCE_STRIDE,
                                Offset(base + 16 * sizeof(float)));
        }
        stats.instances += run.count;
        if (lone) {
          DrawLone(mesh, list.items[run.firstItem], list.cameraForward);
          continue;
        }
        // Instances may face different ways: only a lone one draws by direction.
        UseCells(mesh, meshCells);
        VisibleRanges(mesh, nullptr, list.cameraForward);
        for (const auto& [first, count] : drawRanges) {
          glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                  Offset(static_cast<size_t>(first) * sizeof(uint32_t)),
                                  static_cast<GLsizei>(run.count));
          ++stats.drawCalls;
          stats.triangles += static_cast<uint64_t>(count / 3) * run.count;
        }
      }
    }
  }

  // A mesh of cells reads its paint texture and the turn of its up- and down-facing pictures.
  void UseCells(const MeshEntry& mesh, const CellUniforms& uniforms) {
    if (!mesh.cells || !mesh.source) return;
    const bool painted = mesh.painted && mesh.cellPaintTexture != 0;
    glUniform1i(uniforms.paint, painted ? 1 : 0);
    if (painted) {
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, mesh.cellPaintTexture);
      glActiveTexture(GL_TEXTURE0);
    }
    const engine::Mesh::CellPictureMap& up = mesh.source->PictureMap(1);
    const engine::Mesh::CellPictureMap& down = mesh.source->PictureMap(2);
    const std::array<glm::vec3, 4> rows{up.u, up.v, down.u, down.v};
    glUniform3fv(uniforms.pictureMap, 4, &rows[0][0]);
  }

  // The index ranges of `mesh` to draw into `drawRanges`: with the mesh's triangles kept by
  // direction and one placement `world`, only the directions that can face an orthographic
  // camera looking along `forward` (at most three, and the rest that face no axis); else all.
  void VisibleRanges(const MeshEntry& mesh, const glm::mat4* world, const glm::vec3& forward) {
    drawRanges.clear();
    if (!VisibleDirections(mesh, world, forward)) {
      drawRanges.emplace_back(0, static_cast<uint32_t>(mesh.indexCount));
      return;
    }
    for (const auto& [d, first, count] : directionRanges) {
      if (!drawRanges.empty() && drawRanges.back().first + drawRanges.back().second == first)
        drawRanges.back().second += count;
      else
        drawRanges.emplace_back(first, count);
    }
  }

  // The same by direction into `directionRanges`; false when the mesh is to be drawn whole.
  bool VisibleDirections(const MeshEntry& mesh, const glm::mat4* world, const glm::vec3& forward) {
    directionRanges.clear();
    const glm::mat3 linear = world ? glm::mat3(*world) : glm::mat3(1.0f);
    // A mirroring placement turns the winding, and with it what culling keeps: draw it all.
    if (!drawByDirection || !mesh.directions || !world || !(glm::determinant(linear) > 0.0f))
      return false;
    // Normals go by the cofactor matrix (det times the inverse-transpose; det > 0 here).
    const glm::mat3 normalMatrix(glm::cross(linear[1], linear[2]), glm::cross(linear[2], linear[0]),
                                 glm::cross(linear[0], linear[1]));
    for (int d = 0; d < engine::Mesh::DIRECTION_RANGE_COUNT; ++d) {
      const uint32_t first = mesh.directionStart[static_cast<size_t>(d)];
      const uint32_t end = mesh.directionStart[static_cast<size_t>(d) + 1];
      if (end <= first) continue;
      if (d < engine::CUBE_FACE_COUNT) {
        const glm::vec3 n = normalMatrix * engine::CubeFaceNormal(static_cast<engine::CubeFace>(d));
        // Faces seen edge-on (or all but) cover no pixels: a view straight along an axis, whose
        // forward carries rounding errors, draws the one side it faces.
        if (glm::dot(n, forward) > -1e-4f * glm::length(n)) continue;
      }
      directionRanges.emplace_back(d, first, end - first);
    }
    return true;
  }

  // One placement of a mesh, its world and "_Color" already set as the mesh program's constant
  // attributes. A mesh of cells drawn by direction takes the cells program for the directions
  // that face an axis, each with its light as a constant; the rest goes the general way.
  void DrawLone(MeshEntry& mesh, const engine::DrawItem& item, const glm::vec3& forward) {
    if (!leanCells || !mesh.cells || !VisibleDirections(mesh, &item.world, forward)) {
      UseCells(mesh, meshCells);
      VisibleRanges(mesh, &item.world, forward);
      for (const auto& [first, count] : drawRanges) DrawRange(first, count);
      return;
    }
    const glm::mat3 linear(item.world);
    const glm::mat3 normalMatrix(glm::cross(linear[1], linear[2]), glm::cross(linear[2], linear[0]),
                                 glm::cross(linear[0], linear[1]));
    bool lean = false, rest = false;
    for (const auto& [d, first, count] : directionRanges) {
      if (d >= engine::CUBE_FACE_COUNT) {
        rest = true;
        continue;
      }
      if (!lean) {
        glUseProgram(cellsProgram);
        if (cellsKind != materialKind) glUniform1i(uCellsKind, cellsKind = materialKind);
        if (cellsHasTexture != materialHasTexture)
          glUniform1i(uCellsHasTexture, cellsHasTexture = materialHasTexture);
        glUniformMatrix4fv(uCellsWorld, 1, GL_FALSE, &item.world[0][0]);
        glUniform4f(uCellsTint, item.color.r, item.color.g, item.color.b, item.color.a);
        UseCells(mesh, cellsCells);
        lean = true;
      }
      const glm::vec3 n =
          glm::normalize(normalMatrix * engine::CubeFaceNormal(static_cast<engine::CubeFace>(d)));
      const float diffuse = std::max(glm::dot(n, frameToLight), 0.0f);
      glUniform2f(uCellsShade, lighting.litAmbient + lighting.litDiffuse * diffuse,
                  lighting.numberedAmbient + lighting.numberedDiffuse * diffuse);
      DrawRange(first, count);
      stats.leanTriangles += count / 3;
    }
    if (lean) glUseProgram(meshProgram);
    if (!rest) return;
    UseCells(mesh, meshCells);
    for (const auto& [d, first, count] : directionRanges)
      if (d >= engine::CUBE_FACE_COUNT) DrawRange(first, count);
  }

  void DrawRange(uint32_t first, uint32_t count) {
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   Offset(static_cast<size_t>(first) * sizeof(uint32_t)));
    ++stats.drawCalls;
    stats.triangles += static_cast<uint64_t>(count / 3);
  }

  void DrawItemsOneByOne(const engine::DrawList& list) {
    for (const engine::DrawBatch& batch : list.batches) {
      SetMaterial(batch.material);
      const uint32_t end = std::min<uint32_t>(batch.first + batch.count,
                                              static_cast<uint32_t>(list.items.size()));
      for (uint32_t i = batch.first; i < end; ++i) {
        const engine::DrawItem& item = list.items[i];
        if (!item.mesh) continue;
        MeshEntry* mesh = MeshFor(*item.mesh);
        if (!mesh) continue;
        glBindVertexArray(mesh->vao);
        if (mesh->instanceArrays) {
          for (unsigned a = 0; a < 5; ++a) glDisableVertexAttribArray(ATTR_WORLD0 + a);
          mesh->instanceArrays = false;
        }
        for (unsigned c = 0; c < 4; ++c) glVertexAttrib4fv(ATTR_WORLD0 + c, &item.world[static_cast<int>(c)][0]);
        glVertexAttrib4f(ATTR_TINT, item.color.r, item.color.g, item.color.b, item.color.a);
        DrawLone(*mesh, item, list.cameraForward);
        ++stats.instances;
      }
    }
  }

  void DrawItems(const engine::DrawList& list) {
    if (list.items.empty()) return;
    const glm::mat4 viewProjection = list.projection * list.view;
    const glm::mat4& v = list.view;
    const glm::vec3 right(v[0][0], v[1][0], v[2][0]);
    const glm::vec3 up(v[0][1], v[1][1], v[2][1]);
    const glm::vec3 back(v[0][2], v[1][2], v[2][2]);
    const glm::vec3 l = lighting.lightInCamera;
    glm::vec3 toLight = l.x * right + l.y * up + l.z * back;
    toLight = glm::length(toLight) > 0 ? glm::normalize(toLight) : up;

    frameToLight = toLight;
    glUseProgram(cellsProgram);
    glUniformMatrix4fv(uCellsViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUseProgram(meshProgram);
    glUniformMatrix4fv(uMeshViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUniform3f(uMeshToLight, toLight.x, toLight.y, toLight.z);
    glUniform3f(uMeshForward, list.cameraForward.x, list.cameraForward.y, list.cameraForward.z);
    glUniform4f(uMeshLight, lighting.litAmbient, lighting.litDiffuse, lighting.numberedAmbient,
                lighting.numberedDiffuse);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // our front faces wind clockwise (Mesh.h)
    glDisable(GL_BLEND);
    if (instancing)
      DrawItemsInstanced(list);
    else
      DrawItemsOneByOne(list);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
  }

  template <class ColorT>
  static void SetQuadVertex(ParticleVertex& out, const glm::vec3& position, float u, float v, const ColorT& color) {
    out.position[0] = position.x;
    out.position[1] = position.y;
    out.position[2] = position.z;
    out.uv[0] = u;
    out.uv[1] = v;
    out.color[0] = color.r;
    out.color[1] = color.g;
    out.color[2] = color.b;
    out.color[3] = color.a;
  }

  // Particles and outlines share the particle program: `particleData` holds `quads` quads.
  void UseParticleQuads(const engine::DrawList& list, uint32_t quads) {
    EnsureQuadIndices(quads);
    Upload(GL_ARRAY_BUFFER, particleVbo, particleCapacity, particleData.data(),
           particleData.size() * sizeof(ParticleVertex));
    const glm::mat4 viewProjection = list.projection * list.view;
    glUseProgram(particleProgram);
    glUniformMatrix4fv(uParticleViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
  }

  void DrawParticles(const engine::DrawList& list) {
    if (list.particles.empty() || list.particleBatches.empty()) return;
    const glm::mat4& v = list.view;
    const glm::vec3 right(v[0][0], v[1][0], v[2][0]);
    const glm::vec3 up(v[0][1], v[1][1], v[2][1]);
    particleData.resize(list.particles.size() * 4);
    for (size_t i = 0; i < list.particles.size(); ++i) {
      const engine::ParticleQuad& p = list.particles[i];
      const glm::vec3 r = right * (p.size * 0.5f);
      const glm::vec3 u = up * (p.size * 0.5f);
      const glm::vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                    p.position - r + u};
      const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int c = 0; c < 4; ++c) {
        ParticleVertex& out = particleData[i * 4 + static_cast<size_t>(c)];
        SetQuadVertex(out, corners[c], uvs[c][0], uvs[c][1], p.color);
      }
    }
    UseParticleQuads(list, static_cast<uint32_t>(list.particles.size()));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(particleVao);
    glActiveTexture(GL_TEXTURE0);
    for (const engine::ParticleBatch& batch : list.particleBatches) {
      const uint32_t end = std::min<uint32_t>(batch.first + batch.count,
                                              static_cast<uint32_t>(list.particles.size()));
      if (end <= batch.first) continue;
      const engine::Texture* texture = batch.material ? batch.material->MainTexture().get() : nullptr;
      const GLuint tex = TextureFor(texture);
      glBindTexture(GL_TEXTURE_2D, tex);
      glUniform1i(uParticleHasTexture, tex != whiteTexture ? 1 : 0);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - batch.first) * 6), GL_UNSIGNED_INT,
                     Offset(static_cast<size_t>(batch.first) * 6 * sizeof(uint32_t)));
      ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // The x-ray outlines: plain coloured ribbons over everything, through the particle program.
  void DrawOutlines(const engine::DrawList& list) {
    if (list.outlines.empty()) return;
    particleData.resize(list.outlines.size() * 4);
    for (size_t i = 0; i < list.outlines.size(); ++i) {
      const engine::OutlineQuad& q = list.outlines[i];
      for (int c = 0; c < 4; ++c) {
        ParticleVertex& out = particleData[i * 4 + static_cast<size_t>(c)];
        SetQuadVertex(out, q.corners[c], 0.5f, 0.5f, q.color);
      }
    }
    UseParticleQuads(list, static_cast<uint32_t>(list.outlines.size()));
    glUniform1i(uParticleHasTexture, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(particleVao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(list.outlines.size() * 6), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
  }

  void Render(const engine::DrawList& list, engine::RenderTexture* target) {
    GLuint fbo = screenFbo;
    glm::ivec2 size = screenSize;
    if (target) {
      TargetEntry* entry = TargetFor(*target);
      if (!entry) return;
      fbo = entry->fbo;
      size = {entry->width, entry->height};
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // The viewport, clipped to the target.
    const int x0 = std::clamp(list.viewport.x, 0, size.x);
    const int y0 = std::clamp(list.viewport.y, 0, size.y);
    const int x1 = std::clamp(list.viewport.x + list.viewport.width, 0, size.x);
    const int y1 = std::clamp(list.viewport.y + list.viewport.height, 0, size.y);
    if (x1 <= x0 || y1 <= y0) return;
    // The projection maps the view onto the whole viewport rectangle, even a part outside.
    glViewport(list.viewport.x, list.viewport.y, list.viewport.width, list.viewport.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (list.clearFlags == engine::CameraClearFlags::SolidColor) {
      glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, list.clearColor.a);
      glClearDepthf(1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (list.clearFlags == engine::CameraClearFlags::DepthOnly) {
      glClearDepthf(1.0f);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    DrawItems(list);
    DrawParticles(list);
    DrawOutlines(list);
    glDisable(GL_SCISSOR_TEST);
  }

  // --- UI ------------------------------------------------------------------------------

  void RenderUi(const engine::ui::UiDrawList& list) {
    if (list.items.empty()) return;
    uiData.clear();
    uiRuns.clear();
    const auto vertexTotal = static_cast<uint32_t>(list.vertices.size());
    for (const engine::ui::UiDrawItem& item : list.items) {
      // A malformed item (vertices past the list, a partial quad) draws what it fully has.
      if (item.firstVertex >= vertexTotal) continue;
      const uint32_t count = std::min(item.vertexCount, vertexTotal - item.firstVertex) / 4 * 4;
      if (count == 0) continue;
      const GLuint texture = TextureFor(item.texture);
      const float fillMode = item.fill == engine::ui::UiFill::Radial ? (item.fillClockwise ? 1.0f : 2.0f) : 0.0f;
      if (fillMode > 0 && item.fillAmount <= 0) continue;
      const auto firstQuad = static_cast<uint32_t>(uiData.size() / 4);
      for (uint32_t k = 0; k < count; ++k) {
        const engine::ui::UiVertex& v = list.vertices[item.firstVertex + k];
        UiGpuVertex& out = uiData.emplace_back();
        out.position[0] = v.position.x;
        out.position[1] = v.position.y;
        out.uv[0] = v.uv.x;
        out.uv[1] = v.uv.y;
        out.local[0] = v.local.x;
        out.local[1] = v.local.y;
        out.size[0] = item.size.x;
        out.size[1] = item.size.y;
        out.color[0] = item.color.r;
        out.color[1] = item.color.g;
        out.color[2] = item.color.b;
        out.color[3] = item.color.a;
        out.params[0] = item.cornerRadius;
        out.params[1] = item.fillAmount;
        out.params[2] = fillMode;
        out.params[3] = 0;
      }
      const uint32_t quads = count / 4;
      if (!uiRuns.empty()) {
        UiRun& last = uiRuns.back();
        if (last.texture == texture && last.clipped == item.clipped &&
            (!item.clipped || last.clip == item.clipRect)) {
          last.quadCount += quads;
          continue;
        }
      }
      uiRuns.push_back({texture, item.clipped, item.clipRect, firstQuad, quads});
    }
    if (uiRuns.empty()) return;
    EnsureQuadIndices(static_cast<uint32_t>(uiData.size() / 4));
    Upload(GL_ARRAY_BUFFER, uiVbo, uiCapacity, uiData.data(), uiData.size() * sizeof(UiGpuVertex));

    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
    glViewport(0, 0, screenSize.x, screenSize.y);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
#ifndef __EMSCRIPTEN__
    // UI quads smooth their own edges (rounded corners, glyph coverage): sampling them four times
    // over only costs, and a software rasteriser pays it on every pixel of every panel.
    const bool multisample = api == GlApi::DesktopCore && glIsEnabled(GL_MULTISAMPLE);
    if (multisample) glDisable(GL_MULTISAMPLE);
#endif
    glUseProgram(uiProgram);
    glUniform2f(uUiScreenSize, static_cast<float>(screenSize.x), static_cast<float>(screenSize.y));
    glBindVertexArray(uiVao);
    glActiveTexture(GL_TEXTURE0);
    for (const UiRun& run : uiRuns) {
      if (run.clipped) {
        const int x0 = static_cast<int>(std::floor(run.clip.min.x));
        const int y0 = static_cast<int>(std::floor(run.clip.min.y));
        const int x1 = static_cast<int>(std::ceil(run.clip.max.x));
        const int y1 = static_cast<int>(std::ceil(run.clip.max.y));
        if (x1 <= x0 || y1 <= y0) continue;  // clipped away entirely
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
      } else {
        glDisable(GL_SCISSOR_TEST);
      }
      glBindTexture(GL_TEXTURE_2D, run.texture);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quadCount * 6), GL_UNSIGNED_INT,
                     Offset(static_cast<size_t>(run.firstQuad) * 6 * sizeof(uint32_t)));
      ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
#ifndef __EMSCRIPTEN__
    if (multisample) glEnable(GL_MULTISAMPLE);
#endif
  }

  // --- Read-back -----------------------------------------------------------------------

  engine::Result<engine::Image> ReadPixels(engine::RenderTexture* source, const engine::PixelRect& rect) {
    if (source) {
      if (auto ok = engine::ValidateReadRect(rect, source->Width(), source->Height(), "render texture"); !ok)
        return engine::Error{ok.ErrorMessage()};
      TargetEntry* entry = TargetFor(*source);
      if (!entry) return engine::MakeError("GL renderer: the render texture has no framebuffer");
      engine::Image whole = ReadFramebuffer(entry->fbo, {0, 0, entry->width, entry->height});
      engine::Image part = rect == source->FullRect()
                               ? whole
                               : whole.Crop(rect.x, rect.y, rect.width, rect.height);
      source->SetImage(std::move(whole));
      return part;
    }
    if (auto ok = engine::ValidateReadRect(rect, screenSize.x, screenSize.y, "screen"); !ok)
      return engine::Error{ok.ErrorMessage()};
    return ReadFramebuffer(screenFbo, rect);
  }

  engine::Image ReadFramebuffer(GLuint fbo, const engine::PixelRect& rect) {
    std::vector<uint8_t> pixels(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
    // GL reads bottom row first, as Image stores them.
    return engine::Image(rect.width, rect.height, 4, std::move(pixels));
  }
};

// --- GlRenderer ------------------------------------------------------------------------------

engine::Result<std::unique_ptr<GlRenderer>> GlRenderer::Create(std::function<bool()> contextCurrent) {
  auto impl = std::make_unique<Impl>();
  impl->contextCurrent = std::move(contextCurrent);
  if (!impl->Init()) {
    std::string message = impl->error;
    impl->Destroy();
    impl->contextCurrent = [] { return false; };
    return engine::MakeError(std::move(message));
  }
  return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GlRenderer::~GlRenderer() {
  if (!impl_->contextCurrent || impl_->contextCurrent()) impl_->Destroy();
}

void GlRenderer::BeginFrame() {
  ++impl_->frame;
  impl_->stats.drawCalls = 0;
  impl_->stats.instances = 0;
  impl_->stats.triangles = 0;
  impl_->stats.leanTriangles = 0;
  if (impl_->frame % 60 == 0) impl_->Evict();
}

void GlRenderer::Render(const engine::DrawList& list, engine::RenderTexture* target) {
  impl_->Render(list, target);
}

engine::Result<engine::Image> GlRenderer::ReadPixels(engine::RenderTexture* source,
                                                     const engine::PixelRect& rect) {
  return impl_->ReadPixels(source, rect);
}

uint64_t GlRenderer::DrawCallCount() const { return impl_->stats.drawCalls; }

void GlRenderer::SetScreen(unsigned framebuffer, glm::ivec2 size) {
  impl_->FreeOwnedScreen();
  impl_->screenFbo = framebuffer;
  impl_->screenSize = glm::max(size, glm::ivec2(1));
}

void GlRenderer::UseOffscreenScreen(glm::ivec2 size) {
  size = glm::max(size, glm::ivec2(1));
  if (impl_->ownsScreen && impl_->screenSize == size) return;
  impl_->FreeOwnedScreen();
  GLuint fbo = 0, color = 0, depth = 0;
  if (!Impl::MakeFramebuffer(size.x, size.y, 24, fbo, color, depth))
    engine::LogError("GL renderer: cannot make a ", size.x, " x ", size.y, " screen framebuffer");
  impl_->screenFbo = fbo;
  impl_->screenColor = color;
  impl_->screenDepth = depth;
  impl_->screenSize = size;
  impl_->ownsScreen = true;
  ClearScreen(engine::Color::Black());
}

glm::ivec2 GlRenderer::ScreenSize() const { return impl_->screenSize; }

void GlRenderer::ClearScreen(const engine::Color& color) {
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->screenFbo);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, impl_->screenSize.x, impl_->screenSize.y);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(color.r, color.g, color.b, color.a);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::RenderUi(const engine::ui::UiDrawList& list) { impl_->RenderUi(list); }

void GlRenderer::SetInstancing(bool enabled) { impl_->instancing = enabled; }
bool GlRenderer::Instancing() const { return impl_->instancing; }
void GlRenderer::SetDrawByDirection(bool enabled) {
  impl_->drawByDirection = enabled;
}
bool GlRenderer::DrawByDirection() const {
  return impl_->drawByDirection;
}
void GlRenderer::SetLeanCells(bool enabled) {
  impl_->leanCells = enabled;
}
bool GlRenderer::LeanCells() const {
  return impl_->leanCells;
}
GlLighting& GlRenderer::Lighting() { return impl_->lighting; }
const GlRendererStats& GlRenderer::Stats() const { return impl_->stats; }
size_t GlRenderer::CachedMeshCount() const { return impl_->meshes.size(); }
size_t GlRenderer::CachedTextureCount() const { return impl_->textures.size(); }
size_t GlRenderer::CachedTargetCount() const { return impl_->targets.size(); }
GlApi GlRenderer::Api() const { return impl_->api; }
const std::string& GlRenderer::Description() const { return impl_->description; }
void GlRenderer::Finish() { glFinish(); }

}  // namespace platform::gl
