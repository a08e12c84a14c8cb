/*
 * Turns the manifolds Bullet holds after a step into trigger and collision calls on behaviours.
 * Collect groups manifold points into one contact per collider pair and manifold, then compares
 * the sorted pairs with those of the step before. Deliver walks that result and calls the hooks
 * through Send, which uses a list of receivers looked up when a collider first needs it in a step.
 * Collect must run once per step and before Deliver: a second Collect would compare the step with
 * itself and lose its entries and exits.
 */
#include "engine/physics/ContactEvents.h"

#include <algorithm>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BulletBridge.h"

namespace engine {

// The body's object wins over the collider's, so a hit on a child part answers with the object
// that moves. With no rigidbody, collider must be set.
GameObject& Collision::GetGameObject() const {
    return rigidbody ? rigidbody->GetGameObject() : collider->GetGameObject();
}

void ContactEvents::Collect(const btCollisionDispatcher& dispatcher) {
    contacts.clear();
    points.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        if (count == 0) continue;
        // A manifold between compounds mixes their parts' pairs: sort its points by pair first.
        const std::size_t firstContact = contacts.size();
        // Most objects hold one collider: resolve those once per manifold, not once per point.
        ColliderProxy* soloA = Solo(m->getBody0());
        ColliderProxy* soloB = Solo(m->getBody1());
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderProxy* a = soloA ? soloA : PartOf(m->getBody0(), pt.m_index0);
            ColliderProxy* b = soloB ? soloB : PartOf(m->getBody1(), pt.m_index1);
            // PartOf gives null for a body without parts, and a collider makes no pair with
            // itself.
            if (!a || !b || a == b) continue;
            // Bullet's normal points from body 1 toward body 0; ours toward the lower id.
            btVector3 normal = pt.m_normalWorldOnB;
            if (a->id > b->id) {
                std::swap(a, b);
                normal = -normal;
            }
            // The search starts at this manifold's first contact, so a pair met again in another
            // manifold gets a second Contact with an equal key; Deliver joins the two.
            auto found = std::find_if(contacts.begin() + static_cast<std::ptrdiff_t>(firstContact), contacts.end(),
                                      [&](const Contact& c) { return c.a == a && c.b == b; });
            if (found == contacts.end()) {
                // The generations are noted now because a hook may switch a collider off and on
                // before its turn comes; Send compares them then.
                contacts.push_back(
                    {PairKey{a->id, b->id, a->trigger || b->trigger}, a, b, 0, 0, a->generation, b->generation});
                found = contacts.end() - 1;
            }
            // A contact's points must stay one unbroken run. With X holding points 0 and 1 and Y
            // holding point 2, another point for X finds 0 + 2 != 3 and is dropped.
            if (found->count == 0) found->first = static_cast<std::uint32_t>(points.size());
            else if (found->first + found->count != points.size())
                continue;  // its run is closed; four points are plenty
            // The position lies midway between the two surfaces: heights 0 and -0.02 give -0.01.
            points.push_back({FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), FromBt(normal),
                              pt.getDistance()});
            ++found->count;
        }
    }
    std::sort(contacts.begin(), contacts.end(), [](const Contact& x, const Contact& y) { return x.key < y.key; });

    exits.clear();
    // binary_search puts the bare key on either side of the comparison, so the lambda tells by
    // type which argument it is.
    auto inContacts = [this](const PairKey& k) {
        return std::binary_search(contacts.begin(), contacts.end(), k, [](const auto& x, const auto& y) {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, PairKey>) return x < y.key;
            else return x.key < y;
        });
    };
    // Entries and exits are judged against the old previousPairs, so both loops must finish before
    // it is refilled. The trigger flag is part of the key: a solid pair that turns into a trigger
    // counts as a new entry.
    for (Contact& c : contacts) c.entered = !std::binary_search(previousPairs.begin(), previousPairs.end(), c.key);
    for (const PairKey& k : previousPairs)
        if (k.trigger && !inContacts(k)) exits.push_back(k);
    // Equal keys are adjacent after the sort, so comparing with the last one stored leaves one key
    // per pair, in the order the next step's searches need.
    previousPairs.clear();
    for (const Contact& c : contacts)
        if (previousPairs.empty() || !(previousPairs.back() == c.key)) previousPairs.push_back(c.key);
}

