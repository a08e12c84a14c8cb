// Building scenes and templates from their JSON, strictly and atomically. Sections, in order:
//   PlacedError, Expansion: what one load shares across the templates it nests
//   FileBuild: one file's objects: references, assets, objects and their fields, components,
//     overrides, nested templates, paths
//   finishing: the message format, per-type checks, references left unset, Finish (commit or discard)
//   BuildTemplate, BuildScene, WarnUnsetReferences: the entry points
#include "engine/assets/SceneLoader.h"

#include <fmt/format.h>

#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Template.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/core/WorldInternal.h"
#include "engine/data/DataError.h"
#include "engine/data/LoadLimits.h"

namespace engine {
namespace {

// A fault with the place it was found.
struct PlacedError {
    // Thrown by value and not derived from std::exception, so it needs its own catch clause. Line,
    // path and field stay separate until Format or BuildNested joins them into text.
    int line;
    std::string objectPath;
    std::string field;
    std::string what;
    std::string file;    // set when the place is in another file than the one being built
    bool limit = false;  // a load limit: reported where the outermost template was used
};

// What one load shares across the file and every template it nests.
struct Expansion {
    // Stands for "no entry" both as an index into built and as the end of a chain in writes.
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Place {
        std::uint32_t file;  // in `files`
        int line;
    };
    // A component built for a scene, for the checks and the report of references left unset.
    struct Built {
        Component* component;
        Place place;                    // its {"type": ...} entry
        std::size_t lastWrite = kNone;  // its latest entry in `writes`
    };
    // A field that data wrote; each points back at the same component's previous one.
    struct Write {
        const FieldInfo* field;
        Place place;
        std::size_t previous;
    };

    Expansion(const LoadLimits& limits, bool forScene) : limits(limits), forScene(forScene) {}

    // Gives each distinct file one small number, so a Place stays compact however often a template
    // is used: the scene gets 0, the first template file 1, and a second use of that template gets
    // 1 again. Outside scene loads the number is a dummy 0 and files stays empty, so it must not
    // be looked up there.
    std::uint32_t FileId(const std::string& file) {
        if (!forScene) return 0;
        const auto [it, added] = fileIds.emplace(file, static_cast<std::uint32_t>(files.size()));
        if (added) files.push_back(file);
        return it->second;
    }

    // A new component's entry, or kNone outside scene loads.
    std::size_t Track(Component& component, const Place& place) {
        if (!forScene) return kNone;
        // Once the index exists it must follow every addition to built. While it is still empty
        // nothing is lost, because Find fills it from the whole of built.
        if (!index.empty()) index.emplace(&component, built.size());
        built.push_back({&component, place});
        return built.size() - 1;
    }
    // The entry of a component that data already built (or a new one); the index behind it is
    // made the first time an override asks, so plain loads never pay for it.
    std::size_t Find(Component& component, const Place& place) {
        if (!forScene) return kNone;
        if (index.empty())
            for (std::size_t i = 0; i < built.size(); ++i) index.emplace(built[i].component, i);
        if (const auto it = index.find(&component); it != index.end()) return it->second;
        // A component that no "components" entry built gets its first entry here, placed at the
        // override that names it.
        index.emplace(&component, built.size());
        built.push_back({&component, place});
        return built.size() - 1;
    }
    // Links the write in front of the component's earlier ones. If data sets speed, then health,
    // then speed again from an override, as writes 0, 1 and 2, their previous links are kNone, 0
    // and 1, and lastWrite is 2.
    void Wrote(std::size_t entry, const FieldInfo& field, const Place& place) {
        if (entry == kNone) return;
        writes.push_back({&field, place, built[entry].lastWrite});
        built[entry].lastWrite = writes.size() - 1;
    }
    // Where data last wrote the field, or null.
    const Place* Written(const Built& b, const std::string& field) const {
        // Walks from the newest write backwards, so the value that took effect is found first: in
        // an override when one set the field, else in the component's entry. The pointer returned
        // goes into writes and is good only until the next Wrote.
        for (std::size_t w = b.lastWrite; w != kNone; w = writes[w].previous)
            if (writes[w].field->name == field) return &writes[w].place;
        return nullptr;
    }

