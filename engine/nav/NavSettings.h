#pragma once
// How the navigation mesh is built and how large the agents' crowd is; defaults suit human-sized agents.
#include <string>

namespace engine {

struct JsonValue;

struct NavSettings {
    float agentRadius = 0.5f;           // m; the mesh keeps this far from walls
    float agentHeight = 2.0f;           // m; lower overhangs block the way
    float agentMaxClimb = 0.4f;         // m; steps up to this height are walkable
    float agentMaxSlope = 45.0f;        // degrees from horizontal
    float cellSize = 0.2f;              // m; horizontal voxel, finer costs build time
    float cellHeight = 0.1f;            // m; vertical voxel
    float regionMinSize = 8.0f;         // cells per side; smaller islands are dropped
    float regionMergeSize = 20.0f;      // cells per side; smaller regions merge into neighbours
    float edgeMaxLength = 12.0f;        // m; longest polygon edge along walls, 0 = unlimited
    float edgeMaxError = 1.3f;          // cells; how far simplified outlines may stray
    float detailSampleDistance = 6.0f;  // cells; height detail sampling, 0 = polygons only
    float detailSampleMaxError = 1.0f;  // cells of height
    int tileSize = 0;                   // cells per tile side; 0 builds the arena as one tile
    int maxAgents = 256;                // crowd slots, reserved up front
    float maxAgentRadius = 2.0f;        // m; the largest agent the crowd plans room for

    // Empty when every value is usable, else what is wrong.
    std::string Validate() const;
};

// The members of a scene's "navigation" block applied over `base`. Throws DataError, with the
// line, on an unknown member, a value of the wrong kind or out of range, or settings Validate refuses.
NavSettings ReadNavSettings(const JsonValue& block, const NavSettings& base = {});

}  // namespace engine
