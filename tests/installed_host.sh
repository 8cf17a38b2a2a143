#!/usr/bin/env bash
# installed_host.sh BUILD SOURCE CC: installs the build into a fresh prefix and builds the
# plain-C host test against that copy, as a host's own build would: with pkg-config and the
# shared library, then with find_package(Veltra), once shared and once static.
set -euo pipefail
build=$1 source=$2 cc=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
host=$source/tests/c_host_test.c

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for file in include/veltra.h bin/veltra_compile bin/veltra_make_names bin/veltra; do
  test -e "$work/prefix/$file" || { echo "not installed: $file"; exit 1; }
done
# The installed host runs with the installed library.
"$work/prefix/bin/veltra" --help >/dev/null

PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name veltra.pc)")
export PKG_CONFIG_PATH
libdir=$(pkg-config --variable=libdir veltra)
# shellcheck disable=SC2046 # the flags are words
"$cc" -o "$work/pkg_config_host" "$host" $(pkg-config --cflags --libs veltra) -Wl,-rpath,"$libdir"
# It runs with the installed library, by its versioned name.
# (ldd's output is read whole: with grep -q, ldd could die of SIGPIPE and pipefail fail the test.)
linked=$(ldd "$work/pkg_config_host")
grep -q "libveltra.so.0 => $(cd "$libdir" && pwd -P)/" <<<"$linked" || { echo "$linked"; exit 1; }
(cd "$work" && ./pkg_config_host)

mkdir "$work/find_package"
cat >"$work/find_package/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(host C CXX)
find_package(Veltra 0.1 REQUIRED CONFIG)
add_executable(shared_host "$host")
target_link_libraries(shared_host PRIVATE Veltra::veltra)
add_executable(static_host "$host")
target_link_libraries(static_host PRIVATE Veltra::veltra_static)
CMAKE
cmake -S "$work/find_package" -B "$work/find_package/build" -G Ninja \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/find_package/build" >/dev/null
(cd "$work" && find_package/build/shared_host && find_package/build/static_host)
echo "the installed copy builds and runs the host"
