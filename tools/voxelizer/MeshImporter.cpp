/*
 * Reads a model file through assimp and flattens it into one indexed triangle mesh with a material
 * index per triangle. ImportModel drives it: the header's claims are checked against the file
 * size, assimp parses the file, materials and textures are gathered, then vertices are turned
 * upright, mirrored, yawed and recentred, in that order. A material's texture that fails to load
 * becomes a warning and the import goes on. The scene belongs to the local importer, so what the
 * result keeps is copied out before ImportModel returns.
 */
#include "voxelizer/MeshImporter.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/io/Files.h"

namespace voxelizer {
namespace {

namespace fs = std::filesystem;

// Each matrix is a proper rotation (determinant +1), so handedness is unchanged here and the x
// mirror in ImportModel stays the single flip that the winding swap has to undo. glm takes
// columns: each vector is where the source's x, y and z axis lands.
glm::mat3 UpRotation(UpAxis up) {
  // Maps the chosen source axis onto +y, in the source's own (right-handed) frame.
  switch (up) {
    case UpAxis::PosY:
      return glm::mat3(1.0f);
    case UpAxis::NegY:
      return glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, -1, 0), glm::vec3(0, 0, -1));
    case UpAxis::PosZ:  // (x, y, z) -> (x, z, -y)
      return glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    case UpAxis::NegZ:  // (x, y, z) -> (x, -z, y)
      return glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), glm::vec3(0, -1, 0));
    case UpAxis::PosX:  // (x, y, z) -> (-y, x, z)
      return glm::mat3(glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1));
    case UpAxis::NegX:  // (x, y, z) -> (y, -x, z)
      return glm::mat3(glm::vec3(0, -1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1));
  }
  return glm::mat3(1.0f);
}

