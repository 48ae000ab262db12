// Reading scene and template files: JSON with located syntax errors, and entity building with
// one error naming the file, the entity path and the field on the first problem.
#include "platform/data/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/core/Engine.h"
#include "platform/data/Asset.h"
#include "platform/data/FieldCodec.h"
#include "platform/data/TypeRegistry.h"

namespace eng {

namespace {

using nlohmann::json;

// Line and column (both from 1) of byte offset `end` in `text`.
std::string Position(std::string_view text, size_t end) {
  size_t line = 1, column = 1;
  end = std::min(end, text.size());
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Builds the document through the library's own builder, adding what it does not check: nesting
// depth and keys named twice. It never throws; the first problem stops the parse and is kept.
class CheckedBuilder {
 public:
  // The result is filled in while the parse runs, so after a failure it may hold half a document;
  // ParseJsonText resets it to null then.
  CheckedBuilder(json& result, std::string_view text, size_t maxNesting)
      : dom_(result, false), text_(text), maxNesting_(maxNesting) {}

  bool null() { return Value() && dom_.null(); }
  bool boolean(bool v) { return Value() && dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return Value() && dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return Value() && dom_.number_float(v, s); }
  bool string(json::string_t& v) { return Value() && dom_.string(v); }
  bool binary(json::binary_t& v) { return Value() && dom_.binary(v); }
  // The order of the three calls matters. Value() first counts this object as an item of the list
  // around it, then Open() checks the depth and pushes the new frame, and only then does the
  // library's builder see it. Opening first would advance the index of the wrong frame and give a
  // wrong path in errors.
  bool start_object(std::size_t n) { return Value() && Open(true) && dom_.start_object(n); }
  bool start_array(std::size_t n) { return Value() && Open(false) && dom_.start_array(n); }
  bool end_object() {
    frames_.pop_back();
    return dom_.end_object();
  }
  bool end_array() {
    frames_.pop_back();
    return dom_.end_array();
  }
  bool key(json::string_t& k) {
    Frame& top = frames_.back();
    // The library alone would let the later value replace the earlier one without a word. The path
    // leaves out the innermost frame, because it should name the object and not a key in it: for
    // {"entities":[{"a":1,"a":2}]} it reads "/entities/0".
    if (!top.keys.insert(k).second) return Fail("the key '" + Clip(k) + "' appears twice in the object at " + Path(frames_.size() - 1));
    top.key = k;
    return dom_.key(k);
  }
  template <class Exception>
  bool parse_error(std::size_t byte, const std::string&, const Exception& ex) {
    std::string what = ex.what();
    if (const size_t detail = what.find(": ", what.find("column")); what.find("parse error") != std::string::npos &&
                                                                    detail != std::string::npos)
      what = what.substr(detail + 2);
    else if (const size_t tag = what.find("] "); tag != std::string::npos)
      what = what.substr(tag + 2);
    // The library counts bytes from 1 and Position() takes an offset from 0. Zero is kept as it
    // is, since subtracting from it would wrap around to a huge offset.
    return Fail(Position(text_, byte == 0 ? 0 : byte - 1) + ": " + Clip(what, 200));
  }

  const std::string& error() const { return error_; }

 private:
  // One frame stands for one open object or list. Frames are pushed by Open() and popped by the
  // end calls, so the stack mirrors the nesting at the current point of the parse.
  struct Frame {
    bool object = true;
    // Starts at -1 because Value() raises it before each item, which makes the first item 0.
    long index = -1;  // lists: the position of the current item
    std::string key;  // objects: the current key
    std::set<std::string, std::less<>> keys;
  };

  // Must run once for each value, before the value is handed on. Only lists count; in an object
  // the position is the current key. It returns true so that it can lead the && chains above.
  bool Value() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    return true;
  }
  bool Open(bool object) {
    // The frames already open are counted, so with a limit of 2 the text "[[[" fails at its third
    // bracket. The failure comes before the new frame is pushed, and the path names the place
    // where it would have stood.
    if (frames_.size() >= maxNesting_)
      return Fail("objects and lists nest deeper than " + std::to_string(maxNesting_) + " levels at " + Path(frames_.size()));
    frames_.emplace_back();
    frames_.back().object = object;
    return true;
  }
  bool Fail(std::string message) {
    // Keeps the first message only. The false it returns tells the parser to stop.
    if (error_.empty()) error_ = std::move(message);
    return false;
  }
  // Where the parse is, as a path of the keys and list positions of the `depth` outermost open
  // objects and lists: "/entities/0/children/3".
  std::string Path(size_t depth) const {
    std::string path;
    for (size_t i = 0; i < depth; ++i) {
      const Frame& f = frames_[i];
      // Keeps errors short for deep documents: once the path has passed 200 characters the rest is
      // replaced by "...".
      if (path.size() > 200) return path + "/...";
      path += "/" + (f.object ? Clip(f.key, 40) : std::to_string(f.index));
    }
    return path.empty() ? "the top" : path;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::string_view text_;
  size_t maxNesting_;
  std::vector<Frame> frames_;
  std::string error_;
};

}  // namespace

// On success the error is empty; on failure the document is null and the error starts with the
// label. Callers test the error, since the text "null" also parses to a null document.
ParsedFile ParseJsonText(std::string_view text, const std::string& label, size_t maxNesting) {
  ParsedFile out;
  try {
    CheckedBuilder builder(out.doc, text, maxNesting);
    // By default the library also demands that the text ends after the document, so trailing
    // content is an error too.
    const bool ok = json::sax_parse(text.begin(), text.end(), &builder);
    if (!ok || !builder.error().empty()) {
      out.doc = nullptr;
      out.error = label + ": " + (builder.error().empty() ? "cannot be parsed" : builder.error());
    }
  } catch (const std::exception& e) {  // out of memory, say: still one error, never a throw
    out.doc = nullptr;
    out.error = label + ": cannot be parsed: " + Clip(e.what(), 200);
  }
  return out;
}

// Returns an empty string on success and otherwise the reason, without the file's name, which the
// caller adds. The contents of out count only on success; a failure part way may leave some bytes
// in it.
std::string ReadRegularFile(const std::filesystem::path& file, size_t maxBytes, std::string& out) {
  out.clear();
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string("cannot read the file: ") + std::strerror(errno);
  // Closes the descriptor on each of the returns below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks about the open descriptor and not the path, so the type and size belong to the very file
  // that is read, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return std::string("cannot read the file: ") + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "is not a regular file (a FIFO, device or socket); only regular files are read";
  const std::string tooLarge = "is larger than the limit of " + std::to_string(maxBytes) + " bytes";
  // Checked before the buffer is sized, so an oversized file costs no large allocation. A file of
  // exactly maxBytes is accepted.
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge;
  // The reported size is only a first guess. The loop below copes with a file that is shorter or
  // longer by the time it is read.
  out.resize(static_cast<size_t>(st.st_size));
  size_t used = 0;
  for (;;) {
    // A full buffer must grow before the next read, because a read of zero bytes returns 0 and
    // would look like the end of the file. The buffer may reach one byte past the limit, and that
    // byte is what reveals an oversized file: with a limit of 10 and a file of 10 it grows to 11,
    // the next read returns 0 and the file is accepted; if an 11th byte arrives, the next pass
    // refuses it.
    if (used == out.size()) {
      if (out.size() > maxBytes) return tooLarge;  // it grew while being read
      out.resize(std::min(out.size() + 4096, maxBytes + 1));
    }
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      // A signal interrupted the call before any data came, so it is simply tried again.
      if (errno == EINTR) continue;
      return std::string("cannot read the file: ") + std::strerror(errno);
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  // Cuts off the part of the buffer that no read filled, so that out ends where the file ended.
  out.resize(used);
  if (used > maxBytes) return tooLarge;
  return {};
}

// Returns an empty string when the file lies inside the folder. Both paths are resolved first, so
// links and ".." parts are judged by where they lead and not by how they are written.
std::string OutsideFolderProblem(const std::filesystem::path& folder, const std::filesystem::path& file) {
  std::error_code ec;
  // An empty folder means the current one; parent_path() gives that for a bare file name.
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, ec);
  if (ec) return "cannot resolve the folder " + folder.string() + ": " + ec.message();
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ec);
  if (ec) return "cannot resolve the path: " + ec.message();
  auto r = root.begin(), f = resolved.begin();
  // Compares part by part, not as strings: with the folder /data, the path /database/x differs at
  // the second part and is refused, though its text begins the same. The loop also stops at an
  // empty part, which is how a trailing slash on the folder shows up.
  for (; r != root.end() && !r->empty(); ++r, ++f)
    if (f == resolved.end() || *f != *r)
      return "leads outside the folder " + folder.string() + " (to " + Clip(resolved.string(), 200) + "); only files inside it are read";
  return {};
}

std::string ReadRegularFileInside(const std::filesystem::path& folder, const std::filesystem::path& file, size_t maxBytes,
                            std::string& out) {
  // Cleared here as well, because a refusal by the folder check returns before ReadRegularFile
  // would clear it.
  out.clear();
  if (std::string problem = OutsideFolderProblem(folder, file); !problem.empty()) return problem;
  return ReadRegularFile(file, maxBytes, out);
}

ParsedFile ReadJsonFileInside(const std::filesystem::path& folder, const std::filesystem::path& file, const std::string& label) {
  // Resolving paths and building messages can throw. Here that becomes an error in the result, as
  // in ReadJsonFile.
  try {
    if (std::string problem = OutsideFolderProblem(folder, file); !problem.empty()) return ParsedFile{{}, label + ": " + problem};
  } catch (const std::exception& e) {
    return ParsedFile{{}, label + ": cannot read the file: " + Clip(e.what(), 200)};
  }
  return ReadJsonFile(file, label);
}

ParsedFile ReadJsonFile(const std::filesystem::path& file, const std::string& label) {
  try {
    std::string text;
    if (std::string error = ReadRegularFile(file, kMaxDataFileBytes, text); !error.empty())
      return ParsedFile{{}, label + ": " + error};
    // Parse errors already carry the label, while those from ReadRegularFile do not and get it
    // above.
    return ParseJsonText(text, label);
  } catch (const std::exception& e) {
    return ParsedFile{{}, label + ": cannot read the file: " + Clip(e.what(), 200)};
  } catch (...) {
    return ParsedFile{{}, label + ": cannot read the file"};
  }
}

namespace {

// Writes the given fields straight into the record, in the order the document yields them. Fields
// not named keep the value they had, and after an error the ones already written stay written.
// Each level adds its type and field to the message, so an error in a nested record reads from the
// outside in.
std::string DecodeRecordFields(const TypeRegistry& types, const nlohmann::json& v, void* record, std::type_index type,
                               ReadContext& ctx) {
  const ClassInfo* info = types.Find(type);
  if (!info) return "the record type " + types.NameOf(type) + " is not registered";
  if (!v.is_object()) return "expected an object (" + info->name + "), got " + Describe(v);
  for (auto it = v.begin(); it != v.end(); ++it) {
    const FieldInfo* field = info->FindField(it.key());
    if (!field) return info->name + ": unknown field '" + Clip(it.key()) + "'";
    // The caller's context is passed on, so fields inside the record resolve entities and load
    // assets just as fields outside it do.
    std::string err = field->apply(record, it.value(), ctx);
    if (!err.empty()) return info->name + "." + it.key() + ": " + err;
  }
  return {};
}

// Accepts a value's name or its number and leaves out untouched on failure.
std::string DecodeEnumValue(const TypeRegistry& types, const nlohmann::json& v, int& out, std::type_index type) {
  const TypeRegistry::EnumInfo* info = types.FindEnum(type);
  if (!info) return "the enum type " + types.NameOf(type) + " is not registered";
  if (v.is_string()) {
    for (auto& [name, value] : info->values)
      if (name == v.get<std::string>()) {
        out = value;
        return {};
      }
    return "'" + Clip(v.get_ref<const std::string&>()) + "' is not a value of " + info->name;
  }
  if (v.is_number_integer()) {
    // A number must equal one of the listed values, not merely fit in an int. One that gives no
    // int matches nothing and is refused. A number written as 2.0 is not an integer here and falls
    // through to the last error.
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
  // The context holds references to the asset store and the type registry, so both must outlive
  // it.
  ctx.loadAsset = [&assets](std::type_index type, std::string_view name, std::string& error) {
    return assets.Load(type, name, error);
  };
  // The context comes in as an argument instead of being captured: a captured reference would
  // point at the local ctx, which is gone once this function has returned.
  ctx.decodeRecord = [&types](const nlohmann::json& v, void* record, std::type_index type, ReadContext& self) {
    return DecodeRecordFields(types, v, record, type, self);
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
  // Keeps references to its arguments, and the queue keeps pointers into the JSON document. The
  // label, the types, the assets and the document must all stay in place until ApplyFields has
  // run.
  Builder(const std::string& label, const TypeRegistry& types, AssetStore& assets)
      : label_(label), types_(types), assets_(assets) {}

  // Returns null after reporting through Fail. Paths are built on the way down: the parent "/Root"
  // and the name "Door" give "/Root/Door", and a root has an empty parent path. A slash in a name
  // is refused because it separates the parts of a path.
  std::unique_ptr<Entity> BuildEntity(const nlohmann::json& j, const std::string& parentPath) {
    if (!j.is_object()) return Fail(parentPath.empty() ? "entities" : parentPath, "expected an entity object, got " + Describe(j));
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get_ref<const std::string&>().empty() ||
        j["name"].get_ref<const std::string&>().find('/') != std::string::npos)
      return Fail(parentPath.empty() ? "/" : parentPath, "an entity needs a \"name\" (a non-empty string without '/')");
    const std::string name = j["name"].get<std::string>();
    const std::string path = parentPath + "/" + name;
    // Instances accept other keys and start from a copy, so they leave here before an empty entity
    // is made.
    if (j.contains("template")) return BuildInstance(j, name, path);
    auto entity = std::make_unique<Entity>(name);
    KeepOnFailure keep{entity, all_ ? &kept_ : nullptr};
    // Registered before the components and children are read, so each entity that gets this far
    // can be found by its path when fields are set later.
    paths_.emplace(path, entity.get());

    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const auto& value = it.value();
      std::string err;
      // These keys are handled elsewhere; any other key outside the placement ones is an error, so
      // a misspelt key is reported and not silently ignored.
      if (key == "name" || key == "components" || key == "children") continue;
      if (IsPlacementKey(key)) err = ApplyPlacement(*entity, key, value);
      else err = "unknown key '" + Clip(key) + "' (an entity has name, active, position, rotation, scale, components, children; an instance also template, fields, overrides)";
      if (!err.empty()) return Fail(path, IsPlacementKey(key) ? key + ": " + err : err);
    }
    if (!AddComponentsAndChildren(*entity, j, path)) return nullptr;
    return entity;
  }

  // When every error is collected, an entity that fails to build is kept until the builder ends:
  // its paths and queued fields point into it, and later fields are still decoded against them.
  struct KeepOnFailure {
    std::unique_ptr<Entity>& entity;
    std::vector<std::unique_ptr<Entity>>* kept;
    ~KeepOnFailure() {
      if (kept && entity) kept->push_back(std::move(entity));
    }
  };

  static bool IsPlacementKey(const std::string& key) {
    return key == "active" || key == "position" || key == "rotation" || key == "scale";
  }
  // Sets the active flag or one part of the transform from the file.
  static std::string ApplyPlacement(Entity& entity, const std::string& key, const nlohmann::json& value) {
    // An empty context is enough: the flag and the vectors name no entity and no asset, which is
    // why placement can be set at once while component fields must wait.
    ReadContext plain;
    if (key == "active") {
      bool active = true;
      std::string err = FieldCodec<bool>::Decode(value, active, plain);
      if (err.empty()) entity.SetActiveSelf(active);
      return err;
    }
    Vec3 v{};
    std::string err = FieldCodec<Vec3>::Decode(value, v, plain);
    // The entity changes only if the value decoded, so a bad value leaves the old placement. A
    // rotation is written as Euler angles and stored as a quaternion.
    if (err.empty()) {
      Transform& t = entity.GetTransform();
      if (key == "position") t.SetLocalPosition(v);
      else if (key == "rotation") t.SetLocalRotation(Quat::FromEuler(v));
      else t.SetLocalScale(v);
    }
    return err;
  }

  // The "components" and "children" lists of an entity object (for an instance: the ones it adds).
  bool AddComponentsAndChildren(Entity& entity, const nlohmann::json& j, const std::string& path) {
    ReadContext plain;
    if (j.contains("components")) {
      const auto& list = j["components"];
      if (!list.is_array()) return Fail(path, "components: expected a list, got " + Describe(list)), false;
      for (const auto& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
          Fail(path, "a component needs a \"type\" (a string)");
          if (all_) continue;
          return false;
        }
        const std::string type = cj["type"].get<std::string>();
        const ClassInfo* info = types_.Find(type);
        // A registered type is not enough: it must be a component and have a factory to make one.
        if (!info || info->kind != ClassInfo::Kind::Component || !info->makeComponent) {
          Fail(path, "unknown component '" + Clip(type) + "'; write the type of a registered component");
          if (all_) continue;
          return false;
        }
        std::unique_ptr<Component> component = info->makeComponent();
        // The entity takes ownership on the next line; this pointer stays good for the queue
        // because the component itself does not move.
        Component* raw = component.get();
        entity.AttachForBuild(std::move(component));
        // Set here because ApplyFields skips "enabled" along with "type"; neither is an ordinary
        // field.
        if (cj.contains("enabled")) {
          bool enabled = true;
          std::string err = FieldCodec<bool>::Decode(cj["enabled"], enabled, plain);
          if (!err.empty()) return Fail(path, type + ".enabled: " + err), false;
          raw->SetEnabled(enabled);
        }
        // Only queued: its fields may name entities that come later in the file and do not exist
        // yet.
        pending_.push_back(Pending{raw, &cj, info, path, {}});
      }
    }
    if (j.contains("children")) {
      const auto& list = j["children"];
      if (!list.is_array()) return Fail(path, "children: expected a list, got " + Describe(list)), false;
      for (const auto& child : list) {
        // Recursion goes as deep as the children nest. For a document from ParseJsonText the
        // nesting limit bounds it.
        auto built = BuildEntity(child, path);
        if (!built) {
          if (all_) continue;  // the check goes on with the siblings
          return false;
        }
        entity.AdoptForBuild(std::move(built));
      }
    }
    return true;
  }

