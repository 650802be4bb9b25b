#!/usr/bin/env bash
# Builds every program for 64-bit Windows with MinGW-w64 into build/windows/
# and packs build/windows/drivetest-windows-x64.zip. Installs the Debian
# packages it needs; builds SDL2 and meshoptimizer once from Debian's own
# source packages into build/windows-deps/ (rebuilt only when missing). One
# line per step; the tools' own output goes to build/logs/windows-*.log, and a
# step that fails names its log and shows its last lines.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
logs="$top/build/logs"
deps="$top/build/windows-deps"
out="$top/build/windows"
jobs=${DT_JOBS:-2}
started=$SECONDS
mkdir -p "$logs"

step() {
  local what=$1 log=$2
  shift 2
  echo "$what (output in $log)"
  if ! "$@" >"$log" 2>&1; then
    echo "build-windows.sh: $what failed; the last lines of $log:" >&2
    tail -n 15 "$log" >&2
    exit 1
  fi
}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The Linux build's packages, the MinGW-w64 cross compiler, Wine, zip, dpkg-dev.
scripts/deps.sh windows

# Debian's archive for sources too, when the system has no deb-src entry yet:
# the system's own "Types: deb" stanzas, repeated for deb-src.
source_archive() {
  if ! grep -rqs "^Types:.*deb-src" /etc/apt/sources.list.d/ && ! grep -qs "^deb-src" /etc/apt/sources.list; then
    local src_list=/etc/apt/sources.list.d/debian-src.sources
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src_list" >/dev/null
    step "Adding Debian's source archive ($src_list)" "$logs/windows-deps.log" \
      $sudo env DEBIAN_FRONTEND=noninteractive apt-get update
  fi
}

# Fetches Debian's source package $1 into build/windows-deps/src/$1 and prints
# its folder.
fetch_source() {
  local package=$1
  source_archive >&2
  rm -rf "$deps/src/$package"
  mkdir -p "$deps/src/$package"
  step "Fetching Debian's $package source package" "$logs/windows-$package-source.log" \
    bash -c "cd '$deps/src/$package' && apt-get source $package" >&2
  local folder
  folder=$(find "$deps/src/$package" -maxdepth 1 -mindepth 1 -type d | head -n 1)
  [ -n "$folder" ] || { echo "build-windows.sh: no $package source folder in $deps/src/$package" >&2; exit 1; }
  echo "$folder"
}

# Builds and installs a CMake project from source folder $2 for MinGW into
# build/windows-deps/$1; the rest are its CMake options.
build_dependency() {
  local name=$1 source=$2
  shift 2
  rm -rf "$deps/$name-build"
  step "Configuring $name for MinGW ($source)" "$logs/windows-$name.log" \
    cmake -S "$source" -B "$deps/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$deps/$name" "$@"
  step "Building $name for MinGW" "$logs/windows-$name.log" \
    env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER \
      cmake --build "$deps/$name-build" -j "$jobs" --target install
}

# SDL2 for MinGW, from the source package of the version Debian ships.
sdl_prefix="$deps/sdl2"
if [ ! -f "$sdl_prefix/bin/SDL2.dll" ]; then
  sdl_started=$SECONDS
  sdl_src=$(fetch_source libsdl2)
  build_dependency sdl2 "$sdl_src" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
  echo "SDL2 built in $((SECONDS - sdl_started)) s"
fi

# meshoptimizer (the ground's levels of detail), a static library, from
# Debian's source package of the version the Linux build uses.
mesh_prefix="$deps/meshoptimizer"
if [ ! -f "$mesh_prefix/lib/cmake/meshoptimizer/meshoptimizerConfig.cmake" ]; then
  mesh_started=$SECONDS
  mesh_src=$(fetch_source meshoptimizer)
  build_dependency meshoptimizer "$mesh_src" -DMESHOPT_BUILD_SHARED_LIBS=OFF -DMESHOPT_BUILD_DEMO=OFF \
    -DMESHOPT_BUILD_GLTFPACK=OFF
  echo "meshoptimizer built in $((SECONDS - mesh_started)) s"
fi

# The programs (and the unit-test programs) for Windows.
step "Configuring the Windows build in $out" "$logs/windows-build.log" \
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DSDL2_DIR="$sdl_prefix/lib/cmake/SDL2" \
    -Dmeshoptimizer_DIR="$mesh_prefix/lib/cmake/meshoptimizer" \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
    -DDT_BENCH=OFF
step "Building the Windows programs" "$logs/windows-build.log" cmake --build "$out" -j "$jobs"
cp "$sdl_prefix/bin/SDL2.dll" "$out/"

# The zip: the programs, SDL2.dll, a sample world made by worldgen.exe, drivereport.
source scripts/wine-env.sh
wine_ready
package="$out/package/drivetest"
rm -rf "$out/package" "$out/drivetest-windows-x64.zip"
mkdir -p "$package"
for program in drivetest drivetest_slider worldgen driverec cartest; do
  cp "$out/$program.exe" "$package/"
done
cp "$sdl_prefix/bin/SDL2.dll" "$package/"
# worldgen.exe's fonts (the system's on Linux), with their licence.
mkdir -p "$package/fonts"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf \
  "$package/fonts/"
cp /usr/share/doc/fonts-dejavu-core/copyright "$package/fonts/LICENSE.txt"
step "Making the sample world with worldgen.exe" "$logs/windows-worldgen.log" \
  bash -c "cd '$package' && wine64 ../../worldgen.exe world"
mkdir -p "$package/drivereport"
cp tools/drivereport/*.py "$package/drivereport/"
cp scripts/windows/drivereport.cmd scripts/windows/README-windows.txt "$package/"
# Windows' own line ends for the files a lab opens in Notepad or runs in cmd.
sed -i 's/$/\r/' "$package/drivereport.cmd" "$package/README-windows.txt"
step "Packing $out/drivetest-windows-x64.zip" "$logs/windows-zip.log" \
  bash -c "cd '$out/package' && zip -r -9 '$out/drivetest-windows-x64.zip' drivetest"
echo "Windows build done in $((SECONDS - started)) s: $out/drivetest-windows-x64.zip"
