/*
 * Ties a button's clicks to operations on other objects' behaviours. A binding comes either from
 * data, where the codec reads the target, operation and argument and defers the lookup of the
 * target object, or from code through AddListener. Both paths end in BindOperation, which picks
 * the behaviour, checks the argument against what the operation takes and stores the result in the
 * binding. Click then walks the resolved list without searching by name again.
 */
#include "engine/ui/Button.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// Worded to follow "takes" in BindOperation's message, as in "X.Y takes an integer argument".
const char* ArgName(OperationInfo::Arg arg) {
    switch (arg) {
        case OperationInfo::Arg::None: return "no argument";
        case OperationInfo::Arg::Int: return "an integer argument";
        case OperationInfo::Arg::Float: return "a number argument";
        case OperationInfo::Arg::Bool: return "a bool argument";
        case OperationInfo::Arg::String: return "a string argument";
    }
    return "?";
}

// The argument as the operation takes it; false when it does not fit.
bool FitArgument(OperationArg& arg, OperationInfo::Arg wanted) {
    switch (wanted) {
        case OperationInfo::Arg::None: return std::holds_alternative<std::monostate>(arg);
        case OperationInfo::Arg::Int: return std::holds_alternative<int>(arg);
        case OperationInfo::Arg::Float:
            // A whole number given to a float operation arrives as an int, so it is widened in
            // place: 10 becomes 10.0f. Nothing is converted the other way, so 2.5 does not fit an
            // int operation.
            if (std::holds_alternative<int>(arg)) arg = static_cast<float>(std::get<int>(arg));
            return std::holds_alternative<float>(arg);
        case OperationInfo::Arg::Bool: return std::holds_alternative<bool>(arg);
        case OperationInfo::Arg::String: return std::holds_alternative<std::string>(arg);
    }
    return false;
}

}  // namespace

// Takes the first behaviour, in component order, that lists the operation. The target, behaviour
// and entry are written together, only on success, so a failed call leaves them as they were.
bool BindOperation(ButtonBinding& binding, GameObject& target, const std::string& behaviourType, std::string& error) {
    for (const auto& c : target.Components()) {
        if (!dynamic_cast<const Behaviour*>(c.get())) continue;
        if (!behaviourType.empty() && c->Type().Name() != behaviourType) continue;
        const OperationInfo* op = c->Type().FindOperation(binding.operation);
        if (!op) continue;
        // A mismatch ends the search at once, even if a later behaviour lists the same operation
        // name with a fitting argument.
        if (!FitArgument(binding.argument, op->arg)) {
            error = fmt::format("{}.{} takes {}", c->Type().Name(), op->name, ArgName(op->arg));
            return false;
        }
        binding.target = Ref<GameObject>(&target);
        binding.behaviour = Ref<Component>(c.get());
        binding.resolved = op;
        return true;
    }
    if (!behaviourType.empty())
        error = fmt::format("object '{}' has no behaviour '{}' with an operation '{}'", target.Name(), behaviourType,
                            binding.operation);
    else error = fmt::format("object '{}' has no behaviour with an operation '{}'", target.Name(), binding.operation);
    return false;
}

void FieldCodec<ButtonBinding>::Load(ButtonBinding& out, const JsonValue& v, LoadContext& context) {
    if (!v.IsObject()) ThrowWrongKind(v, kName);
    // Starts from defaults, so nothing of an earlier binding survives where a key is absent.
    out = ButtonBinding{};
    const JsonValue* target = nullptr;
    for (const auto& [key, value] : v.members) {
        if (key == "target") {
            if (!value.IsString()) ThrowWrongKind(value, "object path");
            target = &value;
        } else if (key == "operation") {
            if (!value.IsString() || value.string.empty()) ThrowWrongKind(value, "operation name");
            out.operation = value.string;
        } else if (key == "argument") {
            if (value.IsBool()) out.argument = value.boolean;
            else if (value.IsString()) out.argument = value.string;
            else if (value.IsNumber() && value.integer) {
                // Kept as an int so that it can fit an int operation; a float operation still
                // accepts it through FitArgument.
                int n = 0;
                FieldCodec<int>::Load(n, value, context);
                out.argument = n;
            } else if (value.IsNumber()) {
                float f = 0.0f;
                LoadFinite(f, value);
                out.argument = f;
            } else {
                ThrowWrongKind(value, "number, bool or string");
            }
        } else {
            throw DataError(value.line,
                            fmt::format("unknown button binding key '{}' (expected target, operation, argument)", key));
        }
    }
    if (!target) throw DataError(v.line, "a button binding needs a \"target\" object path");
    if (out.operation.empty()) throw DataError(v.line, "a button binding needs an \"operation\" name");
    // Copied so that an error raised in the deferred lookup still points at this binding.
    const int line = v.line;
    // The callback writes through a captured reference, so `out` must stay at the same address
    // until the lookup has run.
    context.DeferReference(*target, [&out, line](GameObject& object, const std::string& behaviourType) {
        std::string error;
        if (!BindOperation(out, object, behaviourType, error)) throw DataError(line, error);
    });
}

std::string FieldCodec<ButtonBinding>::Dump(const ButtonBinding& b) {
    return fmt::format("{{\"target\": {}, \"operation\": \"{}\"}}", FieldCodec<Ref<GameObject>>::Dump(b.target),
                       b.operation);
}

const TypeInfo& Button::Reflect() {
    static const auto info = TypeInfo::For<Button>("Button")
                                 .Inherit(Behaviour::Reflect())
                                 .Field("interactable", &Button::interactable)
                                 .Field("onClick", &Button::onClick);
    return info;
}

void Button::Click() {
    ++clicks;
    const std::size_t n = onClick.size();  // an operation may add listeners; they run next click
    // The second test covers an operation that removes listeners: with n = 3 and the list cut to 1
    // during the first call, the loop stops at i = 1.
    for (std::size_t i = 0; i < n && i < onClick.size(); ++i) {
        World().Guarded(this, "button press", [&] {
            const ButtonBinding& b = onClick[i];
            // An entry put in the list without BindOperation has a null `resolved` and takes this
            // path too.
            if (!b.resolved || !b.behaviour)
                throw MissingReference(fmt::format("the target of '{}' is missing or destroyed", b.operation));
            // Copies: the call may change this list.
            const OperationInfo* op = b.resolved;
            const Ref<Component> behaviour = b.behaviour;
            const OperationArg argument = b.argument;
            op->call(*behaviour, argument);
        });
    }
}

// Builds the binding aside and appends it only once it resolves, so a failure leaves onClick
// unchanged. The empty type name lets a behaviour of any type match.
bool Button::AddListener(GameObject& target, const std::string& operation, OperationArg argument, std::string* error) {
    ButtonBinding binding;
    binding.operation = operation;
    binding.argument = std::move(argument);
    std::string message;
    if (!BindOperation(binding, target, "", message)) {
        if (error) *error = message;
        return false;
    }
    onClick.push_back(std::move(binding));
    return true;
}

void Button::PointerUp(int, Vec2, bool over) {
    // A press released off the button is no click. The interactable and enabled checks are made
    // here, so calling Click directly skips them.
    if (over && interactable && IsActiveAndEnabled()) Click();
}

}  // namespace engine
