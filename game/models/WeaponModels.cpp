// The seven held weapons and the hands on them, each shaped like its kind. Everything is made in
// the weapon's own space (+Z along the barrel, +Y up, the sight line at y = 0.071, where the
// "Sights" layer puts the camera) and put in each part object's space by its pose.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/render/Mesh.h"
#include "game/models/ModelBank.h"
#include "game/models/ModelKit.h"

namespace game::models {
namespace {

namespace shapes = engine::shapes;

// Turning 90 degrees about X takes +Y to +Z, the barrel's direction, and +Z to -Y.
constexpr Vec3 kTurned{90.0f, 0.0f, 0.0f};  // a part whose own Y runs along the barrel
// Only the ring sights read this constant. The notch sights of the shotgun, rocket launcher and
// handgun reach 0.071 through their own numbers, so a new sight line means changing those blocks
// as well.
constexpr float kSightLine = 0.071f;

// KeepPart multiplies a part by the inverse of its pose here, and the object's own pose then
// undoes that. A pose can therefore change without moving the drawn part, as long as the template
// changes with it. For example, a RifleReceiver vertex modelled at z 0.3 is stored at 0.3 - 0.15 =
// 0.15, and the object at z 0.15 puts it back at 0.3. The four scopes are the only entries with a
// scale other than 1.
constexpr PartPose kPoses[] = {
    {"RifleReceiver", {0.0f, 0.0f, 0.15f}, {}},
    {"RifleBarrel", {0.0f, 0.02f, 0.5f}, kTurned},
    {"RifleMagazine", {0.0f, -0.09f, 0.18f}, {-10.0f, 0.0f, 0.0f}},
    {"RifleStock", {0.0f, -0.01f, -0.15f}, {}},
    {"RifleGrip", {0.0f, -0.08f, 0.02f}, {15.0f, 0.0f, 0.0f}},
    {"RifleSights", {0.0f, 0.06f, 0.15f}, {}},
    {"ShotgunReceiver", {0.0f, 0.0f, 0.1f}, {}},
    {"ShotgunBarrel", {0.0f, 0.03f, 0.5f}, kTurned},
    {"ShotgunPump", {0.0f, -0.01f, 0.45f}, kTurned},
    {"ShotgunStock", {0.0f, -0.02f, -0.2f}, {}},
    {"ShotgunSights", {0.0f, 0.06f, 0.15f}, {}},
    {"SniperReceiver", {0.0f, 0.0f, 0.1f}, {}},
    {"SniperBarrel", {0.0f, 0.02f, 0.6f}, kTurned},
    {"SniperOptic", {0.0f, 0.08f, 0.1f}, kTurned},
    {"SniperMagazine", {0.0f, -0.08f, 0.12f}, {}},
    {"SniperStock", {0.0f, -0.02f, -0.22f}, {}},
    {"SniperSights", {0.0f, 0.06f, 0.15f}, {}},
    {"BoltActionReceiver", {0.0f, 0.0f, 0.1f}, {}},
    {"BoltActionBarrel", {0.0f, 0.02f, 0.6f}, kTurned},
    {"BoltActionOptic", {0.0f, 0.08f, 0.1f}, kTurned},
    {"BoltActionMagazine", {0.0f, -0.08f, 0.12f}, {}},
    {"BoltActionStock", {0.0f, -0.02f, -0.22f}, {}},
    {"BoltActionBolt", {0.05f, 0.03f, 0.0f}, {0.0f, 0.0f, 90.0f}},
    {"BoltActionSights", {0.0f, 0.06f, 0.15f}, {}},
    {"GrenadeLauncherTube", {0.0f, 0.02f, 0.3f}, kTurned},
    {"GrenadeLauncherGrip", {0.0f, -0.08f, 0.05f}, {15.0f, 0.0f, 0.0f}},
    {"GrenadeLauncherStock", {0.0f, -0.02f, -0.15f}, {}},
    {"GrenadeLauncherSights", {0.0f, 0.06f, 0.15f}, {}},
    {"RocketLauncherTube", {0.0f, 0.03f, 0.2f}, kTurned},
    {"RocketLauncherRocket", {0.0f, 0.03f, 0.68f}, kTurned},
    {"RocketLauncherGrip", {0.0f, -0.08f, 0.1f}, {15.0f, 0.0f, 0.0f}},
    {"RocketLauncherSights", {0.0f, 0.06f, 0.15f}, {}},
    {"HandgunFrame", {0.0f, 0.0f, 0.05f}, {}},
    {"HandgunSlide", {0.0f, 0.04f, 0.05f}, {}},
    {"HandgunGrip", {0.0f, -0.07f, -0.02f}, {15.0f, 0.0f, 0.0f}},
    {"HandgunSights", {0.0f, 0.06f, 0.15f}, {}},
    {"AttachmentScope1", {0.0f, 0.08f, 0.05f}, kTurned, {0.035f, 0.07f, 0.035f}},
    {"AttachmentScope2", {0.0f, 0.08f, 0.05f}, kTurned, {0.04f, 0.08f, 0.04f}},
    {"AttachmentScope3", {0.0f, 0.08f, 0.05f}, kTurned, {0.045f, 0.09f, 0.045f}},
    {"AttachmentScope4", {0.0f, 0.08f, 0.05f}, kTurned, {0.05f, 0.1f, 0.05f}},
    {"AttachmentSilencer", {0.0f, 0.02f, 0.55f}, kTurned},
    {"AttachmentCartridge", {0.0f, -0.02f, 0.05f}, kTurned},
};

// A part with a hand on it ("...Held") sits where the bare part does.
constexpr std::string_view kHeld = "Held";

// Looks a part up by its exact name after dropping a trailing "Held", so "RifleGripHeld" finds
// "RifleGrip". The size test is strict, so the bare word "Held" is not cut down to nothing. The
// reference points into the constant table and stays valid for the whole run. A name that is not
// listed gets the first entry, RifleReceiver's pose, which makes the order of the table matter for
// that one row.
const PartPose& PoseOf(std::string_view mesh) {
    if (mesh.size() > kHeld.size() && mesh.substr(mesh.size() - kHeld.size()) == kHeld)
        mesh.remove_suffix(kHeld.size());
    for (const PartPose& p : kPoses)
        if (mesh == p.mesh) return p;
    return kPoses[0];  // a name missing here is a fault the bank's test finds
}

// Leads from the part's space to the weapon's; KeepPart uses the inverse for the other way.
Mat4 PlaceOf(std::string_view mesh) {
    const PartPose& pose = PoseOf(mesh);
    return Place(pose.at, pose.eulerDegrees, pose.scale);
}

// Keeps `model` (made in the weapon's space) as the mesh of the part `name`.
void KeepPart(Meshes& out, const std::string& name, MeshBuilder& model) {
    // The move into the part's space is done on a local copy, and Keep takes its data from that
    // copy, not from `model`. The inverse also divides by the pose's scale: AttachmentScope1 has a
    // bell radius of 0.0175 and an x scale of 0.035, so its mesh is stored with a half width of
    // 0.5 in x. That needs a scale with no zero in it, or the pose has no inverse.
    MeshBuilder part;
    part.Add(model, glm::inverse(PlaceOf(name)));
    Keep(out, name, part);
}

// Keeps the part `name` bare and, as "<name>Held", with `hand` on it: the weapon in the player's
// hands is drawn with the second, the first is the part alone.
void KeepHeld(Meshes& out, const std::string& name, MeshBuilder& model, const MeshBuilder& hand) {
    // Model and hand are both in the weapon's space already, so they join with identity matrices.
    // The two KeepPart calls end up with the same pose because PoseOf ignores the suffix, which
    // lets an object swap one mesh for the other without moving.
    MeshBuilder held;
    held.Add(model, Mat4(1.0f)).Add(hand, Mat4(1.0f));
    KeepPart(out, name, model);
    KeepPart(out, name + std::string(kHeld), held);
}

// --- Shapes in the weapon's space -----------------------------------------------------------------

void Block(MeshBuilder& b, Vec3 centre, Vec3 size, Vec4 colour, float bevel = 0.002f) {
    // The bevel is held to 0.3 of the shortest side, so that bevels from two opposite edges cannot
    // meet on a thin block. The handgun's sight dots are 0.0005 deep and ask for 0.0002, but get
    // 0.0005 * 0.3 = 0.00015.
    b.Add(shapes::BeveledBox(size, std::min(bevel, std::min({size.x, size.y, size.z}) * 0.3f)), centre, colour);
}

// Unlike Barrel, a rod may run in any direction between its two points, but it keeps one radius.
// The points must differ, or the tube has no direction.
void Rod(MeshBuilder& b, Vec3 from, Vec3 to, float radius, Vec4 colour, int segments = 12) {
    const TubePoint path[] = {{from, radius}, {to, radius}};
    b.Add(shapes::Tube(path, segments), Vec3(0.0f), colour);
}

// A tube along the barrel at height `y`, through (z, radius) stations.
void Barrel(MeshBuilder& b, float y, std::initializer_list<Vec2> stations, Vec4 colour, int segments = 12) {
    // A station's x is a distance along z and its y is a radius, not a height; the height is the
    // separate `y`.
    std::vector<TubePoint> path;
    for (const Vec2& s : stations) path.push_back({Vec3(0.0f, y, s.x), s.y});
    b.Add(shapes::Tube(path, segments), Vec3(0.0f), colour);
}

// A flat side profile ((z, y) points) `width` across, centred on x.
void Side(MeshBuilder& b, std::initializer_list<Vec2> outline, float width, Vec4 colour, float x = 0.0f) {
    // The outline lies in the plane of z and y, and the prism is extruded across x, half of
    // `width` to either side.
    b.Add(Prism(outline, width), Vec3(x, 0.0f, 0.0f), colour);
}

// A ring in the plane across the barrel (the rear sight's aperture), round `centre`.
void Ring(MeshBuilder& b, Vec3 centre, float radius, float thickness, Vec4 colour) {
    std::vector<TubePoint> path;
    // Seventeen points at steps of 22.5 degrees run from 0 to 360, so the last falls on the first
    // and closes the ring. Stopping at k < 16 would leave a gap of one step.
    for (int k = 0; k <= 16; ++k) {
        const float a = glm::radians(22.5f * static_cast<float>(k));
        path.push_back({centre + Vec3(radius * std::cos(a), radius * std::sin(a), 0.0f), thickness});
    }
    b.Add(shapes::Tube(path, 6), Vec3(0.0f), colour);
}

// A pistol grip with finger grooves, in the space `grip` of its raked part (its Y along the grip).
void PistolGrip(MeshBuilder& b, const Mat4& grip, Vec4 colour, float width = 0.03f) {
    // The +z edge of the outline swings between about 0.02 and 0.016, which makes the finger
    // grooves; the other edge is nearly straight. The shape is drawn upright and `grip` then rakes
    // and moves it, so what lands in `b` is in the weapon's space like everything else there.
    MeshBuilder g;
    Side(g,
         {{-0.025f, 0.04f},
          {0.025f, 0.04f},
          {0.022f, 0.018f},
          {0.017f, 0.008f},
          {0.021f, -0.005f},
          {0.016f, -0.018f},
          {0.02f, -0.032f},
          {0.016f, -0.045f},
          {0.02f, -0.058f},
          {0.004f, -0.065f},
          {-0.028f, -0.062f},
          {-0.031f, -0.02f},
          {-0.03f, 0.02f}},
         width, colour);
    b.Add(g, grip);
}

// A trigger guard and trigger under the receiver, the trigger at `z`.
void Trigger(MeshBuilder& b, float z, float bottom, Vec4 colour) {
    // `bottom` is the height of the underside the guard hangs from. Both tubes start above it, so
    // their ends are buried in the body and no gap shows. The rifle passes z 0.085 and bottom
    // -0.035: its guard runs from z 0.055 to 0.125 and dips to y -0.053. The tubes carry their
    // colour in their points, hence the white given to Add.
    b.Add(Tube({{0.0f, bottom + 0.01f, z - 0.03f, 0.0038f},
                {0.0f, bottom - 0.014f, z - 0.022f, 0.0038f},
                {0.0f, bottom - 0.018f, z + 0.01f, 0.0038f},
                {0.0f, bottom - 0.012f, z + 0.035f, 0.0038f},
                {0.0f, bottom + 0.004f, z + 0.04f, 0.0038f}},
               colour, colour, 6),
          Vec3(0.0f), Vec4(1.0f));
    // The trigger itself, thinner than the guard and ending 0.006 above the guard's lowest line,
    // so it stays inside the loop.
    b.Add(Tube({{0.0f, bottom + 0.005f, z + 0.004f, 0.003f},
                {0.0f, bottom - 0.006f, z + 0.002f, 0.0028f},
                {0.0f, bottom - 0.012f, z - 0.004f, 0.0025f}},
               colour, colour, 6),
          Vec3(0.0f), Vec4(1.0f));
}

// A rail of ribs along the top, from z0 to z1 at height y.
void Rail(MeshBuilder& b, float z0, float z1, float y, Vec4 colour) {
    // The ribs sit every 0.016 and are 0.007 long. The loop stops 0.004 before z1, just over half
    // a rib, so the last one does not overhang the base. From -0.04 to 0.27 the first rib is at
    // -0.032 and the nineteenth and last at 0.256. The ribs start below the top of the base, so
    // they are sunk into it.
    Block(b, {0.0f, y, (z0 + z1) * 0.5f}, {0.022f, 0.007f, z1 - z0}, colour, 0.001f);
    for (float z = z0 + 0.008f; z < z1 - 0.004f; z += 0.016f)
        Block(b, {0.0f, y + 0.004f, z}, {0.024f, 0.004f, 0.007f}, colour, 0.001f);
}

// A telescopic sight along the barrel at height `y`: eyepiece from `rear`, objective to `front`,
// `bell` the objective's radius; turrets, two rings and their mounts down to `mountY`.
void Scope(MeshBuilder& b, float y, float rear, float front, float bell, float mountY, Vec4 body, Vec4 glass) {
    // The tube and eyepiece radii follow from the bell: a bell of 0.026 gives a tube of 0.0156 and
    // an eyepiece of about 0.0213. The lengths of the end pieces are fixed, 0.06 behind and 0.07
    // in front, so `front - rear` must stay above 0.13 or the stations would run backward. The
    // shortest scope here is 0.16 long.
    const float tube = bell * 0.6f, eye = bell * 0.82f;
    Barrel(b, y,
           {{rear, eye * 0.9f},
            {rear + 0.01f, eye},
            {rear + 0.04f, eye},
            {rear + 0.06f, tube},
            {front - 0.07f, tube},
            {front - 0.035f, bell},
            {front, bell}},
           body, 16);
    // The lenses are thin discs centred half a millimetre beyond the ends of the body, so they are
    // not hidden inside it.
    b.Add(shapes::Ellipsoid({eye * 0.85f, eye * 0.85f, 0.002f}, 12, 4), Vec3(0.0f, y, rear - 0.0005f), glass);
    b.Add(shapes::Ellipsoid({bell * 0.85f, bell * 0.85f, 0.002f}, 12, 4), Vec3(0.0f, y, front + 0.0005f), glass);
    const float middle = (rear + front) * 0.5f;
    // Both turrets begin at 0.8 of the tube's radius, inside the tube, so the curved surface
    // leaves no gap at their foot. The second points to +x, the weapon's right.
    Rod(b, {0.0f, y + tube * 0.8f, middle}, {0.0f, y + tube + 0.012f, middle}, 0.009f, body);
    Rod(b, {tube * 0.8f, y, middle}, {tube + 0.011f, y, middle}, 0.008f, body);
    for (const float z : {rear + 0.075f, front - 0.085f}) {
        Barrel(b, y, {{z - 0.006f, tube + 0.003f}, {z + 0.006f, tube + 0.003f}}, body, 16);
        // The distance from the mount height up to the underside of the tube. With y 0.08, a tube
        // of 0.0156 and a mount height of 0.05 it is 0.0144. A tube that already reaches the mount
        // height needs no block, and a block of zero or negative height must not be made.
        const float down = y - tube - mountY;
        if (down > 0.0f) Block(b, {0.0f, mountY + down * 0.5f, z}, {0.014f, down, 0.012f}, body, 0.001f);
    }
}

// These colours are not constexpr, so they may be set only when the program starts. Building a
// family from another source file's static initialiser could read them before that.
const Vec4 kBlack = Rgb(0.08f, 0.08f, 0.09f);
const Vec4 kSteel = Rgb(0.15f, 0.15f, 0.16f);
const Vec4 kBlued = Rgb(0.11f, 0.12f, 0.15f);
const Vec4 kGrey = Rgb(0.27f, 0.28f, 0.3f);
const Vec4 kRubber = Rgb(0.05f, 0.05f, 0.05f);
// Stands for openings. Slots, ejection ports and bores are not cut out of the shapes: they are
// dark blocks or discs that stand slightly proud of the surface.
const Vec4 kPort = Rgb(0.03f, 0.03f, 0.03f);
const Vec4 kGlass = Rgb(0.08f, 0.14f, 0.22f);
const Vec4 kWood = Rgb(0.46f, 0.29f, 0.14f);
const Vec4 kWoodDark = Rgb(0.32f, 0.19f, 0.09f);
const Vec4 kOlive = Rgb(0.31f, 0.34f, 0.21f);
const Vec4 kBrass = Rgb(0.8f, 0.62f, 0.25f);

// The right hand on the grip part `mesh` (its own +Y along the grip), as seen in the weapon.
void HandOnGrip(MeshBuilder& b, const char* mesh, Vec3 inGrip, float across = 0.031f,
                Vec3 forearm = {0.32f, -0.42f, -0.85f}) {
    // Reads the position through the part's pose and reuses the pose's angles, so the hand follows
    // the grip when its entry in kPoses changes. `mesh` must be listed there, since PoseOf would
    // otherwise hand back the receiver's pose.
    const Mat4 grip = PlaceOf(mesh);
    const PartPose& pose = PoseOf(mesh);
    AddHand(b, {Vec3(grip * Vec4(inGrip, 1.0f)), pose.eulerDegrees, false, across, forearm});
}

// The left hand under a fore-end running along the barrel at height y, at z: the palm beneath,
// the index finger forward, the fingers up the right side, the wrist below and behind.
void HandUnder(MeshBuilder& b, float y, float z, float across, Vec3 forearm = {-0.42f, -0.5f, -0.76f}) {
    // The fingers reach 140 degrees instead of the usual 215. AddHand starts them at -25 degrees,
    // so they end at 115 rather than 190 and leave the top of the fore-end clear. `false` lays the
    // thumb along the back for the same reason.
    AddHand(b, {{0.0f, y, z}, {0.0f, 90.0f, 90.0f}, true, across, forearm, 140.0f, false});
}

// --- The automatic rifle ----------------------------------------------------------------------------

void Rifle(Meshes& out) {
    // Builds the parts in the weapon's space, so coordinates of different parts can be compared
    // directly. The grip and the barrel are filled early but kept at the end, once their hands
    // exist. The family comes to eight meshes: four bare parts, and these two both bare and held.
    MeshBuilder receiver;
    Side(receiver, {{-0.05f, 0.0f}, {0.3f, 0.0f}, {0.3f, 0.042f}, {-0.04f, 0.042f}, {-0.05f, 0.034f}}, 0.05f, kGrey);
    Side(receiver,
         {{-0.03f, 0.0f},
          {0.21f, 0.0f},
          {0.21f, -0.03f},
          {0.135f, -0.045f},
          {0.13f, -0.035f},
          {0.02f, -0.035f},
          {-0.02f, -0.03f}},
         0.046f, Rgb(0.23f, 0.24f, 0.26f));
    Block(receiver, {0.0f, -0.045f, 0.175f}, {0.04f, 0.03f, 0.075f}, Rgb(0.23f, 0.24f, 0.26f));
    Rail(receiver, -0.04f, 0.27f, 0.046f, kBlack);
    Trigger(receiver, 0.085f, -0.035f, kBlack);
    Barrel(receiver, 0.02f, {{0.3f, 0.03f}, {0.308f, 0.03f}}, kBlack);
    // This handguard belongs to the receiver's mesh and ends at z 0.52, where the barrel's mesh
    // begins. The two numbers have to move together.
    Barrel(receiver, 0.02f, {{0.308f, 0.026f}, {0.52f, 0.026f}}, Rgb(0.13f, 0.13f, 0.14f), 8);
    // Five slots on either side, from z 0.335 to 0.503. With half a length of 0.012 the last ends
    // at 0.515, still on the handguard. Their outer faces lie at x 0.027, a millimetre beyond the
    // handguard's radius of 0.026.
    for (int i = 0; i < 5; ++i)
        for (const float x : {-0.024f, 0.024f})
            Block(receiver, {x, 0.02f, 0.335f + 0.042f * static_cast<float>(i)}, {0.006f, 0.012f, 0.024f}, kPort,
                  0.001f);
    // The receiver's side lies at x 0.025. This plate runs from 0.024 to 0.027, so it is anchored
    // inside and shows outside; flush with the side, the two surfaces would flicker.
    Block(receiver, {0.0255f, 0.021f, 0.11f}, {0.003f, 0.015f, 0.05f}, kPort, 0.0005f);
    Rod(receiver, {0.026f, 0.03f, 0.055f}, {0.036f, 0.034f, 0.042f}, 0.006f, kGrey, 8);
    Block(receiver, {0.0f, 0.044f, -0.056f}, {0.03f, 0.008f, 0.02f}, kBlack);
    KeepPart(out, "RifleReceiver", receiver);

    MeshBuilder barrel;
    Barrel(barrel, 0.02f, {{0.52f, 0.0095f}, {0.68f, 0.0095f}}, kSteel);
    Block(barrel, {0.0f, 0.02f, 0.545f}, {0.024f, 0.026f, 0.02f}, kBlack);
    // Starts at 0.675, before the barrel ends at 0.68, so the two overlap instead of meeting edge
    // to edge.
    Barrel(barrel, 0.02f, {{0.675f, 0.0125f}, {0.735f, 0.0125f}}, kBlack, 10);
    // Four slots at 45, 135, 225 and 315 degrees, centred on the muzzle piece's surface, so half
    // of each block is sunk into it.
    for (int k = 0; k < 4; ++k) {
        const float a = glm::radians(45.0f + 90.0f * static_cast<float>(k));
        Block(barrel, {0.0125f * std::cos(a), 0.02f + 0.0125f * std::sin(a), 0.72f}, {0.004f, 0.004f, 0.022f}, kPort,
              0.0005f);
    }

    MeshBuilder magazine;  // curved, leaning forward: made in its own part's space
    Side(magazine,
         {{-0.03f, 0.055f},
          {0.03f, 0.055f},
          {0.033f, 0.0f},
          {0.04f, -0.05f},
          {0.052f, -0.095f},
          {-0.012f, -0.105f},
          {-0.022f, -0.055f},
          {-0.027f, 0.0f}},
         0.024f, kBlack);
    Block(magazine, {0.0f, -0.1f, 0.02f}, {0.028f, 0.012f, 0.066f}, kRubber);
    MeshBuilder magazineInRifle;
    // KeepPart expects the weapon's space, so the magazine is first placed by its own pose.
    // KeepPart's inverse cancels that again, and the outline is stored as it was drawn.
    magazineInRifle.Add(magazine, PlaceOf("RifleMagazine"));
    KeepPart(out, "RifleMagazine", magazineInRifle);

    MeshBuilder stock;
    // The rod runs on to z -0.2, inside the stock's profile that begins at -0.12, so the joint
    // stays closed.
    Rod(stock, {0.0f, 0.015f, -0.05f}, {0.0f, 0.015f, -0.2f}, 0.015f, kBlack);
    Side(stock,
         {{-0.13f, 0.038f},
          {-0.265f, 0.038f},
          {-0.27f, 0.03f},
          {-0.275f, -0.075f},
          {-0.255f, -0.082f},
          {-0.19f, -0.04f},
          {-0.14f, -0.005f},
          {-0.12f, 0.0f}},
         0.042f, kBlack);
    Block(stock, {0.0f, -0.02f, -0.274f}, {0.046f, 0.118f, 0.012f}, kRubber);
    KeepPart(out, "RifleStock", stock);

    MeshBuilder grip;
    // Placed by the same pose that KeepHeld will take out again, so the mesh holds the upright
    // outline and the rake comes from the object.
    PistolGrip(grip, PlaceOf("RifleGrip"), kBlack);

    MeshBuilder sights;
    Block(sights, {0.0f, 0.055f, 0.0f}, {0.024f, 0.01f, 0.026f}, kBlack);
    for (const float x : {-0.011f, 0.011f}) Block(sights, {x, 0.068f, 0.0f}, {0.004f, 0.022f, 0.018f}, kBlack, 0.001f);
    Block(sights, {0.0f, 0.0615f, 0.0f}, {0.006f, 0.006f, 0.006f}, kBlack, 0.001f);
    // The opening is 0.0085 - 0.0027 = 0.0058 in radius, centred on the sight line.
    Ring(sights, {0.0f, kSightLine, 0.0f}, 0.0085f, 0.0027f, kBlack);
    Side(sights, {{0.53f, 0.033f}, {0.56f, 0.033f}, {0.555f, 0.05f}, {0.537f, 0.05f}}, 0.012f, kBlack);
    // The front post is 0.019 high round y 0.0595, so its tip is at 0.069. That is 0.002 under the
    // sight line and within the rear ring's opening.
    Block(sights, {0.0f, 0.0595f, 0.546f}, {0.003f, 0.019f, 0.003f}, kBlack, 0.0005f);
    for (const float x : {-0.008f, 0.008f}) Block(sights, {x, 0.058f, 0.546f}, {0.003f, 0.02f, 0.01f}, kBlack, 0.0008f);
    KeepPart(out, "RifleSights", sights);

    MeshBuilder right, left;
    HandOnGrip(right, "RifleGrip", {0.0f, 0.0f, 0.0f});
    KeepHeld(out, "RifleGrip", grip, right);
    // The hand closes round the handguard at z 0.42, and its 0.05 comes close to the handguard's
    // diameter of 0.052. It is kept with the barrel although the handguard is in the receiver's
    // mesh, so changing the handguard means checking this line.
    HandUnder(left, 0.02f, 0.42f, 0.05f);
    KeepHeld(out, "RifleBarrel", barrel, left);
}

// --- The pump shotgun ---------------------------------------------------------------------------------

void Shotgun(Meshes& out) {
    MeshBuilder receiver;
    Side(receiver,
         {{-0.065f, -0.035f}, {0.2f, -0.035f}, {0.2f, 0.035f}, {0.17f, 0.045f}, {-0.04f, 0.045f}, {-0.065f, 0.03f}},
         0.05f, kSteel);
    Block(receiver, {0.0255f, 0.014f, 0.1f}, {0.003f, 0.02f, 0.06f}, kPort, 0.0005f);
    Block(receiver, {0.0f, -0.036f, 0.13f}, {0.026f, 0.004f, 0.07f}, kPort, 0.0005f);
    Trigger(receiver, 0.03f, -0.035f, kBlack);
    KeepPart(out, "ShotgunReceiver", receiver);

    MeshBuilder barrel;
    Barrel(barrel, 0.03f, {{0.2f, 0.012f}, {0.72f, 0.012f}}, Rgb(0.12f, 0.12f, 0.13f), 14);
    // The tube under the barrel, on the axis y 0 that the pump and the left hand share.
    Barrel(barrel, 0.0f, {{0.2f, 0.011f}, {0.645f, 0.011f}}, kSteel);
    // Spans y -0.009 to 0.039, which ties the barrel at 0.03 to the tube at 0.
    Block(barrel, {0.0f, 0.015f, 0.635f}, {0.022f, 0.048f, 0.016f}, kSteel);
    // The bore: a dark disc centred just beyond the barrel's end at 0.72.
    barrel.Add(shapes::Ellipsoid({0.009f, 0.009f, 0.001f}, 10, 4), Vec3(0.0f, 0.03f, 0.7206f), kPort);
    KeepPart(out, "ShotgunBarrel", barrel);

    MeshBuilder pump;
    Barrel(pump, 0.0f, {{0.36f, 0.019f}, {0.365f, 0.0215f}, {0.535f, 0.0215f}, {0.54f, 0.019f}}, kWood, 12);
    // The six bands are 0.0005 wider in radius than the pump and reach from z 0.38 to 0.524, short
    // of its tapered end at 0.535.
    for (int i = 0; i < 6; ++i)
        Barrel(pump, 0.0f,
               {{0.38f + 0.028f * static_cast<float>(i), 0.022f}, {0.384f + 0.028f * static_cast<float>(i), 0.022f}},
               kWoodDark, 12);

    MeshBuilder stock;
    Side(stock,
         {{-0.06f, 0.035f},
          {-0.14f, 0.022f},
          {-0.33f, 0.032f},
          {-0.34f, 0.025f},
          {-0.345f, -0.085f},
          {-0.31f, -0.092f},
          {-0.15f, -0.045f},
          {-0.09f, -0.035f},
          {-0.065f, -0.032f}},
         0.044f, kWood);
    Block(stock, {0.0f, -0.03f, -0.348f}, {0.047f, 0.12f, 0.014f}, kRubber);

    MeshBuilder sights;
    Block(sights, {0.0f, 0.049f, 0.1f}, {0.03f, 0.008f, 0.016f}, kBlack);
    // The notch: the blocks leave a gap from x -0.0035 to 0.0035, and their tops are at 0.0605 +
    // 0.0105 = 0.071, the sight line. The bead's top, 0.0655 + 0.0042 = 0.0697, comes just under
    // it.
    for (const float x : {-0.0065f, 0.0065f})
        Block(sights, {x, 0.0605f, 0.1f}, {0.006f, 0.021f, 0.01f}, kBlack, 0.001f);
    Block(sights, {0.0f, 0.052f, 0.708f}, {0.004f, 0.022f, 0.005f}, kSteel, 0.0008f);
    sights.Add(shapes::Ellipsoid(Vec3(0.0042f), 8, 5), Vec3(0.0f, 0.0655f, 0.708f), kBrass);
    KeepPart(out, "ShotgunSights", sights);

    MeshBuilder right, left;
    // There is no pistol grip, so the hand closes round the narrow of the stock. Turning it 84
    // degrees about X lays its axis almost along the barrel, thumb end forward. At z -0.1 the
    // stock's profile runs from about y -0.037 to 0.0285, and -0.005 is near its middle.
    AddHand(right, {{0.0f, -0.005f, -0.1f}, {84.0f, 0.0f, 0.0f}, false, 0.052f, {0.36f, -0.3f, -0.88f}});
    KeepHeld(out, "ShotgunStock", stock, right);
    // z 0.45 is the middle of the pump, which runs from 0.36 to 0.54, and 0.043 is twice its
    // radius of 0.0215.
    HandUnder(left, 0.0f, 0.45f, 0.043f);
    KeepHeld(out, "ShotgunPump", pump, left);
}

// --- The sniper rifles --------------------------------------------------------------------------------

// The big scope both sniper rifles carry, its axis at y 0.08.
void SniperScope(MeshBuilder& b, Vec4 body) { Scope(b, 0.08f, -0.09f, 0.27f, 0.026f, 0.05f, body, kGlass); }

// The fore-end is part of the receiver and the pistol grip is part of the stock, so those two
// parts carry the hands and are kept last. The barrel, optic, magazine and sights are kept bare.
void Sniper(Meshes& out) {
    const Vec4 chassis = Rgb(0.19f, 0.2f, 0.15f);
    MeshBuilder receiver;
    Side(receiver, {{-0.12f, -0.025f}, {0.18f, -0.025f}, {0.18f, 0.042f}, {-0.1f, 0.042f}, {-0.12f, 0.03f}}, 0.05f,
         chassis);
    Rail(receiver, -0.1f, 0.24f, 0.046f, kBlack);
    Barrel(receiver, 0.01f, {{0.15f, 0.029f}, {0.47f, 0.029f}}, kOlive, 8);
    // Six slots on either side, centred from z 0.2 to 0.425, within the fore-end that ends at
    // 0.47.
    for (int i = 0; i < 6; ++i)
        for (const float x : {-0.027f, 0.027f})
            Block(receiver, {x, 0.01f, 0.2f + 0.045f * static_cast<float>(i)}, {0.006f, 0.014f, 0.026f}, kPort, 0.001f);
    Block(receiver, {0.0255f, 0.02f, 0.05f}, {0.003f, 0.016f, 0.06f}, kPort, 0.0005f);
    Trigger(receiver, -0.02f, -0.025f, kBlack);

    MeshBuilder barrel;
    Barrel(barrel, 0.02f, {{0.47f, 0.0105f}, {0.78f, 0.0095f}}, kBlack);
    Barrel(barrel, 0.02f, {{0.775f, 0.014f}, {0.84f, 0.014f}}, kBlack, 10);
    // The ports stand at x 0.013 and reach 0.015, a millimetre outside the muzzle piece's radius
    // of 0.014.
    for (int i = 0; i < 3; ++i)
        for (const float x : {-0.013f, 0.013f})
            Block(barrel, {x, 0.02f, 0.79f + 0.017f * static_cast<float>(i)}, {0.004f, 0.012f, 0.008f}, kPort, 0.0005f);
    KeepPart(out, "SniperBarrel", barrel);

    MeshBuilder optic;
    SniperScope(optic, kBlack);
    KeepPart(out, "SniperOptic", optic);

    MeshBuilder magazine;
    Block(magazine, {0.0f, -0.085f, 0.12f}, {0.032f, 0.09f, 0.075f}, kBlack);
    Block(magazine, {0.0f, -0.132f, 0.12f}, {0.036f, 0.008f, 0.08f}, kRubber);
    KeepPart(out, "SniperMagazine", magazine);

    MeshBuilder stock;
    Side(stock,
         {{-0.12f, 0.03f},
          {-0.2f, 0.046f},
          {-0.36f, 0.046f},
          {-0.38f, 0.032f},
          {-0.39f, -0.09f},
          {-0.36f, -0.096f},
          {-0.3f, -0.07f},
          {-0.2f, -0.06f},
          {-0.14f, -0.025f},
          {-0.12f, -0.025f}},
         0.045f, kOlive);
    Block(stock, {0.0f, -0.022f, -0.392f}, {0.048f, 0.13f, 0.014f}, kRubber);
    Block(stock, {0.0f, 0.05f, -0.28f}, {0.034f, 0.01f, 0.13f}, chassis);  // the cheek riser
    PistolGrip(stock, Place({0.0f, -0.062f, -0.075f}, {20.0f, 0.0f, 0.0f}), kBlack);

    MeshBuilder sights;  // the folded backup sight on the rail's front
    Block(sights, {0.0f, 0.053f, 0.225f}, {0.02f, 0.007f, 0.024f}, kBlack);
    KeepPart(out, "SniperSights", sights);

    MeshBuilder right, left;
    // The grip has no entry in kPoses, so HandOnGrip cannot find it. The hand repeats the pose
    // given to PistolGrip above, and the two must be changed together.
    AddHand(right, {Vec3(Place({0.0f, -0.062f, -0.075f}, {20.0f, 0.0f, 0.0f}) * Vec4(0.0f, 0.0f, 0.0f, 1.0f)),
                    {20.0f, 0.0f, 0.0f},
                    false,
                    0.031f,
                    {0.32f, -0.42f, -0.85f}});
    KeepHeld(out, "SniperStock", stock, right);
    // 0.058 is twice the fore-end's radius of 0.029, and y 0.01 is its axis.
    HandUnder(left, 0.01f, 0.33f, 0.058f);
    KeepHeld(out, "SniperReceiver", receiver, left);
}

// The wooden fore-end is drawn with the receiver and the rest of the wood with the stock. They use
// the same colour and meet at z 0, where the receiver's wood reaches back to -0.06 to cover the
// joint. As on the other sniper rifle, these are the two parts that carry hands.
void BoltAction(Meshes& out) {
    MeshBuilder receiver;
    Barrel(receiver, 0.022f, {{-0.12f, 0.016f}, {-0.11f, 0.018f}, {0.16f, 0.018f}, {0.17f, 0.015f}}, kBlued, 14);
    Barrel(receiver, 0.026f, {{-0.125f, 0.012f}, {0.02f, 0.012f}}, Rgb(0.55f, 0.56f, 0.58f), 12);  // the bolt body
    Side(receiver,
         {{-0.02f, 0.008f}, {0.46f, 0.008f}, {0.475f, -0.005f}, {0.465f, -0.028f}, {0.2f, -0.04f}, {0.0f, -0.044f}},
         0.048f, kWood);
    Block(receiver, {0.0f, -0.012f, 0.05f}, {0.05f, 0.04f, 0.22f}, kWood);
    Trigger(receiver, -0.03f, -0.035f, kBlued);
    for (const float z : {-0.06f, 0.12f}) Block(receiver, {0.0f, 0.045f, z}, {0.016f, 0.012f, 0.014f}, kBlued);

    MeshBuilder barrel;
    // Narrows from 0.0125 to 0.0085 over its length; the last 0.005 steps in to 0.0075 for the
    // rounded muzzle edge.
    Barrel(barrel, 0.02f, {{0.16f, 0.0125f}, {0.5f, 0.0105f}, {0.8f, 0.0085f}, {0.805f, 0.0075f}}, kBlued);
    KeepPart(out, "BoltActionBarrel", barrel);

    MeshBuilder optic;
    Scope(optic, 0.08f, -0.06f, 0.24f, 0.021f, 0.05f, kBlued, kGlass);
    KeepPart(out, "BoltActionOptic", optic);

    MeshBuilder magazine;
    Block(magazine, {0.0f, -0.046f, 0.12f}, {0.03f, 0.006f, 0.075f}, kBlued);
    KeepPart(out, "BoltActionMagazine", magazine);

    MeshBuilder stock;
    Side(stock,
         {{0.0f, -0.005f},
          {-0.12f, 0.0f},
          {-0.16f, 0.016f},
          {-0.4f, 0.03f},
          {-0.41f, 0.025f},
          {-0.415f, -0.095f},
          {-0.38f, -0.1f},
          {-0.16f, -0.05f},
          {-0.08f, -0.058f},
          {-0.02f, -0.045f},
          {0.0f, -0.042f}},
         0.046f, kWood);
    Block(stock, {0.0f, -0.033f, -0.418f}, {0.049f, 0.13f, 0.012f}, Rgb(0.2f, 0.08f, 0.06f));

    MeshBuilder bolt;
    // Drawn where it sits on the rifle, not along its object's axis; KeepPart takes care of that
    // part's 90 degree turn about Z. The handle's last point lies inside the knob of radius 0.011,
    // so the two join.
    bolt.Add(Tube({{0.02f, 0.03f, -0.01f, 0.0055f}, {0.05f, 0.02f, -0.02f, 0.005f}, {0.068f, 0.01f, -0.025f, 0.0045f}},
                  Rgb(0.55f, 0.56f, 0.58f), Rgb(0.55f, 0.56f, 0.58f), 8),
             Vec3(0.0f), Vec4(1.0f));
    bolt.Add(shapes::Ellipsoid(Vec3(0.011f), 10, 6), Vec3(0.074f, 0.006f, -0.027f), kBlued);
    KeepPart(out, "BoltActionBolt", bolt);

    MeshBuilder sights;  // a blade on the muzzle: the rifle's own sight, under the scope
    Block(sights, {0.0f, 0.036f, 0.79f}, {0.01f, 0.016f, 0.014f}, kBlued);
    KeepPart(out, "BoltActionSights", sights);

    MeshBuilder right, left;
    // Leaned 75 degrees, since this stock has no pistol grip either. The hand's axis runs mostly
    // forward along the wood.
    AddHand(right, {{0.0f, -0.018f, -0.1f}, {75.0f, 0.0f, 0.0f}, false, 0.048f, {0.36f, -0.32f, -0.88f}});
    KeepHeld(out, "BoltActionStock", stock, right);
    // The hand's centre is below the barrel's axis at 0.02, because it holds the wood and not the
    // barrel; 0.05 is close to the wood's width of 0.048.
    HandUnder(left, -0.016f, 0.3f, 0.05f);
    KeepHeld(out, "BoltActionReceiver", receiver, left);
}

// --- The launchers -----------------------------------------------------------------------------------

void GrenadeLauncher(Meshes& out) {
    const Vec4 drab = Rgb(0.3f, 0.33f, 0.22f), darkDrab = Rgb(0.21f, 0.23f, 0.16f);
    MeshBuilder tube;
    Barrel(tube, 0.02f, {{0.2f, 0.03f}, {0.53f, 0.03f}}, drab, 16);
    Barrel(tube, 0.02f, {{0.53f, 0.033f}, {0.55f, 0.033f}}, darkDrab, 16);
    tube.Add(shapes::Ellipsoid({0.022f, 0.022f, 0.001f}, 12, 4), Vec3(0.0f, 0.02f, 0.5506f), kPort);
    // The drum, on an axis at y -0.015, below the barrel's axis of 0.02.
    Barrel(tube, -0.015f, {{0.03f, 0.058f}, {0.035f, 0.062f}, {0.185f, 0.062f}, {0.19f, 0.058f}}, darkDrab, 12);
    // Six rounds, 60 degrees apart from 30 on. Their centres lie on the drum's radius of 0.062, so
    // half of each bulges out. The one at 90 degrees reaches y 0.059 and ends inside the strap
    // over the drum, which spans 0.052 to 0.064.
    for (int k = 0; k < 6; ++k) {
        const float a = glm::radians(30.0f + 60.0f * static_cast<float>(k));
        tube.Add(shapes::Ellipsoid({0.012f, 0.012f, 0.06f}, 8, 5),
                 Vec3(0.062f * std::cos(a), -0.015f + 0.062f * std::sin(a), 0.11f), Rgb(0.12f, 0.13f, 0.1f));
    }
    Block(tube, {0.0f, 0.058f, 0.11f}, {0.03f, 0.012f, 0.22f}, kBlack);
    Block(tube, {0.0f, -0.083f, 0.11f}, {0.026f, 0.016f, 0.2f}, kBlack);
    // The upright plate between the drum, which ends at z 0.19, and the barrel, which starts at
    // 0.2.
    Block(tube, {0.0f, -0.005f, 0.205f}, {0.032f, 0.1f, 0.022f}, kBlack);
    Rail(tube, 0.24f, 0.5f, 0.054f, kBlack);
    // The fore grip; the left hand below is set to its position and radius.
    Rod(tube, {0.0f, -0.01f, 0.4f}, {0.0f, -0.115f, 0.395f}, 0.017f, kBlack);

    MeshBuilder grip;
    PistolGrip(grip, PlaceOf("GrenadeLauncherGrip"), kBlack);
    // PistolGrip has already moved its outline into the weapon's space, so the trigger can be
    // added with plain weapon coordinates. It belongs to the grip's mesh here, not to a receiver.
    Trigger(grip, 0.1f, -0.035f, kBlack);

    MeshBuilder stock;
    Block(stock, {0.0f, -0.01f, 0.005f}, {0.036f, 0.08f, 0.05f}, kBlack);
    Rod(stock, {0.0f, 0.03f, -0.02f}, {0.0f, 0.03f, -0.24f}, 0.008f, kBlack);
    Rod(stock, {0.0f, -0.045f, -0.02f}, {0.0f, -0.07f, -0.24f}, 0.008f, kBlack);
    Block(stock, {0.0f, -0.02f, -0.247f}, {0.042f, 0.13f, 0.014f}, kRubber);
    KeepPart(out, "GrenadeLauncherStock", stock);

    MeshBuilder sights;
    Block(sights, {0.0f, 0.0665f, 0.12f}, {0.02f, 0.005f, 0.016f}, kBlack);
    for (const float x : {-0.009f, 0.009f}) Block(sights, {x, 0.07f, 0.12f}, {0.004f, 0.012f, 0.01f}, kBlack, 0.001f);
    // An opening of 0.0075 - 0.0025 = 0.005 round the sight line. The front post's tip, 0.061 +
    // 0.008 = 0.069, falls inside it.
    Ring(sights, {0.0f, kSightLine, 0.12f}, 0.0075f, 0.0025f, kBlack);
    Block(sights, {0.0f, 0.061f, 0.515f}, {0.003f, 0.016f, 0.004f}, kBlack, 0.0008f);
    for (const float x : {-0.008f, 0.008f}) Block(sights, {x, 0.06f, 0.515f}, {0.003f, 0.018f, 0.01f}, kBlack, 0.0008f);
    KeepPart(out, "GrenadeLauncherSights", sights);

    MeshBuilder right, left;
    HandOnGrip(right, "GrenadeLauncherGrip", {0.0f, 0.0f, 0.0f});
    KeepHeld(out, "GrenadeLauncherGrip", grip, right);
    // An upright hand round the fore grip. At y -0.07 the slanted rod has come to z 0.397, and
    // 0.034 is twice its radius of 0.017, so moving the rod means working out these numbers again.
    AddHand(left, {{0.0f, -0.07f, 0.397f}, {0.0f, 0.0f, 0.0f}, true, 0.034f, {-0.45f, -0.35f, -0.82f}});
    KeepHeld(out, "GrenadeLauncherTube", tube, left);
}

void RocketLauncher(Meshes& out) {
    const Vec4 tubeColour = Rgb(0.2f, 0.24f, 0.16f);
    MeshBuilder tube;
    Barrel(tube, 0.03f, {{-0.28f, 0.024f}, {0.6f, 0.024f}}, tubeColour, 14);
    Barrel(tube, 0.03f, {{0.6f, 0.028f}, {0.625f, 0.028f}}, kBlack, 14);
    Barrel(tube, 0.03f, {{0.02f, 0.03f}, {0.025f, 0.033f}, {0.295f, 0.033f}, {0.3f, 0.03f}}, kWood, 14);
    // The stations run from front to back here, widening from 0.026 to 0.046 to make the flared
    // rear end.
    Barrel(tube, 0.03f, {{-0.28f, 0.026f}, {-0.35f, 0.044f}, {-0.36f, 0.046f}}, kBlack, 14);
    Block(tube, {-0.043f, 0.062f, 0.12f}, {0.022f, 0.034f, 0.08f}, kBlack);  // the optic on the left
    // The block's rear face is at 0.12 - 0.04 = 0.08, so a lens at 0.0795 shows toward the player.
    tube.Add(shapes::Ellipsoid({0.008f, 0.008f, 0.001f}, 8, 4), Vec3(-0.043f, 0.066f, 0.0795f), kGlass);
    Block(tube, {-0.03f, 0.05f, 0.12f}, {0.01f, 0.012f, 0.03f}, kBlack);
    // The forward grip, for the left hand. Its pose is written here because it is part of the tube
    // and not listed in kPoses.
    PistolGrip(tube, Place({0.0f, -0.035f, 0.33f}, {15.0f, 0.0f, 0.0f}), kBlack, 0.028f);

    MeshBuilder rocket;
    // The rocket's stem starts at z 0.6 while the tube's mouth is at 0.625, so its first 0.025 is
    // hidden inside. The head, up to 0.045 in radius, is wider than the tube and has to stay in
    // front of it. The pose's origin, z 0.68, is where stem and head meet.
    Barrel(rocket, 0.03f, {{0.6f, 0.014f}, {0.68f, 0.014f}}, Rgb(0.35f, 0.37f, 0.25f), 10);
    // Tube blends the colour by point, not by length: with six points each step adds a fifth. The
    // last radius is 0, which closes the nose to a tip.
    rocket.Add(Tube({{0.0f, 0.03f, 0.68f, 0.025f},
                     {0.0f, 0.03f, 0.7f, 0.043f},
                     {0.0f, 0.03f, 0.8f, 0.045f},
                     {0.0f, 0.03f, 0.86f, 0.03f},
                     {0.0f, 0.03f, 0.92f, 0.008f},
                     {0.0f, 0.03f, 0.93f, 0.0f}},
                    Rgb(0.33f, 0.37f, 0.22f), Rgb(0.15f, 0.15f, 0.12f), 14),
               Vec3(0.0f), Vec4(1.0f));
    Barrel(rocket, 0.03f, {{0.705f, 0.0445f}, {0.715f, 0.0445f}}, kBlack, 14);
    KeepPart(out, "RocketLauncherRocket", rocket);

    MeshBuilder grip;
    PistolGrip(grip, PlaceOf("RocketLauncherGrip"), kBlack);
    Block(grip, {0.0f, -0.015f, 0.12f}, {0.026f, 0.03f, 0.09f}, kBlack);
    // The guard hangs from the block above, whose underside is at -0.015 - 0.015 = -0.03.
    Trigger(grip, 0.15f, -0.03f, kBlack);

    MeshBuilder sights;
    Block(sights, {0.0f, 0.0575f, 0.1f}, {0.018f, 0.008f, 0.016f}, kBlack);
    // The notch's tops are at 0.0645 + 0.0065 = 0.071, the sight line, and the front blade's tip
    // is at 0.069.
    for (const float x : {-0.0065f, 0.0065f})
        Block(sights, {x, 0.0645f, 0.1f}, {0.006f, 0.013f, 0.008f}, kBlack, 0.001f);
    Block(sights, {0.0f, 0.06f, 0.45f}, {0.003f, 0.018f, 0.004f}, kBlack, 0.0008f);
    Block(sights, {0.0f, 0.053f, 0.45f}, {0.014f, 0.006f, 0.012f}, kBlack);
    KeepPart(out, "RocketLauncherSights", sights);

    MeshBuilder right, left;
    HandOnGrip(right, "RocketLauncherGrip", {0.0f, 0.0f, 0.0f});
    KeepHeld(out, "RocketLauncherGrip", grip, right);
    // The same pose as the forward grip on the tube; change both together.
    AddHand(left, {Vec3(Place({0.0f, -0.035f, 0.33f}, {15.0f, 0.0f, 0.0f}) * Vec4(0.0f, 0.0f, 0.0f, 1.0f)),
                   {15.0f, 0.0f, 0.0f},
                   true,
                   0.031f,
                   {-0.45f, -0.4f, -0.8f}});
    KeepHeld(out, "RocketLauncherTube", tube, left);
}

// --- The handgun ----------------------------------------------------------------------------------

void Handgun(Meshes& out) {
    const Vec4 polymer = Rgb(0.1f, 0.1f, 0.11f), slide = Rgb(0.2f, 0.21f, 0.23f);
    MeshBuilder frame;
    Side(frame,
         {{-0.035f, 0.026f}, {0.13f, 0.026f}, {0.13f, -0.012f}, {0.09f, -0.024f}, {-0.01f, -0.024f}, {-0.035f, -0.01f}},
         0.03f, polymer);
    Block(frame, {0.0f, -0.024f, 0.11f}, {0.026f, 0.008f, 0.04f}, polymer);
    Trigger(frame, 0.03f, -0.024f, polymer);
    // The muzzle sticks out 0.0025 past the slide's front at 0.14. It is in the frame's mesh, so
    // it stays where it is when the slide's object moves.
    Barrel(frame, 0.04f, {{0.125f, 0.0065f}, {0.1425f, 0.0065f}}, kSteel, 10);
    frame.Add(shapes::Ellipsoid({0.0045f, 0.0045f, 0.001f}, 8, 4), Vec3(0.0f, 0.04f, 0.1431f), kPort);
    KeepPart(out, "HandgunFrame", frame);

    MeshBuilder top;
    Side(top,
         {{-0.045f, 0.024f}, {0.14f, 0.024f}, {0.14f, 0.05f}, {0.13f, 0.058f}, {-0.04f, 0.058f}, {-0.045f, 0.052f}},
         0.028f, slide);
    // The six grooves are blocks 0.0292 wide across a slide of 0.028, so they show by 0.0006 on
    // either side.
    for (int i = 0; i < 6; ++i)
        Block(top, {0.0f, 0.042f, -0.04f + 0.005f * static_cast<float>(i)}, {0.0292f, 0.024f, 0.0018f}, kPort, 0.0003f);
    Block(top, {0.006f, 0.0585f, 0.065f}, {0.014f, 0.0022f, 0.035f}, kPort, 0.0005f);
    KeepPart(out, "HandgunSlide", top);

    MeshBuilder grip;  // in the raked grip's own space
    Side(grip,
         {{-0.03f, 0.045f},
          {0.022f, 0.045f},
          {0.02f, 0.0f},
          {0.024f, -0.03f},
          {0.02f, -0.06f},
          {0.024f, -0.066f},
          {-0.028f, -0.068f},
          {-0.032f, -0.03f},
          {-0.034f, 0.02f},
          {-0.044f, 0.04f}},
         0.03f, polymer);
    Block(grip, {0.0f, -0.068f, -0.002f}, {0.032f, 0.008f, 0.054f}, kBlack);
    MeshBuilder gripInGun;
    // Goes by way of the weapon's space for the same reason as the rifle's magazine.
    gripInGun.Add(grip, PlaceOf("HandgunGrip"));

    MeshBuilder sights;
    for (const float x : {-0.0055f, 0.0055f}) {
        Block(sights, {x, 0.0645f, -0.03f}, {0.005f, 0.013f, 0.008f}, kBlack, 0.001f);
        Block(sights, {x, 0.066f, -0.0258f}, {0.002f, 0.002f, 0.0005f}, Rgb(0.95f, 0.95f, 0.9f), 0.0002f);
    }
    // Joins the two rear posts under the notch. The posts' tops are at 0.0645 + 0.0065 = 0.071.
    Block(sights, {0.0f, 0.059f, -0.03f}, {0.022f, 0.004f, 0.01f}, kBlack, 0.001f);
    Block(sights, {0.0f, 0.063f, 0.13f}, {0.003f, 0.012f, 0.006f}, kBlack, 0.0008f);
    Block(sights, {0.0f, 0.066f, 0.1268f}, {0.002f, 0.002f, 0.0005f}, Rgb(0.95f, 0.95f, 0.9f), 0.0002f);
    KeepPart(out, "HandgunSights", sights);

    // Both hands close on the one grip, so they share a builder and "HandgunGripHeld" carries the
    // two of them.
    MeshBuilder hands;
    HandOnGrip(hands, "HandgunGrip", {0.0f, -0.012f, 0.0f}, 0.03f, {0.22f, -0.45f, -0.86f});
    const Mat4 place = PlaceOf("HandgunGrip");
    // HandOnGrip makes right hands only, so the left is added directly. Its 0.062 is about twice
    // the right hand's 0.03, which sets its fingers about 0.040 from the axis, outside the right
    // hand's at about 0.024.
    AddHand(hands, {Vec3(place * Vec4(0.0f, -0.02f, 0.004f, 1.0f)),
                    PoseOf("HandgunGrip").eulerDegrees,
                    true,
                    0.062f,
                    {-0.25f, -0.45f, -0.86f}});
    KeepHeld(out, "HandgunGrip", gripInGun, hands);
}

// --- What the rifles share -----------------------------------------------------------------------

void Attachments(Meshes& out) {
    // Four scopes of the sizes the rifles offer, each with its own ring mounts down to the rail.
    const float bells[] = {0.0175f, 0.02f, 0.0225f, 0.025f};
    const float lengths[] = {0.16f, 0.19f, 0.22f, 0.25f};
    const char* names[] = {"AttachmentScope1", "AttachmentScope2", "AttachmentScope3", "AttachmentScope4"};
    // `bells`, `lengths` and `names` are read by the same index. Every scope is centred on z 0.05,
    // where its object sits; the first runs from -0.03 to 0.13. A bell is half its object's x
    // scale in kPoses, so the two must change together.
    for (int i = 0; i < 4; ++i) {
        MeshBuilder scope;
        Scope(scope, 0.08f, 0.05f - lengths[i] * 0.5f, 0.05f + lengths[i] * 0.5f, bells[i], 0.05f, kBlack, kGlass);
        KeepPart(out, names[i], scope);
    }
    MeshBuilder silencer;
    // Shares the barrel axis y 0.02 with the three rifles and slides over their muzzles, which end
    // at z 0.735, 0.805 and 0.84. Its full radius runs on to 0.875, so even the longest muzzle is
    // covered.
    Barrel(silencer, 0.02f, {{0.7f, 0.014f}, {0.71f, 0.018f}, {0.875f, 0.018f}, {0.885f, 0.015f}}, kBlack, 14);
    silencer.Add(shapes::Ellipsoid({0.005f, 0.005f, 0.001f}, 8, 4), Vec3(0.0f, 0.02f, 0.8856f), kPort);
    KeepPart(out, "AttachmentSilencer", silencer);
    MeshBuilder cartridge;
    Barrel(cartridge, -0.02f, {{0.03f, 0.005f}, {0.06f, 0.005f}}, kBrass, 8);
    // The bullet starts where the case ends, at z 0.06, and narrows to a point.
    cartridge.Add(Tube({{0.0f, -0.02f, 0.06f, 0.0045f}, {0.0f, -0.02f, 0.07f, 0.0035f}, {0.0f, -0.02f, 0.076f, 0.0f}},
                       Rgb(0.72f, 0.42f, 0.25f), Rgb(0.72f, 0.42f, 0.25f), 8),
                  Vec3(0.0f), Vec4(1.0f));
    KeepPart(out, "AttachmentCartridge", cartridge);
}

}  // namespace

// The span views the constant table itself, so it stays valid for the whole run.
std::span<const PartPose> WeaponPartPoses() { return kPoses; }

// This and the functions after it give the builders above the signature of FamilyMaker, so the
// bank can hold them in one table. A call builds the family afresh; sharing the result is left to
// the bank.
Meshes RifleMeshes() {
    Meshes out;
    Rifle(out);
    return out;
}
Meshes ShotgunMeshes() {
    Meshes out;
    Shotgun(out);
    return out;
}
Meshes SniperMeshes() {
    Meshes out;
    Sniper(out);
    return out;
}
Meshes BoltActionMeshes() {
    Meshes out;
    BoltAction(out);
    return out;
}
Meshes GrenadeLauncherMeshes() {
    Meshes out;
    GrenadeLauncher(out);
    return out;
}
Meshes RocketLauncherMeshes() {
    Meshes out;
    RocketLauncher(out);
    return out;
}
Meshes HandgunMeshes() {
    Meshes out;
    Handgun(out);
    return out;
}
Meshes AttachmentMeshes() {
    Meshes out;
    Attachments(out);
    return out;
}

}  // namespace game::models