  // An entity that places a template: a copy of the template's prototype under the instance's own
  // name and placement, with its overrides, then the components and children it adds.
  //   "fields":    { "Type": { "field": value, "enabled": bool }, ... }   the copy's own components
  //   "overrides": { "Child/Grandchild": { "active", "position", "rotation", "scale", "fields" }, ... }
  std::unique_ptr<Entity> BuildInstance(const nlohmann::json& j, const std::string& name, const std::string& path) {
    const auto& tj = j["template"];
    if (!tj.is_string()) return Fail(path, "template: expected a template name, got " + Describe(tj) + "; write the name of a file in templates/");
    const std::string templateName = tj.get<std::string>();
    const std::string what = "template '" + Clip(templateName) + "'";
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "name" || key == "template" || key == "fields" || key == "overrides" || key == "components" ||
          key == "children" || IsPlacementKey(key))
        continue;
      return Fail(path, what + ": unknown key '" + Clip(key) +
                            "'; an instance has name, template, active, position, rotation, scale, fields, overrides, "
                            "components, children");
    }
    std::string error;
    std::shared_ptr<Template> tmpl = assets_.Load<Template>(templateName, error);
    if (!tmpl) {
      if (error.empty()) error = "not a template";
      const std::string hint = "; fix that file or name another template";
      // A template can place another one, so the error may already carry the hint from the inner
      // failure. It is added once and not repeated at each level.
      if (error.find(hint) == std::string::npos) error += hint;
      return Fail(path, what + ": cannot be placed: " + error);
    }
    Template::CopyParts parts;
    std::unique_ptr<Entity> entity = tmpl->BuildCopy(types_, assets_, error, &parts);
    if (!entity) return Fail(path, what + ": " + error);
    KeepOnFailure keep{entity, all_ ? &kept_ : nullptr};
    // Taken before the rename, because the paths in parts still begin with the template's own root
    // name.
    const std::string rootPath = "/" + entity->Name();
    entity->SetName(name);
    // Swaps the template's root for the instance's path. With the root "/Lamp" and the instance
    // "/Room/LampA", the local path "/Lamp/Bulb" loses its first 5 characters and becomes
    // "/Room/LampA/Bulb"; the root itself leaves an empty rest and becomes the instance's path.
    for (auto& [local, e] : parts.paths) paths_.emplace(path + local.substr(rootPath.size()), e);
    if (applied_)
      for (AppliedField& f : parts.fields) {
        // The recorded values were written against the template's own root, so the pair of old and
        // new root goes with each field. Nested templates add one pair per level, the innermost
        // first.
        f.rewrites.emplace_back(rootPath, path);
        applied_->push_back(std::move(f));
      }
    for (auto it = j.begin(); it != j.end(); ++it)
      if (IsPlacementKey(it.key()))
        if (std::string err = ApplyPlacement(*entity, it.key(), it.value()); !err.empty())
          return Fail(path, it.key() + ": " + err);