    // " (in templates A > B > C)" while templates are being expanded.
    std::string ChainText() const {
        if (chain.empty()) return "";
        std::string text = " (in templates ";
        for (std::size_t i = 0; i < chain.size(); ++i) text += (i ? " > " : "") + chain[i];
        return text + ")";
    }

    const LoadLimits& limits;
    const bool forScene;
    // Objects created so far by the whole load, nested templates included, so that many small
    // templates together still meet maxObjects.
    std::size_t objects = 0;
    std::vector<std::string> chain;  // templates being expanded, outermost first
    std::vector<Built> built;
    std::vector<Write> writes;
    std::vector<std::string> files;
    std::unordered_map<std::string, std::uint32_t> fileIds;
    std::unordered_map<const Component*, std::size_t> index;
};

// Builds the objects of one file, and serves as the context through which field codecs ask for
// assets and postpone references. Every use of a template gets its own FileBuild, while all of
// them share the Expansion. BuildRoot comes first, for each root, and ResolveReferences once after
// the last, because a reference may name an object written further down. Objects stay staged
// throughout: committing them is left to the caller of the load, and discarding them to whoever
// catches the fault.
class FileBuild final : public LoadContext {
public:
    // `templateDepth` counts the templates this file is nested in; `baseLevel` is the hierarchy
    // level of the object its root goes under (0 for a root of the load).
    FileBuild(World& world, Expansion& expansion, std::string file, int templateDepth, int baseLevel)
        : world(world),
          expansion(expansion),
          file(std::move(file)),
          fileId(expansion.FileId(this->file)),
          templateDepth(templateDepth),
          baseLevel(baseLevel) {}

    GameObject& BuildRoot(const JsonValue& node) { return BuildObject(node, nullptr, "", baseLevel); }

    void ResolveReferences() {
        // Roots by name, chained in file order, so each reference costs one lookup.
        firstRootNamed.clear();
        firstRootNamed.reserve(roots.size());
        nextRootSameName.assign(roots.size(), kNoRoot);
        // Runs backwards so that each chain comes out in file order. With roots A, B, A at 0, 1,
        // 2: index 2 enters A, index 1 enters B, then index 0 finds A taken, stores 2 as its next
        // and becomes the first. Looking up A then visits 0 and 2.
        for (std::size_t i = roots.size(); i-- > 0;) {
            const auto [it, added] = firstRootNamed.emplace(roots[i]->Name(), i);
            if (!added) {
                nextRootSameName[i] = it->second;
                it->second = i;
            }
        }
        for (const Deferred& d : deferred) {
            const std::string& text = d.value->string;
            const std::size_t hash = text.find('#');
            // Without a '#', find gives npos and substr takes the whole text. "Door/Handle#Light"
            // splits into "Door/Handle" and "Light"; "Door" gives an empty component type, which
            // is passed on to assign as it is.
            const std::string objectPath = text.substr(0, hash);
            const std::string componentType = hash == std::string::npos ? std::string() : text.substr(hash + 1);
            GameObject* target = FindByPath(objectPath);
            if (!target)
                Fail(d.value->line, d.objectPath, d.field, fmt::format("no object '{}' in this file", objectPath));
            try {
                d.assign(*target, componentType);
            } catch (const DataError& e) {
                Fail(e.line ? e.line : d.value->line, d.objectPath, d.field, e.what());
            }
        }
        deferred.clear();
    }

    // Copies the current path and field, because the build will have moved on to other objects by
    // the time a failure is reported. Only a pointer to the value is kept, so the JSON must
    // outlive ResolveReferences, and the value must be a string, since that is what gets read
    // there.
    void DeferReference(const JsonValue& value, Assign assign) override {
        deferred.push_back({&value, std::move(assign), currentPath, currentField});
    }

