/*
 * Turns a model's save record into JSON text and back, and decides what becomes of a save file
 * that cannot be used as it stands. FromJson makes one streaming pass with SaveReader, and
 * whatever that pass finds odd sends the same text through FromJsonReference, whose answer then
 * counts. The two readers must therefore accept the same records with the same values, and ToJson
 * must write what both accept. ReadFromFile adds the file handling: it returns a record in every
 * case and reports through FileState whether the old file was read, held, moved aside or copied.
 */
#include "game/persistence/JsonData.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <utility>

#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "game/painting/PlayerController.h"

namespace tessera {
namespace {

using Json = nlohmann::ordered_json;

std::string ListText(size_t count, const char* type) {
  // The record's default text form of a list: its type and size, as the game's logs show it.
  std::ostringstream out;
  // Three integers give "List<Int32>(3)"; the elements themselves are not printed.
  out << "List<" << type << ">(" << count << ")";
  return out.str();
}

// Both limits are kept in 64 bits so that a parsed value can be compared before it is narrowed to
// int.
constexpr int64_t INT_LOW = std::numeric_limits<int>::min();
constexpr int64_t INT_HIGH = std::numeric_limits<int>::max();

// Numbers are 32-bit: a larger one is damage, never wrapped into some other index.
int Int32(const Json& v, const char* key) {
  // The unsigned case needs its own comparison: 18446744073709551615 read as int64_t would come
  // out as -1 and pass the range test. The caller has to make sure that v is an integer.
  if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(INT_HIGH)
                             : v.get<int64_t>() < INT_LOW || v.get<int64_t>() > INT_HIGH)
    throw std::runtime_error(std::string("\"") + key + "\" holds a number outside 32 bits");
  return static_cast<int>(v.get<int64_t>());
}

// The caller checks first that j is an object: on any other value find() yields end(), and the
// number would quietly read as 0.
int RequireInt(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end()) return 0;  // a missing number reads as its default
  // The JSON type decides, not the value: 3.0 is parsed as a float and refused, and so is an
  // explicit null.
  if (!it->is_number_integer()) throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
  return Int32(*it, key);
}

// Whole numbers pass as well, so "r": 1 gives 1.0f, and no 32-bit limit applies here.
float RequireFloat(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end()) return 0;
  if (!it->is_number()) throw std::runtime_error(std::string("\"") + key + "\" is not a number");
  return it->get<float>();
}

// A missing key and an explicit null both give nullptr, which leaves the caller's list unset; an
// empty array gives a pointer, so the list exists with no elements.
const Json* FindArray(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
  // Points into the tree, so it is valid only while j lives and is not changed.
  return &*it;
}

}  // namespace

// A list that is present but empty does not count as default. As ToJson writes missing lists as
// [], a default record that is written and read back has two empty lists and is no longer default
// by this test.
bool JsonData::IsDefault() const {
  return modelIndex == DEFAULT_MODELINDEX && packModelIndex == DEFAULT_PACKINDEX &&
         !listColoredObjectIndex && !listColorObject;
}

// Text for people, with no reader for it here. A missing list shows size 0, just like an empty
// one.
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

