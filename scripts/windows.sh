#!/bin/bash
# The Windows deliverables: a .mexw64 file per block of blocks/blocks.txt
# and the 32-bit .mexw32 quadrature decoder, cross-built with MinGW-w64,
# checked for what they export and import, and tested under Wine through the
# Windows build of the host of our own.
#   ZEVK_WIN64_DIR  64-bit build folder (default: build-win64)
#   ZEVK_WIN32_DIR  32-bit build folder (default: build-win32)
# The 32-bit tests run only where a 32-bit Wine is installed (Debian's wine32,
# of the i386 architecture); without it the .mexw32 file is built and checked.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir64="${ZEVK_WIN64_DIR:-$root/build-win64}"
dir32="${ZEVK_WIN32_DIR:-$root/build-win32}"
jobs="$(nproc)"

bash "$root/scripts/setup.sh"  # the MinGW-w64 compilers and wine64 are listed there

# Runs ctest in DIR, whose programs start under Wine through
# cmake/wine-run.sh; then stops the Wine server of the build's prefix.
run_tests() {  # run_tests DIR WINE
  local dir="$1" wine="$2"
  local status=0
  (cd "$dir" && ctest --output-on-failure -j"$jobs") || status=$?
  WINEPREFIX="$dir/wineprefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  return "$status"
}

echo "=== $dir64 (Windows, 64-bit)"
cmake --fresh --no-warn-unused-cli -S "$root" -B "$dir64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir64" -j"$jobs"
# Every listed block has its deliverable, and each exports and imports only
# what a MEX file may.
mapfile -t blocks < "$root/blocks/blocks.txt"
absent=0
for name in "${blocks[@]}"; do
  [[ -f "$dir64/mex/$name.mexw64" ]] || { echo "FAIL: $name.mexw64 is missing"; absent=1; }
done
((absent == 0))
bash "$root/tests/check_deliverables_win.sh" x86_64-w64-mingw32-objdump "$dir64/mex" .mexw64 "${#blocks[@]}"
run_tests "$dir64" /usr/lib/wine/wine64
# The install layout: zevk.exe with its DLLs in bin, finding the installed
# .mexw64 deliverables in share/zevk/toolbox by itself.
prefix="$(mktemp -d)"
cmake --install "$dir64" --prefix "$prefix" >/dev/null
for f in bin/zevk.exe bin/zevk_host.dll bin/libmx.dll bin/libmex.dll share/zevk/zevk_setup.m \
         share/zevk/toolbox/ZEVK_IC.m share/zevk/toolbox/Contents.m; do
  [[ -f "$prefix/$f" ]] || { echo "FAIL: $f not installed"; exit 1; }
done
[[ $(ls "$prefix"/share/zevk/toolbox/ZEVK_*.mexw64 | wc -l) == "${#blocks[@]}" ]] || { echo "FAIL: installed deliverables"; exit 1; }
out=$(bash "$root/cmake/wine-run.sh" /usr/lib/wine/wine64 "$dir64/wineprefix" "$prefix/bin/zevk.exe" sizes ZEVK_IC 0.01 '[3 5]' 7 3 --json)
[[ "$out" == '{"sizes":[0,0,2,3,0,0,1,4'* ]] || { echo "FAIL: installed zevk.exe: $out"; exit 1; }
WINEPREFIX="$dir64/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$prefix"
echo "Windows install layout checked"

echo "=== $dir32 (Windows, 32-bit)"
cmake --fresh --no-warn-unused-cli -S "$root" -B "$dir32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DZEVK_BUILD_32=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir32" -j"$jobs"
bash "$root/tests/check_deliverables_win.sh" i686-w64-mingw32-objdump "$dir32/mex" .mexw32 1
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  run_tests "$dir32" /usr/lib/wine/wine
else
  echo "no 32-bit Wine (Debian's wine32): the 32-bit tests are not run"
fi
echo "Windows deliverables built, checked and tested"
