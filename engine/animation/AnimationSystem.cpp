/*
 * Steps the animation components once per frame and supplies the clips and controllers they play.
 * The constructor registers a loader for each of the two asset kinds; a loader tries the shared
 * store first, then reads and parses the file and shares the result. CreateStateBehaviour turns a
 * controller's behaviour entry into a configured instance through the registered factories, and
 * HoldsHere uses it to try a shared controller against this World. Animate walks the two component
 * lists by index; while it does, Remove blanks slots instead of erasing them, and the blanks are
 * squeezed out at the end.
 */
#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// State behaviours live in controller files, so they may name assets but never scene objects.
class AssetOnlyContext final : public LoadContext {
public:
    explicit AssetOnlyContext(AssetDatabase& assets) : assets(assets) {}
    // Throws at once instead of deferring, so a scene reference in a behaviour's settings is
    // reported with the line it stands on.
    void DeferReference(const JsonValue& value, Assign) override {
        throw DataError(value.line, "a state behaviour cannot refer to scene objects");
    }
    // Turns a failed lookup into a DataError at the name's line, so Configure code never receives
    // a null asset from here.
    std::shared_ptr<const void> FindAsset(std::type_index kind, const JsonValue& name) override {
        std::string error;
        auto asset = assets.Find(kind, name.string, &error);
        if (!asset) throw DataError(name.line, error);
        return asset;
    }

private:
    AssetDatabase& assets;
};

// Does nothing for an item that is not in the list, so removing twice is harmless. Erasing during
// the step would shift later items down one index and the walk would miss one.
template <class T>
void Erase(std::vector<T*>& list, T& item, bool stepping, bool& needsCompaction) {
    auto it = std::find(list.begin(), list.end(), &item);
    if (it == list.end()) return;
    if (stepping) {
        *it = nullptr;  // the step is walking this list by index
        needsCompaction = true;
    } else {
        list.erase(it);
    }
}

}  // namespace

// The default for a behaviour without settings: its reader accepts no key, so anything besides
// "type" throws.
void StateMachineBehaviour::Configure(const JsonValue& settings, LoadContext&) {
    ReadSettings(settings, [](const std::string&, const JsonValue&) { return false; });
}

// Offers each member except "type" to `read`, which returns false for a key it does not know; that
// false becomes an error at the member's line, so a misspelt setting cannot pass unnoticed.
void StateMachineBehaviour::ReadSettings(const JsonValue& settings,
                                         const std::function<bool(const std::string&, const JsonValue&)>& read) {
    for (const auto& [key, value] : settings.members) {
        if (key == "type") continue;
        if (!read(key, value))
            throw DataError(value.line, fmt::format("this state behaviour has no setting \"{}\"", key));
    }
}

// The loaders registered here capture the asset database by reference, and the controller loader
// captures this system too, so they may run only while both exist.
AnimationSystem::AnimationSystem(World& world) : world(world) {
    AssetDatabase& assets = world.Assets();
    assets.RegisterKind<AnimationClip>("clip", [&assets](const std::string& name, std::string& error) {
        const std::string path = assets.PathOf("clips", name, ".json");
        // The kind is part of the key, which keeps clips and controllers apart in the one shared
        // store.
        const std::string key = "clip:" + path;
        if (auto shared = assets.FindShared<AnimationClip>(key)) return shared;
        std::string text;
        FileStamp stamp;
        if (!assets.ReadFile(path, text, error, &stamp)) {
            // The old text of `error` is formatted into the new message before the assignment
            // replaces it, so the read failure stays visible in the brackets.
            error = fmt::format("no clip named '{}' ({})", name, error);
            return std::shared_ptr<const AnimationClip>();
        }
        JsonParseResult parsed = ParseJson(text);
        if (!parsed.ok) {
            error = fmt::format("{}:{}: {}", path, parsed.errorLine, parsed.error);
            return std::shared_ptr<const AnimationClip>();
        }
        ClipLoadResult loaded = LoadClip(name, path, parsed.value);
        error = loaded.error;
        std::shared_ptr<const AnimationClip> clip = std::move(loaded.clip);
        // Only a clip that loaded is shared, together with the stamp taken when its file was read.
        if (clip) assets.Share(key, clip, {std::move(stamp)});
        return clip;
    });
    assets.RegisterKind<AnimatorController>(
        "animator controller", [this, &assets](const std::string& name, std::string& error) {
            const std::string path = assets.PathOf("animators", name, ".json");
            const std::string key = "animator controller:" + path;
            // A shared controller that does not hold here is passed over, and the file is loaded
            // again with this World's assets and behaviours.
            if (auto shared = assets.FindShared<AnimatorController>(key); shared && HoldsHere(*shared)) return shared;
            std::string text;
            FileStamp stamp;
            if (!assets.ReadFile(path, text, error, &stamp)) {
                error = fmt::format("no animator controller named '{}' ({})", name, error);
                return std::shared_ptr<const AnimatorController>();
            }
            JsonParseResult parsed = ParseJson(text);
            if (!parsed.ok) {
                error = fmt::format("{}:{}: {}", path, parsed.errorLine, parsed.error);
                return std::shared_ptr<const AnimatorController>();
            }
            ControllerLoadResult loaded = LoadController(name, path, parsed.value, assets, *this);
            error = loaded.error;
            std::shared_ptr<const AnimatorController> controller = std::move(loaded.controller);
            if (controller) assets.Share(key, controller, {std::move(stamp)});
            return controller;
        });
    animators.reserve(64);
    animations.reserve(64);
}

