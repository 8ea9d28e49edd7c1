// The save record's text built through a JSON tree and dumped with an indent of 4: what earlier
// versions wrote, and what the streaming writer (JsonData::ToJson) must give byte for byte.
// For tests and the fuzz targets only.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "game/persistence/JsonData.h"

namespace testing_support {

inline std::string SaveTextReference(const tessera::JsonData& data) {
  using Json = nlohmann::ordered_json;
  Json j;
  j["modelIndex"] = data.modelIndex;
  j["packModelIndex"] = data.packModelIndex;
  Json indexes = Json::array();
  if (data.listColoredObjectIndex)
    for (const auto& e : *data.listColoredObjectIndex)
      indexes.push_back(Json{{"parentSiblingIndex", e.parentSiblingIndex},
                             {"currentSiblingIndex", e.currentSiblingIndex}});
  j["listColoredObjectIndex"] = std::move(indexes);
  Json groups = Json::array();
  if (data.listColorObject)
    for (const auto& o : *data.listColorObject)
      groups.push_back(Json{{"siblingIndex", o.siblingIndex},
                            {"paintedColor", Json{{"r", o.paintedColor.r},
                                                  {"g", o.paintedColor.g},
                                                  {"b", o.paintedColor.b},
                                                  {"a", o.paintedColor.a}}},
                            {"listColored", o.listColored}});
  j["listColorObject"] = std::move(groups);
  return j.dump(4);
}

}  // namespace testing_support
