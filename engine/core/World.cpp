// The World: one running game and its frame loop. Sections, in order:
//   construction, teardown, subsystems
//   The frame: hook dispatch bits, Frame (the ten steps), RunFor, the start queue
//   Errors: Guard and the one-line report
//   Objects: staging, Commit, creation, waking, activation, lookups by tag and path
//   Templates: Instantiate
//   Routines and timers
//   Destruction: requests, the end-of-frame pass, scene-load teardown
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Subsystem.h"
#include "engine/core/TypeInfo.h"

namespace engine {
namespace {
constexpr int kMaxTimerCatchUp = 64;  // a timer faster than the frame fires at most this often per frame
}  // namespace

// The World's constructor and destructor build and drop its services: they are the composition
// root (engine/services/WorldServices.cpp). What core does at teardown is here.
void World::TearDown() {
    // Objects first: their hooks may still use services.
    for (auto& slot : routines)
        if (slot.handle) slot.handle.destroy();
    routines.clear();
    timers.clear();
    std::vector<GameObject*> roots;
    for (const auto& o : objects)
        if (!o->GetTransform().Parent()) roots.push_back(o.get());
    for (GameObject* r : roots) DestroyNow(*r);
    objects.clear();
    tagIndexStale = true;
    for (Subsystem* s : subsystems) s->EndOfFrame();
}

void World::AddSubsystem(Subsystem& subsystem) { subsystems.push_back(&subsystem); }
Subsystem& World::AddSubsystem(std::unique_ptr<Subsystem> owned) {
    Subsystem& added = *ownedSubsystems.emplace_back(std::move(owned));
    AddSubsystem(added);
    return added;
}
void World::RemoveSubsystem(Subsystem& subsystem) {
    subsystems.erase(std::remove(subsystems.begin(), subsystems.end(), &subsystem), subsystems.end());
}

// --- The frame -----------------------------------------------------------------------------

namespace {
constexpr std::uint8_t kUpdateBit = 1, kFixedUpdateBit = 2, kLateUpdateBit = 4;
}

template <class Hook>
void World::Dispatch(std::uint8_t hookBit, const char* name, Hook hook) {
    if (BitCount(hookBit) == 0) return;       // most behaviours have no FixedUpdate or LateUpdate
    const std::size_t n = behaviours.size();  // behaviours added during the pass have not started
    std::size_t i = 0;
    // The try sits outside the hot loop and re-enters it after a fault, so the loop stays tight.
    while (i < n) {
        try {
            for (; i < n; ++i) {
                if (!(dispatchBits[i] & hookBit)) continue;
                Behaviour* b = behaviours[i];
                hook(*b);  // a base hook clears its own bit (Behaviour::StopWanting)
            }
        } catch (const std::exception& e) {
            ReportError(behaviours[i], name, e);
            ++i;
        }
    }
}

void World::RefreshDispatch(Component& c) {
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (!b || b->dispatchIndex >= behaviours.size() || behaviours[b->dispatchIndex] != b) return;
    std::uint8_t bits = 0;
    if (b->live && b->started && !b->IsDestroyed()) {
        if (b->wantsUpdate) bits |= kUpdateBit;
        if (b->wantsFixedUpdate) bits |= kFixedUpdateBit;
        if (b->wantsLateUpdate) bits |= kLateUpdateBit;
    }
    SetDispatchBits(b->dispatchIndex, bits);
}

void World::HookUnused(Behaviour& behaviour) {
    RefreshDispatch(behaviour);
    listsNeedCompaction = true;
}

void World::SetDispatchBits(std::size_t index, std::uint8_t bits) {
    const std::uint8_t old = dispatchBits[index];
    for (int k = 0; k < 3; ++k) dispatchCounts[k] += ((bits >> k) & 1) - ((old >> k) & 1);
    dispatchBits[index] = bits;
}

int World::BitCount(std::uint8_t hookBit) const {
    return dispatchCounts[hookBit == kUpdateBit ? 0 : hookBit == kFixedUpdateBit ? 1 : 2];
}

void World::Frame(double realDelta) {
    // The window lost focus since the last frame: the game pauses before this frame's time runs.
    if (application.focusLostPending) {
        application.focusLostPending = false;
        if (application.onFocusLost) Guard(nullptr, "focus lost", application.onFocusLost);
    }

    // 0. Bodies are brought up to their transforms (PhysicsWorld::BeforeFrame).
    for (Subsystem* s : subsystems) s->BeforeFrame();

    // 1. Time.
    ++time.frameCount;
    // Clocks sum the step in double: a float 1/60 summed six times would make 0.1000000089 s.
    const double unscaled = std::clamp(realDelta, 0.0, static_cast<double>(time.maximumDeltaTime));
    time.unscaledDeltaTime = static_cast<float>(unscaled);
    time.unscaledTime += unscaled;
    const double exactDelta = unscaled * static_cast<double>(std::max(0.0f, time.timeScale));
    const float delta = static_cast<float>(exactDelta);
    time.deltaTime = delta;
    time.time += exactDelta;

    // 2. Physics steps.
    if (delta > 0.0f && time.fixedDeltaTime > 0.0f) {
        fixedAccumulator += exactDelta;
        while (TimeReaches(fixedAccumulator, time.fixedDeltaTime)) {
            fixedAccumulator -= time.fixedDeltaTime;
            // Whatever was made live before this step starts before it is simulated, so physics
            // events never reach a behaviour whose Start has not run.
            RunStarts();
            time.inFixedStep = true;
            time.deltaTime = time.fixedDeltaTime;
            Dispatch(kFixedUpdateBit, "FixedUpdate", [](Behaviour& b) { b.FixedUpdate(); });
            for (Subsystem* s : subsystems) s->FixedStep(time.fixedDeltaTime);
            time.fixedTime += time.fixedDeltaTime;
            time.inFixedStep = false;
            time.deltaTime = delta;
        }
    }

    // 3. Input is latched.
    for (Subsystem* s : subsystems) s->LatchInput(time.unscaledTime);

    // 4. Start.
    RunStarts();

    // 5. Update.
    Dispatch(kUpdateBit, "Update", [](Behaviour& b) { b.Update(); });
    for (Subsystem* s : subsystems) s->AfterUpdate(delta);

    // 6. Routines and timers.
    RunRoutines();
    RunTimers();

    // 7. Animation.
    for (Subsystem* s : subsystems) s->Animate(delta);

    // 8. LateUpdate.
    Dispatch(kLateUpdateBit, "LateUpdate", [](Behaviour& b) { b.LateUpdate(); });
    for (Subsystem* s : subsystems) s->AfterLateUpdate(delta);

    // 9. Drawing happens in the client, between frames.

    // 10. End of frame.
    ProcessDestructions();
    for (Subsystem* s : subsystems) s->EndOfFrame();
    for (Subsystem* s : subsystems) s->AfterEndOfFrame();  // a pending scene load
}

void World::RunFor(double seconds, double step) {
    const auto frames = static_cast<long>(seconds / step + 0.5);
    for (long i = 0; i < frames; ++i) Frame(step);
}

void World::RunStarts() {
    // The queue and a spare take turns, so both keep their capacity and a frame that starts
    // something allocates nothing. A nested call (a hook that runs a frame) finds no spare.
    std::vector<Component*> due = std::move(startsDue);
    due.clear();
    due.swap(startQueue);  // components queued while starting begin next frame
    for (Component* c : due) {
        c->startQueued = false;
        // One whose destruction is already requested (say, from its own Awake) never starts.
        if (c->IsDestroyRequested() || (c->owner && c->owner->IsDestroyRequested())) continue;
        if (c->started || !c->live) continue;
        c->started = true;
        Guarded(c, "Start", [c] { c->Start(); });
        RefreshDispatch(*c);
    }
    due.clear();
    startsDue = std::move(due);
}

// --- Errors --------------------------------------------------------------------------------

void World::ReportError(const Component* component, const char* hook, const std::exception& e) {
    if (!component) {
        log.Error("{}: {}", hook, e.what());
        return;
    }
    const GameObject* owner = component->owner;
    log.Error("{}.{} on '{}': {}", component->Type().Name(), hook, owner ? owner->Path() : std::string("(destroyed)"),
              e.what());
}

bool World::Guard(const Component* component, const char* hook, const std::function<void()>& step) {
    return Guarded(component, hook, step);
}

// --- Objects -------------------------------------------------------------------------------

GameObject& World::CreateStaged(std::string name, GameObject* parent) {
    auto object = std::make_shared<GameObject>(*this, std::move(name));
    object->Attach(std::make_shared<Transform>());
    GameObject& ref = *object;
    // The staged tree is owned by its root's transform children until commit; keep roots alive here.
    ref.stagedSlot = stagedObjects.size();
    stagedObjects.push_back(std::move(object));
    if (parent) ref.transform->SetParent(parent->transform, false);
    return ref;
}

void World::Commit(GameObject& root) { Commit(std::vector<GameObject*>{&root}); }

void World::Commit(const std::vector<GameObject*>& roots) {
    for (GameObject* root : roots) {
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            const auto& kids = o->transform->Children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->GetGameObject());
            if (!o->staged) continue;
            objects.push_back(Unstage(*o));
            tagIndexStale = true;
            o->instanceId = nextInstanceId++;
            for (const auto& c : o->components) RegisterComponent(*c);
        }
    }
    for (GameObject* root : roots) {
        const Transform* parent = root->transform->Parent();
        SetActiveInHierarchy(*root, parent ? parent->GetGameObject().activeInHierarchy : true);
    }
}

