#pragma once
// The reflection list of a component type: its fields and operations, declared once.
//
// That one list loads scenes and templates, binds buttons, animation events and timers to
// operations by name, and dumps an object for debugging. A file that builds a list with fields
// includes engine/core/FieldCodec.h, which reads their values from data; one that only looks
// types, fields or operations up needs this header alone.
//
//   const engine::TypeInfo& DamageZone::Reflect() {
//       static const auto info = engine::TypeInfo::For<DamageZone>("DamageZone")
//           .Field("radius", &DamageZone::radius)
//           .Operation("SetArmed", &DamageZone::SetArmed);
//       return info;
//   }
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class GameObject;
class LoadContext;
class TypeInfo;
struct JsonValue;

// Declares the reflection list and the virtual that returns it, in a component's class body.
#define ENGINE_REFLECT()                        \
public:                                         \
    static const ::engine::TypeInfo& Reflect(); \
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

// Reading a value of type T from data (engine/core/FieldCodec.h); specialise for new field types.
template <class T, class Enable = void>
struct FieldCodec;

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
        checks.push_back(
            [check](const Component& c, const std::string& scene) { check(static_cast<const C&>(c), scene); });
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
        if constexpr (requires(M & m) { Codec::Clear(m); })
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
            if constexpr (std::is_same_v<Arg, bool>)
                (static_cast<C&>(c).*fn)(std::holds_alternative<bool>(a) && std::get<bool>(a));
            else if constexpr (std::is_integral_v<Arg>)
                (static_cast<C&>(c).*fn)(std::holds_alternative<int>(a) ? std::get<int>(a) : 0);
            else if constexpr (std::is_floating_point_v<Arg>)
                (static_cast<C&>(c).*fn)(std::holds_alternative<float>(a) ? std::get<float>(a) : 0.0f);
            else
                (static_cast<C&>(c).*fn)(std::holds_alternative<std::string>(a) ? std::get<std::string>(a)
                                                                                : std::string());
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
