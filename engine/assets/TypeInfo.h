#pragma once
// The reflection list of a component type: its fields and operations, declared once.
//
// That one list loads scenes and templates, binds buttons, animation events and timers to
// operations by name, and dumps an object for debugging.
//
//   const engine::TypeInfo& DamageZone::Reflect() {
//       static const auto info = engine::TypeInfo::For<DamageZone>("DamageZone")
//           .Field("radius", &DamageZone::radius)
//           .Operation("SetArmed", &DamageZone::SetArmed);
//       return info;
//   }
#include <fmt/format.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/assets/LoadContext.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/data/DataError.h"
#include "engine/data/Json.h"
#include "engine/math/Math.h"

namespace engine {

class TypeInfo;

// Declares the reflection list and the virtual that returns it, in a component's class body.
#define ENGINE_REFLECT()                           \
public:                                            \
    static const ::engine::TypeInfo& Reflect();    \
    const ::engine::TypeInfo& Type() const override { return Reflect(); }

using OperationArg = std::variant<std::monostate, int, float, bool, std::string>;

struct FieldInfo {
    std::string name;
    std::string typeName;  // for messages and dumps
    // Reads the field from data; throws DataError on a value of the wrong kind.
    std::function<void(Component&, const JsonValue&, LoadContext&)> load;
    std::function<std::string(const Component&)> dump;
    // Empties the references the field holds; null when it holds none.
    std::function<void(Component&)> clearReferences;
    // Whether the field holds no object or component reference at all; null for fields that
    // cannot hold one. After a scene loads, such a field that no data wrote is reported.
    std::function<bool(const Component&)> unsetReference;
};

struct OperationInfo {
    enum class Arg { None, Int, Float, Bool, String };
    std::string name;
    Arg arg = Arg::None;
    std::function<void(Component&, const OperationArg&)> call;
};

// Reading a value of type T from data; specialise for new field types.
template <class T, class Enable = void>
struct FieldCodec;

[[noreturn]] void ThrowWrongKind(const JsonValue& value, const char* expected);

// Reads a number into a float or double field; throws DataError when it is not finite in that type.
template <class T>
void LoadFinite(T& out, const JsonValue& v) {
    if (!v.IsNumber()) ThrowWrongKind(v, "number");
    if (!ToFinite(v, out))
        throw DataError(v.line, fmt::format("{} is outside the range of a {} (largest {})", NumberText(v),
                                            sizeof(T) == sizeof(float) ? "float" : "double", std::numeric_limits<T>::max()));
}

template <>
struct FieldCodec<bool> {
    static constexpr const char* kName = "bool";
    static void Load(bool& out, const JsonValue& v, LoadContext&) {
        if (!v.IsBool()) ThrowWrongKind(v, kName);
        out = v.boolean;
    }
    static std::string Dump(const bool& v) { return v ? "true" : "false"; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr const char* kName = "integer";
    static void Load(T& out, const JsonValue& v, LoadContext&) {
        if (!v.IsNumber() || !v.integer) ThrowWrongKind(v, kName);
        if (!ToInteger(v, out))
            throw DataError(v.line, fmt::format("{} is outside the field's range ({} to {})", NumberText(v),
                                                +std::numeric_limits<T>::min(), +std::numeric_limits<T>::max()));
    }
    static std::string Dump(const T& v) { return fmt::format("{}", v); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr const char* kName = "number";
    static void Load(T& out, const JsonValue& v, LoadContext&) { LoadFinite(out, v); }
    static std::string Dump(const T& v) { return fmt::format("{}", v); }
};

template <>
struct FieldCodec<std::string> {
    static constexpr const char* kName = "string";
    static void Load(std::string& out, const JsonValue& v, LoadContext&) {
        if (!v.IsString()) ThrowWrongKind(v, kName);
        out = v.string;
    }
    static std::string Dump(const std::string& v) { return fmt::format("\"{}\"", v); }
};

// Vectors are arrays of N numbers; a quaternion is written as euler angles [x, y, z] in degrees.
template <int N>
void LoadNumbers(float* out, const JsonValue& v, const char* name) {
    if (!v.IsArray() || v.items.size() != N) ThrowWrongKind(v, name);
    for (int i = 0; i < N; ++i) {
        LoadFinite(out[i], v.items[i]);
    }
}

template <>
struct FieldCodec<Vec2> {
    static constexpr const char* kName = "array of 2 numbers";
    static void Load(Vec2& out, const JsonValue& v, LoadContext&) { LoadNumbers<2>(&out.x, v, kName); }
    static std::string Dump(const Vec2& v) { return fmt::format("[{}, {}]", v.x, v.y); }
};
template <>
struct FieldCodec<Vec3> {
    static constexpr const char* kName = "array of 3 numbers";
    static void Load(Vec3& out, const JsonValue& v, LoadContext&) { LoadNumbers<3>(&out.x, v, kName); }
    static std::string Dump(const Vec3& v) { return fmt::format("[{}, {}, {}]", v.x, v.y, v.z); }
};
template <>
struct FieldCodec<Vec4> {
    static constexpr const char* kName = "array of 4 numbers";
    static void Load(Vec4& out, const JsonValue& v, LoadContext&) { LoadNumbers<4>(&out.x, v, kName); }
    static std::string Dump(const Vec4& v) { return fmt::format("[{}, {}, {}, {}]", v.x, v.y, v.z, v.w); }
};
template <>
struct FieldCodec<Quat> {
    static constexpr const char* kName = "euler angles [x, y, z]";
    static void Load(Quat& out, const JsonValue& v, LoadContext&) {
        Vec3 e;
        LoadNumbers<3>(&e.x, v, kName);
        out = math::Euler(e);
    }
    static std::string Dump(const Quat& q) { return FieldCodec<Vec3>::Dump(math::EulerAngles(q)); }
};

// Finds the component a "Path#Type" reference names on `target`; throws DataError if absent.
Component& ResolveComponent(GameObject& target, const std::string& componentType, const std::type_info& wanted,
                            const char* wantedName, int line,
                            const std::function<bool(const Component&)>& isWanted);

template <class T>
struct FieldCodec<Ref<T>> {
    static constexpr const char* kName = "reference";
    static void Load(Ref<T>& out, const JsonValue& v, LoadContext& context) {
        out = nullptr;
        if (v.IsNull()) return;
        if (!v.IsString()) ThrowWrongKind(v, "object path or null");
        const int line = v.line;
        context.DeferReference(v, [&out, line](GameObject& target, const std::string& componentType) {
            if constexpr (std::is_same_v<T, GameObject>) {
                if (!componentType.empty()) throw DataError(line, "expected an object path without '#'");
                out = Ref<GameObject>(&target);
            } else {
                Component& c = ResolveComponent(target, componentType, typeid(T), typeid(T).name(), line,
                                                [](const Component& k) { return dynamic_cast<const T*>(&k) != nullptr; });
                out = Ref<T>(static_cast<T*>(&c));
            }
        });
    }
    static std::string Dump(const Ref<T>& r) {
        if (r.IsEmpty()) return "null";
        if constexpr (std::is_same_v<T, GameObject>) return fmt::format("\"{}\"", r.Get()->Name());
        else return fmt::format("\"{}#{}\"", r.Get()->Name(), typeid(T).name());
    }
    static void Clear(Ref<T>& r) { r.Reset(); }
    static bool Unset(const Ref<T>& r) { return r.IsEmpty(); }
};

// Assets (templates, clips, meshes, controllers) are shared, immutable and named.
template <class A>
struct FieldCodec<std::shared_ptr<const A>> {
    static constexpr const char* kName = "asset name";
    static void Load(std::shared_ptr<const A>& out, const JsonValue& v, LoadContext& context) {
        out = nullptr;
        if (v.IsNull()) return;
        if (!v.IsString()) ThrowWrongKind(v, "asset name or null");
        out = std::static_pointer_cast<const A>(context.FindAsset(typeid(A), v));
    }
    static std::string Dump(const std::shared_ptr<const A>& a) { return a ? fmt::format("\"{}\"", a->Name()) : "null"; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr const char* kName = "array";
    static void Load(std::vector<T>& out, const JsonValue& v, LoadContext& context) {
        if (!v.IsArray()) ThrowWrongKind(v, kName);
        out.clear();
        out.resize(v.items.size());  // sized once: deferred references keep element addresses
        for (std::size_t i = 0; i < v.items.size(); ++i) FieldCodec<T>::Load(out[i], v.items[i], context);
    }
    static std::string Dump(const std::vector<T>& list) {
        std::string s = "[";
        for (std::size_t i = 0; i < list.size(); ++i) s += (i ? ", " : "") + FieldCodec<T>::Dump(list[i]);
        return s + "]";
    }
    static void Clear(std::vector<T>& list) {
        if constexpr (requires(T& t) { FieldCodec<T>::Clear(t); })
            for (T& t : list) FieldCodec<T>::Clear(t);
    }
    static bool Unset(const std::vector<T>& list)
        requires requires(const T& t) { FieldCodec<T>::Unset(t); }
    {
        return list.empty();
    }
};

// Enums are written by name; specialise EnumNames<E> with a static array of {value, "Name"}.
template <class E>
struct EnumNames;

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* kName = "name";
    static void Load(E& out, const JsonValue& v, LoadContext&) {
        if (!v.IsString()) ThrowWrongKind(v, "name");
        for (const auto& [value, name] : EnumNames<E>::kNames)
            if (v.string == name) {
                out = value;
                return;
            }
        std::string known;
        for (const auto& entry : EnumNames<E>::kNames) known += (known.empty() ? "" : ", ") + std::string(entry.second);
        throw DataError(v.line, fmt::format("unknown name \"{}\" (expected one of {})", v.string, known));
    }
    static std::string Dump(const E& e) {
        for (const auto& [value, name] : EnumNames<E>::kNames)
            if (value == e) return name;
        return "?";
    }
};

class TypeInfo {
public:
    template <class T>
    static TypeInfo For(std::string name) {
        TypeInfo info;
        info.name = std::move(name);
        info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.create = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
        return info;
    }

    // Takes the base type's fields, operations and checks first.
    TypeInfo& Inherit(const TypeInfo& base) {
        fields.insert(fields.begin(), base.fields.begin(), base.fields.end());
        operations.insert(operations.begin(), base.operations.begin(), base.operations.end());
        checks.insert(checks.begin(), base.checks.begin(), base.checks.end());
        return *this;
    }

    // A check of a component's loaded values, run by the loader for every component a scene
    // file builds (its templates' included) once the file's references are resolved, with the
    // scene's name. It refuses the scene by throwing InvalidField, which the loader places.
    // Components made in code are never checked.
    template <class C>
    TypeInfo& Check(void (*check)(const C&, const std::string& scene)) {
        checks.push_back([check](const Component& c, const std::string& scene) { check(static_cast<const C&>(c), scene); });
        return *this;
    }

    template <class C, class M>
    TypeInfo& Field(std::string fieldName, M C::*member) {
        using Codec = FieldCodec<M>;
        FieldInfo f;
        f.name = std::move(fieldName);
        f.typeName = Codec::kName;
        f.load = [member](Component& c, const JsonValue& v, LoadContext& ctx) {
            Codec::Load(static_cast<C&>(c).*member, v, ctx);
        };
        f.dump = [member](const Component& c) { return Codec::Dump(static_cast<const C&>(c).*member); };
        if constexpr (requires(M& m) { Codec::Clear(m); })
            f.clearReferences = [member](Component& c) { Codec::Clear(static_cast<C&>(c).*member); };
        if constexpr (requires(const M& m) { Codec::Unset(m); })
            f.unsetReference = [member](const Component& c) { return Codec::Unset(static_cast<const C&>(c).*member); };
        fields.push_back(std::move(f));
        return *this;
    }

    // A field read and written through accessors (for state that must react when set).
    template <class C, class V>
    TypeInfo& Property(std::string fieldName, V (C::*getter)() const, void (C::*setter)(V)) {
        using Value = std::remove_cvref_t<V>;
        using Codec = FieldCodec<Value>;
        FieldInfo f;
        f.name = std::move(fieldName);
        f.typeName = Codec::kName;
        f.load = [getter, setter](Component& c, const JsonValue& v, LoadContext& ctx) {
            Value value = (static_cast<const C&>(c).*getter)();
            Codec::Load(value, v, ctx);
            (static_cast<C&>(c).*setter)(value);
        };
        f.dump = [getter](const Component& c) { return Codec::Dump((static_cast<const C&>(c).*getter)()); };
        fields.push_back(std::move(f));
        return *this;
    }

    template <class C>
    TypeInfo& Operation(std::string opName, void (C::*fn)()) {
        OperationInfo op;
        op.name = std::move(opName);
        op.call = [fn](Component& c, const OperationArg&) { (static_cast<C&>(c).*fn)(); };
        operations.push_back(std::move(op));
        return *this;
    }
    template <class C, class A>
    TypeInfo& Operation(std::string opName, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        OperationInfo op;
        op.name = std::move(opName);
        if constexpr (std::is_same_v<Arg, bool>) op.arg = OperationInfo::Arg::Bool;
        else if constexpr (std::is_integral_v<Arg>) op.arg = OperationInfo::Arg::Int;
        else if constexpr (std::is_floating_point_v<Arg>) op.arg = OperationInfo::Arg::Float;
        else op.arg = OperationInfo::Arg::String;
        op.call = [fn](Component& c, const OperationArg& a) {
            if constexpr (std::is_same_v<Arg, bool>) (static_cast<C&>(c).*fn)(std::holds_alternative<bool>(a) && std::get<bool>(a));
            else if constexpr (std::is_integral_v<Arg>) (static_cast<C&>(c).*fn)(std::holds_alternative<int>(a) ? std::get<int>(a) : 0);
            else if constexpr (std::is_floating_point_v<Arg>) (static_cast<C&>(c).*fn)(std::holds_alternative<float>(a) ? std::get<float>(a) : 0.0f);
            else (static_cast<C&>(c).*fn)(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : std::string());
        };
        operations.push_back(std::move(op));
        return *this;
    }

    const std::string& Name() const { return name; }
    const std::vector<FieldInfo>& Fields() const { return fields; }
    const std::vector<OperationInfo>& Operations() const { return operations; }
    const FieldInfo* FindField(const std::string& fieldName) const;
    const OperationInfo* FindOperation(const std::string& opName) const;
    bool CanCreate() const { return static_cast<bool>(create); }
    std::shared_ptr<Component> Create() const { return create ? create() : nullptr; }
    bool IsInstance(const Component& c) const { return isInstance(c); }

    // Empties every reference field of `component` (a destroyed component must not keep others alive).
    void ClearReferences(Component& component) const;
    bool HasChecks() const { return !checks.empty(); }
    // Runs the checks in order; the first refusal throws InvalidField.
    void RunChecks(const Component& component, const std::string& scene) const {
        for (const auto& check : checks) check(component, scene);
    }
    // "name: value" lines, one per field.
    std::string Dump(const Component& component) const;

private:
    std::string name;
    std::function<std::shared_ptr<Component>()> create;
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<std::function<void(const Component&, const std::string&)>> checks;
};

// Every component type that data may name, by name.
class TypeRegistry {
public:
    void Register(const TypeInfo& type);
    const TypeInfo* Find(const std::string& name) const;
    const std::vector<const TypeInfo*>& All() const { return types; }

private:
    std::vector<const TypeInfo*> types;
};

// Calls `operation` on the first behaviour of `object` whose type lists it; false if none does.
bool CallOperation(GameObject& object, const std::string& operation, const OperationArg& arg = {});

}  // namespace engine
