#include "engine/assets/SceneLoader.h"

#include <fmt/format.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/DataError.h"
#include "engine/assets/Template.h"
#include "engine/assets/TypeInfo.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// A fault with the place it was found.
struct PlacedError {
    int line;
    std::string objectPath;
    std::string field;
    std::string what;
};

class FileBuild final : public LoadContext {
public:
    FileBuild(World& world, std::string file, int depth) : world(world), file(std::move(file)), depth(depth) {}

    GameObject& BuildObject(const JsonValue& node, GameObject* parent, const std::string& parentPath) {
        if (!node.IsObject()) Fail(node.line, parentPath, "", fmt::format("expected an object, found {}", ToString(node.kind)));
        const JsonValue* nameValue = node.Find("name");
        if (!nameValue || !nameValue->IsString() || nameValue->string.empty())
            Fail(node.line, parentPath, "name", "every object needs a non-empty \"name\" string");
        const std::string path = parentPath.empty() ? nameValue->string : parentPath + "/" + nameValue->string;

        GameObject* object = nullptr;
        if (const JsonValue* templ = node.Find("template")) {
            object = &BuildNested(*templ, parent, path);
            object->SetName(nameValue->string);
        } else {
            object = &world.CreateStaged(nameValue->string, parent);
            if (!parent) roots.push_back(object);
        }
        for (const auto& [key, value] : node.members) {
            currentPath = path;
            currentField = key;
            if (key == "name" || key == "template" || key == "components" || key == "children") continue;
            try {
                if (key == "tag") {
                    std::string tag;
                    FieldCodec<std::string>::Load(tag, value, *this);
                    object->SetTag(tag);
                } else if (key == "active") {
                    bool active = true;
                    FieldCodec<bool>::Load(active, value, *this);
                    object->SetActive(active);
                } else if (key == "position" || key == "rotation" || key == "scale") {
                    Vec3 v;
                    FieldCodec<Vec3>::Load(v, value, *this);
                    Transform& t = object->GetTransform();
                    if (key == "position") t.SetLocalPosition(v);
                    else if (key == "rotation") t.SetLocalEulerAngles(v);
                    else t.SetLocalScale(v);
                } else {
                    Fail(value.line, path, key, "unknown object field (expected name, tag, active, position, rotation, scale, template, components or children)");
                }
            } catch (const DataError& e) {
                Fail(e.line ? e.line : value.line, path, key, e.what());
            }
        }
        if (const JsonValue* components = node.Find("components")) {
            if (!components->IsArray()) Fail(components->line, path, "components", "expected an array of components");
            for (const JsonValue& c : components->items) BuildComponent(c, *object, path);
        }
        if (const JsonValue* children = node.Find("children")) {
            if (!children->IsArray()) Fail(children->line, path, "children", "expected an array of objects");
            for (const JsonValue& c : children->items) BuildObject(c, object, path);
        }
        return *object;
    }

    void ResolveReferences() {
        for (const Deferred& d : deferred) {
            const std::string& text = d.value->string;
            const std::size_t hash = text.find('#');
            const std::string objectPath = text.substr(0, hash);
            const std::string componentType = hash == std::string::npos ? std::string() : text.substr(hash + 1);
            GameObject* target = FindByPath(objectPath);
            if (!target) Fail(d.value->line, d.objectPath, d.field, fmt::format("no object '{}' in this file", objectPath));
            try {
                d.assign(*target, componentType);
            } catch (const DataError& e) {
                Fail(e.line ? e.line : d.value->line, d.objectPath, d.field, e.what());
            }
        }
        deferred.clear();
    }

    void DeferReference(const JsonValue& value, Assign assign) override {
        deferred.push_back({&value, std::move(assign), currentPath, currentField});
    }

    std::shared_ptr<const void> FindAsset(std::type_index kind, const JsonValue& name) override {
        std::string error;
        auto asset = world.Assets().Find(kind, name.string, &error);
        if (!asset) throw DataError(name.line, error);
        return asset;
    }

    [[noreturn]] void Fail(int line, const std::string& path, const std::string& field, const std::string& what) {
        throw PlacedError{line, path, field, what};
    }

    World& world;
    std::string file;
    int depth;
    std::vector<GameObject*> roots;

private:
    struct Deferred {
        const JsonValue* value;
        Assign assign;
        std::string objectPath;
        std::string field;
    };

