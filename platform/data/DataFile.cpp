// Reading scene and template files: JSON with located syntax errors, and entity building with
// one error naming the file, the entity path and the field on the first problem.
#include "platform/data/DataFile.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/data/Asset.h"
#include "platform/data/FieldCodec.h"
#include "platform/data/TypeRegistry.h"

namespace eng {

ParsedFile ParseJsonText(std::string_view text, const std::string& label) {
  ParsedFile out;
  try {
    out.doc = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    size_t line = 1, column = 1;
    const size_t end = std::min<size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    const size_t detail = what.find(": ", what.find("column"));
    if (detail != std::string::npos) what = what.substr(detail + 2);
    out.error = label + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
  }
  return out;
}

ParsedFile ReadJsonFile(const std::filesystem::path& file, const std::string& label) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return ParsedFile{{}, label + ": cannot read the file"};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return ParseJsonText(buffer.str(), label);
}

namespace {

std::string DecodeRecordFields(const TypeRegistry& types, const nlohmann::json& v, void* record, std::type_index type,
                               ReadContext& ctx) {
  const ClassInfo* info = types.Find(type);
  if (!info) return "the record type " + types.NameOf(type) + " is not registered";
  if (!v.is_object()) return "expected an object (" + info->name + "), got " + Describe(v);
  for (auto it = v.begin(); it != v.end(); ++it) {
    const FieldInfo* field = info->FindField(it.key());
    if (!field) return info->name + ": unknown field '" + it.key() + "'";
    std::string err = field->apply(record, it.value(), ctx);
    if (!err.empty()) return info->name + "." + it.key() + ": " + err;
  }
  return {};
}

std::string DecodeEnumValue(const TypeRegistry& types, const nlohmann::json& v, int& out, std::type_index type) {
  const TypeRegistry::EnumInfo* info = types.FindEnum(type);
  if (!info) return "the enum type " + types.NameOf(type) + " is not registered";
  if (v.is_string()) {
    for (auto& [name, value] : info->values)
      if (name == v.get<std::string>()) {
        out = value;
        return {};
      }
    return "'" + v.get<std::string>() + "' is not a value of " + info->name;
  }
  if (v.is_number_integer()) {
    const std::optional<int> given = IntValue(v);
    for (auto& [name, value] : info->values)
      if (given && value == *given) {
        out = value;
        return {};
      }
    return v.dump() + " is not a value of " + info->name;
  }
  return "expected a value name of " + info->name + ", got " + Describe(v);
}

}  // namespace

ReadContext MakeReadContext(const TypeRegistry& types, AssetStore& assets,
                            std::function<Entity*(std::string_view)> resolveEntity) {
  ReadContext ctx;
  ctx.resolveEntity = std::move(resolveEntity);
  ctx.loadAsset = [&assets](std::type_index type, std::string_view name, std::string& error) {
    return assets.Load(type, name, error);
  };
  ctx.decodeRecord = [&types, &ctx](const nlohmann::json& v, void* record, std::type_index type) {
    return DecodeRecordFields(types, v, record, type, ctx);
  };
  ctx.decodeEnum = [&types](const nlohmann::json& v, int& out, std::type_index type) {
    return DecodeEnumValue(types, v, out, type);
  };
  return ctx;
}

namespace {

// Builds the entities of one file. Entities are made detached (no hooks run) and fields are set
// after every entity exists, so references may point forwards.
class Builder {
 public:
  Builder(const std::string& label, const TypeRegistry& types, AssetStore& assets)
      : label_(label), types_(types), assets_(assets) {}

  std::unique_ptr<Entity> BuildEntity(const nlohmann::json& j, const std::string& parentPath) {
    if (!j.is_object()) return Fail(parentPath.empty() ? "entities" : parentPath, "expected an entity object, got " + Describe(j));
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty() ||
        j["name"].get<std::string>().find('/') != std::string::npos)
      return Fail(parentPath.empty() ? "/" : parentPath, "an entity needs a \"name\" (a non-empty string without '/')");
    const std::string name = j["name"].get<std::string>();
    const std::string path = parentPath + "/" + name;
    auto entity = std::make_unique<Entity>(name);
    paths_.emplace(path, entity.get());

    ReadContext plain;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const auto& value = it.value();
      std::string err;
      if (key == "name" || key == "components" || key == "children") continue;
      if (key == "active") {
        bool active = true;
        err = FieldCodec<bool>::Decode(value, active, plain);
        if (err.empty()) entity->SetActiveSelf(active);
      } else if (key == "position" || key == "rotation" || key == "scale") {
        Vec3 v{};
        err = FieldCodec<Vec3>::Decode(value, v, plain);
        if (err.empty()) {
          Transform& t = entity->GetTransform();
          if (key == "position") t.SetLocalPosition(v);
          else if (key == "rotation") t.SetLocalRotation(Quat::FromEuler(v));
          else t.SetLocalScale(v);
        }
      } else {
        err = "unknown key '" + key + "' (an entity has name, active, position, rotation, scale, components, children)";
      }
      if (!err.empty()) return Fail(path, key == "active" || key == "position" || key == "rotation" || key == "scale" ? key + ": " + err : err);
    }

