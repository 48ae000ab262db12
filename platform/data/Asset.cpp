// The asset store: assets and templates read by name from the data folder, once each.
#include "platform/data/Asset.h"

#include "platform/core/Entity.h"
#include "platform/data/DataFile.h"
#include "platform/data/FieldCodec.h"
#include "platform/data/TypeRegistry.h"

namespace eng {

bool IsPlainName(std::string_view name) {
  // No separator is in the allowed set, so a name cannot select another folder. "gate.v2" passes;
  // ".gate" and "gate..v2" do not.
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char ch : name) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                    ch == '-' || ch == '.';
    if (!ok) return false;
  }
  return name.find("..") == std::string_view::npos;
}

std::string RewritePath(std::string_view path, const PathRewrites& rewrites) {
  std::string p(path);
  // Each rewrite works on the result of the one before, from the innermost placement outwards:
  // with "/A" to "/B/A" and then "/B" to "/C/B", "/A/X" becomes "/C/B/A/X". The character after
  // the prefix must be '/', so "/Gateway" does not match "/Gate".
  for (const auto& [from, to] : rewrites) {
    if (p == from) p = to;
    else if (p.size() > from.size() && p.compare(0, from.size(), from) == 0 && p[from.size()] == '/')
      p = to + p.substr(from.size());
    else return {};
  }
  return p;
}

// Defined here because the unique_ptr to the prototype needs the complete Entity type, which the
// header only declares.
Template::Template() = default;
Template::~Template() = default;

std::unique_ptr<Entity> Template::BuildCopy(const TypeRegistry& types, AssetStore& assets, std::string& error) const {
  return BuildCopy(types, assets, error, nullptr);
}

std::unique_ptr<Entity> Template::BuildCopy(const TypeRegistry& types, AssetStore& assets, std::string& error,
                                            CopyParts* parts) const {
  // The copy is made in two passes. The walk creates every entity and component and fills these
  // maps; only then are fields decoded, because a field may name an entity that comes later in the
  // tree.
  std::map<const Component*, Component*> components;  // prototype -> copy
  std::map<std::string, Entity*> paths;               // as in the file: the first entity at a path wins
  std::map<const Component*, bool> copied;            // made by the type's copy function
  struct Walk {
    const TypeRegistry& types;
    std::map<const Component*, Component*>& components;
    std::map<std::string, Entity*>& paths;
    std::map<const Component*, bool>& copied;
    std::unique_ptr<Entity> Copy(const Entity& from, const std::string& parentPath) {
      auto to = std::make_unique<Entity>(from.Name());
      const std::string path = parentPath + "/" + from.Name();
      paths.emplace(path, to.get());
      to->SetActiveSelf(from.ActiveSelf());
      Transform& t = to->GetTransform();
      t.SetLocalPosition(from.GetTransform().LocalPosition());
      t.SetLocalRotation(from.GetTransform().LocalRotation());
      t.SetLocalScale(from.GetTransform().LocalScale());
      for (auto& c : from.Components()) {
        const Component& source = *c;
        const ClassInfo* info = types.Find(typeid(source));
        std::unique_ptr<Component> made = info->copyComponent ? info->copyComponent(source) : info->makeComponent();
        // A component without a copy function starts from its defaults, so its enabled flag is
        // carried over here and all its recorded fields are applied again below.
        if (!info->copyComponent) made->SetEnabled(c->Enabled());
        copied[c.get()] = static_cast<bool>(info->copyComponent);
        components[c.get()] = made.get();
        to->AttachForBuild(std::move(made));
      }
      for (auto& child : from.Children()) to->AdoptForBuild(Copy(*child, path));
      return to;
    }
  } walk{types, components, paths, copied};
  std::unique_ptr<Entity> root = walk.Copy(*prototype_, "");

  ReadContext ctx = MakeReadContext(types, assets, [&paths](std::string_view p) -> Entity* {
    auto it = paths.find(std::string(p));
    return it == paths.end() ? nullptr : it->second;
  });
  for (const FieldSource& f : fields_) {
    // Recorded before the skip below, so that a template placing this one learns of every field,
    // including those the copy function already carried over.
    if (parts) parts->fields.push_back(AppliedField{components[f.component], f.field, f.value, f.namesEntities, f.rewrites});
    if (copied[f.component] && !f.namesEntities) continue;
    std::string err;
    if (f.rewrites.empty()) {
      err = f.field->apply(components[f.component], f.value, ctx);
    } else {
      // The value still holds the path as written in the placed template, while paths is keyed by
      // this template's own paths, so the rewrites are applied before the lookup.
      ReadContext placed = MakeReadContext(types, assets, [&paths, &f](std::string_view p) -> Entity* {
        auto it = paths.find(RewritePath(p, f.rewrites));
        return it == paths.end() ? nullptr : it->second;
      });
      err = f.field->apply(components[f.component], f.value, placed);
    }
    if (!err.empty()) {
      // Returning here destroys the partial copy, and with it the components already listed in
      // parts, so parts is of use only after success.
      error = file_ + ": " + f.field->name + ": " + err;
      return nullptr;
    }
  }
  // Moved out last, since the resolvers above look entities up in paths while fields are decoded.
  if (parts) parts->paths = std::move(paths);
  return root;
}