void ContactEvents::Reserve(std::size_t bodies) {
    // Per body, above what a pack of enemies that the crowd keeps apart touches (a fraction of a
    // pair a body); a pile of bodies pushing each other grows them once, by doubling.
    constexpr std::size_t kContactsPerBody = 16;
    constexpr std::size_t kPointsPerBody = 32;
    constexpr std::size_t kReceiversPerBody = 4;
    auto room = [](auto& list, std::size_t wanted) {
        // At least doubling keeps bodies added one by one from reallocating each time: with room
        // for 160 contacts, an eleventh body wants 176 and gets 320, enough for twenty.
        if (list.capacity() < wanted) list.reserve(std::max(wanted, 2 * list.capacity()));
    };
    room(contacts, bodies * kContactsPerBody);
    room(previousPairs, bodies * kContactsPerBody);
    room(exits, bodies * kContactsPerBody / 4);
    room(points, bodies * kPointsPerBody);
    room(receivers, bodies * kReceiversPerBody);
}

void ContactEvents::ReportPools(PoolReport& out) const {
    out.push_back({"contacts", contacts.size(), contacts.capacity()});
    out.push_back({"contact points", points.size(), points.capacity()});
    out.push_back({"previous step's pairs", previousPairs.size(), previousPairs.capacity()});
    out.push_back({"trigger exits", exits.size(), exits.capacity()});
    out.push_back({"event receivers", receivers.size(), receivers.capacity()});
}

// Appends this collider's run to the shared list and keeps it as an offset and a length, which
// still hold when the vector grows.
void ContactEvents::FindReceivers(ColliderProxy& self) {
    self.receiversStep = step;
    self.receiversFirst = static_cast<std::uint32_t>(receivers.size());
    // Colliders are behaviours with no event hooks of their own (their classes are final).
    auto take = [this](const GameObject& object) {
        for (const auto& component : object.Components())
            if (auto* b = dynamic_cast<Behaviour*>(component.get()); b && !dynamic_cast<Collider*>(b))
                receivers.push_back(b);
    };
    const GameObject& object = self.collider->GetGameObject();
    take(object);
    // A part of a compound body also reports to the body's object.
    if (Rigidbody* rb = self.attached; rb && !rb->IsDestroyed() && &rb->GetGameObject() != &object)
        take(rb->GetGameObject());
    self.receiversCount = static_cast<std::uint32_t>(receivers.size()) - self.receiversFirst;
}

// Calls one hook on the receivers of self, unless the collider left the world after generation was
// read. Park raises the generation, so even a quick off and on is noticed.
template <class Call>
void ContactEvents::Send(ColliderProxy& self, std::uint32_t generation, const char* hook, Call call) {
    // Switched off by an earlier event of this step (and perhaps on again: a new placing).
    if (self.collider->proxy != &self || self.generation != generation) return;
    // Unpark resets receiversStep to 0 while step is at least 1 here, so a collider put back is
    // looked up afresh.
    if (self.receiversStep != step) FindReceivers(self);
    for (std::uint32_t i = 0; i < self.receiversCount; ++i) {
        Behaviour* b = receivers[self.receiversFirst + i];
        // Asked before each call, since an earlier hook may have disabled this behaviour.
        if (b->IsActiveAndEnabled()) world.Guarded(b, hook, [&] { call(*b); });
    }
}

