#pragma once
// The calls into RecastBridge.js, the navigation module's side. Every pointer is into the game's
// heap; the bridge copies across to the module's. A handle is one mesh-and-crowd context.
#include <cstdint>

namespace engine::web {

// An agent's state as the crowd left it, copied out in bulk after each update.
struct WebCrowdState {
    float position[3];
    float velocity[3];
    float target[3];    // of the move request
    int targetState;    // crowd::Target
    int cornerCount;    // 0 to 4
    float corners[12];  // the next turns of the path, xyz each
    int lastIsEnd;      // the last corner is the path's end
};
static_assert(sizeof(WebCrowdState) == 24 * 4, "RecastBridge.js reads 24 four-byte fields");

// What horde_nav_build_tile reports.
enum WebTileStatus : int {
    kTileBuilt = 0,
    kTileEmpty = 1,            // nothing walkable in it
    kTileStepFailed = 2,       // detail: the NavStep
    kTileTooManyVertices = 3,  // detail: the vertex count
    kTilePackFailed = 4,
    kTileLoadFailed = 5,  // Detour refused the data
};

}  // namespace engine::web

extern "C" {
int horde_nav_open();
void horde_nav_close(int nav);
void horde_nav_clear(int nav);

void horde_nav_begin_build(int nav, const float* vertices, int vertexCount, const int* triangles, int triangleCount,
                           const unsigned char* areas, int walkableArea, int walkableFlag);
int horde_nav_init_tiled(int nav, const float* origin, float tileWidth, int maxTiles, int maxPolys);
int horde_nav_build_tile(int nav, const void* config, int tileX, int tileY, int tiled, float agentHeight,
                         float agentRadius, float agentMaxClimb, int* detail, char* error, int errorSize);
// `coarseSlot` gets the library's avoidance parameters with the coarse sampling pattern.
int horde_nav_end_build(int nav, int maxAgents, float maxAgentRadius, int queryNodes, int coarseSlot, int divisions,
                        int rings, int depth);

// A mesh from a checked tile set: the parameters (engine::NavMeshParams), then each tile, then
// horde_nav_end_build. Each returns 1, or 0 when Detour refuses it.
int horde_nav_begin_load(int nav, const void* params);
int horde_nav_load_tile(int nav, const unsigned char* data, int size, std::uint32_t ref);
// The mesh as the npm package's exportNavMesh writes it: its size (0: no mesh), then the bytes
// copied into `out`, which holds that many.
int horde_nav_export(int nav);
void horde_nav_export_copy(int nav, unsigned char* out);

std::uint32_t horde_nav_nearest(int nav, const float* point, const float* halfExtents, float* nearest);
int horde_nav_add_agent(int nav, const float* position, const void* params, engine::web::WebCrowdState* state);
void horde_nav_remove_agent(int nav, int index);
int horde_nav_request_target(int nav, int index, std::uint32_t ref, const float* position,
                             engine::web::WebCrowdState* state);
void horde_nav_reset_target(int nav, int index, engine::web::WebCrowdState* state);
void horde_nav_teleport(int nav, int index, const float* position, const float* halfExtents, int keepVelocity,
                        engine::web::WebCrowdState* state);
void horde_nav_frame(int nav, float dt, int count, const int* indices, const void* params,
                     engine::web::WebCrowdState* states);
}