std::shared_ptr<GameObject> World::Unstage(GameObject& object) {
    std::shared_ptr<GameObject> owned = std::move(stagedObjects[object.stagedSlot]);
    if (object.stagedSlot + 1 != stagedObjects.size()) {
        stagedObjects[object.stagedSlot] = std::move(stagedObjects.back());
        stagedObjects[object.stagedSlot]->stagedSlot = object.stagedSlot;
    }
    stagedObjects.pop_back();
    object.staged = false;
    return owned;
}

void World::DiscardStaged(GameObject& root) {
    std::vector<GameObject*> stack{&root};
    std::vector<GameObject*> tree;
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        tree.push_back(o);
        for (Transform* c : o->transform->Children()) stack.push_back(&c->GetGameObject());
    }
    for (GameObject* o : tree) {
        o->transform->parent = nullptr;
        o->transform->children.clear();
        o->destroyed = true;
        for (const auto& c : o->components) c->destroyed = true;
        o->ReleaseComponents();
    }
    for (GameObject* o : tree)
        if (o->staged) Unstage(*o);
}

GameObject& World::CreateObject(std::string name, GameObject* parent) {
    GameObject& o = CreateStaged(std::move(name), parent);
    Commit(o);
    return o;
}

void World::RegisterComponent(Component& c) {
    c.instanceId = nextInstanceId++;
    c.sequence = nextSequence++;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        b->dispatchIndex = static_cast<std::uint32_t>(behaviours.size());
        behaviours.push_back(b);
        dispatchBits.push_back(0);  // nothing runs before Start
    }
    // A component added to a live, active object wakes at once.
    if (c.owner && c.owner->activeInHierarchy) Wake(c);
}

