#!/usr/bin/env bash
# Installs what the build and the tests need, then configures and builds into build/.
# Idempotent: quiet when everything is in place.
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ clang cmake ninja-build make ccache libgtest-dev libgmock-dev libbenchmark-dev
          binutils-powerpc-linux-gnu gcc-powerpc-linux-gnu qemu-user poppler-utils
          libfreetype-dev libpng-dev fonts-liberation2 fonts-dejavu-core libsdl2-dev
          xvfb xauth xdotool x11-apps imagemagick strace valgrind csmith libcsmith-dev
          gdb-multiarch)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build_type=${TQ_BUILD_TYPE:-RelWithDebInfo}
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
fi
cmake --build build