    if (j.contains("components")) {
      const auto& list = j["components"];
      if (!list.is_array()) return Fail(path, "components: expected a list, got " + Describe(list));
      for (const auto& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
          return Fail(path, "a component needs a \"type\" (a string)");
        const std::string type = cj["type"].get<std::string>();
        const ClassInfo* info = types_.Find(type);
        if (!info || info->kind != ClassInfo::Kind::Component || !info->makeComponent)
          return Fail(path, "unknown component '" + type + "'");
        std::unique_ptr<Component> component = info->makeComponent();
        Component* raw = component.get();
        entity->AttachForBuild(std::move(component));
        if (cj.contains("enabled")) {
          bool enabled = true;
          std::string err = FieldCodec<bool>::Decode(cj["enabled"], enabled, plain);
          if (!err.empty()) return Fail(path, type + ".enabled: " + err);
          raw->SetEnabled(enabled);
        }
        pending_.push_back(Pending{raw, &cj, info, path});
      }
    }

    if (j.contains("children")) {
      const auto& list = j["children"];
      if (!list.is_array()) return Fail(path, "children: expected a list, got " + Describe(list));
      for (const auto& child : list) {
        auto built = BuildEntity(child, path);
        if (!built) return nullptr;
        entity->AdoptForBuild(std::move(built));
      }
    }
    return entity;
  }

  // Sets every component's fields; false (with error()) on the first one that does not fit.
  bool ApplyFields() {
    ReadContext ctx = MakeReadContext(types_, assets_, [this](std::string_view p) -> Entity* {
      namesEntities_ = true;
      auto it = paths_.find(std::string(p));
      return it == paths_.end() ? nullptr : it->second;
    });
    for (const Pending& p : pending_) {
      for (auto it = p.json->begin(); it != p.json->end(); ++it) {
        if (it.key() == "type" || it.key() == "enabled") continue;
        const FieldInfo* field = p.info->FindField(it.key());
        if (!field) {
          Fail(p.path, p.info->name + ": unknown field '" + it.key() + "'");
          return false;
        }
        namesEntities_ = false;
        std::string err = field->apply(p.component, it.value(), ctx);
        if (!err.empty()) {
          Fail(p.path, p.info->name + "." + it.key() + ": " + err);
          return false;
        }
        if (applied_) applied_->push_back(AppliedField{p.component, field, it.value(), namesEntities_});
      }
    }
    return true;
  }

  std::nullptr_t Fail(const std::string& where, const std::string& what) {
    if (error_.empty()) error_ = label_ + ": " + where + ": " + what;
    return nullptr;
  }
  const std::string& error() const { return error_; }
  // Lists every field ApplyFields sets.
  void RecordAppliedFields(std::vector<AppliedField>* applied) { applied_ = applied; }

 private:
  struct Pending {
    Component* component;
    const nlohmann::json* json;
    const ClassInfo* info;
    std::string path;
  };
  const std::string& label_;
  const TypeRegistry& types_;
  AssetStore& assets_;
  std::map<std::string, Entity*> paths_;  // the first entity at a path wins
  std::vector<Pending> pending_;
  std::string error_;
  std::vector<AppliedField>* applied_ = nullptr;
  bool namesEntities_ = false;  // the field being decoded resolved an entity path
};

}  // namespace

BuildResult BuildScene(const nlohmann::json& doc, const std::string& label, const TypeRegistry& types,
                       AssetStore& assets) {
  BuildResult result;
  if (!doc.is_object()) return BuildResult{{}, label + ": expected an object with a list \"entities\""};
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "entities") return BuildResult{{}, label + ": unknown key '" + it.key() + "'"};
  if (!doc.contains("entities") || !doc["entities"].is_array())
    return BuildResult{{}, label + ": expected an object with a list \"entities\""};
  Builder builder(label, types, assets);
  for (const auto& j : doc["entities"]) {
    auto e = builder.BuildEntity(j, "");
    if (!e) return BuildResult{{}, builder.error()};
    result.roots.push_back(std::move(e));
  }
  if (!builder.ApplyFields()) return BuildResult{{}, builder.error()};
  return result;
}

BuildResult BuildTemplate(const nlohmann::json& doc, const std::string& label, const TypeRegistry& types,
                          AssetStore& assets, std::vector<AppliedField>* applied) {
  if (!doc.is_object() || !doc.contains("entity") || doc.size() != 1)
    return BuildResult{{}, label + ": expected an object with one key \"entity\""};
  Builder builder(label, types, assets);
  builder.RecordAppliedFields(applied);
  auto e = builder.BuildEntity(doc["entity"], "");
  if (!e || !builder.ApplyFields()) return BuildResult{{}, builder.error()};
  BuildResult result;
  result.roots.push_back(std::move(e));
  return result;
}

}  // namespace eng
