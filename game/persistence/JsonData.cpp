#include "game/persistence/JsonData.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "game/painting/PlayerController.h"

namespace tessera {
namespace {

using Json = nlohmann::ordered_json;

std::string ListText(size_t count, const char* type) {
  // The record's default text form of a list: its type and size, as the game's logs show it.
  std::ostringstream out;
  out << "List<" << type << ">(" << count << ")";
  return out.str();
}

int RequireInt(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end()) return 0;  // a missing number reads as its default
  if (!it->is_number_integer()) throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
  return it->get<int>();
}

float RequireFloat(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end()) return 0;
  if (!it->is_number()) throw std::runtime_error(std::string("\"") + key + "\" is not a number");
  return it->get<float>();
}

const Json* FindArray(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
  return &*it;
}

}  // namespace

bool JsonData::IsDefault() const {
  return modelIndex == DEFAULT_MODELINDEX && packModelIndex == DEFAULT_PACKINDEX &&
         !listColoredObjectIndex && !listColorObject;
}

std::string JsonData::ToString() const {
  std::ostringstream out;
  out << "modelIndex: " << modelIndex << " \npackModelIndex " << packModelIndex
      << " \nlistColoredObjectIndex "
      << ListText(listColoredObjectIndex ? listColoredObjectIndex->size() : 0, "ColoredObjectIndex")
      << " \nlistColoreds " << ListText(listColorObject ? listColorObject->size() : 0, "ColoredObject")
      << " ";
  if (listColorObject)
    for (const auto& o : *listColorObject)
      out << "listColoreds tessera.ColoredObject : \nsiblingIndex " << o.siblingIndex
          << " \npaintedColor RGBA(" << o.paintedColor.r << ", " << o.paintedColor.g << ", "
          << o.paintedColor.b << ", " << o.paintedColor.a << ") \nlistColored "
          << ListText(o.listColored.size(), "Int32") << "\n";
  return out.str();
}

std::string JsonData::ToJson() const {
  Json j;
  j["modelIndex"] = modelIndex;
  j["packModelIndex"] = packModelIndex;
  Json indexes = Json::array();
  if (listColoredObjectIndex)
    for (const auto& e : *listColoredObjectIndex)
      indexes.push_back(Json{{"parentSiblingIndex", e.parentSiblingIndex},
                             {"currentSiblingIndex", e.currentSiblingIndex}});
  j["listColoredObjectIndex"] = std::move(indexes);
  Json groups = Json::array();
  if (listColorObject)
    for (const auto& o : *listColorObject)
      groups.push_back(Json{{"siblingIndex", o.siblingIndex},
                            {"paintedColor",
                             Json{{"r", o.paintedColor.r},
                                  {"g", o.paintedColor.g},
                                  {"b", o.paintedColor.b},
                                  {"a", o.paintedColor.a}}},
                            {"listColored", o.listColored}});
  j["listColorObject"] = std::move(groups);
  return j.dump(4);
}

engine::Result<JsonData> JsonData::FromJson(const std::string& text, const std::string& source) {
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return engine::MakeError("'" + source + "' is not valid JSON");
  if (!j.is_object()) return engine::MakeError("'" + source + "' does not hold a save record");
  try {
    JsonData data;
    data.modelIndex = RequireInt(j, "modelIndex");
    data.packModelIndex = RequireInt(j, "packModelIndex");
    if (const Json* list = FindArray(j, "listColoredObjectIndex")) {
      auto& out = data.listColoredObjectIndex.emplace();
      out.reserve(list->size());
      for (const auto& e : *list) {
        if (!e.is_object()) throw std::runtime_error("a painted-cube entry is not an object");
        out.push_back({RequireInt(e, "parentSiblingIndex"), RequireInt(e, "currentSiblingIndex")});
      }
    }
    if (const Json* list = FindArray(j, "listColorObject")) {
      auto& out = data.listColorObject.emplace();
      out.reserve(list->size());
      for (const auto& e : *list) {
        if (!e.is_object()) throw std::runtime_error("a colour-group entry is not an object");
        ColoredObject o;
        o.siblingIndex = RequireInt(e, "siblingIndex");
        if (auto c = e.find("paintedColor"); c != e.end() && !c->is_null()) {
          if (!c->is_object()) throw std::runtime_error("\"paintedColor\" is not an object");
          o.paintedColor = {RequireFloat(*c, "r"), RequireFloat(*c, "g"), RequireFloat(*c, "b"),
                            RequireFloat(*c, "a")};
        }
        if (const Json* colored = FindArray(e, "listColored")) {
          o.listColored.reserve(colored->size());
          for (const auto& v : *colored) {
            if (!v.is_number_integer()) throw std::runtime_error("\"listColored\" holds a non-integer");
            o.listColored.push_back(v.get<int>());
          }
        }
        out.push_back(std::move(o));
      }
    }
    return data;
  } catch (const std::exception& e) {
    return engine::MakeError("'" + source + "': " + e.what());
  }
}

engine::Result<void> JsonData::WriteToFile(const std::string& filePath) const {
  const std::string text = ToJson();
  if (PlayerController::showDebugLog)
    engine::LogInfo("WriteToFile(", filePath, ") -- data:\n", text);
  return engine::files::WriteText(filePath, text);
}

JsonData JsonData::ReadFromFile(const std::string& filePath) {
  const bool debug = PlayerController::showDebugLog;
  if (!engine::files::Exists(filePath)) {
    if (debug) engine::LogError("ReadFromFile(", filePath, ") -- file not found, returning new object");
    return {};
  }
  auto text = engine::files::ReadText(filePath);
  if (!text) {
    engine::LogError("Save file: ", text.ErrorMessage());
    return {};
  }
  if (debug) engine::LogInfo("ReadFromFile(", filePath, ")\ncontents:\n", *text);
  if (text->empty()) {
    if (debug) engine::LogError("File: '", filePath, "' is empty. Returning default SaveData");
    return {};
  }
  auto parsed = FromJson(*text, filePath);
  if (parsed) return std::move(parsed).Value();
  // Keep the damaged file: the next save would otherwise replace it and lose it for good.
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const std::string aside = filePath + ".corrupt-" + std::to_string(stamp);
  auto moved = engine::files::Rename(filePath, aside);
  engine::LogError("Save file ", parsed.ErrorMessage(), "; ",
                   moved ? "kept as '" + aside + "'" : "could not be moved aside: " + moved.ErrorMessage(),
                   "; starting a new record");
  return {};
}

}  // namespace tessera