std::string Normalised(std::string p) {
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

engine::Result<engine::Image> RawTexture(const aiTexture& t) {
  const int w = static_cast<int>(t.mWidth);
  const int h = static_cast<int>(t.mHeight);
  // A width or height above INT_MAX turns negative in the cast and is caught by the first half of
  // the test. The upper bound keeps the RGBA image to 16384 * 16384 * 4 bytes, 1 GiB.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return engine::MakeError("embedded texture has a bad size");
  engine::Image image(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Channels are picked by name because aiTexel lies in memory as b, g, r, a. With h = 4,
      // source row 0 lands in image row 3.
      const aiTexel& px = t.pcData[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      // Stored top row first; our images run bottom to top.
      image.SetPixelBytes(x, h - 1 - y, {px.r, px.g, px.b, px.a});
    }
  return image;
}

// Resolves texture references to shared textures. It holds the scene and the report by reference,
// so both must outlive it.
class TextureLoader {
 public:
  TextureLoader(const aiScene& scene, std::string folder, ImportReport& report)
      : scene_(scene), folder_(std::move(folder)), report_(report) {}

  engine::TexturePtr Load(const std::string& reference) {
    // Failures are cached as null too, so a missing file named by ten materials is searched for
    // and warned about once. The match is on the exact string: "a.png" and "./a.png" are loaded
    // separately.
    for (auto& [ref, tex] : cache_)
      if (ref == reference) return tex;
    engine::TexturePtr tex = LoadUncached(reference);
    cache_.emplace_back(reference, tex);
    return tex;
  }

 private:
  engine::TexturePtr LoadUncached(const std::string& reference) {
    engine::Result<engine::Image> image = engine::MakeError("");
    // Embedded textures are asked first, so the disk is searched only for references the scene
    // does not hold itself.
    if (const aiTexture* embedded = scene_.GetEmbeddedTexture(reference.c_str())) {
      if (embedded->mHeight == 0) {
        // Compressed: mWidth is the byte count of a PNG or JPEG file.
        const auto* bytes = reinterpret_cast<const uint8_t*>(embedded->pcData);
        image = DecodeTextureImage(std::vector<uint8_t>(bytes, bytes + embedded->mWidth), reference);
      } else {
        image = RawTexture(*embedded);
      }
    } else {
      const std::string path = Find(reference);
      if (path.empty()) {
        report_.warnings.push_back("texture '" + reference + "' not found beside the model");
        return nullptr;
      }
      auto bytes = engine::files::ReadBytes(path);
      if (!bytes) {
        report_.warnings.push_back(bytes.ErrorMessage());
        return nullptr;
      }
      image = DecodeTextureImage(*bytes, path);
    }
    if (!image) {
      report_.warnings.push_back(image.ErrorMessage());
      return nullptr;
    }
    auto texture = std::make_shared<engine::Texture>(std::move(*image), reference);
    texture->SetWrap(engine::WrapMode::Repeat);
    texture->SetFilter(engine::FilterMode::Point);
    return texture;
  }

  // The file as written, then by its name alone (exporters often leave absolute paths of the
  // author's machine), then the same ignoring case.
  std::string Find(const std::string& reference) const {
    // Without this, filename() below would take "C:\art\skin.png" as one single name on systems
    // where a backslash is no separator.
    const std::string ref = Normalised(reference);
    // When ref is absolute, the / operator drops folder_ and the path is tried as it stands.
    const fs::path asGiven = fs::path(folder_) / ref;
    std::error_code ec;
    if (fs::is_regular_file(asGiven, ec)) return asGiven.string();
    const std::string name = fs::path(ref).filename().string();
    if (name.empty()) return {};
    const fs::path byName = fs::path(folder_) / name;
    if (fs::is_regular_file(byName, ec)) return byName.string();
    // The lambda takes unsigned char because tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    auto lower = [](std::string s) {
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return s;
    };
    const std::string wanted = lower(name);
    // If several names differ only in case, the first one the directory yields is taken, and that
    // order is unspecified.
    for (const auto& entry : fs::directory_iterator(folder_, ec))
      if (entry.is_regular_file(ec) && lower(entry.path().filename().string()) == wanted) return entry.path().string();
    return {};
  }

  const aiScene& scene_;
  std::string folder_;
  ImportReport& report_;
  std::vector<std::pair<std::string, engine::TexturePtr>> cache_;
};

SourceMaterial ReadMaterial(const aiMaterial& m, TextureLoader& textures, ImportReport& report) {
  SourceMaterial out;
  aiString name;
  if (m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = name.C_Str();
  aiColor4D color(1, 1, 1, 1);
  // The diffuse fallback has no alpha and enters as 1. A material with neither key stays white.
  if (m.Get(AI_MATKEY_BASE_COLOR, color) != AI_SUCCESS) {
    aiColor3D diffuse(1, 1, 1);
    if (m.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS) color = aiColor4D(diffuse.r, diffuse.g, diffuse.b, 1);
  }
  float opacity = 1;
  if (m.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) color.a *= opacity;
  out.color = {std::clamp(color.r, 0.0f, 1.0f), std::clamp(color.g, 0.0f, 1.0f), std::clamp(color.b, 0.0f, 1.0f),
               std::clamp(color.a, 0.0f, 1.0f)};
  aiString file;
  // The first type whose texture loads wins, so a base colour file that fails still leaves the
  // diffuse one to be tried.
  for (const aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
    if (m.GetTextureCount(type) == 0 || m.GetTexture(type, 0, &file) != AI_SUCCESS) continue;
    out.texture = textures.Load(file.C_Str());
    if (out.texture) {
      ++report.texturedMaterials;
      break;
    }
  }
  return out;
}

// An unknown type name gives 0, which CheckDeclaredSizes raises to 1 so that the property still
// counts.
size_t PlyTypeSize(const std::string& type) {
  if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
  if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
  if (type == "int" || type == "uint" || type == "float" || type == "int32" || type == "uint32" || type == "float32")
    return 4;
  if (type == "double" || type == "float64") return 8;
  return 0;
}

}  // namespace

// Adds up a lower bound for the body: count times the least bytes per element, over the declared
// elements. A binary vertex of three floats with count 1000 needs 12000 bytes, so a file with 500
// bytes after its header is refused. Other extensions pass without the file being touched.
engine::Result<void> CheckDeclaredSizes(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext != ".ply") return {};
  std::error_code ec;
  const auto fileSize = static_cast<double>(fs::file_size(path, ec));
  if (ec) return engine::MakeError("'" + path + "': " + ec.message());
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool ascii = true;
  // Doubles, so that a huge declared count times its element size cannot wrap round to a small
  // number and pass.
  double needed = 0;
  double count = 0;
  double perElement = 0;
  std::string element;
  // An element's size is known only once its properties have been read, so its total is added when
  // the next element or end_header arrives. The first call adds 0.
  const auto close = [&] { needed += count * perElement; };
  size_t headerBytes = 0;
  while (std::getline(in, line) && headerBytes < 1 << 20) {
    // Counted before the '\r' is taken off, since this must match the bytes on disk; the 1 is the
    // newline getline drops.
    headerBytes += line.size() + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "format") {
      std::string format;
      words >> format;
      ascii = format == "ascii";
    } else if (word == "element") {
      close();
      words >> element >> count;
      if (!words || count < 0) return engine::MakeError("'" + path + "': bad element line '" + line + "'");
      perElement = 0;
    } else if (word == "property") {
      std::string type;
      words >> type;
      // The least each property can take: a digit and a space in text, its size (or its list
      // count's size) in binary.
      if (type == "list") words >> type;
      // A list's entries add nothing, because a list may be empty and the sum must stay a lower
      // bound.
      perElement += ascii ? 2.0 : static_cast<double>(std::max<size_t>(PlyTypeSize(type), 1));
    } else if (word == "end_header") {
      close();
      const double body = fileSize - static_cast<double>(headerBytes);
      if (needed > body)
        return engine::MakeError("'" + path + "': its header claims more elements than its " +
                                 std::to_string(static_cast<long long>(fileSize)) + " bytes can hold");
      return {};
    }
  }
  return {};  // no header end found: the importer reports the fault
}