void World::Wake(Component& c) {
    if (!c.awoken) {
        c.awoken = true;
        Guarded(&c, "Awake", [&c] { c.Awake(); });
    }
    if (!c.IsDestroyed() && c.owner && c.owner->activeInHierarchy && c.IsEnabled() && !c.live) Switch(c, true);
}

void World::Switch(Component& c, bool on) {
    c.live = on;
    RefreshDispatch(c);
    if (on) {
        Guarded(&c, "OnEnable", [&c] { c.OnEnable(); });
        if (!c.started && !c.startQueued) {
            c.startQueued = true;
            startQueue.push_back(&c);
        }
    } else {
        Guarded(&c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

void World::SetActiveInHierarchy(GameObject& o, bool parentActive) {
    const bool now = parentActive && o.activeSelf;
    if (now == o.activeInHierarchy) return;
    o.activeInHierarchy = now;
    const std::size_t n = o.components.size();
    for (std::size_t i = 0; i < n && i < o.components.size(); ++i) {
        Component& c = *o.components[i];
        if (c.IsDestroyed()) continue;
        if (now) Wake(c);
        else if (c.live) Switch(c, false);
    }
    // Copy: hooks above may reparent.
    const std::vector<Transform*> kids = o.transform->Children();
    for (Transform* child : kids)
        if (!child->IsDestroyed()) SetActiveInHierarchy(*child->owner, o.activeInHierarchy);
}

void World::ComponentSwitched(Component& c) {
    if (!c.owner || !c.owner->activeInHierarchy || c.IsDestroyed()) return;
    if (c.IsEnabled() && !c.live) Wake(c);
    else if (!c.IsEnabled() && c.live) Switch(c, false);
}

void World::DontDestroyOnLoad(GameObject& object) {
    object.CheckAlive("DontDestroyOnLoad");
    object.transform->Root().owner->surviveLoads = true;
}

const std::vector<GameObject*>* World::Tagged(const std::string& tag) const {
    if (tagIndexStale) {
        // Emptied, not dropped: the lists keep their room, so indexing again allocates nothing new.
        for (auto& [name, list] : tagIndex) list.clear();
        for (const auto& o : objects) tagIndex[o->tag].push_back(o.get());
        tagIndexStale = false;
    }
    const auto it = tagIndex.find(tag);
    return it == tagIndex.end() ? nullptr : &it->second;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    if (const std::vector<GameObject*>* tagged = Tagged(tag))
        for (GameObject* o : *tagged)
            if (o->activeInHierarchy && !o->IsDestroyed()) return o;
    return nullptr;
}

void World::FindObjectsWithTag(const std::string& tag, std::vector<GameObject*>& out) const {
    out.clear();
    if (const std::vector<GameObject*>* tagged = Tagged(tag))
        for (GameObject* o : *tagged)
            if (o->activeInHierarchy && !o->IsDestroyed()) out.push_back(o);
}

GameObject* World::Find(const std::string& path) const {
    const std::size_t slash = path.find('/');
    const std::string rootName = path.substr(0, slash);
    for (const auto& o : objects) {
        if (o->IsDestroyed() || o->transform->Parent() || o->name != rootName) continue;
        if (slash == std::string::npos) {
            if (o->activeInHierarchy) return o.get();
            continue;
        }
        if (Transform* t = o->transform->Find(path.substr(slash + 1)); t && t->owner->activeInHierarchy)
            return t->owner;
    }
    return nullptr;
}

// --- Routines and timers -------------------------------------------------------------------

void World::StartRoutine(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    h.promise().world = this;
    routines.push_back({h, &owner});
    ResumeRoutine(routines.size() - 1);
}

void World::ResumeRoutine(std::size_t index) {
    routines[index].running = true;
    Routine::Handle h = routines[index].handle;
    h.promise().waiting = Routine::promise_type::Waiting::Nothing;
    h.resume();
    RoutineSlot& slot = routines[index];  // the vector may have grown inside the step
    slot.running = false;
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& e) {
            ReportError(slot.owner, "routine", e);
        }
        slot.stopped = true;
    }
    if (h.done() || slot.stopped) {
        h.destroy();
        slot.handle = {};
    }
}

void World::RunRoutines() {
    const std::size_t n = routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& slot = routines[i];
        if (!slot.handle || slot.stopped) continue;
        const auto& p = slot.handle.promise();
        bool due = false;
        if (p.waiting == Routine::promise_type::Waiting::Frame) due = p.resumeFrame <= time.frameCount;
        else if (p.waiting == Routine::promise_type::Waiting::Time)
            due = time.deltaTime > 0.0f && TimeReaches(time.time, p.resumeAt);
        if (due) ResumeRoutine(i);
    }
    std::erase_if(routines, [](const RoutineSlot& s) { return !s.handle; });
}