    std::shared_ptr<const void> FindAsset(std::type_index kind, const JsonValue& name) override {
        std::string error;
        auto asset = world.Assets().Find(kind, name.string, &error);
        // Carries only a line; the catch around the codec call adds the object path and the field.
        if (!asset) throw DataError(name.line, error);
        return asset;
    }

    // Does not return, which lets callers use a pointer straight after the check that called this.
    [[noreturn]] void Fail(int line, const std::string& path, const std::string& field, const std::string& what) {
        throw PlacedError{line, path, field, what, "", false};
    }

    World& world;
    Expansion& expansion;
    // Must be declared before fileId, whose initializer reads this member after the constructor's
    // parameter has been moved from.
    std::string file;
    std::uint32_t fileId;
    // Top-level objects in file order. A plain root is listed as soon as it is staged, before its
    // fields load, so that a fault inside it still finds it here to be discarded.
    std::vector<GameObject*> roots;

private:
    struct Deferred {
        const JsonValue* value;
        Assign assign;
        std::string objectPath;
        std::string field;
    };

    // Adds the template chain now, while it still shows where the load stood. The limit flag makes
    // each enclosing BuildNested pass the text on unchanged instead of wrapping it again.
    [[noreturn]] void FailLimit(int line, const std::string& path, const std::string& what) {
        throw PlacedError{line, path, "", what + expansion.ChainText(), "", true};
    }

    // Stages the object or expands its template, then applies its own fields, components, children
    // and overrides in that order. Fields written beside "template" therefore replace the
    // template's values, and overrides, coming last, can reach children added here as well as
    // those from the template.
    GameObject& BuildObject(const JsonValue& node, GameObject* parent, const std::string& parentPath, int parentLevel) {
        if (!node.IsObject())
            Fail(node.line, parentPath, "", fmt::format("expected an object, found {}", ToString(node.kind)));
        const JsonValue* nameValue = node.Find("name");
        if (!nameValue || !nameValue->IsString() || nameValue->string.empty())
            Fail(node.line, parentPath, "name", "every object needs a non-empty \"name\" string");
        const std::string path = parentPath.empty() ? nameValue->string : parentPath + "/" + nameValue->string;
        // Checked before going deeper, so no walk over what a load builds recurses past the limit.
        const int level = parentLevel + 1;
        // A root of the load is level 1, so with a limit of 3 the object A/B/C is built and a
        // child of C fails before it is staged.
        if (level > expansion.limits.maxHierarchyDepth)
            FailLimit(node.line, path,
                      fmt::format("the hierarchy is deeper than {} levels", expansion.limits.maxHierarchyDepth));

        GameObject* object = nullptr;
        const JsonValue* templ = node.Find("template");
        if (templ) {
            object = &BuildNested(*templ, parent, path, level);
            // Renames the template's root only after the template has resolved its own references,
            // which still look for the root under the name in the template's file.
            object->SetName(nameValue->string);
        } else {
            object = &Stage(nameValue->string, parent, node.line, path);
            // For a template, BuildNested has already added the root to the list.
            if (!parent) roots.push_back(object);
        }
        for (const auto& [key, value] : node.members) {
            // These keys are handled before or after this loop. Anything else must be a field of
            // the object, so a misspelt key stops the load instead of being ignored.
            if (key == "name" || key == "template" || key == "components" || key == "children" || key == "overrides")
                continue;
            if (!LoadObjectField(*object, key, value, path))
                Fail(
                    value.line, path, key,
                    "unknown object field (expected name, tag, active, position, rotation, scale, template, components, "
                    "children or overrides)");
        }
        if (const JsonValue* components = node.Find("components")) {
            if (!components->IsArray()) Fail(components->line, path, "components", "expected an array of components");
            for (const JsonValue& c : components->items) BuildComponent(c, *object, path);
        }
        if (const JsonValue* children = node.Find("children")) {
            if (!children->IsArray()) Fail(children->line, path, "children", "expected an array of objects");
            for (const JsonValue& c : children->items) BuildObject(c, object, path, level);
        }
        if (const JsonValue* overrides = node.Find("overrides")) {
            if (!templ)
                Fail(overrides->line, path, "overrides",
                     "only an object built from a template has overrides; set the fields in its own components");
            ApplyOverrides(*overrides, *object, path);
        }
        return *object;
    }