    if (j.contains("fields") && !OverrideFields(*entity, j["fields"], path, what + ": fields")) return nullptr;
    if (j.contains("overrides")) {
      const auto& overrides = j["overrides"];
      if (!overrides.is_object())
        return Fail(path, what + ": overrides: expected an object of child paths, got " + Describe(overrides));
      for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        const std::string& rel = it.key();
        const std::string where = what + ": overrides: '" + Clip(rel) + "'";
        // Looked up under the template's root name, although the copy has been renamed: for
        // "Arm/Hand" the key is "/Lamp/Arm/Hand".
        auto found = parts.paths.find(rootPath + "/" + rel);
        if (rel.empty() || rel.front() == '/' || found == parts.paths.end()) {
          std::string names;
          for (auto& child : entity->Children()) names += (names.empty() ? "" : ", ") + child->Name();
          return Fail(path, where + ": the template has no child at that path; write a path below the instance (its children: " +
                                (names.empty() ? "none" : Clip(names, 200)) + ")");
        }
        const auto& o = it.value();
        if (!o.is_object()) return Fail(path, where + ": expected an object, got " + Describe(o));
        for (auto k = o.begin(); k != o.end(); ++k) {
          if (k.key() == "fields") continue;
          if (!IsPlacementKey(k.key()))
            return Fail(path, where + ": unknown key '" + Clip(k.key()) + "'; an override has active, position, rotation, scale, fields");
          if (std::string err = ApplyPlacement(*found->second, k.key(), k.value()); !err.empty())
            return Fail(path, where + ": " + k.key() + ": " + err);
        }
        if (o.contains("fields") && !OverrideFields(*found->second, o["fields"], path, where + ": fields")) return nullptr;
      }
    }
    if (!AddComponentsAndChildren(*entity, j, path)) return nullptr;
    return entity;
  }

  // Queues the field overrides {"Type": {...}} of one entity of an instance.
  bool OverrideFields(Entity& target, const nlohmann::json& fields, const std::string& path, const std::string& where) {
    if (!fields.is_object())
      return Fail(path, where + ": expected an object of component types, got " + Describe(fields)), false;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      Component* component = nullptr;
      const ClassInfo* info = nullptr;
      std::string types;
      for (auto& c : target.Components()) {
        const Component& ref = *c;
        const ClassInfo* ci = types_.Find(typeid(ref));
        if (!ci) continue;
        types += (types.empty() ? "" : ", ") + ci->name;
        // If the entity has several components of this type, the first one takes the override. The
        // loop runs on to gather the names for the error message.
        if (!component && ci->name == it.key()) component = c.get(), info = ci;
      }
      if (!component)
        return Fail(path, where + ": " + Clip(it.key()) + ": the entity has no such component; override one of its components (" +
                              (types.empty() ? "it has none" : types) + ") or add it under \"components\""), false;
      if (!it.value().is_object())
        return Fail(path, where + ": " + info->name + ": expected an object of fields, got " + Describe(it.value())), false;
      for (auto f = it.value().begin(); f != it.value().end(); ++f) {
        if (f.key() == "enabled") {
          ReadContext plain;
          bool enabled = true;
          if (std::string err = FieldCodec<bool>::Decode(f.value(), enabled, plain); !err.empty())
            return Fail(path, where + ": " + info->name + ".enabled: " + err), false;
          component->SetEnabled(enabled);
        } else if (!info->FindField(f.key())) {
          return Fail(path, where + ": " + info->name + "." + Clip(f.key()) + ": " + info->name +
                                " has no such field; check the name against the component's fields"), false;
        }
      }
      pending_.push_back(Pending{component, &it.value(), info, path, where + ": "});
    }
    return true;
  }

  // Sets every component's fields; false (with error()) on the first one that does not fit.
  bool ApplyFields() {
    // A field's value is decoded against paths_, which by now holds the entities of the whole
    // file, including those inside placed templates. An unknown path gives null.
    ReadContext ctx = MakeReadContext(types_, assets_, [this](std::string_view p) -> Entity* {
      namesEntities_ = true;
      auto it = paths_.find(std::string(p));
      return it == paths_.end() ? nullptr : it->second;
    });
    // Runs in the order of queueing, so the components of a parent come before those of its
    // children.
    for (const Pending& p : pending_) {
      for (auto it = p.json->begin(); it != p.json->end(); ++it) {
        if (it.key() == "type" || it.key() == "enabled") continue;
        const FieldInfo* field = p.info->FindField(it.key());
        if (!field) {
          Fail(p.path, p.where + p.info->name + ": unknown field '" + Clip(it.key()) + "'; " + FieldNames(*p.info));
          if (all_) continue;
          return false;
        }
        // Reset for each field. The resolver above sets it when the field asks for an entity, so
        // afterwards it tells whether this value held an entity path.
        namesEntities_ = false;
        std::string err = field->apply(p.component, it.value(), ctx);
        if (!err.empty()) {
          Fail(p.path, p.where + p.info->name + "." + it.key() + ": " + err + FixHint(err));
          if (all_) continue;
          return false;
        }
        // Only fields that were set without error are listed. Those taken over from a placed
        // template went in earlier, in BuildInstance, so an override stands after the template's
        // value for the same field.
        if (applied_) applied_->push_back(AppliedField{p.component, field, it.value(), namesEntities_, {}});
      }
    }
    return true;
  }

  // Returns a null pointer so that functions returning an entity can write "return Fail(...)";
  // those returning bool write "return Fail(...), false". The message is added to the full list
  // before it is moved into error_, which keeps only the first.
  std::nullptr_t Fail(const std::string& where, const std::string& what) {
    std::string message = label_ + ": " + Clip(where, 200) + ": " + what;
    if (all_) all_->push_back(message);
    if (error_.empty()) error_ = std::move(message);
    return nullptr;
  }
  // What to do about a field value that does not decode.
  static std::string FixHint(const std::string& err) {
    if (err.find("no entity at path") != std::string::npos)
      return "; write the path of an entity of this file from its root, \"/Root/Child\"";
    if (err.find("cannot read the file") != std::string::npos) return "; name a file that exists";
    return "; write a value of the field's type";
  }
  // Every error is kept in `all` and building goes on past it where it can (the data check).
  void CollectErrors(std::vector<std::string>* all) { all_ = all; }
  static std::string FieldNames(const ClassInfo& info) {
    std::string names;
    // Walks up the base classes, so inherited fields are listed too, the class's own first.
    for (const ClassInfo* c = &info; c; c = c->base)
      for (const FieldInfo& f : c->fields) names += (names.empty() ? "" : ", ") + f.name;
    return names.empty() ? info.name + " has no fields to set" : "the fields of " + info.name + " are " + Clip(names, 300);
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
    std::string where;  // for an instance's override: what it overrides, before the field in messages
  };
  const std::string& label_;
  const TypeRegistry& types_;
  AssetStore& assets_;
  // Emplace leaves an existing entry alone, so when siblings share a name the later one is built
  // but cannot be found by its path.
  std::map<std::string, Entity*> paths_;  // the first entity at a path wins
  std::vector<Pending> pending_;
  std::string error_;
  std::vector<AppliedField>* applied_ = nullptr;
  std::vector<std::string>* all_ = nullptr;
  std::vector<std::unique_ptr<Entity>> kept_;  // entities that failed, while errors are collected
  bool namesEntities_ = false;  // the field being decoded resolved an entity path
};

}  // namespace

