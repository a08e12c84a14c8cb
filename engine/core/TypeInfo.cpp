/*
 * Looks up reflected fields, operations and types by name with linear scans in list order, where
 * the first match wins and a miss gives null or false.
 */
#include "engine/core/TypeInfo.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"

namespace engine {

const FieldInfo* TypeInfo::FindField(const std::string& fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(const std::string& opName) const {
    for (const OperationInfo& op : operations)
        if (op.name == opName) return &op;
    return nullptr;
}

void TypeInfo::ClearReferences(Component& component) const {
    for (const FieldInfo& f : fields)
        if (f.clearReferences) f.clearReferences(component);
}

std::string TypeInfo::Dump(const Component& component) const {
    std::string out;
    for (const FieldInfo& f : fields) out += fmt::format("{}: {}\n", f.name, f.dump(component));
    return out;
}

void TypeRegistry::Register(const TypeInfo& type) {
    for (const TypeInfo*& t : types)
        if (t->Name() == type.Name()) {
            // Registering a name again replaces the entry in its place, so names stay unique and
            // the order holds. Only the address is kept: the TypeInfo must outlive the registry.
            t = &type;
            return;
        }
    types.push_back(&type);
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    for (const TypeInfo* t : types)
        if (t->Name() == name) return t;
    return nullptr;
}

bool CallOperation(GameObject& object, const std::string& operation, const OperationArg& arg) {
    for (const auto& c : object.Components()) {
        if (const OperationInfo* op = c->Type().FindOperation(operation)) {
            // True means an operation was found and called; an argument of another kind still
            // counts, with the operation receiving zero, false or empty text.
            op->call(*c, arg);
            return true;
        }
    }
    return false;
}

}  // namespace engine
