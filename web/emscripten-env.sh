# Sourced by the web build's scripts: emscripten's environment for this tree, and its npm
# packages. Emscripten's library cache lives in build-web/em-cache, seeded from the libraries
# Debian ships (never written in /usr), and its JavaScript tools find Debian's node-acorn, which a
# node from elsewhere does not look in.
# Expects $root, the source tree.
export EM_CACHE=$root/build-web/em-cache
export EM_FROZEN_CACHE=0
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -d "$EM_CACHE/sysroot" ]; then
  mkdir -p "$EM_CACHE"
  cp -a /usr/share/emscripten/cache/. "$EM_CACHE/"
  rm -f "$EM_CACHE/cache.lock"
fi
# The npm packages exactly as the lock file pins them, installed again only when it changed.
if ! cmp -s "$root/web/package-lock.json" "$root/web/node_modules/.horde-lock.json" 2>/dev/null; then
  npm ci --prefix "$root/web" --no-audit --no-fund
  cp "$root/web/package-lock.json" "$root/web/node_modules/.horde-lock.json"
fi