namespace {

// The text a JSON tree of the record dumps, written straight out: a save lists every painted cube,
// and building a JSON tree of tens of thousands of objects first costs several times the write.
class SaveWriter {
 public:
  // The reserve is a hint about the final size; the string still grows when the text is longer.
  explicit SaveWriter(size_t reserve) { out_.reserve(reserve); }
  void Raw(std::string_view text) { out_.append(text); }
  void Indent(int level) { out_.append(static_cast<size_t>(level) * 4, ' '); }
  void Int(int value) {
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error code need not be looked at.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out_.append(buffer, end);
  }
  // Numbers with a fraction as the JSON library prints them (shortest form that reads back).
  void Float(float value) { out_.append(Json(value).dump()); }
  // "key": at `level`, after a line break.
  void Key(int level, std::string_view key) {
    // The key is written without escaping, so it has to be plain text free of quotes and
    // backslashes.
    Indent(level);
    out_ += '"';
    out_.append(key);
    out_.append("\": ");
  }
  // Moves the text out, so this is the last call on a writer.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace

// Every key, line break and space follows the tree's dump with an indent of 4, and the order of
// the fields is part of that. A new field has to be added here, in FromJsonReference and in
// SaveReader together, or the readers stop agreeing with the writer.
std::string JsonData::ToJson() const {
  const size_t cubes = listColoredObjectIndex ? listColoredObjectIndex->size() : 0;
  // One cube entry takes 93 characters plus the digits of its two indices, so 96 fits a one-digit
  // group and a two-digit cube. Longer indices and the colour groups can make the string grow
  // further.
  SaveWriter w(256 + cubes * 96);
  w.Raw("{\n");
  w.Key(1, "modelIndex");
  w.Int(modelIndex);
  w.Raw(",\n");
  w.Key(1, "packModelIndex");
  w.Int(packModelIndex);
  w.Raw(",\n");
  w.Key(1, "listColoredObjectIndex");
  // An empty array stays on one line, as the library dumps it, and a missing list takes the same
  // path.
  if (cubes == 0) {
    w.Raw("[]");
  } else {
    w.Raw("[\n");
    for (size_t i = 0; i < cubes; ++i) {
      const ColoredObjectIndex& e = (*listColoredObjectIndex)[i];
      w.Indent(2);
      w.Raw("{\n");
      w.Key(3, "parentSiblingIndex");
      w.Int(e.parentSiblingIndex);
      w.Raw(",\n");
      w.Key(3, "currentSiblingIndex");
      w.Int(e.currentSiblingIndex);
      w.Raw("\n");
      w.Indent(2);
      // JSON allows no comma after the last element: of two cubes, i = 0 closes with a comma and i
      // = 1 without.
      w.Raw(i + 1 < cubes ? "},\n" : "}\n");
    }
    w.Indent(1);
    w.Raw("]");
  }
  w.Raw(",\n");
  w.Key(1, "listColorObject");
  const size_t groups = listColorObject ? listColorObject->size() : 0;
  if (groups == 0) {
    w.Raw("[]");
  } else {
    w.Raw("[\n");
    // The groups keep their order in the list, because ModelProgress::FromFiles takes the position
    // g as the group's index and does not look at siblingIndex.
    for (size_t g = 0; g < groups; ++g) {
      const ColoredObject& o = (*listColorObject)[g];
      w.Indent(2);
      w.Raw("{\n");
      w.Key(3, "siblingIndex");
      w.Int(o.siblingIndex);
      w.Raw(",\n");
      w.Key(3, "paintedColor");
      w.Raw("{\n");
      const std::pair<const char*, float> channels[] = {
          {"r", o.paintedColor.r}, {"g", o.paintedColor.g}, {"b", o.paintedColor.b}, {"a", o.paintedColor.a}};
      for (size_t c = 0; c < 4; ++c) {
        w.Key(4, channels[c].first);
        // A whole value keeps its fraction, so 1 is written as 1.0; both readers also take a plain
        // 1 for a channel.
        w.Float(channels[c].second);
        w.Raw(c + 1 < 4 ? ",\n" : "\n");
      }
      w.Indent(3);
      w.Raw("},\n");
      w.Key(3, "listColored");
      if (o.listColored.empty()) {
        w.Raw("[]\n");
      } else {
        w.Raw("[\n");
        for (size_t k = 0; k < o.listColored.size(); ++k) {
          w.Indent(4);
          w.Int(o.listColored[k]);
          w.Raw(k + 1 < o.listColored.size() ? ",\n" : "\n");
        }
        w.Indent(3);
        w.Raw("]\n");
      }
      w.Indent(2);
      w.Raw(g + 1 < groups ? "},\n" : "}\n");
    }
    w.Indent(1);
    w.Raw("]");
  }
  // No line break follows the closing brace, as in the library's dump.
  w.Raw("\n}");
  return w.Take();
}

engine::Result<JsonData> JsonData::FromJsonReference(const std::string& text, const std::string& source) {
  // With exceptions turned off, malformed text comes back as a discarded value, which is tested
  // before anything else touches the tree.
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return engine::MakeError("'" + source + "' is not valid JSON");
  if (!j.is_object()) return engine::MakeError("'" + source + "' does not hold a save record");
  try {
    // The record is local to the try block: when a helper throws halfway, the part filled so far
    // is dropped and only the error leaves the function.
    JsonData data;
    data.modelIndex = RequireInt(j, "modelIndex");
    data.packModelIndex = RequireInt(j, "packModelIndex");
    if (const Json* list = FindArray(j, "listColoredObjectIndex")) {
      // Created before the loop so that [] becomes a list without elements and not a missing one.
      auto& out = data.listColoredObjectIndex.emplace();
      out.reserve(list->size());
      for (const auto& e : *list) {
        // Without this test an entry such as 7 would read as cube 0 of group 0, since RequireInt
        // finds no keys in it.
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
        // A missing or null colour leaves the default of four zeros, and a channel missing from a
        // colour object reads as 0 too.
        if (auto c = e.find("paintedColor"); c != e.end() && !c->is_null()) {
          if (!c->is_object()) throw std::runtime_error("\"paintedColor\" is not an object");
          o.paintedColor = {RequireFloat(*c, "r"), RequireFloat(*c, "g"), RequireFloat(*c, "b"),
                            RequireFloat(*c, "a")};
        }
        if (const Json* colored = FindArray(e, "listColored")) {
          o.listColored.reserve(colored->size());
          for (const auto& v : *colored) {
            if (!v.is_number_integer()) throw std::runtime_error("\"listColored\" holds a non-integer");
            // Indices are kept as they come, repeats and negative ones included; whether they fit
            // the model is for the users of the record to check.
            o.listColored.push_back(Int32(v, "listColored"));
          }
        }
        out.push_back(std::move(o));
      }
    }
    return data;
  } catch (const std::exception& e) {
    // The helpers name only the key at fault, so the source is put in front here.
    return engine::MakeError("'" + source + "': " + e.what());
  }
}

namespace {

// Reads a save record as the parser walks the text, without a JSON tree in between: a save
// lists every painted cube, and a tree of tens of thousands of small objects costs several
// times the read. Notes the first thing that is not a save record, for the caller to hand such
// a text to the tree reader.
class SaveReader final : public nlohmann::json_sax<Json> {
 public:
  JsonData data;
  // FromJson asks only whether this is empty; the message a caller gets comes from the tree
  // reader.
  std::string fault;     // the first thing that is not a save record, if any
  bool malformed = false;  // not JSON at all