    GameObject& Stage(const std::string& name, GameObject* parent, int line, const std::string& path) {
        // Counts before creating: with a limit of 1000 the 1000th object is made, and the next one
        // fails without being staged.
        if (++expansion.objects > expansion.limits.maxObjects)
            FailLimit(line, path, fmt::format("one load may create at most {} objects", expansion.limits.maxObjects));
        return WorldInternal::CreateStaged(world, name, parent);
    }

    // The object's own fields; false for a key that is not one of them.
    bool LoadObjectField(GameObject& object, const std::string& key, const JsonValue& value, const std::string& path) {
        // Set before any codec runs, since DeferReference copies both.
        currentPath = path;
        currentField = key;
        if (key != "tag" && key != "active" && key != "position" && key != "rotation" && key != "scale") return false;
        try {
            if (key == "tag") {
                std::string tag;
                FieldCodec<std::string>::Load(tag, value, *this);
                object.SetTag(tag);
            } else if (key == "active") {
                bool active = true;
                FieldCodec<bool>::Load(active, value, *this);
                object.SetActive(active);
            } else {
                Vec3 v;
                FieldCodec<Vec3>::Load(v, value, *this);
                Transform& t = object.GetTransform();
                // All three are local to the parent, and rotation is read as three Euler angles,
                // not as a quaternion.
                if (key == "position") t.SetLocalPosition(v);
                else if (key == "rotation") t.SetLocalEulerAngles(v);
                else t.SetLocalScale(v);
            }
        } catch (const DataError& e) {
            Fail(e.line ? e.line : value.line, path, key, e.what());
        }
        return true;
    }

    void BuildComponent(const JsonValue& node, GameObject& object, const std::string& path) {
        currentPath = path;
        currentField = "components";
        if (!node.IsObject()) Fail(node.line, path, "components", "expected a component object");
        const JsonValue* typeValue = node.Find("type");
        if (!typeValue || !typeValue->IsString())
            Fail(node.line, path, "type", "every component needs a \"type\" string");
        const TypeInfo* type = world.Types().Find(typeValue->string);
        // A type that is registered but cannot be created is reported the same way as an unknown
        // one.
        if (!type || !type->CanCreate())
            Fail(typeValue->line, path, "type", fmt::format("unknown component type '{}'", typeValue->string));
        std::shared_ptr<Component> component = type->Create();
        // Attached before its fields load, so the component already belongs to its object when the
        // loaders run.
        object.Attach(component);
        LoadFields(*type, *component, node, path, expansion.Track(*component, {fileId, node.line}), true);
    }

    // Writes each member of the node into the component through the loader of the field it names.
    // It serves both component entries and overrides: skipType passes over the "type" key of an
    // entry, while in an override "type" is looked up like any other field.
    void LoadFields(const TypeInfo& type, Component& component, const JsonValue& node, const std::string& path,
                    std::size_t tracked, bool skipType) {
        for (const auto& [key, value] : node.members) {
            if (skipType && key == "type") continue;
            const std::string field = type.Name() + "." + key;
            currentPath = path;
            currentField = field;
            const FieldInfo* info = type.FindField(key);
            if (!info) Fail(value.line, path, field, fmt::format("'{}' has no field '{}'", type.Name(), key));
            try {
                info->load(component, value, *this);
            } catch (const DataError& e) {
                Fail(e.line ? e.line : value.line, path, field, e.what());
            }
            // Recorded only after the load succeeded, and under this file's id, so a later
            // complaint about an overridden value points at the file that holds the override.
            expansion.Wrote(tracked, *info, {fileId, value.line});
        }
    }