void World::StopRoutines(const Behaviour& owner) {
    for (RoutineSlot& slot : routines) {
        if (slot.owner != &owner || !slot.handle) continue;
        slot.stopped = true;
        if (!slot.running) {
            slot.handle.destroy();
            slot.handle = {};
        }
    }
}

void World::AddTimer(Behaviour& owner, const std::string& name, float delay, float period, bool repeat) {
    const OperationInfo* op = owner.Type().FindOperation(name);
    if (!op) {
        log.Error("{} on '{}': no operation '{}' to invoke", owner.Type().Name(), owner.Name(), name);
        return;
    }
    timers.push_back({&owner, name, op, time.time + std::max(0.0f, delay), period, repeat});
}

void World::CancelTimers(const Behaviour& owner, const std::string* name) {
    for (TimerSlot& t : timers)
        if (t.owner == &owner && (!name || t.name == *name)) t.cancelled = true;
}

bool World::HasTimer(const Behaviour& owner, const std::string& name) const {
    return std::any_of(timers.begin(), timers.end(),
                       [&](const TimerSlot& t) { return t.owner == &owner && t.name == name && !t.cancelled; });
}

void World::RunTimers() {
    if (time.deltaTime <= 0.0f) return;
    const std::size_t n = timers.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (int fired = 0; fired < kMaxTimerCatchUp; ++fired) {
            TimerSlot& t = timers[i];
            if (t.cancelled || t.owner->IsDestroyed() || !TimeReaches(time.time, t.due)) break;
            if (t.repeat) t.due += std::max(t.period, 1e-4f);
            else t.cancelled = true;
            Behaviour* owner = t.owner;
            const OperationInfo* op = t.operation;
            Guarded(owner, t.name.c_str(), [owner, op] { op->call(*owner, {}); });
            if (timers[i].period <= 0.0f) break;
        }
    }
    std::erase_if(timers, [](const TimerSlot& t) { return t.cancelled; });
}

// --- Destruction ---------------------------------------------------------------------------

void World::Destroy(GameObject& object) {
    if (object.IsDestroyRequested()) return;
    object.destroyRequested = true;
    pendingObjectDestroys.push_back(&object);
}