// Returns either all root entities or an error and no roots. With allErrors set, building goes on
// past failures to gather more messages, but the result still fails and carries the first of them.
// An empty list of entities is valid and gives no roots.
BuildResult BuildScene(const nlohmann::json& doc, const std::string& label, const TypeRegistry& types,
                       AssetStore& assets, std::vector<std::string>* allErrors) {
  BuildResult result;
  if (!doc.is_object()) return BuildResult{{}, label + ": expected an object with a list \"entities\""};
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "entities") return BuildResult{{}, label + ": unknown key '" + Clip(it.key()) + "'"};
  if (!doc.contains("entities") || !doc["entities"].is_array())
    return BuildResult{{}, label + ": expected an object with a list \"entities\""};
  Builder builder(label, types, assets);
  builder.CollectErrors(allErrors);
  for (const auto& j : doc["entities"]) {
    auto e = builder.BuildEntity(j, "");
    // Already reported by Fail; the other roots are still built so that their errors are found
    // too.
    if (!e && allErrors) continue;
    if (!e) return BuildResult{{}, builder.error()};
    result.roots.push_back(std::move(e));
  }
  // Fields are set only after the last root is built, so a reference may cross from one root to
  // another. The error text is tested as well, because ApplyFields returns true past bad fields
  // while errors are collected.
  if (!builder.ApplyFields() || !builder.error().empty()) return BuildResult{{}, builder.error()};
  return result;
}

// A template file holds exactly one root entity and stops at its first error. If applied is given,
// it receives the fields that were set, including those of templates placed inside this one; after
// a failure it may hold only part of them.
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
