#pragma once
// A button whose click calls operations, named in the data, on target objects' behaviours.
#include <string>
#include <vector>

#include "engine/core/FieldCodec.h"
#include "engine/ui/UiControl.h"

namespace engine {

// One entry of a button's onClick list. In data:
//   {"target": "GameManager", "operation": "Restart"}
//   {"target": "Player#PlayerHealth", "operation": "TakeDamage", "argument": 10}
// The operation is resolved when the file loads: a target with no behaviour listing it, or an
// argument that does not fit the operation, is a load error.
struct ButtonBinding {
    Ref<GameObject> target;
    std::string operation;
    OperationArg argument;
    // Resolved: the behaviour that lists `operation`, and the entry itself.
    Ref<Component> behaviour;
    const OperationInfo* resolved = nullptr;
};

// Resolves `binding.operation` on `target` (on its behaviour of type `behaviourType` when not
// empty); false with a message when it cannot.
bool BindOperation(ButtonBinding& binding, GameObject& target, const std::string& behaviourType, std::string& error);

template <>
struct FieldCodec<ButtonBinding> {
    static constexpr const char* kName = "button binding {target, operation, argument}";
    static void Load(ButtonBinding& out, const JsonValue& v, LoadContext& context);
    static std::string Dump(const ButtonBinding& b);
    static void Clear(ButtonBinding& b) {
        b.target.Reset();
        b.behaviour.Reset();
    }
};

class Button final : public UiControl {
    ENGINE_REFLECT()
public:
    bool interactable = true;
    std::vector<ButtonBinding> onClick;

    // Calls every bound operation in order, each guarded as a "button press": a missing target
    // logs one error and the rest still run.
    void Click();
    // Binds an operation from code; false (and `error` set) when the target has none by that name.
    bool AddListener(GameObject& target, const std::string& operation, OperationArg argument = {},
                     std::string* error = nullptr);
    int ClickCount() const { return clicks; }

protected:
    void PointerUp(int id, Vec2 position, bool over) override;

private:
    int clicks = 0;
};

}  // namespace engine