void World::Destroy(Component& component) {
    if (component.IsDestroyRequested()) return;
    if (&component == component.owner->transform) {
        log.Error("Destroy: the transform of '{}' cannot be removed; destroy the object", component.Name());
        return;
    }
    component.destroyRequested = true;
    pendingComponentDestroys.push_back(&component);
}

void World::ProcessDestructions() {
    // Hooks may request more destructions; those go in this same pass.
    for (int pass = 0; pass < 16 && (!pendingObjectDestroys.empty() || !pendingComponentDestroys.empty()); ++pass) {
        std::vector<Component*> components;
        components.swap(pendingComponentDestroys);
        for (Component* c : components)
            if (!c->IsDestroyed()) DestroyComponentNow(*c);
        std::vector<GameObject*> objs;
        objs.swap(pendingObjectDestroys);
        for (GameObject* o : objs)
            if (!o->IsDestroyed()) DestroyNow(*o);
    }
    // A component made and destroyed before its start step leaves the queue while its object
    // still holds it; the queue's raw pointer would otherwise outlive it.
    std::erase_if(startQueue, [](const Component* c) { return c->IsDestroyed(); });
    if (listsNeedCompaction) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < behaviours.size(); ++i) {
            Behaviour* b = behaviours[i];
            if (b->IsDestroyed() || !(b->wantsUpdate || b->wantsFixedUpdate || b->wantsLateUpdate)) continue;
            b->dispatchIndex = static_cast<std::uint32_t>(kept);
            behaviours[kept] = b;
            dispatchBits[kept] = dispatchBits[i];
            ++kept;
        }
        behaviours.resize(kept);
        dispatchBits.resize(kept);
        std::erase_if(objects, [](const auto& o) { return o->IsDestroyed(); });
        tagIndexStale = true;
        listsNeedCompaction = false;
    }
    destroyedThisFrame.clear();  // freed now, unless a Ref still holds one
}

void World::DestroyComponentNow(Component& c) {
    if (c.startQueued) std::erase(startQueue, &c);  // it may be freed below, before the start step
    if (c.live) Switch(c, false);
    if (c.awoken) Guarded(&c, "OnDestroy", [&c] { c.OnDestroy(); });
    c.destroyed = true;
    RefreshDispatch(c);
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        StopRoutines(*b);
        CancelTimers(*b, nullptr);
    }
    c.Type().ClearReferences(c);
    if (GameObject* o = c.owner) {
        auto keep = std::find_if(o->components.begin(), o->components.end(),
                                 [&](const auto& p) { return p.get() == &c; });
        // The dispatch arrays still point at it until they are compacted below.
        destroyedThisFrame.push_back(*keep);
        o->components.erase(keep);
        c.owner = nullptr;
    }
    listsNeedCompaction = true;
}

void World::DestroyNow(GameObject& root) {
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->IsDestroyed()) continue;
        tree.push_back(o);
        for (Transform* c : o->transform->Children()) stack.push_back(c->owner);
    }
    for (GameObject* o : tree) {
        o->destroyRequested = true;
        for (std::size_t i = 0; i < o->components.size(); ++i)
            if (o->components[i]->live) Switch(*o->components[i], false);
    }
    for (GameObject* o : tree)
        for (std::size_t i = 0; i < o->components.size(); ++i) {
            Component& c = *o->components[i];
            if (c.awoken && !c.IsDestroyed()) Guarded(&c, "OnDestroy", [&c] { c.OnDestroy(); });
        }
    if (Transform* parent = root.transform->parent; parent && !parent->IsDestroyed())
        std::erase(parent->children, root.transform);
    for (GameObject* o : tree) {
        for (const auto& c : o->components) {
            c->destroyed = true;
            RefreshDispatch(*c);
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                StopRoutines(*b);
                CancelTimers(*b, nullptr);
            }
            c->Type().ClearReferences(*c);
        }
        o->destroyed = true;
        o->activeInHierarchy = false;
        o->transform->parent = nullptr;
        o->transform->children.clear();
    }
    // Components stay with their object, so a Ref to a destroyed object keeps its components'
    // data; their reflected references were emptied above, which is what breaks cycles.
    listsNeedCompaction = true;
}

void World::DestroyAllForSceneLoad() {
    std::vector<GameObject*> roots;
    for (const auto& o : objects)
        if (!o->IsDestroyed() && !o->transform->Parent() && !o->surviveLoads) roots.push_back(o.get());
    for (GameObject* r : roots) DestroyNow(*r);
    ProcessDestructions();
}

void World::NotifySceneLoaded(const std::string& name) {
    for (Subsystem* s : subsystems) s->SceneLoaded(name);
}

}  // namespace engine
