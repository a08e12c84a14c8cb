/*
 * Turns JSON values into typed fields and fields back into text, with one specialisation per type
 * picked at compile time. Loaders test the kind of a value before its range or name, and failures
 * throw with the value's line. Plain values are stored at once, while a reference is handed to the
 * LoadContext with a callback that fills the field once its target is known, using
 * ResolveComponent for components. Lists call the codec of their element type, so they nest and
 * follow whichever path the element takes.
 */
#pragma once
// Reading each field type of a reflection list from data: FieldCodec<T> gives its kind's name,
// Load (throws DataError, with the line, on a value of the wrong kind or out of range) and Dump,
// and for references Clear and Unset. Specialise it for a new field type; name an enum's values
// with EnumNames<E>.
#include <fmt/format.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/DataError.h"
#include "engine/data/Json.h"
#include "engine/math/Math.h"

namespace engine {

// Does not return, so a loader can call it as a guard and carry on knowing the kind is right.
[[noreturn]] void ThrowWrongKind(const JsonValue& value, const char* expected);

// Reads a number into a float or double field; throws DataError when it is not finite in that type.
template <class T>
void LoadFinite(T& out, const JsonValue& v) {
    if (!v.IsNumber()) ThrowWrongKind(v, "number");
    if (!ToFinite(v, out))
        throw DataError(v.line,
                        fmt::format("{} is outside the range of a {} (largest {})", NumberText(v),
                                    sizeof(T) == sizeof(float) ? "float" : "double", std::numeric_limits<T>::max()));
}

template <>
struct FieldCodec<bool> {
    static constexpr const char* kName = "bool";
    static void Load(bool& out, const JsonValue& v, LoadContext&) {
        // No conversion: the numbers 0 and 1 are refused.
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
        // Kind and range fail apart: 300 for an unsigned 8-bit field reports the range 0 to 255.
        // The unary plus widens char-sized limits to int, so that they print as numbers.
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
    // The length must match exactly. The pointer is to the first member, so the N floats must lie
    // side by side in order; if a later number fails, those before it are already stored.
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
        // Read into a temporary, so a bad angle leaves the quaternion as it was.
        Vec3 e;
        LoadNumbers<3>(&e.x, v, kName);
        out = math::Euler(e);
    }
    // The angles may differ from those loaded, since several triples describe the same rotation.
    static std::string Dump(const Quat& q) { return FieldCodec<Vec3>::Dump(math::EulerAngles(q)); }
};

// Finds the component a "Path#Type" reference names on `target`; throws DataError if absent.
Component& ResolveComponent(GameObject& target, const std::string& componentType, const std::type_info& wanted,
                            const char* wantedName, int line, const std::function<bool(const Component&)>& isWanted);

template <class T>
struct FieldCodec<Ref<T>> {
    static constexpr const char* kName = "reference";
    static void Load(Ref<T>& out, const JsonValue& v, LoadContext& context) {
        // Emptied first, so null, a value of the wrong kind or a reference never resolved leaves
        // no old target behind.
        out = nullptr;
        if (v.IsNull()) return;
        if (!v.IsString()) ThrowWrongKind(v, "object path or null");
        const int line = v.line;
        // The callback may run after Load has returned. It holds the field by reference, so the
        // field must not move or die before then, and the line by value for its own errors.
        context.DeferReference(v, [&out, line](GameObject& target, const std::string& componentType) {
            if constexpr (std::is_same_v<T, GameObject>) {
                // A GameObject reference names the object alone; a part after '#' would choose a
                // component.
                if (!componentType.empty()) throw DataError(line, "expected an object path without '#'");
                out = Ref<GameObject>(&target);
            } else {
                // The dynamic_cast also accepts classes derived from T, and since only a component
                // that passed it is returned, the static_cast below needs no check.
                Component& c = ResolveComponent(
                    target, componentType, typeid(T), typeid(T).name(), line,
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
        // This cast is unchecked: it relies on FindAsset returning an asset of the type it was
        // asked for.
        out = std::static_pointer_cast<const A>(context.FindAsset(typeid(A), v));
    }
    static std::string Dump(const std::shared_ptr<const A>& a) { return a ? fmt::format("\"{}\"", a->Name()) : "null"; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr const char* kName = "array";
    static void Load(std::vector<T>& out, const JsonValue& v, LoadContext& context) {
        if (!v.IsArray()) ThrowWrongKind(v, kName);
        // Clearing first makes resize build every element anew, so no earlier value survives.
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
        // Empties the references but keeps the length. Elements without a Clear, such as numbers,
        // are left alone, though a list of them still has this method.
        if constexpr (requires(T & t) { FieldCodec<T>::Clear(t); })
            for (T& t : list) FieldCodec<T>::Clear(t);
    }
    // Exists only when the elements have Unset, so code that tests for it can tell a list of
    // references from a list of numbers. Only the length counts: a list of empty references is not
    // unset.
    static bool Unset(const std::vector<T>& list) requires requires(const T& t) { FieldCodec<T>::Unset(t); }
    { return list.empty(); }
};

// Enums are written by name; specialise EnumNames<E> with a static array of {value, "Name"}.
template <class E>
struct EnumNames;

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* kName = "name";
    static void Load(E& out, const JsonValue& v, LoadContext&) {
        if (!v.IsString()) ThrowWrongKind(v, "name");
        // Exact, case-sensitive match. Two names may share one value: both load, and Dump writes
        // the one listed first.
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
        // A value outside the table still dumps, but Load refuses this text unless the table lists
        // it as a name.
        return "?";
    }
};

}  // namespace engine
