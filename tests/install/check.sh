#!/usr/bin/env bash
# The build for running, as run-demo.sh makes it, on a machine that lacks
# the test libraries: libvterm is hidden from pkg-config, GoogleTest and
# Google Benchmark from CMake, and the trainer must still configure and
# build. Then what `cmake --install` puts into a prefix, and the Debian
# package: its name, version, dependencies (runtime libraries only), its
# files, the packaged program run from an extracted copy, its hardening,
# and lintian's verdict.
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
# Warnings as errors here, as in the other builds of the test command.
PKG_CONFIG_LIBDIR=$work/pc cmake --preset run --fresh --no-warn-unused-cli -DKIV_WERROR=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build --preset run

version=$(build-run/kiv --version | head -n 1)
[ "$version" = "kiv $(sed -n 's/^project(kiv VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  fail "kiv --version gives '$version'"

demo=$(cd app/demo && ls -- *.kiv | sed 's|^|share/kiv/|')
expected=$(printf '%s\n' bin/kiv share/man/man1/kiv.1.gz share/doc/kiv/copyright \
  share/doc/kiv/changelog.gz $demo | sort)

cmake --install build-run --prefix "$work/prefix" >/dev/null
installed=$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] || fail "installed files differ:"$'\n'"$installed"
"$work/prefix/bin/kiv" --version >/dev/null
cmp -s <(gzip -dc "$work/prefix/share/man/man1/kiv.1.gz") docs/kiv.1 ||
  fail "the installed manual page is not docs/kiv.1"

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
[ "$("$work/root/usr/bin/kiv" --version | head -n 1)" = "$version" ] ||
  fail "the packaged kiv does not run"

# Hardened as Debian's own packages: bound at start-up with a read-only
# relocation table, a stack protector, checked buffer functions.
binary=$work/root/usr/bin/kiv
dynamic=$(readelf -d "$binary")
segments=$(readelf -lW "$binary")
symbols=$(nm -D "$binary")
grep -q 'BIND_NOW' <<<"$dynamic" || fail "not linked with -z now"
grep -q 'GNU_RELRO' <<<"$segments" || fail "not linked with -z relro"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
grep -Eq '__[a-z]+_chk@' <<<"$symbols" || fail "no checked buffer functions (_FORTIFY_SOURCE)"

# Neither errors nor warnings; lintian's own note about root is not one.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian finds fault with the package"; }
grep -v 'running with root privileges' "$work/lintian.log" || true
echo "$(basename "$deb"): $(echo "$packaged" | wc -l) files, Depends: $depends, lintian clean"
