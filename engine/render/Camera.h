#pragma once
// A view into the scene: perspective with a vertical field of view; the main one is drawn.
#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {

class Camera final : public Behaviour {
    ENGINE_REFLECT()
public:
    float fieldOfView = 60.0f;     // vertical, degrees; used clamped to [1, 179]
    float nearClipPlane = 0.3f;    // metres; > 0
    float farClipPlane = 1000.0f;  // metres; > near
    float depth = 0.0f;            // draw order among cameras, lower first
    Vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    // A camera on a held weapon (its parent the weapon's root). Seen from the camera at the hip,
    // the weapon sits mostly below the picture; so the client draws the renderers below the
    // parent in a pass of their own over the world, from `hipEye` while the camera is at the hip
    // and from the camera itself once it is on the sights, in between along the way the camera
    // goes. Only the picture changes: the camera the weapons aim with stays where the rules put it.
    bool weaponView = false;
    Vec3 hipPosition{-0.15f, 0.13f, -0.3f};   // this camera's local position at the hip (metres)
    Vec3 sightPosition{0.0f, 0.071f, -0.3f};  // ... and on the sights, as the weapon's animation sets them
    Vec3 hipEye{-0.15f, 0.13f, -0.3f};        // where the weapon is seen from at the hip (parent's space)
    Vec3 hipTurn{0.0f};                       // and how that eye is turned from the camera's own (euler degrees)
    // A screen narrower than this (width over height) widens the hip view to keep its sideways
    // reach, so the weapon stays whole on 4:3.
    float weaponMinAspect = 16.0f / 9.0f;

    // How far the camera at local position `local` is from the sights toward the hip: 0 on the
    // sights, 1 at the hip (clamped).
    float HipShare(Vec3 local) const;
    // The eye the weapon is seen from, in the parent's space, for the camera at `local`, and its
    // turn from the camera's.
    Vec3 WeaponEye(Vec3 local) const { return local + (hipEye - hipPosition) * HipShare(local); }
    Quat WeaponEyeTurn(Vec3 local) const;

    // World to camera space, the camera looking along its +Z.
    Mat4 ViewMatrix() const;
    // Camera space to clip space (+Z into the screen, depth -1..1 as OpenGL expects).
    Mat4 ProjectionMatrix(float aspect) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