  // The value handlers return true even after a fault, so the walk goes on to the end of the text
  // and a syntax error further on is still found.
  bool null() override { return Scalar(Kind::Null, 0, 0); }
  bool boolean(bool) override { return Scalar(Kind::Other, 0, 0); }
  // The parser sends negative integers here and the others to number_unsigned. The double keeps
  // the value for a colour channel, where the int is not used.
  bool number_integer(number_integer_t v) override {
    if (v < INT_LOW || v > INT_HIGH) return Scalar(Kind::Wide, 0, static_cast<double>(v));
    return Scalar(Kind::Integer, static_cast<int>(v), static_cast<double>(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    // Compared as unsigned, since a cast to a signed type first could turn a huge value negative.
    if (v > static_cast<uint64_t>(INT_HIGH)) return Scalar(Kind::Wide, 0, static_cast<double>(v));
    return Scalar(Kind::Integer, static_cast<int>(v), static_cast<double>(v));
  }
  bool number_float(number_float_t v, const string_t&) override { return Scalar(Kind::Float, 0, v); }
  bool string(string_t&) override { return Scalar(Kind::Other, 0, 0); }
  bool binary(binary_t&) override { return Scalar(Kind::Other, 0, 0); }
  // In an object each value follows its key, so Scalar and Open can rely on key_ there. In the
  // array states they do not read it, as it still holds the key from before the array.
  bool key(string_t& k) override {
    if (skip_ == 0) key_ = k;
    return true;
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  // Returning false stops the walk, and sax_parse then returns false as well.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    malformed = true;
    return false;
  }

 private:
  // Wide: an integer outside 32 bits.
  enum class Kind { Null, Integer, Wide, Float, Other };
  // Where the walk is: the containers the record is made of.
  enum class At { Top, Record, Cubes, Cube, Groups, Group, Colour, Colored };

  // Keeps the first fault and does not stop anything. An empty text leaves no trace, which is why
  // a wrong top value also sets topScalar_.
  void Fail(const std::string& what) {
    if (fault.empty()) fault = what;
  }
  static std::string NotInteger(const std::string& key) { return "\"" + key + "\" is not an integer"; }

  // The stack is empty until the root object opens, so an empty stack means the top of the text.
  At Here() const { return stack_.empty() ? At::Top : stack_.back(); }

  // Stores one plain value according to the innermost container and the last key. The integer
  // argument has meaning only for Kind::Integer, while number is read only for colour channels.
  // Unknown keys are passed over without a fault, as the tree reader does.
  bool Scalar(Kind kind, int integer, double number) {
    if (skip_ > 0) return true;
    // Whether a wide number is damage depends on where it is: the tree reader decides.
    if (kind == Kind::Wide) {
      // The tree accepts "r": 3000000000 as a float and ignores any number under an unknown key,
      // but refuses one that wide for modelIndex. Going on as an integer with the value 0 does no
      // harm, because the fault means this record is not used.
      Fail("a number outside 32 bits");
      kind = Kind::Integer;
    }
    switch (Here()) {
      case At::Top:
        Fail("");  // the whole text is one value that is not an object
        topScalar_ = true;
        return true;
      case At::Record:
        if (key_ == "modelIndex" || key_ == "packModelIndex") {
          if (kind != Kind::Integer) return Fail(NotInteger(key_)), true;
          (key_ == "modelIndex" ? data.modelIndex : data.packModelIndex) = integer;
        } else if (key_ == "listColoredObjectIndex" || key_ == "listColorObject") {
          // Null stands for a missing list. The reset matters for a repeated key: with a list
          // first and null later, the last one wins and the list is gone, as in the tree.
          if (kind != Kind::Null) return Fail("\"" + key_ + "\" is not a list"), true;
          if (key_ == "listColoredObjectIndex") data.listColoredObjectIndex.reset();
          else data.listColorObject.reset();
        }
        return true;
      case At::Cubes:
        return Fail("a painted-cube entry is not an object"), true;
      case At::Cube:
        if (key_ == "parentSiblingIndex" || key_ == "currentSiblingIndex") {
          if (kind != Kind::Integer) return Fail(NotInteger(key_)), true;
          // back() is the entry that Open appended just before it entered this state, so the list
          // cannot be empty or unset here.
          auto& cube = data.listColoredObjectIndex->back();
          (key_ == "parentSiblingIndex" ? cube.parentSiblingIndex : cube.currentSiblingIndex) = integer;
        }
        return true;
      case At::Groups:
        return Fail("a colour-group entry is not an object"), true;
      case At::Group: {
        ColoredObject& group = data.listColorObject->back();
        if (key_ == "siblingIndex") {
          if (kind != Kind::Integer) return Fail(NotInteger(key_)), true;
          group.siblingIndex = integer;
        } else if (key_ == "paintedColor") {
          if (kind != Kind::Null) return Fail("\"paintedColor\" is not an object"), true;
          // Back to the default colour, so that a null after an earlier colour under the same key
          // overrides it.
          group.paintedColor = {0, 0, 0, 0};
        } else if (key_ == "listColored") {
          if (kind != Kind::Null) return Fail("\"listColored\" is not a list"), true;
          group.listColored.clear();
        }
        return true;
      }
      case At::Colour: {
        // A key other than r, g, b or a is ignored whatever its value is.
        float* channel = Channel();
        if (!channel) return true;
        // Null, strings and booleans are refused, while a whole number is a valid channel.
        // Integers within 32 bits are exact in a double, so the cast to float rounds once, as in
        // the tree reader.
        if (kind != Kind::Integer && kind != Kind::Float) return Fail("\"" + key_ + "\" is not a number"), true;
        *channel = static_cast<float>(number);
        return true;
      }
      case At::Colored:
        if (kind != Kind::Integer) return Fail("\"listColored\" holds a non-integer"), true;
        data.listColorObject->back().listColored.push_back(integer);
        return true;
    }
    return true;
  }

  // The pointer leads into the last group and is meant for immediate use: appending another group
  // may move the vector's storage.
  float* Channel() {
    engine::Color& c = data.listColorObject->back().paintedColor;
    if (key_ == "r") return &c.r;
    if (key_ == "g") return &c.g;
    if (key_ == "b") return &c.b;
    if (key_ == "a") return &c.a;
    return nullptr;
  }

  // Handles the start of an object or array. Each call either pushes a state or counts one level
  // of skipping, and Close undoes exactly that, so the two have to stay paired. For an unknown key
  // holding {"a": [1]}, the object sets skip_ to 1, the array raises it to 2 and the two closes
  // bring it back to 0 with the stack untouched.
  bool Open(bool object) {
    if (skip_ > 0) {
      ++skip_;
      return true;
    }
    const auto enter = [&](At at) {
      stack_.push_back(at);
      return true;
    };
    const auto ignore = [&] {
      skip_ = 1;
      return true;
    };
    switch (Here()) {
      case At::Top:
        // An array as the whole text is a valid parse but no record; it is skipped through and
        // marked for the tree reader.
        if (!object) {
          Fail("");
          topScalar_ = true;
          return ignore();
        }
        return enter(At::Record);
      case At::Record:
        if (key_ == "modelIndex" || key_ == "packModelIndex") {
          Fail(NotInteger(key_));
          return ignore();
        }
        if (key_ == "listColoredObjectIndex" || key_ == "listColorObject") {
          if (object) {
            Fail("\"" + key_ + "\" is not a list");
            return ignore();
          }
          if (key_ == "listColoredObjectIndex") {
            // emplace also discards a list from an earlier use of the same key, so the last one
            // wins.
            data.listColoredObjectIndex.emplace();
            return enter(At::Cubes);
          }
          data.listColorObject.emplace();
          return enter(At::Groups);
        }
        return ignore();
      case At::Cubes:
        if (!object) {
          Fail("a painted-cube entry is not an object");
          return ignore();
        }
        // The entry starts with both indices at 0, which is what a missing key has to read as.
        data.listColoredObjectIndex->emplace_back();
        return enter(At::Cube);
      case At::Groups:
        if (!object) {
          Fail("a colour-group entry is not an object");
          return ignore();
        }
        data.listColorObject->emplace_back();
        return enter(At::Group);
      case At::Cube:
        // An object or array is a fault only under a key the record uses; under any other key it
        // is skipped.
        if (key_ == "parentSiblingIndex" || key_ == "currentSiblingIndex") Fail(NotInteger(key_));
        return ignore();
      case At::Group:
        if (key_ == "siblingIndex") {
          Fail(NotInteger(key_));
          return ignore();
        }
        if (key_ == "paintedColor") {
          if (!object) {
            Fail("\"paintedColor\" is not an object");
            return ignore();
          }
          // Cleared before the channels arrive, so a channel missing from this object reads as 0
          // even when the key was given before with other values.
          data.listColorObject->back().paintedColor = {0, 0, 0, 0};
          return enter(At::Colour);
        }
        if (key_ == "listColored") {
          if (object) {
            Fail("\"listColored\" is not a list");
            return ignore();
          }
          data.listColorObject->back().listColored.clear();
          return enter(At::Colored);
        }
        return ignore();
      case At::Colour:
        if (Channel()) Fail("\"" + key_ + "\" is not a number");
        return ignore();
      case At::Colored:
        Fail("\"listColored\" holds a non-integer");
        return ignore();
    }
    return ignore();
  }

  // Inside a skipped value only the depth goes down; the state stack changes only for containers
  // that were entered.
  bool Close() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    if (!stack_.empty()) stack_.pop_back();
    return true;
  }

 public:
  // Set when the root is a plain value or an array. It is needed beside fault because both places
  // report an empty text.
  bool topScalar_ = false;

 private:
  // Innermost container last; skipped values are not on it.
  std::vector<At> stack_;
  std::string key_;
  int skip_ = 0;  // depth inside a value the record does not use
};

}  // namespace

engine::Result<JsonData> JsonData::FromJson(const std::string& text, const std::string& source) {
  SaveReader reader;
  // Strict mode also refuses text that follows the root value, such as a second object after a
  // complete record.
  const bool parsed = Json::sax_parse(text, &reader, nlohmann::detail::input_format_t::json, /*strict=*/true);
  if (!parsed || reader.malformed) return engine::MakeError("'" + source + "' is not valid JSON");
  // A text that is JSON but not quite a save record is rare (a damaged or hand-edited file), and
  // which fault counts then depends on repeated keys, the last of which wins: the tree decides.
  if (reader.topScalar_ || !reader.fault.empty()) return FromJsonReference(text, source);
  // The record is a member of a local object, so it would be copied without the explicit move.
  return std::move(reader.data);
}

engine::Result<void> JsonData::WriteToFile(const std::string& filePath) const {
  // The log and the file get the same text, so it is built once.
  const std::string text = ToJson();
  if (PlayerController::showDebugLog)
    engine::LogInfo("WriteToFile(", filePath, ") -- data:\n", text);
  return engine::files::WriteText(filePath, text);
}

JsonData JsonData::ReadFromFile(const std::string& filePath, size_t maxBytes, FileState* state) {
  const bool debug = PlayerController::showDebugLog;
  FileState ignored = FileState::Missing;
  // From here on the state is set through one reference, whether or not the caller asked for it.
  FileState& found = state ? *state : ignored;
  // Set before any return, so a value left in the caller's variable from an earlier call cannot
  // pass for this one's result.
  found = FileState::Missing;
  engine::files::ReadFault fault = engine::files::ReadFault::None;
  auto text = engine::files::ReadText(filePath, maxBytes, &fault);
  // Tested first because this is the ordinary case of a model without a save, logged only in debug
  // mode.
  if (!text && fault == engine::files::ReadFault::Missing) {
    if (debug) engine::LogError("ReadFromFile(", filePath, ") -- file not found, returning new object");
    return {};
  }
  // Too large a file is let through here: it was reached and judged, so it is treated as damage
  // below and moved aside instead of held.
  if (!text && fault != engine::files::ReadFault::TooLarge) {
    // It may well be whole: a save must not replace what cannot be looked at.
    engine::files::Hold(filePath, text.ErrorMessage());
    found = FileState::Held;
    engine::LogError("Save file: ", text.ErrorMessage(), "; left as it is, and this visit is not saved over it");
    return {};
  }
  // Carries the reason from either source, a parse error or a file over the limit. While it is
  // empty, the record below is the one that was parsed.
  std::string damage;
  JsonData record;
  if (text) {
    if (debug) engine::LogInfo("ReadFromFile(", filePath, ")\ncontents:\n", *text);
    // The state stays Missing: there is nothing in an empty file worth keeping, so the next save
    // may replace it.
    if (text->empty()) {
      if (debug) engine::LogError("File: '", filePath, "' is empty. Returning default SaveData");
      return {};
    }
    auto parsed = FromJson(*text, filePath);
    if (parsed) {
      record = std::move(parsed).Value();
    } else {
      damage = parsed.ErrorMessage();
    }
  } else {
    damage = text.ErrorMessage();
  }
  if (damage.empty()) {
    const bool painted = record.listColoredObjectIndex && !record.listColoredObjectIndex->empty();
    // A group list that is present but empty is accepted even with painted cubes; only an unset
    // one, from a missing key or null, leads to the copy below.
    if (!painted || record.listColorObject) {
      found = FileState::Read;
      return record;
    }
    // Painted cubes and no group list: the restore rebuilds the groups from the painted cubes,
    // and the next save replaces the file, so its first form is copied aside.
    auto copy = engine::files::CopyAside(filePath, "damaged");
    if (!copy) {
      // Without a copy the file is the only original, so it is held; the record is still returned,
      // but saves do not replace the file.
      engine::files::Hold(filePath, "painted cubes without a group list");
      found = FileState::Held;
      engine::LogError("Save file '", filePath, "' lists painted cubes without a group list and could not be copied (",
                       copy.ErrorMessage(), "); left as it is, and this visit is not saved over it");
      return record;
    }
    found = FileState::CopyKeptAside;
    engine::LogError("Save file '", filePath, "' lists painted cubes without a group list; restoring them and keeping a copy as '",
                     *copy, "'");
    return record;
  }
  // Keep the damaged file: the next save would otherwise replace it and lose it for good.
  auto moved = engine::files::KeepAside(filePath, "damaged");
  // Neither parsed nor moved, the damaged file stays in the path of the next save, so it has to be
  // held.
  if (!moved) {
    engine::files::Hold(filePath, damage);
    found = FileState::Held;
    engine::LogError("Save file: ", damage, "; could not be moved aside (", moved.ErrorMessage(),
                     "), so it is left as it is and this visit is not saved over it");
    return {};
  }
  found = FileState::KeptAside;
  engine::LogError("Save file: ", damage, "; kept as '", *moved, "'; starting a new record");
  return {};
}

}  // namespace tessera