    void BuildComponent(const JsonValue& node, GameObject& object, const std::string& path) {
        currentPath = path;
        currentField = "components";
        if (!node.IsObject()) Fail(node.line, path, "components", "expected a component object");
        const JsonValue* typeValue = node.Find("type");
        if (!typeValue || !typeValue->IsString()) Fail(node.line, path, "type", "every component needs a \"type\" string");
        const TypeInfo* type = world.Types().Find(typeValue->string);
        if (!type || !type->CanCreate())
            Fail(typeValue->line, path, "type", fmt::format("unknown component type '{}'", typeValue->string));
        std::shared_ptr<Component> component = type->Create();
        object.Attach(component);
        for (const auto& [key, value] : node.members) {
            if (key == "type") continue;
            const std::string field = type->Name() + "." + key;
            currentField = field;
            const FieldInfo* info = type->FindField(key);
            if (!info) Fail(value.line, path, field, fmt::format("'{}' has no field '{}'", type->Name(), key));
            try {
                info->load(*component, value, *this);
            } catch (const DataError& e) {
                Fail(e.line ? e.line : value.line, path, field, e.what());
            }
        }
    }

    GameObject& BuildNested(const JsonValue& nameValue, GameObject* parent, const std::string& path) {
        if (!nameValue.IsString()) Fail(nameValue.line, path, "template", "expected a template name");
        if (depth > 16) Fail(nameValue.line, path, "template", "templates nest more than 16 deep (a template that contains itself?)");
        std::string error;
        auto templ = world.Assets().FindTemplate(nameValue.string, &error);
        if (!templ) Fail(nameValue.line, path, "template", error);
        FileBuild inner(world, templ->File(), depth + 1);
        try {
            GameObject& built = inner.BuildObject(templ->Root(), nullptr, "");
            inner.ResolveReferences();
            if (parent) built.GetTransform().SetParent(&parent->GetTransform(), false);
            else roots.push_back(&built);
            return built;
        } catch (const PlacedError& e) {
            for (GameObject* r : inner.roots) world.DiscardStaged(*r);
            Fail(nameValue.line, path, "template",
                 fmt::format("template '{}' failed: {}:{}: {}: {}{}", nameValue.string, inner.file, e.line, e.objectPath,
                             e.field.empty() ? "" : e.field + ": ", e.what));
        }
    }

    GameObject* FindByPath(const std::string& objectPath) const {
        const std::size_t slash = objectPath.find('/');
        const std::string rootName = objectPath.substr(0, slash);
        for (GameObject* r : roots) {
            if (r->Name() != rootName) continue;
            if (slash == std::string::npos) return r;
            if (Transform* t = r->GetTransform().Find(objectPath.substr(slash + 1))) return &t->GetGameObject();
        }
        return nullptr;
    }

    std::vector<Deferred> deferred;
    std::string currentPath;
    std::string currentField;
};

std::string Format(const std::string& file, const PlacedError& e) {
    return fmt::format("{}:{}: {}: {}{}", file, e.line, e.objectPath.empty() ? "(file)" : e.objectPath,
                       e.field.empty() ? "" : e.field + ": ", e.what);
}

BuildResult Finish(World& world, FileBuild& build, const std::function<void()>& steps) {
    BuildResult result;
    try {
        steps();
        build.ResolveReferences();
        result.roots = build.roots;
    } catch (const PlacedError& e) {
        for (GameObject* r : build.roots) world.DiscardStaged(*r);
        result.error = Format(build.file, e);
    } catch (const std::exception& e) {
        for (GameObject* r : build.roots) world.DiscardStaged(*r);
        result.error = fmt::format("{}: {}", build.file, e.what());
    }
    return result;
}

}  // namespace

BuildResult BuildTemplate(World& world, const Template& templ) {
    FileBuild build(world, templ.File(), 0);
    return Finish(world, build, [&] { build.BuildObject(templ.Root(), nullptr, ""); });
}

BuildResult BuildScene(World& world, const std::string& file, const JsonValue& document) {
    FileBuild build(world, file, 0);
    return Finish(world, build, [&] {
        if (!document.IsObject()) build.Fail(document.line, "", "", "a scene file holds an object with \"objects\"");
        for (const auto& [key, value] : document.members)
            if (key != "objects" && key != "settings")
                build.Fail(value.line, "", key, "unknown scene field (expected objects or settings)");
        const JsonValue* objects = document.Find("objects");
        if (!objects || !objects->IsArray()) build.Fail(document.line, "", "objects", "expected an array of objects");
        for (const JsonValue& node : objects->items) build.BuildObject(node, nullptr, "");
    });
}

}  // namespace engine