    // "overrides": {"child/path#Type": {fields}, "child/path": {object fields}}: sets values on
    // what the template built, below this object ("#Type" alone: a component of the object
    // itself). References in them resolve in this file, like every other value written here.
    void ApplyOverrides(const JsonValue& overrides, GameObject& object, const std::string& path) {
        if (!overrides.IsObject())
            Fail(overrides.line, path, "overrides", "expected an object of \"child/path#Type\": {fields} entries");
        for (const auto& [key, value] : overrides.members) {
            const std::size_t hash = key.find('#');
            // "Door/Lamp#Light" gives the path "Door/Lamp" and the type "Light"; "#Light" gives an
            // empty path and so targets the object itself; "Door" has no '#', and its value then
            // sets the object's own fields.
            const std::string childPath = key.substr(0, hash);
            GameObject* target = &object;
            if (!childPath.empty()) {
                Transform* t = object.GetTransform().Find(childPath);
                if (!t) Fail(value.line, path, "overrides", fmt::format("no object '{}' below '{}'", childPath, path));
                target = &t->GetGameObject();
            }
            const std::string targetPath = childPath.empty() ? path : path + "/" + childPath;
            if (!value.IsObject()) Fail(value.line, targetPath, "overrides", "expected an object of fields");
            if (hash == std::string::npos) {
                for (const auto& [field, fieldValue] : value.members)
                    if (!LoadObjectField(*target, field, fieldValue, targetPath))
                        Fail(fieldValue.line, targetPath, field,
                             "an override sets tag, active, position, rotation or scale; add objects in \"children\"");
                continue;
            }
            const std::string typeName = key.substr(hash + 1);
            Component* component = nullptr;
            // Takes the first component whose type name matches exactly. When an object has two of
            // one type, the second cannot be reached by an override.
            for (const auto& c : target->Components())
                if (c->Type().Name() == typeName) {
                    component = c.get();
                    break;
                }
            if (!component)
                Fail(value.line, targetPath, "overrides",
                     fmt::format("'{}' has no component '{}'", targetPath, typeName));
            // Find rather than Track, so that the writes join the entry the component got when the
            // template built it.
            LoadFields(component->Type(), *component, value, targetPath,
                       expansion.Find(*component, {fileId, value.line}), false);
        }
    }

    // Expands a template with a FileBuild of its own, so its references resolve among its own
    // objects only. The result becomes a child of parent, or a root of this file when parent is
    // null.
    GameObject& BuildNested(const JsonValue& nameValue, GameObject* parent, const std::string& path, int level) {
        if (!nameValue.IsString()) Fail(nameValue.line, path, "template", "expected a template name");
        // Without this check a template that contains itself would recurse until another limit
        // stopped it.
        if (templateDepth > kMaxTemplateNesting)
            FailLimit(nameValue.line, path,
                      fmt::format("templates nest more than {} deep (a template that contains itself?)",
                                  kMaxTemplateNesting));
        std::string error;
        // templ stays in scope for the whole expansion, because the inner build's postponed
        // references point into its JSON.
        auto templ = world.Assets().FindTemplate(nameValue.string, &error);
        if (!templ) Fail(nameValue.line, path, "template", error);
        // The inner build adds one level for its root, so passing level - 1 puts that root on the
        // level of the object it stands for: an object at level 3 passes 2, and the root comes out
        // at 3.
        FileBuild inner(world, expansion, templ->File(), templateDepth + 1, level - 1);
        expansion.chain.push_back(nameValue.string);
        try {
            GameObject& built = inner.BuildRoot(templ->Root());
            inner.ResolveReferences();
            expansion.chain.pop_back();
            // Linked only after the inner build is complete. Until then the new objects are
            // reachable through inner.roots alone.
            if (parent) built.GetTransform().SetParent(&parent->GetTransform(), false);
            else roots.push_back(&built);
            return built;
        } catch (const PlacedError& e) {
            expansion.chain.pop_back();
            // The inner roots have no parent yet, so discarding this file's roots later would not
            // reach them.
            for (GameObject* r : inner.roots) WorldInternal::DiscardStaged(world, *r);
            // A limit names the template chain itself; it is placed where this file uses it.
            if (e.limit) throw PlacedError{nameValue.line, path, "template", e.what, "", true};
            // Puts the inner place inside the message and reports it at the line that uses the
            // template. With templates inside templates this repeats at each level, so the text
            // leads from the outermost use down to the actual fault.
            Fail(nameValue.line, path, "template",
                 fmt::format("template '{}' failed: {}:{}: {}: {}{}", nameValue.string, inner.file, e.line,
                             e.objectPath, e.field.empty() ? "" : e.field + ": ", e.what));
        }
    }

