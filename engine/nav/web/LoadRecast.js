// Loads the navigation module (Recast, Detour and DetourCrowd built to WebAssembly by the npm
// package @recast-navigation/wasm) before main runs, into Module['recast'] for RecastBridge.js.
// Linked with --pre-js. The module's two files, recast-navigation.wasm.js and
// recast-navigation.wasm.wasm, lie beside the game's own .js: in the browser they are fetched from
// the site, relative to the page's script (or from Module['recastUrl']); under node they are read
// from that folder (or from the path in HORDE_RECAST_MODULE). If they cannot be loaded the program
// aborts with a message naming where it looked.
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function() {
  var onNode = typeof process === 'object' && typeof process.versions === 'object' && !!process.versions.node;
  var where, url;
  if (onNode) {
    where = process.env['HORDE_RECAST_MODULE'] || locateFile('recast-navigation.wasm.js');
    url = require('url').pathToFileURL(require('path').resolve(where)).href;
  } else {
    where = Module['recastUrl'] || locateFile('recast-navigation.wasm.js');
    url = new URL(where, document.baseURI).href;
  }
  addRunDependency('horde-recast');
  import(url)
    .then(function(loaded) {
      var options = {};
      // The module fetches its .wasm beside itself; node's fetch reads no files, so there it is
      // handed the bytes.
      if (onNode) options['wasmBinary'] = require('fs').readFileSync(require('url').fileURLToPath(url).replace(/\.js$/, '.wasm'));
      return loaded['default'](options);
    })
    .then(function(recast) {
      Module['recast'] = recast;
      removeRunDependency('horde-recast');
    })
    .catch(function(reason) {
      try {
        abort('the navigation module could not be loaded from ' + where + ': ' + reason);
      } catch (aborted) {
        if (onNode) process.exit(1);  // the message is out; spare the stack of minified code
        throw aborted;
      }
    });
});
