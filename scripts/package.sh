#!/usr/bin/env bash
# Builds beian-batch in Release and makes its two Debian packages with CPack (beian-batch, the
# window; beian-batch-cli, the command-line program), then checks both with lintian. Prints the
# path of the window's .deb on the second-last line and the command-line program's on the last.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Debian's hardening flags (stack protector, fortified functions, read-only relocations bound
# at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    "${launcher[@]}"
cmake --build build-package
rm -f build-package/beian-batch*.deb
(cd build-package && cpack -G DEB >&2)
window_deb=$(ls build-package/beian-batch_*.deb)
cli_deb=$(ls build-package/beian-batch-cli_*.deb)

# Errors fail a package; warnings are printed for the reader.
lintian --fail-on error --tag-display-limit 0 "$window_deb" "$cli_deb" >&2
echo "$window_deb"
echo "$cli_deb"
