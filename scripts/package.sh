#!/usr/bin/env bash
# Builds the Debian package build-package/taviron_<version>_<arch>.deb on a
# Debian machine: installs what is missing (scripts/deps.sh --paquet), builds
# the two programs in Release with Debian's hardening flags, lets CPack make
# the package (dependencies computed by dpkg-shlibdeps), then checks it with
# lintian, which fails on an error and lists its warnings.
# JOBS=N limits the build to N jobs (default: every core).
# Install it with: dpkg -i build-package/taviron_*.deb (or apt install ./...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --paquet
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIRON_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-package -j "${JOBS:-$(nproc)}" --target taviron-cli taviron taviron_compressed_docs
rm -f build-package/taviron_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/taviron_*.deb)
echo "== lintian"
lintian --fail-on error --info "$deb" || { echo "lintian: le paquet a des erreurs" >&2; exit 1; }
echo "== $deb : $(stat -c %s "$deb") octets"
dpkg-deb -f "$deb" Depends