std::shared_ptr<Asset> AssetStore::Load(std::type_index type, std::string_view name, std::string& error) {
  const bool isTemplate = type == std::type_index(typeid(Template));
  if (!IsPlainName(name)) {
    error = std::string(isTemplate ? "template" : "asset") + " name '" + Clip(name) +
            "' is not a plain name (letters, digits, '_', '-', '.')";
    return nullptr;
  }
  // The prefix keeps a template and an asset of the same name apart, both in cache_ and in
  // inProgress_.
  const std::string key = (isTemplate ? "template:" : "asset:") + std::string(name);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;

  const std::filesystem::path file = dataDir_ / (isTemplate ? "templates" : "assets") / (std::string(name) + ".json");
  const std::string label = file.generic_string();
  ParsedFile parsed = ReadJsonFileInside(dataDir_, file, label);
  if (!parsed.error.empty()) {
    error = parsed.error;
    return nullptr;
  }
  // An asset or template that names itself, directly or through others, can never be built.
  if (!inProgress_.insert(key).second) {
    error = label + ": " + (isTemplate ? "template" : "asset") + " '" + std::string(name) + "' refers to itself";
    return nullptr;
  }
  // Takes the key out on every return, failures included; otherwise a file that failed once would
  // be reported as referring to itself on the next try.
  struct Finished {
    std::set<std::string, std::less<>>& set;
    const std::string& key;
    ~Finished() { set.erase(key); }
  } finished{inProgress_, key};

  if (isTemplate) {
    // Decoded once into the prototype, so that a bad template fails the file that refers to it.
    std::vector<AppliedField> applied;
    BuildResult built = BuildTemplate(parsed.doc, label, types_, *this, &applied);
    if (!built.error.empty()) {
      error = built.error;
      return nullptr;
    }
    auto tmpl = std::make_shared<Template>();
    tmpl->name_ = std::string(name);
    tmpl->description_ = std::move(parsed.doc);
    tmpl->file_ = label;
    // Moving the unique_ptr leaves the entities where they are, so the component pointers in
    // applied stay valid as keys into the prototype.
    tmpl->prototype_ = std::move(built.roots.front());
    for (AppliedField& f : applied)
      tmpl->fields_.push_back(
          Template::FieldSource{f.component, f.field, std::move(f.value), f.namesEntities, std::move(f.rewrites)});
    cache_[key] = tmpl;
    return tmpl;
  }

  const auto& doc = parsed.doc;
  if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
    error = label + ": an asset file is an object with a \"type\"";
    return nullptr;
  }
  const ClassInfo* info = types_.Find(doc["type"].get<std::string>());
  const ClassInfo* wanted = types_.Find(type);
  if (!info || info->kind != ClassInfo::Kind::Asset || !info->makeAsset) {
    error = label + ": unknown asset type '" + Clip(doc["type"].get_ref<const std::string&>()) + "'";
    return nullptr;
  }
  // When the requested type is not registered, wanted is null and this check is skipped.
  if (wanted && !info->IsA(*wanted)) {
    error = label + ": asset '" + std::string(name) + "' is a " + info->name + ", not a " + wanted->name;
    return nullptr;
  }
  std::shared_ptr<Asset> asset = info->makeAsset();
  // An asset belongs to no entity tree, so every entity path resolves to null.
  ReadContext ctx = MakeReadContext(types_, *this, [](std::string_view) -> Entity* { return nullptr; });
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() == "type") continue;
    const FieldInfo* field = info->FindField(it.key());
    // An empty string from apply means success. The first failure ends the load, and its message
    // is prefixed with the file, the type and, for a known field, the field name.
    error = field ? field->apply(static_cast<void*>(asset.get()), it.value(), ctx) : "unknown field '" + Clip(it.key()) + "'";
    if (!error.empty()) {
      error = label + ": " + info->name + (field ? "." + it.key() + ": " : ": ") + error;
      return nullptr;
    }
  }
  asset->name_ = std::string(name);
  // The order matters: Check sees all fields and the name, OnLoaded runs only on values that
  // passed, and the asset enters the cache last. A refused asset is never cached, so a later Load
  // reads the file again.
  if (std::string problem = asset->Check(); !problem.empty()) {
    error = label + ": " + info->name + ": " + problem;
    return nullptr;
  }
  asset->OnLoaded();
  cache_[key] = asset;
  return asset;
}

}  // namespace eng
