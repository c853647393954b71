#!/usr/bin/env bash
# Installs the Debian packages a job needs, when any is missing. Runs apt-get
# as root (or through sudo when available).
#   install-deps.sh            what building the program needs: a compiler,
#                              CMake, make and the ncurses headers
#   install-deps.sh --test     that, and the test tools
#   --package                  that, and what CPack needs for a .deb
#   --bench, --fuzz            that, the test tools and the job's own tools
#   --screens                  that, and ansilove
set -euo pipefail

# The program itself: a C++ compiler, CMake, ncurses (wide-character),
# libsodium (the league's signatures; its archive too, for the static build)
# and lld, which lays the program's code out as a call runs it
# (CMakeLists.txt; the build works without it, only larger in memory).
build=(cmake g++ make pkg-config libncurses-dev libsodium-dev lld)
# make test: GoogleTest, the end-to-end harness (pytest, pyte, tmux, faketime,
# socat, and binkd for the league's test with three boards), the tools of the package test (dpkg-dev for dpkg-shlibdeps) and
# clang-format for the format check.
tests=(libgtest-dev python3 python3-pyte python3-pytest python3-pytest-xdist tmux faketime socat
       binkd dpkg-dev file clang-format)

want=("${build[@]}")
case "${1:-}" in
  "") ;;
  --test) want+=("${tests[@]}") ;;
  # make package: dpkg-shlibdeps computes the package's dependencies.
  --package) want+=(dpkg-dev file) ;;
  --bench) want+=("${tests[@]}" libbenchmark-dev strace) ;;
  --fuzz) want+=("${tests[@]}" clang libclang-rt-dev) ;;
  # make screenshots: the README's pictures of the display files.
  --screens) want+=(ansilove) ;;
  *) echo "install-deps.sh: unknown option $1" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "These Debian packages are missing and I am not root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