AnimationSystem::~AnimationSystem() = default;

// A controller from the shared store was checked against another World: it holds here only if
// each of its states' clips is the clip this World finds by that name (not one added in code
// under it), and each state behaviour is one this World registers, with settings it accepts.
bool AnimationSystem::HoldsHere(const AnimatorController& controller) {
    for (const AnimatorLayer& layer : controller.layers)
        for (const AnimatorState& state : layer.states) {
            // Compares pointers, not contents: a different clip object under the same name is
            // enough to refuse the controller. States without a clip pass.
            if (state.clip && world.Assets().Find<AnimationClip>(state.clip->Name()) != state.clip) return false;
            for (const StateHookSpec& hook : state.behaviours) {
                if (!HasStateBehaviour(hook.type)) return false;
                try {
                    // The instance is dropped at once; what matters is whether making it throws.
                    // Only DataError counts as a refusal, and other exceptions go on to the
                    // caller.
                    CreateStateBehaviour(hook);
                } catch (const DataError&) {
                    return false;
                }
            }
        }
    return true;
}

void AnimationSystem::RegisterStateBehaviour(std::string name, StateBehaviourFactory factory) {
    // Replacing in place keeps each name in the list once, so the first match in
    // CreateStateBehaviour is the only one.
    for (auto& [existing, f] : hookTypes)
        if (existing == name) {
            f = std::move(factory);
            return;
        }
    hookTypes.emplace_back(std::move(name), std::move(factory));
}

bool AnimationSystem::HasStateBehaviour(std::string_view name) const {
    return std::any_of(hookTypes.begin(), hookTypes.end(), [&](const auto& entry) { return entry.first == name; });
}

std::unique_ptr<StateMachineBehaviour> AnimationSystem::CreateStateBehaviour(const StateHookSpec& entry) {
    for (const auto& [name, factory] : hookTypes) {
        if (name != entry.type) continue;
        // An empty factory and a factory that returns null end in the same DataError.
        std::unique_ptr<StateMachineBehaviour> hook = factory ? factory() : nullptr;
        if (!hook)
            throw DataError(entry.settings.line, fmt::format("state behaviour \"{}\" could not be made", entry.type));
        // The context lives on the stack for this one call, so a behaviour must not keep a
        // reference to it after Configure.
        AssetOnlyContext context(world.Assets());
        hook->Configure(entry.settings, context);
        return hook;
    }
    throw DataError(entry.settings.line, fmt::format("no state behaviour type \"{}\" is registered", entry.type));
}

void AnimationSystem::Add(Animator& animator) {
    // The search keeps a component from being listed, and so stepped, twice.
    if (std::find(animators.begin(), animators.end(), &animator) == animators.end()) animators.push_back(&animator);
}
void AnimationSystem::Remove(Animator& animator) { Erase(animators, animator, stepping, needsCompaction); }
void AnimationSystem::Add(Animation& animation) {
    if (std::find(animations.begin(), animations.end(), &animation) == animations.end())
        animations.push_back(&animation);
}
void AnimationSystem::Remove(Animation& animation) { Erase(animations, animation, stepping, needsCompaction); }

// Skips blanked slots, so the count is also right when asked for during the step.
std::size_t AnimationSystem::LiveCount() const {
    return std::count_if(animators.begin(), animators.end(), [](auto* a) { return a != nullptr; }) +
           std::count_if(animations.begin(), animations.end(), [](auto* a) { return a != nullptr; });
}

void AnimationSystem::Animate(float dt) {
    if (dt <= 0.0f) return;  // a time scale of 0 freezes poses, events and hooks alike
    stepping = true;
    // Components enabled during the step join next frame.
    const std::size_t animatorCount = animators.size();
    // The slot is read afresh on each turn, so a component removed by an earlier one in the same
    // step is skipped. Additions may reallocate the vector, which an index survives and an
    // iterator would not.
    for (std::size_t i = 0; i < animatorCount; ++i)
        if (Animator* a = animators[i]) world.Guarded(a, "animation step", [&] { a->Step(dt); });
    const std::size_t animationCount = animations.size();
    for (std::size_t i = 0; i < animationCount; ++i)
        if (Animation* a = animations[i]) world.Guarded(a, "animation step", [&] { a->Step(dt); });
    stepping = false;
    // One flag serves both lists, so both are compacted; the remaining components keep their
    // order.
    if (needsCompaction) {
        std::erase(animators, nullptr);
        std::erase(animations, nullptr);
        needsCompaction = false;
    }
}

}  // namespace engine
