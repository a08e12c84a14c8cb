// The web navigation backend's side in JavaScript (linked with --js-library): Recast, Detour and
// DetourCrowd run in their own WebAssembly module (@recast-navigation/wasm, loaded before main by
// LoadRecast.js into Module['recast']), with a heap of its own. The functions below are what
// engine/nav/web/RecastBridge.h declares; their pointers are into the game's heap.
//
// Per frame the crowd crosses between the heaps once each way (horde_nav_frame): the agents'
// parameters in, and every agent's position, velocity, target and corners out, read straight from
// the crowd's agent array at offsets found once by probing (horde_nav_end_build). Each value
// crossing through the module's bindings on its own costs a hundred times more.

var LibraryHordeNav = {
  $HordeNav: {
    contexts: [null],  // by handle; 0 is no context
    tools: null,       // the module and its stateless helper objects
    layout: null,      // byte offsets in a dtCrowdAgent

    // The tile config's fields as NavTileConfig (engine/nav/NavBuildPlan.h) lays them out.
    tileFields: [['width', 'i'], ['height', 'i'], ['tileSize', 'i'], ['borderSize', 'i'], ['cs', 'f'], ['ch', 'f'],
                 ['bmin', 'f3'], ['bmax', 'f3'], ['walkableSlopeAngle', 'f'], ['walkableHeight', 'i'],
                 ['walkableClimb', 'i'], ['walkableRadius', 'i'], ['maxEdgeLen', 'i'], ['maxSimplificationError', 'f'],
                 ['minRegionArea', 'i'], ['mergeRegionArea', 'i'], ['maxVertsPerPoly', 'i'], ['detailSampleDist', 'f'],
                 ['detailSampleMaxError', 'f']],
    // The parameters refreshed every frame: the first six floats of crowd::AgentParams, in its order.
    frameParams: ['radius', 'height', 'maxAcceleration', 'maxSpeed', 'collisionQueryRange', 'pathOptimizationRange'],
    // And the two bytes after separationWeight: the update flags and the avoidance slot.
    frameFlags: ['updateFlags', 'obstacleAvoidanceType'],
    flagsOffset: 28,  // bytes into a crowd::AgentParams
    paramsStride: 8,  // four-byte words in a crowd::AgentParams
    stateStride: 24,  // 4-byte fields in a WebCrowdState (RecastBridge.h)

    Tools: function() {
      if (HordeNav.tools) return HordeNav.tools;
      var R = Module['recast'];
      if (!R) throw new Error('Horde: the navigation module is not loaded (LoadRecast.js runs before main)');
      HordeNav.tools = {
        R: R,
        recast: new R.Recast(),
        detour: new R.Detour(),
        builder: new R.DetourNavMeshBuilder(),
        crowdUtils: new R.CrowdUtils(),
        exporter: new R.NavMeshExporter(),
        pathEnd: R.DT_STRAIGHTPATH_END,
      };
      return HordeNav.tools;
    },

    Vec: function(ptr) {
      var i = ptr >> 2;
      return [HEAPF32[i], HEAPF32[i + 1], HEAPF32[i + 2]];
    },

    Context: function(handle) {
      var c = HordeNav.contexts[handle];
      if (!c) throw new Error('Horde: no navigation context ' + handle);
      return c;
    },

    // Frees the context's mesh, crowd and any build in progress.
    Clear: function(c) {
      var T = HordeNav.tools;
      if (!T) return;
      HordeNav.FreeBuild(c);
      if (c.crowd) T.detour.freeCrowd(c.crowd);
      if (c.query) {
        c.query.destroy();
        T.R.destroy(c.query);
      }
      if (c.mesh) {
        c.mesh.destroy();
        T.R.destroy(c.mesh);
      }
      c.crowd = c.query = c.mesh = c.filter = c.exported = null;
      c.agents = c.stride = 0;
    },

    FreeBuild: function(c) {
      var b = c.build;
      if (!b) return;
      var R = HordeNav.tools.R;
      R.destroy(b.vertices);
      R.destroy(b.triangles);
      R.destroy(b.areas);
      R.destroy(b.config);
      R.destroy(b.context);
      R.destroy(b.logger);
      c.build = null;
    },

    // Copies `count` elements from the game's heap into a bound array of the module.
    Upload: function(array, heap, ptr, count, R, moduleHeap) {
      array.resize(count);
      var shift = heap.BYTES_PER_ELEMENT === 4 ? 2 : 0;
      R[moduleHeap].set(heap.subarray(ptr >> shift, (ptr >> shift) + count), array.getDataPointer() >> shift);
    },

    // The offsets in a dtCrowdAgent of what the bulk copies read and write, found by setting each
    // field (through the bindings) to two values and seeing which bytes change. Agent 0 of a fresh
    // crowd is idle, and its bytes are put back afterwards.
    Probe: function(crowd, size) {
      var R = HordeNav.tools.R;
      var agent = crowd.getEditableAgent(0);
      var base = R.getPointer(agent);
      size = Math.min(size, R.HEAPU8.length - base);
      var original = R.HEAPU8.slice(base, base + size);
      function offset(set, a, b, unit) {
        set(a);
        var before = R.HEAPU8.slice(base, base + size);
        set(b);
        var after = R.HEAPU8.subarray(base, base + size);
        for (var i = 0; i < size; i++)
          if (before[i] !== after[i]) return i - ((base + i) % unit);
        throw new Error('Horde: could not find a dtCrowdAgent field in the navigation module');
      }
      var params = new R.dtCrowdAgentParams();
      function paramOffset(name) {
        return offset(function(v) {
          params[name] = v;
          crowd.updateAgentParameters(0, params);
        }, 1.5, -2.75, 4);
      }
      var layout = {
        npos: offset(function(v) { agent.set_npos(0, v); }, 1.5, -2.75, 4),
        vel: offset(function(v) { agent.set_vel(0, v); }, 1.5, -2.75, 4),
        targetPos: offset(function(v) { agent.set_targetPos(0, v); }, 1.5, -2.75, 4),
        cornerVerts: offset(function(v) { agent.set_cornerVerts(0, v); }, 1.5, -2.75, 4),
        cornerFlags: offset(function(v) { agent.set_cornerFlags(0, v); }, 0x5a, 0xa5, 1),
        ncorners: offset(function(v) { agent.set_ncorners(v); }, 0x01020304, 0x40302010, 4),
        targetState: offset(function(v) { agent.set_targetState(v); }, 0x5a, 0xa5, 1),
      };
      layout.frameOffsets = HordeNav.frameParams.map(paramOffset);
      layout.flagOffsets = HordeNav.frameFlags.map(function(name) {
        return offset(function(v) {
          params[name] = v;
          crowd.updateAgentParameters(0, params);
        }, 0x5a, 0xa5, 1);
      });
      R.destroy(params);
      R.HEAPU8.set(original, base);
      return layout;
    },

    // One agent's WebCrowdState, from the module's heap into the game's at `out`.
    Read: function(c, index, out) {
      var R = HordeNav.tools.R, L = HordeNav.layout;
      var f = R.HEAPF32, u8 = R.HEAPU8, i32 = R.HEAP32;
      var a = c.agents + index * c.stride;
      var o = out >> 2, k;
      var p = (a + L.npos) >> 2, v = (a + L.vel) >> 2, t = (a + L.targetPos) >> 2, cv = (a + L.cornerVerts) >> 2;
      HEAPF32[o] = f[p];
      HEAPF32[o + 1] = f[p + 1];
      HEAPF32[o + 2] = f[p + 2];
      HEAPF32[o + 3] = f[v];
      HEAPF32[o + 4] = f[v + 1];
      HEAPF32[o + 5] = f[v + 2];
      HEAPF32[o + 6] = f[t];
      HEAPF32[o + 7] = f[t + 1];
      HEAPF32[o + 8] = f[t + 2];
      var corners = i32[(a + L.ncorners) >> 2];
      HEAP32[o + 9] = u8[a + L.targetState];
      HEAP32[o + 10] = corners;
      for (k = 0; k < 12; k++) HEAPF32[o + 11 + k] = f[cv + k];
      // The last corner is the path's end.
      HEAP32[o + 23] = corners > 0 && (u8[a + L.cornerFlags + corners - 1] & HordeNav.tools.pathEnd) ? 1 : 0;
    },
  },

  horde_nav_open__deps: ['$HordeNav'],
  horde_nav_open: function() {
    HordeNav.Tools();
    HordeNav.contexts.push(
      {mesh: null, query: null, crowd: null, filter: null, agents: 0, stride: 0, build: null, exported: null});
    return HordeNav.contexts.length - 1;
  },

  horde_nav_close__deps: ['$HordeNav'],
  horde_nav_close: function(handle) {
    HordeNav.Clear(HordeNav.Context(handle));
    HordeNav.contexts[handle] = null;
  },

  horde_nav_clear__deps: ['$HordeNav'],
  horde_nav_clear: function(handle) { HordeNav.Clear(HordeNav.Context(handle)); },

  // --- Building ------------------------------------------------------------------------------

  horde_nav_begin_build__deps: ['$HordeNav'],
  horde_nav_begin_build: function(handle, vertices, vertexCount, triangles, triangleCount, areas, walkableArea,
                                  walkableFlag) {
    var c = HordeNav.Context(handle), T = HordeNav.tools, R = T.R;
    HordeNav.Clear(c);
    var b = {
      vertices: new R.FloatArray(), triangles: new R.IntArray(), areas: new R.UnsignedCharArray(),
      vertexCount: vertexCount, triangleCount: triangleCount, config: new R.rcConfig(), lastError: '',
      walkableArea: walkableArea, walkableFlag: walkableFlag,
    };
    HordeNav.Upload(b.vertices, HEAPF32, vertices, vertexCount * 3, R, 'HEAPF32');
    HordeNav.Upload(b.triangles, HEAP32, triangles, triangleCount * 3, R, 'HEAP32');
    HordeNav.Upload(b.areas, HEAPU8, areas, triangleCount, R, 'HEAPU8');
    // Recast's log, for its last error.
    b.logger = new R.RecastBuildContextJsImpl();
    b.logger.log = function(category, message, length) {
      if (category === R.RC_LOG_ERROR)
        b.lastError = new TextDecoder().decode(R.HEAPU8.slice(message, message + length));
    };
    b.logger.resetLog = b.logger.resetTimers = b.logger.startTimer = b.logger.stopTimer = function() {};
    b.logger.getAccumulatedTime = function() { return -1; };
    b.context = new R.RecastBuildContext(b.logger);
    b.context.enableLog(true);
    b.context.enableTimer(false);
    c.build = b;
    c.mesh = new R.NavMesh();
  },

  horde_nav_init_tiled__deps: ['$HordeNav'],
  horde_nav_init_tiled: function(handle, origin, tileWidth, maxTiles, maxPolys) {
    var c = HordeNav.Context(handle), R = HordeNav.tools.R;
    var params = new R.dtNavMeshParams();
    var o = HordeNav.Vec(origin);
    for (var k = 0; k < 3; k++) params.set_orig(k, o[k]);
    params.tileWidth = tileWidth;
    params.tileHeight = tileWidth;
    params.maxTiles = maxTiles;
    params.maxPolys = maxPolys;
    var ok = c.mesh.initTiled(params);
    R.destroy(params);
    return ok ? 1 : 0;
  },

  // One tile through Recast's pipeline, as the native NavMeshBuilder's BuildTile, then into the
  // mesh (the whole mesh when not tiled). Returns a WebTileStatus; `detail` gets the failed step
  // or the vertex count, and `error` Recast's last error.
  horde_nav_build_tile__deps: ['$HordeNav'],
  horde_nav_build_tile: function(handle, configPtr, tileX, tileY, tiled, agentHeight, agentRadius, agentMaxClimb,
                                 detail, error, errorSize) {
    var c = HordeNav.Context(handle), T = HordeNav.tools, R = T.R, rc = T.recast, b = c.build;
    var cfg = b.config, ctx = b.context;
    var at = configPtr >> 2;
    HordeNav.tileFields.forEach(function(field) {
      if (field[1] === 'f3') {
        for (var k = 0; k < 3; k++) cfg['set_' + field[0]](k, HEAPF32[at + k]);
        at += 3;
      } else {
        cfg[field[0]] = field[1] === 'i' ? HEAP32[at] : HEAPF32[at];
        at += 1;
      }
    });
    var bmin = [cfg.get_bmin(0), cfg.get_bmin(1), cfg.get_bmin(2)];
    var bmax = [cfg.get_bmax(0), cfg.get_bmax(1), cfg.get_bmax(2)];
    var solid = null, chf = null, contours = null, pmesh = null, dmesh = null, params = null;
    function free() {
      if (solid) rc.freeHeightfield(solid);
      if (chf) rc.freeCompactHeightfield(chf);
      if (contours) rc.freeContourSet(contours);
      if (pmesh) rc.freePolyMesh(pmesh);
      if (dmesh) rc.freePolyMeshDetail(dmesh);
      if (params) R.destroy(params);
    }
    function fail(step) {  // a WebTileStep
      free();
      HEAP32[detail >> 2] = step;
      stringToUTF8(b.lastError, error, errorSize);
      return 2;
    }
    b.lastError = '';
    solid = rc.allocHeightfield();
    if (!rc.createHeightfield(ctx, solid, cfg.width, cfg.height, bmin, bmax, cfg.cs, cfg.ch)) return fail(0);
    if (!rc.rasterizeTriangles(ctx, b.vertices, b.vertexCount, b.triangles, b.areas, b.triangleCount, solid,
                               cfg.walkableClimb))
      return fail(1);
    rc.filterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, solid);
    rc.filterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, solid);
    rc.filterWalkableLowHeightSpans(ctx, cfg.walkableHeight, solid);

    chf = rc.allocCompactHeightfield();
    if (!rc.buildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, solid, chf)) return fail(2);
    rc.freeHeightfield(solid);
    solid = null;
    if (!rc.erodeWalkableArea(ctx, cfg.walkableRadius, chf)) return fail(3);
    if (!rc.buildDistanceField(ctx, chf)) return fail(4);
    if (!rc.buildRegions(ctx, chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return fail(5);

    contours = rc.allocContourSet();
    if (!rc.buildContours(ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, contours,
                          R.RC_CONTOUR_TESS_WALL_EDGES))
      return fail(6);
    if (contours.nconts === 0) {
      free();
      return 1;
    }
    pmesh = rc.allocPolyMesh();
    if (!rc.buildPolyMesh(ctx, contours, cfg.maxVertsPerPoly, pmesh)) return fail(7);
    dmesh = rc.allocPolyMeshDetail();
    if (!rc.buildPolyMeshDetail(ctx, pmesh, chf, cfg.detailSampleDist, cfg.detailSampleMaxError, dmesh))
      return fail(8);
    if (pmesh.npolys === 0) {
      free();
      return 1;
    }
    if (pmesh.nverts >= 0xffff) {
      HEAP32[detail >> 2] = pmesh.nverts;
      free();
      return 3;
    }
    for (var i = 0; i < pmesh.npolys; i++) pmesh.set_flags(i, pmesh.get_areas(i) === b.walkableArea ? b.walkableFlag : 0);

    params = new R.dtNavMeshCreateParams();
    T.builder.setPolyMeshCreateParams(params, pmesh);
    T.builder.setPolyMeshDetailCreateParams(params, dmesh);
    params.walkableHeight = agentHeight;
    params.walkableRadius = agentRadius;
    params.walkableClimb = agentMaxClimb;
    params.tileX = tileX;
    params.tileY = tileY;
    for (var k = 0; k < 3; k++) {
      params.set_bmin(k, pmesh.get_bmin(k));
      params.set_bmax(k, pmesh.get_bmax(k));
    }
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    var created = T.builder.createNavMeshData(params);
    var data = created.navMeshData, packed = created.success;
    R.destroy(created);
    free();
    if (!packed) {
      R.destroy(data);
      return 4;
    }
    // The mesh owns the data from here (DT_TILE_FREE_DATA); the small array object around it stays.
    if (tiled) {
      var ref = new R.UnsignedIntRef();
      var status = c.mesh.addTile(data, R.DT_TILE_FREE_DATA, 0, ref);
      R.destroy(ref);
      if (T.detour.statusFailed(status)) {
        R.destroy(data);
        return 5;
      }
    } else if (!c.mesh.initSolo(data)) {
      R.destroy(data);
      return 5;
    }
    return 0;
  },

  // --- Loading and exporting ---------------------------------------------------------------

  // A mesh file's tiles, checked by the game (engine/nav/NavMeshFile.h) before they come here:
  // as the npm package's importNavMesh adds them, with each step's status seen.
  horde_nav_begin_load__deps: ['$HordeNav'],
  horde_nav_begin_load: function(handle, paramsPtr) {
    var c = HordeNav.Context(handle), R = HordeNav.tools.R;
    HordeNav.Clear(c);
    c.mesh = new R.NavMesh();
    var params = new R.dtNavMeshParams();
    var f = paramsPtr >> 2;
    for (var k = 0; k < 3; k++) params.set_orig(k, HEAPF32[f + k]);
    params.tileWidth = HEAPF32[f + 3];
    params.tileHeight = HEAPF32[f + 4];
    params.maxTiles = HEAP32[f + 5];
    params.maxPolys = HEAP32[f + 6];
    var ok = c.mesh.initTiled(params);
    R.destroy(params);
    return ok ? 1 : 0;
  },

  horde_nav_load_tile__deps: ['$HordeNav'],
  horde_nav_load_tile: function(handle, dataPtr, size, ref) {
    var c = HordeNav.Context(handle), T = HordeNav.tools, R = T.R;
    var data = new R.UnsignedCharArray();
    HordeNav.Upload(data, HEAPU8, dataPtr, size, R, 'HEAPU8');
    var added = new R.UnsignedIntRef();
    var status = c.mesh.addTile(data, R.DT_TILE_FREE_DATA, ref >>> 0, added);
    R.destroy(added);
    if (T.detour.statusFailed(status)) {
      R.destroy(data);
      return 0;
    }
    return 1;  // the mesh owns the bytes now, as after a build
  },

  // exportNavMesh's bytes, kept until they are copied out.
  horde_nav_export__deps: ['$HordeNav'],
  horde_nav_export: function(handle) {
    var c = HordeNav.Context(handle), T = HordeNav.tools, R = T.R;
    c.exported = null;
    if (!c.mesh) return 0;
    var exported = T.exporter.exportNavMesh(c.mesh, undefined);
    c.exported = R.HEAPU8.slice(exported.dataPointer, exported.dataPointer + exported.size);
    T.exporter.freeNavMeshExport(exported);
    return c.exported.length;
  },

  horde_nav_export_copy__deps: ['$HordeNav'],
  horde_nav_export_copy: function(handle, out) {
    var c = HordeNav.Context(handle);
    if (c.exported) HEAPU8.set(c.exported, out);
    c.exported = null;
  },

  // The mesh's query and crowd once its tiles are in. Returns 0, or 1 when the query, 2 when the
  // crowd could not be set up.
  horde_nav_end_build__deps: ['$HordeNav'],
  horde_nav_end_build: function(handle, maxAgents, maxAgentRadius, queryNodes, coarseSlot, divisions, rings, depth) {
    var c = HordeNav.Context(handle), T = HordeNav.tools, R = T.R;
    HordeNav.FreeBuild(c);
    c.query = new R.NavMeshQuery();
    if (T.detour.statusFailed(c.query.init(c.mesh, queryNodes))) return 1;
    c.crowd = T.detour.allocCrowd();
    if (!c.crowd.init(maxAgents, maxAgentRadius, c.mesh.getNavMesh())) return 2;
    var full = c.crowd.getObstacleAvoidanceParams(0), coarse = new R.dtObstacleAvoidanceParams();
    ['velBias', 'weightDesVel', 'weightCurVel', 'weightSide', 'weightToi', 'horizTime', 'gridSize'].forEach(
        function(name) { coarse[name] = full[name]; });
    coarse.adaptiveDivs = divisions;
    coarse.adaptiveRings = rings;
    coarse.adaptiveDepth = depth;
    c.crowd.setObstacleAvoidanceParams(coarseSlot, coarse);
    R.destroy(coarse);
    c.filter = c.crowd.getFilter(0);
    c.agents = R.getPointer(c.crowd.getEditableAgent(0));
    c.stride = maxAgents > 1 ? R.getPointer(c.crowd.getEditableAgent(1)) - c.agents : 0;
    if (!HordeNav.layout) HordeNav.layout = HordeNav.Probe(c.crowd, c.stride || 4096);
    c.nearestRef = c.nearestRef || new R.UnsignedIntRef();
    c.nearestPoint = c.nearestPoint || new R.Vec3();
    c.overPoly = c.overPoly || new R.BoolRef();
    c.params = c.params || new R.dtCrowdAgentParams();
    return 0;
  },

  // --- Queries and agents --------------------------------------------------------------------

  // The nearest polygon's reference (0: none) and the nearest point on it, into `nearest`.
  horde_nav_nearest__deps: ['$HordeNav'],
  horde_nav_nearest: function(handle, point, halfExtents, nearest) {
    var c = HordeNav.Context(handle), T = HordeNav.tools;
    var status = c.query.findNearestPoly(HordeNav.Vec(point), HordeNav.Vec(halfExtents), c.filter, c.nearestRef,
                                         c.nearestPoint, c.overPoly);
    var ref = c.nearestRef.value;
    if (T.detour.statusFailed(status) || !ref) return 0;
    var o = nearest >> 2;
    HEAPF32[o] = c.nearestPoint.x;
    HEAPF32[o + 1] = c.nearestPoint.y;
    HEAPF32[o + 2] = c.nearestPoint.z;
    return ref;
  },

  // The agent's crowd index, or -1 when the crowd is full; its state into `state`.
  horde_nav_add_agent__deps: ['$HordeNav'],
  horde_nav_add_agent: function(handle, position, paramsPtr, state) {
    var c = HordeNav.Context(handle), p = c.params;
    var f = paramsPtr >> 2;
    p.radius = HEAPF32[f];
    p.height = HEAPF32[f + 1];
    p.maxAcceleration = HEAPF32[f + 2];
    p.maxSpeed = HEAPF32[f + 3];
    p.collisionQueryRange = HEAPF32[f + 4];
    p.pathOptimizationRange = HEAPF32[f + 5];
    p.separationWeight = HEAPF32[f + 6];
    p.updateFlags = HEAPU8[paramsPtr + 28];
    p.obstacleAvoidanceType = HEAPU8[paramsPtr + 29];
    p.queryFilterType = HEAPU8[paramsPtr + 30];
    var index = c.crowd.addAgent(HordeNav.Vec(position), p);
    if (index >= 0) HordeNav.Read(c, index, state);
    return index;
  },

  horde_nav_remove_agent__deps: ['$HordeNav'],
  horde_nav_remove_agent: function(handle, index) { HordeNav.Context(handle).crowd.removeAgent(index); },

  horde_nav_request_target__deps: ['$HordeNav'],
  horde_nav_request_target: function(handle, index, ref, position, state) {
    var c = HordeNav.Context(handle);
    var ok = c.crowd.requestMoveTarget(index, ref, HordeNav.Vec(position));
    HordeNav.Read(c, index, state);
    return ok ? 1 : 0;
  },

  horde_nav_reset_target__deps: ['$HordeNav'],
  horde_nav_reset_target: function(handle, index, state) {
    var c = HordeNav.Context(handle);
    c.crowd.resetMoveTarget(index);
    HordeNav.Read(c, index, state);
  },

  // Puts the agent at a mesh point with a fresh corridor and no move request; with
  // `keepVelocity` it goes on at the speed it had (a shove), else from rest.
  horde_nav_teleport__deps: ['$HordeNav'],
  horde_nav_teleport: function(handle, index, position, halfExtents, keepVelocity, state) {
    var c = HordeNav.Context(handle), T = HordeNav.tools, R = T.R;
    var v = (c.agents + index * c.stride + HordeNav.layout.vel) >> 2;
    var velocity = [R.HEAPF32[v], R.HEAPF32[v + 1], R.HEAPF32[v + 2]];
    T.crowdUtils.agentTeleport(c.crowd, index, HordeNav.Vec(position), HordeNav.Vec(halfExtents), c.filter);
    if (keepVelocity) R.HEAPF32.set(velocity, v);
    HordeNav.Read(c, index, state);
  },

  // The frame: each listed agent's parameters in, the crowd's update, each one's state out into
  // `states`, indexed by crowd slot.
  horde_nav_frame__deps: ['$HordeNav'],
  horde_nav_frame: function(handle, dt, count, indices, paramsPtr, states) {
    var c = HordeNav.Context(handle), R = HordeNav.tools.R;
    var f = R.HEAPF32, u8 = R.HEAPU8, L = HordeNav.layout, offsets = L.frameOffsets, n = offsets.length;
    var flags = L.flagOffsets, m = flags.length, bytes = HordeNav.paramsStride * 4;
    var i, k;
    for (i = 0; i < count; i++) {
      var a = c.agents + HEAP32[(indices >> 2) + i] * c.stride;
      var p = (paramsPtr >> 2) + i * HordeNav.paramsStride;
      for (k = 0; k < n; k++) f[(a + offsets[k]) >> 2] = HEAPF32[p + k];
      var b = paramsPtr + i * bytes + HordeNav.flagsOffset;
      for (k = 0; k < m; k++) u8[a + flags[k]] = HEAPU8[b + k];
    }
    c.crowd.update(dt, null);
    for (i = 0; i < count; i++) {
      var index = HEAP32[(indices >> 2) + i];
      HordeNav.Read(c, index, states + index * HordeNav.stateStride * 4);
    }
  },
};

mergeInto(LibraryManager.library, LibraryHordeNav);
