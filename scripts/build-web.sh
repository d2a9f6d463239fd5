#!/usr/bin/env bash
# Builds the browser build into build-web/site: the dependencies (cached, see web-deps.sh), then
# the program with emscripten. Usage: build-web.sh NATIVE_BUILD_DIR WEB_BUILD_DIR [TARGET...]; the
# native build folder provides marovel.yip and marovel.ico (its "data" and "icon" targets). TARGET is marovel (the
# page in WEB_BUILD_DIR/site, the default) and/or marovel_profile (the same with the functions'
# names kept, in WEB_BUILD_DIR/site-profile).
set -euo pipefail
native=${1:?usage: build-web.sh NATIVE_BUILD_DIR WEB_BUILD_DIR}
web=${2:?usage: build-web.sh NATIVE_BUILD_DIR WEB_BUILD_DIR}
shift 2
targets=("${@:-marovel}")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=web-env.sh
source "$here/web-env.sh"

declare -A prefix
while IFS='=' read -r name dir; do prefix[$name]=$dir; done < <("$here/web-deps.sh" "$web")

emcmake cmake -S "$here/.." -B "$web" -DCMAKE_BUILD_TYPE=Release \
  -DMAROVEL_WEB_ZLIB="${prefix[zlib]}" -DMAROVEL_WEB_OPENMPT="${prefix[libopenmpt]}" \
  -DMAROVEL_WEB_DATA="$(cd "$native" && pwd)/data/marovel.yip" \
  -DMAROVEL_WEB_ICON="$(cd "$native" && pwd)/icon/marovel.ico" >/dev/null
cmake --build "$web" -j "${JOBS:-2}" --target "${targets[@]}"

for target in "${targets[@]}"; do
  site=$web/site
  [[ $target == marovel_profile ]] && site=$web/site-profile
  wasm=$(stat -c %s "$site/marovel.wasm")
  wasm=$((wasm + $(stat -c %s "$site/marovel-music.wasm")))
  js=$(($(stat -c %s "$site/marovel.js") + $(stat -c %s "$site/marovel-audio.js") + $(stat -c %s "$site/marovel-music.js")))
  echo "marovel: the page is in $site (.wasm $wasm bytes, JavaScript $js bytes, together $((wasm + js)) bytes)"
  # The page's code budget: what a visitor downloads before the show starts, the data aside.
  if ((wasm + js > 3000000)) && [[ $target == marovel ]]; then
    echo "marovel: the page's code is $((wasm + js)) bytes, over its budget of 3,000,000" >&2
    exit 1
  fi
done
