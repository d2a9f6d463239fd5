# web-env.sh: sourced by the browser build's scripts. Debian's emscripten runs its JavaScript
# optimizer on the machine's node, which does not look where Debian installs node modules; the
# optimizer needs the acorn module of node-acorn from there.
if ! command -v emcc >/dev/null 2>&1; then
  echo "marovel: emcc not found; run ./scripts/install-deps.sh --web (or make web-deps)" >&2
  exit 1
fi
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The toolchain is Debian's, checked when installed; skipping emcc's per-call sanity check (it
# runs node and clang for their versions) saves seconds on every one of several hundred calls.
export EMCC_SKIP_SANITY_CHECK=1
