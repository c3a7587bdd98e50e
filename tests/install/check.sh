#!/usr/bin/env bash
# The build for running, as run-demo.sh makes it, on a machine that lacks
# the test libraries: libvterm is hidden from pkg-config, GoogleTest and
# Google Benchmark from CMake, and the trainer must still configure and
# build. Then what `cmake --install` puts into a prefix, and the Debian
# package: its name, version, dependencies (runtime libraries only), its
# files, and the packaged program run from an extracted copy.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d /tmp/kiv-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install check: $*" >&2
  exit 1
}

mkdir "$work/pc"
for dir in $(pkg-config --variable pc_path pkg-config | tr ':' ' '); do
  [ -d "$dir" ] || continue
  find "$dir" -maxdepth 1 -name '*.pc' ! -name vterm.pc -exec ln -sf {} "$work/pc/" \;
done
! PKG_CONFIG_LIBDIR=$work/pc pkg-config --exists vterm || fail "vterm.pc is still in sight"
PKG_CONFIG_LIBDIR=$work/pc cmake --preset run --fresh --no-warn-unused-cli \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build --preset run

version=$(build-run/kiv --version)
[ "$version" = "kiv $(sed -n 's/^project(kiv VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  fail "kiv --version gives '$version'"

demo=$(cd app/demo && ls -- *.kiv | sed 's|^|share/kiv/|')
expected=$(printf '%s\n' bin/kiv share/man/man1/kiv.1 $demo | sort)

cmake --install build-run --prefix "$work/prefix" >/dev/null
installed=$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "installed files differ:"$'\n'"$installed"
"$work/prefix/bin/kiv" --version >/dev/null

cpack --config build-run/CPackConfig.cmake -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/deb/*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = kiv ] || fail "package name"
[ "kiv $(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libc6' || fail "no libc6 in Depends: $depends"
! echo "$depends" | grep -Eiq 'vterm|gtest|gmock|benchmark|tmux|clang' ||
  fail "test packages in Depends: $depends"
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' | sort)
[ "$packaged" = "$expected" ] || fail "packaged files differ:"$'\n'"$packaged"
dpkg-deb -x "$deb" "$work/root"
[ "$("$work/root/usr/bin/kiv" --version)" = "$version" ] || fail "the packaged kiv does not run"
echo "$(basename "$deb"): $(echo "$packaged" | wc -l) files, Depends: $depends"
