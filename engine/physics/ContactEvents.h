#pragma once
// Internal to engine/physics: one step's touching pairs, read from Bullet's manifolds, and the
// trigger and collision events they make.
//
// The order depends only on the colliders' instance ids, never on Bullet's manifold order: pairs
// are sorted by (lower id, higher id, trigger), and the events go out as trigger entries, trigger
// exits, collision entries, collision stays. Entries and exits compare with the previous step's
// pairs.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/PoolUse.h"
#include "engine/physics/Collision.h"

class btCollisionDispatcher;

namespace engine {

class Behaviour;
class World;
struct ColliderProxy;

class ContactEvents {
public:
    // `colliders` maps instance ids to the colliders in the physics world; exits look up both
    // sides there, so a side switched off since the last step reports nothing.
    ContactEvents(World& world, const std::unordered_map<std::uint64_t, ColliderProxy*>& colliders)
        : world(world), colliderById(colliders) {}

    // Reads the step's contacts from the manifolds, sorts them, and finds entries and exits.
    void Collect(const btCollisionDispatcher& dispatcher);
    // Sends what Collect found to the behaviours on each collider's object (and a compound
    // part's body object), each call guarded.
    void Deliver();

    std::size_t ContactCount() const { return contacts.size(); }  // pairs of the last step (per manifold)
    void ReportPools(PoolReport& out) const;
    // Room for the contacts of this many bodies, so a step's buffers meet a new high-water mark
    // when a body is added, not in the middle of play.
    void Reserve(std::size_t bodies);

private:
    struct PairKey {
        std::uint64_t a = 0, b = 0;  // collider ids, a < b
        bool trigger = false;
        friend auto operator<=>(const PairKey&, const PairKey&) = default;
    };
    struct Contact {
        PairKey key;
        ColliderProxy* a = nullptr;
        ColliderProxy* b = nullptr;
        std::uint32_t first = 0;  // into points; normals point toward a
        std::uint32_t count = 0;
        std::uint32_t generationA = 0, generationB = 0;  // of the proxies when the step was read
        bool entered = false;
    };

    template <class Call>
    void Send(ColliderProxy& self, std::uint32_t generation, const char* hook, Call call);
    void SendCollision(std::size_t first, std::size_t end, bool enter);
    void FindReceivers(ColliderProxy& self);

    World& world;
    const std::unordered_map<std::uint64_t, ColliderProxy*>& colliderById;
    std::vector<Contact> contacts;  // this step's, sorted by key; a pair split over manifolds is adjacent
    std::vector<ContactPoint> points;
    std::vector<PairKey> previousPairs;  // last step's, sorted, one per pair
    std::vector<PairKey> exits;
    std::vector<Behaviour*> receivers;  // this step's, in runs per collider
    std::uint64_t step = 0;
};

}  // namespace engine