engine::Result<UpAxis> ParseUpAxis(const std::string& text) {
  if (text == "y" || text == "+y") return UpAxis::PosY;
  if (text == "-y") return UpAxis::NegY;
  if (text == "z" || text == "+z") return UpAxis::PosZ;
  if (text == "-z") return UpAxis::NegZ;
  if (text == "x" || text == "+x") return UpAxis::PosX;
  if (text == "-x") return UpAxis::NegX;
  return engine::MakeError("up axis '" + text + "' is none of y, -y, z, -z, x, -x");
}

engine::Result<engine::Image> DecodeTextureImage(const std::vector<uint8_t>& bytes, const std::string& source) {
  // stb_image takes the length as an int, so a larger buffer is refused before the cast below.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
    return engine::MakeError("texture '" + source + "' is empty or too large");
  int w = 0;
  int h = 0;
  int channels = 0;
  stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!data) return engine::MakeError("texture '" + source + "' cannot be decoded: " + stbi_failure_reason());
  // The factors are widened before multiplying so the byte count is not computed in int. The copy
  // lets stb's own buffer be freed at once.
  std::vector<uint8_t> pixels(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  engine::Image image(w, h, 4, std::move(pixels));
  image.FlipVertical();  // decoded top row first
  return image;
}

engine::Result<SourceMesh> ImportModel(const std::string& path, const ImportOptions& options, ImportReport* report) {
  ImportReport localReport;
  ImportReport& rep = report ? *report : localReport;
  if (auto sizes = CheckDeclaredSizes(path); !sizes) return engine::MakeError(sizes.ErrorMessage());
  Assimp::Importer importer;
  // Lines and points cannot be hit by rays; drop them at import.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  // PreTransformVertices bakes the node transforms into the vertices, so the mesh loop below needs
  // no walk through the nodes. SortByPType splits mixed meshes by primitive kind, which lets the
  // property above drop points and lines. The two UV steps turn generated mappings and texture
  // transforms into plain coordinates, the only form read here.
  const aiScene* scene =
      importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices | aiProcess_SortByPType |
                                  aiProcess_GenUVCoords | aiProcess_TransformUVCoords | aiProcess_FindInvalidData);
  if (!scene || !scene->mRootNode) return engine::MakeError("'" + path + "': " + importer.GetErrorString());

  TextureLoader textures(*scene, fs::path(path).parent_path().string(), rep);
  SourceMesh out;
  out.materials.reserve(scene->mNumMaterials);
  for (unsigned i = 0; i < scene->mNumMaterials; ++i) out.materials.push_back(ReadMaterial(*scene->mMaterials[i], textures, rep));
  // At least one material must exist, because triangles with a bad material index fall back to
  // material 0.
  if (out.materials.empty()) out.materials.push_back({"default", engine::Color::White(), nullptr});
  if (!options.texture.empty()) {
    auto bytes = engine::files::ReadBytes(options.texture);
    // Unlike a material's own texture, one named in the options fails the whole import when it
    // cannot be read or decoded.
    if (!bytes) return engine::MakeError(bytes.ErrorMessage());
    auto image = DecodeTextureImage(*bytes, options.texture);
    if (!image) return engine::MakeError(image.ErrorMessage());
    auto texture = std::make_shared<engine::Texture>(std::move(*image), options.texture);
    // Null also marks materials whose own texture failed to load, so they get this one as well.
    for (SourceMaterial& m : out.materials)
      if (!m.texture) {
        m.texture = texture;
        ++rep.texturedMaterials;
      }
  }

  const glm::mat3 up = UpRotation(options.up);
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;
  for (unsigned mi = 0; mi < scene->mNumMeshes; ++mi) {
    const aiMesh& mesh = *scene->mMeshes[mi];
    if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
    ++rep.meshCount;
    // Face indices count from 0 in each mesh. After a first mesh of 8 vertices, index 2 of the
    // second becomes 10.
    const auto base = static_cast<uint32_t>(positions.size());
    const bool hasUv = mesh.HasTextureCoords(0);
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const aiVector3D& p = mesh.mVertices[v];
      // The turn comes before the mirror, as UpRotation works in the source's frame. With z up,
      // (1, 2, 3) becomes (1, 3, -2) and then (-1, 3, -2).
      glm::vec3 q = up * glm::vec3(p.x, p.y, p.z);
      q.x = -q.x;  // right-handed to left-handed
      positions.push_back(q);
      uvs.push_back(hasUv ? glm::vec2(mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y) : glm::vec2(0.0f));
    }
    const uint32_t material = mesh.mMaterialIndex < out.materials.size() ? mesh.mMaterialIndex : 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      // Skipping the whole face keeps triangleMaterial in step with indices: one entry for every
      // three.
      if (face.mNumIndices != 3) continue;
      // The mirror turns the winding over; swapping two corners turns it back, so faces stay
      // front-facing from outside.
      indices.push_back(base + face.mIndices[0]);
      indices.push_back(base + face.mIndices[2]);
      indices.push_back(base + face.mIndices[1]);
      out.triangleMaterial.push_back(material);
    }
  }
  // Also guards the recentring below, whose bounds would stay infinite without a triangle.
  if (indices.empty()) return engine::MakeError("'" + path + "' holds no triangles");
  rep.triangleCount = indices.size() / 3;

  if (options.yawDegrees != 0.0f) {
    // Positive yaw turns +z toward +x.
    const float a = glm::radians(options.yawDegrees);
    const float c = std::cos(a);
    const float s = std::sin(a);
    // At 90 degrees c is 0 and s is 1, so (0, 0, 1) goes to (1, 0, 0). This runs before recentring
    // so that the bounds are those of the turned mesh.
    for (glm::vec3& p : positions) p = glm::vec3(c * p.x + s * p.z, p.y, -s * p.x + c * p.z);
  }
  if (options.recenter) {
    glm::vec3 lo(INFINITY);
    glm::vec3 hi(-INFINITY);
    // Bounds are taken through the indices, so vertices that no triangle uses cannot pull the
    // pivot away.
    for (const uint32_t i : indices) {
      lo = glm::min(lo, positions[i]);
      hi = glm::max(hi, positions[i]);
    }
    // With x from 2 to 6 and y from 1 to 4 the shift is -4 and -1, giving x from -2 to 2 and y
    // from 0 to 3.
    const glm::vec3 shift(-(lo.x + hi.x) * 0.5f, -lo.y, -(lo.z + hi.z) * 0.5f);
    for (glm::vec3& p : positions) p += shift;
  }

  out.mesh = std::make_shared<engine::Mesh>(fs::path(path).stem().string());
  out.mesh->SetPositions(std::move(positions));
  out.mesh->SetUvs(std::move(uvs));
  out.mesh->SetIndices(std::move(indices));
  return out;
}

}  // namespace voxelizer