// Sends one pair's event to both sides, merging the contacts in [first, end), which must share a
// key.
void ContactEvents::SendCollision(std::size_t first, std::size_t end, bool enter) {
    const Contact& contact = contacts[first];
    // Sync stores this velocity before the solver changes it, so the event tells the speed of the
    // impact and not what is left of it. A collider with no body in the world counts as still.
    auto velocityOf = [](const ColliderProxy& p) {
        return p.attached && p.attached->proxy ? FromBt(p.attached->proxy->preStepVelocity) : Vec3(0.0f);
    };
    const Vec3 va = velocityOf(*contact.a), vb = velocityOf(*contact.b);
    for (int side = 0; side < 2; ++side) {
        ColliderProxy& self = side == 0 ? *contact.a : *contact.b;
        const std::uint32_t generation = side == 0 ? contact.generationA : contact.generationB;
        const ColliderProxy& other = side == 0 ? *contact.b : *contact.a;
        if (self.receiversStep != step) FindReceivers(self);
        if (self.receiversCount == 0) continue;  // nobody listens: skip building the event
        Collision collision;
        collision.collider = other.collider;
        collision.rigidbody = other.attached;
        // Other minus self: with a moving at 3 along x and b still, a is told -3 and b is told +3.
        collision.relativeVelocity = side == 0 ? vb - va : va - vb;
        for (std::size_t c = first; c < end; ++c)
            for (std::uint32_t i = 0; i < contacts[c].count && collision.contactCount < Collision::kMaxContacts; ++i) {
                ContactPoint cp = points[contacts[c].first + i];
                // Stored normals point toward a; flipped for b, they point toward the receiver on
                // either side.
                if (side == 1) cp.normal = -cp.normal;
                collision.contacts[static_cast<std::size_t>(collision.contactCount++)] = cp;
            }
        if (enter) Send(self, generation, "OnCollisionEnter", [&](Behaviour& b) { b.OnCollisionEnter(collision); });
        else Send(self, generation, "OnCollisionStay", [&](Behaviour& b) { b.OnCollisionStay(collision); });
    }
}

void ContactEvents::Deliver() {
    // A new step number outdates the receiver runs kept in the proxies, whose offsets mean nothing
    // once the list is cleared. The two lines belong together.
    ++step;
    receivers.clear();
    // Runs of equal keys are one pair split over several manifolds.
    auto runEnd = [this](std::size_t i) {
        // For keys K, K, L the runs end at 2 and 3.
        std::size_t j = i + 1;
        while (j < contacts.size() && contacts[j].key == contacts[i].key) ++j;
        return j;
    };
    for (std::size_t i = 0; i < contacts.size(); i = runEnd(i)) {
        const Contact& c = contacts[i];
        // Trigger pairs have no stay event. The first contact of a run speaks for the rest, as
        // equal keys share one entered value.
        if (!c.key.trigger || !c.entered) continue;
        Send(*c.a, c.generationA, "OnTriggerEnter", [&](Behaviour& b) { b.OnTriggerEnter(*c.b->collider); });
        Send(*c.b, c.generationB, "OnTriggerEnter", [&](Behaviour& b) { b.OnTriggerEnter(*c.a->collider); });
    }
    for (const PairKey& k : exits) {
        // Only pairs that parted while both stayed in the world; a switched-off side reports nothing.
        auto a = colliderById.find(k.a);
        auto b = colliderById.find(k.b);
        if (a == colliderById.end() || b == colliderById.end()) continue;
        Collider& ca = *a->second->collider;
        Collider& cb = *b->second->collider;
        Send(*a->second, a->second->generation, "OnTriggerExit", [&](Behaviour& x) { x.OnTriggerExit(cb); });
        Send(*b->second, b->second->generation, "OnTriggerExit", [&](Behaviour& x) { x.OnTriggerExit(ca); });
    }
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0, end = 0; i < contacts.size(); i = end) {
            end = runEnd(i);
            const bool enter = pass == 0;
            if (!contacts[i].key.trigger && contacts[i].entered == enter) SendCollision(i, end, enter);
        }
}

}  // namespace engine
