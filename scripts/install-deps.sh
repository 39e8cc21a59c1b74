#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent:
# apt is touched only when a package is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache lld pkg-config python3
  # scripting core
  liblua5.1-0-dev libtolua++5.1-dev
  # preloaded C modules
  lua-socket lua-socket-dev lua-filesystem lua-filesystem-dev
  # engine stand-in
  zlib1g-dev libpng-dev libcurl4-openssl-dev rapidjson-dev
  libglew-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  libtinyxml2-dev libfreetype-dev fonts-dejavu-core fonts-droid-fallback fonts-alee
  libopenal-dev libsndfile1-dev
  # the allocator: gives memory back on a thread of its own
  libjemalloc-dev
  libwebp-dev libtiff-dev libstb-dev
  # JPEG and GIF decoding; djpeg and gif2rgb beside them in the benchmark
  libjpeg62-turbo-dev libgif-dev libjpeg-turbo-progs giflib-tools
  libwebsocketpp-dev libasio-dev
  libchipmunk-dev
  libminizip-dev libssl-dev
  libtinyobjloader-dev librecast-dev libbullet-dev libassimp-dev
  # game services
  libprotobuf-dev protobuf-compiler
  # tests and benchmarks
  libgtest-dev libbenchmark-dev libcpp-httplib-dev lua-cjson python3-protobuf
  # combining marks and Devanagari in the label tests
  fonts-noto-core
  libjpeg-dev
  # fuzz targets (libFuzzer and the sanitizer runtimes of clang) and
  # symbolized sanitizer reports
  clang libclang-rt-14-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
