// The type registry: lookups by name and by C++ type, inherited fields and operations.
#include "platform/data/TypeRegistry.h"

#include <cxxabi.h>

#include <cstdlib>

namespace eng {

std::string_view ArgKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "an integer";
    case ArgKind::Float: return "a number";
    case ArgKind::Bool: return "true or false";
    case ArgKind::String: return "a string";
  }
  return "?";
}

// The numbers are positions in the OpArg variant, so this switch must change together with the
// order of its alternatives.
ArgKind ArgKindOf(const OpArg& arg) {
  switch (arg.index()) {
    case 1: return ArgKind::Int;
    case 2: return ArgKind::Float;
    case 3: return ArgKind::Bool;
    case 4: return ArgKind::String;
    default: return ArgKind::None;
  }
}

// The nearest class wins, so a field hides one of the same name in a base. A base still pending is
// null here, so its fields are found only after ResolveBases. The pointer leads into the `fields`
// vector and may dangle once that class gets another field.
const FieldInfo* ClassInfo::FindField(std::string_view n) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (auto& f : c->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* ClassInfo::FindOperation(std::string_view n) const {
  for (const ClassInfo* c = this; c; c = c->base)
    for (auto& o : c->operations)
      if (o.name == n) return &o;
  return nullptr;
}

// Compares addresses, which works because Add makes one ClassInfo per type. A class counts as
// being itself.
bool ClassInfo::IsA(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->base)
    if (c == &other) return true;
  return false;
}

// Both checks run before anything is stored, so a throw leaves the registry unchanged. Each
// ClassInfo has its own heap allocation, which keeps the returned reference, the map entries and
// the `base` links valid while `classes_` grows.
ClassInfo& TypeRegistry::Add(ClassInfo::Kind kind, std::string name, std::type_index type) {
  if (Find(name)) throw std::logic_error("type registry: the name '" + name + "' is registered twice");
  if (const ClassInfo* taken = Find(type))
    throw std::logic_error("type registry: '" + name + "' names a type already registered as '" + taken->name + "'");
  auto info = std::make_unique<ClassInfo>();
  info->kind = kind;
  info->name = std::move(name);
  info->type = type;
  ClassInfo& ref = *info;
  // `name` has been moved from by now, so the key is taken from the stored copy.
  byName_[ref.name] = &ref;
  byType_[type] = &ref;
  classes_.push_back(std::move(info));
  return ref;
}

void TypeRegistry::AddEnum(std::type_index type, EnumInfo info) {
  // The map is keyed by type alone, so a scan is needed to catch a second enum with the same name.
  for (const auto& [known, existing] : enums_)
    if (known == type || existing.name == info.name)
      throw std::logic_error("type registry: the enum '" + info.name + "' is registered twice");
  enums_.emplace(type, std::move(info));
}

const ClassInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const ClassInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::string TypeRegistry::NameOf(std::type_index type) const {
  if (const ClassInfo* info = Find(type)) return info->name;
  int status = 0;
  // The buffer comes from malloc and must be released with std::free, after its text has been
  // copied into `name`. A result such as "eng::Door" is then shortened to "Door".
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// The encoders capture `this`, so the context must not outlive the registry.
WriteContext TypeRegistry::MakeWriteContext() const {
  WriteContext ctx;
  ctx.encodeRecord = [this](const void* record, std::type_index type) -> nlohmann::json {
    const ClassInfo* info = Find(type);
    if (!info) return nullptr;
    // A fresh context is made for each record because `ctx` is a local that is gone when this
    // runs; records inside records come back through here.
    WriteContext inner = MakeWriteContext();
    // Converting to plain json sorts the keys, so a nested record loses the field order
    // EncodeFields gave it.
    return nlohmann::json(EncodeFields(*info, record, inner));
  };
  ctx.encodeEnum = [this](int value, std::type_index type) -> nlohmann::json {
    if (const EnumInfo* info = FindEnum(type))
      for (const auto& [name, v] : info->values)
        if (v == value) return name;
    return value;  // a value without a name
  };
  return ctx;
}

nlohmann::ordered_json TypeRegistry::EncodeFields(const ClassInfo& info, const void* object,
                                                  const WriteContext& ctx) const {
  std::vector<const ClassInfo*> chain;
  // Inserting at the front puts the root base first: for C derived from B derived from A, the
  // chain is A, B, C. A repeated field name then keeps the base's position but takes the derived
  // class's value, in line with FindField.
  for (const ClassInfo* c = &info; c; c = c->base) chain.insert(chain.begin(), c);
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const ClassInfo* c : chain)
    for (const FieldInfo& f : c->fields)
      if (f.encode) out[f.name] = f.encode(object, ctx);
  return out;
}

nlohmann::ordered_json TypeRegistry::EncodeRuntime(const ClassInfo& info, const void* object) const {
  // Stops at the first encoder found; a base's runtime state is not merged in.
  for (const ClassInfo* c = &info; c; c = c->base)
    if (c->encodeRuntime) return c->encodeRuntime(object);
  return nullptr;
}

const TypeRegistry::EnumInfo* TypeRegistry::FindEnum(std::type_index type) const {
  auto it = enums_.find(type);
  return it == enums_.end() ? nullptr : &it->second;
}

// Must run after all registration and before lookups that rely on inheritance. Links made before a
// throw stay in place, and a repeated call skips them because their `pendingBase` has been
// cleared.
void TypeRegistry::ResolveBases() {
  for (auto& info : classes_) {
    if (!info->pendingBase) continue;
    info->base = Find(*info->pendingBase);
    if (!info->base)
      throw std::logic_error("type registry: '" + info->name + "' names the base " + info->pendingBaseName +
                             ", which is never registered");
    info->pendingBase.reset();
  }
}

}  // namespace eng