    // Relies on the name tables filled by ResolveReferences. For "Door/Handle" it looks up the
    // roots named Door and tries each in file order until one has Handle below it, so a later Door
    // can match when the first has no Handle. For plain "Door" the first one wins.
    GameObject* FindByPath(const std::string& objectPath) const {
        const std::size_t slash = objectPath.find('/');
        const auto it = firstRootNamed.find(std::string_view(objectPath).substr(0, slash));
        if (it == firstRootNamed.end()) return nullptr;
        for (std::size_t i = it->second; i != kNoRoot; i = nextRootSameName[i]) {
            if (slash == std::string::npos) return roots[i];
            if (Transform* t = roots[i]->GetTransform().Find(objectPath.substr(slash + 1))) return &t->GetGameObject();
        }
        return nullptr;
    }

    int templateDepth;
    int baseLevel;
    std::vector<Deferred> deferred;
    static constexpr std::size_t kNoRoot = static_cast<std::size_t>(-1);
    // The views would dangle if a root were renamed or destroyed, so the table is rebuilt at each
    // ResolveReferences and must not be used after a rename.
    std::unordered_map<std::string_view, std::size_t> firstRootNamed;  // views of the roots' names
    std::vector<std::size_t> nextRootSameName;
    // Where the build stands now, kept up to date by the loading methods for DeferReference to
    // copy.
    std::string currentPath;
    std::string currentField;
};

// Gives text such as "level.json:12: Door/Handle: tag: ...". The file passed in applies unless the
// fault names another, as a failed check on a value from a nested template does.
std::string Format(const std::string& file, const PlacedError& e) {
    return fmt::format("{}:{}: {}: {}{}", e.file.empty() ? file : e.file, e.line,
                       e.objectPath.empty() ? "(file)" : e.objectPath, e.field.empty() ? "" : e.field + ": ", e.what);
}

// The component types' own checks, once the scene's references are resolved.
void RunChecks(const Expansion& expansion, const std::string& scene) {
    // Goes through components in the order they were recorded, and the first invalid field ends
    // the whole load.
    for (const Expansion::Built& b : expansion.built) {
        const TypeInfo& type = b.component->Type();
        if (!type.HasChecks()) continue;
        try {
            type.RunChecks(*b.component, scene);
        } catch (const InvalidField& e) {
            // At the value that set the field, or at the component's entry when data never did.
            const Expansion::Place* written = expansion.Written(b, e.field);
            const Expansion::Place& place = written ? *written : b.place;
            throw PlacedError{place.line, b.component->GetGameObject().Path(), type.Name() + "." + e.field,
                              e.what(),   expansion.files[place.file],         false};
        }
    }
}

// Lists reference fields that no data mentioned, whatever they hold now. A field written as null
// counts as written and is left out. WarnUnsetReferences looks at the actual values later.
std::vector<UnwrittenReferences> Unwritten(const Expansion& expansion) {
    std::vector<UnwrittenReferences> out;
    for (const Expansion::Built& b : expansion.built) {
        UnwrittenReferences entry{{}, {}};
        for (const FieldInfo& f : b.component->Type().Fields())
            if (f.unsetReference && !expansion.Written(b, f.name)) entry.fields.push_back(&f);
        if (entry.fields.empty()) continue;
        // Held weakly, because the component may be gone by the time the warnings are written.
        entry.component = b.component->weak_from_this();
        out.push_back(std::move(entry));
    }
    return out;
}

// Runs the build steps, then resolves references, then runs the checks, which need the references
// in place. Roots are copied to the result last, so a failed result has an error and no roots. A
// null scene, as for templates, skips the checks and the list of unwritten references.
BuildResult Finish(World& world, FileBuild& build, const std::function<void()>& steps, const std::string* scene) {
    BuildResult result;
    try {
        steps();
        build.ResolveReferences();
        if (scene) {
            RunChecks(build.expansion, *scene);
            result.unwritten = Unwritten(build.expansion);
        }
        result.roots = build.roots;
    } catch (const PlacedError& e) {
        for (GameObject* r : build.roots) WorldInternal::DiscardStaged(world, *r);
        result.error = Format(build.file, e);
    } catch (const std::exception& e) {
        for (GameObject* r : build.roots) WorldInternal::DiscardStaged(world, *r);
        result.error = fmt::format("{}: {}", build.file, e.what());
    }
    return result;
}

}  // namespace

// Tracking is off for a template on its own, so neither checks nor reports of unset references
// come from it. The root returned is still staged, and the caller has to commit it.
BuildResult BuildTemplate(World& world, const Template& templ) {
    Expansion expansion(world.LoadLimits(), false);
    FileBuild build(world, expansion, templ.File(), 0, 0);
    return Finish(
        world, build, [&] { build.BuildRoot(templ.Root()); }, nullptr);
}

BuildResult BuildScene(World& world, const std::string& file, const JsonValue& document) {
    // The file name without folder or extension, so "scenes/Harbor.json" becomes "Harbor".
    const std::string scene = std::filesystem::path(file).stem().string();
    Expansion expansion(world.LoadLimits(), true);
    FileBuild build(world, expansion, file, 0, 0);
    return Finish(
        world, build,
        [&] {
            if (!document.IsObject())
                build.Fail(document.line, "", "", "a scene file holds an object with \"objects\"");
            // "settings" is accepted here but not read, so that it does not count as an unknown
            // field.
            for (const auto& [key, value] : document.members)
                if (key != "objects" && key != "settings")
                    build.Fail(value.line, "", key, "unknown scene field (expected objects or settings)");
            const JsonValue* objects = document.Find("objects");
            if (!objects || !objects->IsArray())
                build.Fail(document.line, "", "objects", "expected an array of objects");
            // All roots are built before Finish resolves references, so an object may refer to a
            // root that comes after its own.
            for (const JsonValue& node : objects->items) build.BuildRoot(node);
        },
        &scene);
}

void WarnUnsetReferences(World& world, const std::string& scene, const BuildResult& built) {
    // One line per object, its components' fields in build order.
    std::vector<std::pair<GameObject*, std::string>> lines;
    // Maps each object to its position in lines, so components of one object share a line while
    // the lines keep the order in which objects were first met.
    std::unordered_map<const GameObject*, std::size_t> lineOf;
    for (const UnwrittenReferences& entry : built.unwritten) {
        // lock gives null for a component that no longer exists, and the cast passes that null on
        // to the check below. The shared pointer also keeps a live component in existence while
        // its fields are read.
        const auto object = entry.component.lock();
        const auto* component = dynamic_cast<const Component*>(object.get());
        if (!component || component->IsDestroyRequested()) continue;
        GameObject& owner = component->GetGameObject();
        for (const FieldInfo* f : entry.fields) {
            // Asks for the value as it is now: a reference filled by code since the build needs no
            // warning.
            if (!f->unsetReference(*component)) continue;
            const auto [it, added] = lineOf.emplace(&owner, lines.size());
            if (added) lines.push_back({&owner, ""});
            std::string& text = lines[it->second].second;
            text += (text.empty() ? "" : ", ") + component->Type().Name() + "." + f->name;
        }
    }
    for (const auto& [object, fields] : lines)
        world.Log().Warning(
            "LoadScene '{}': '{}' has references that no data sets (null leaves one empty on purpose): {}", scene,
            object->Path(), fields);
}

}  // namespace engine
