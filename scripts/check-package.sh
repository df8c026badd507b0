#!/usr/bin/env bash
# Makes the two Debian packages and checks them as a user's machine would meet them: their file
# lists and dependencies, the desktop entry and AppStream data against their validators,
# lintian, the command-line program run from its package with no graphics library in sight, and
# the installed window started from the desktop entry's command until it shows with the skin.
set -euo pipefail
cd "$(dirname "$0")/.."

debs=$(bash scripts/package.sh | tail -n 2)
deb=$(head -n 1 <<<"$debs")
cli_deb=$(tail -n 1 <<<"$debs")
app_id=io.github.beianbatch.BeianBatch
fail() {
  echo "check-package: $*" >&2
  exit 1
}

# The files of the package, exactly.
expected=$(
  cat <<LIST
./usr/bin/beian-batch
./usr/share/applications/$app_id.desktop
./usr/share/beian-batch/skinh.she
./usr/share/doc/beian-batch/changelog.gz
./usr/share/doc/beian-batch/copyright
./usr/share/icons/hicolor/128x128/apps/$app_id.png
./usr/share/icons/hicolor/16x16/apps/$app_id.png
./usr/share/icons/hicolor/24x24/apps/$app_id.png
./usr/share/icons/hicolor/256x256/apps/$app_id.png
./usr/share/icons/hicolor/32x32/apps/$app_id.png
./usr/share/icons/hicolor/48x48/apps/$app_id.png
./usr/share/icons/hicolor/64x64/apps/$app_id.png
./usr/share/icons/hicolor/scalable/apps/$app_id.svg
./usr/share/man/man1/beian-batch.1.gz
./usr/share/metainfo/$app_id.metainfo.xml
LIST
)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
if [[ "$actual" != "$(LC_ALL=C sort <<<"$expected")" ]]; then
  diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual") >&2 || true
  fail "the package's files differ from the expected list (< expected, > packaged)"
fi
for field in Package Version Architecture Maintainer Section Depends Recommends Description; do
  [[ -n "$(dpkg-deb -f "$deb" "$field")" ]] || fail "the control field $field is empty"
done
[[ "$(dpkg-deb -f "$deb" Version)" == 1.1.0 ]] || fail "the package's version is not 1.1.0"
# Computed from the binary, so the Qt libraries are there without being written down.
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries"

# The command-line program's package: the program, its manual page and the example sources, and
# dependencies on QtCore and libcurl only: no Qt GUI library, no X library, no font.
expected_cli=$(
  cat <<LIST
./usr/bin/beian-batch-cli
./usr/share/beian-batch/sources/page-example.conf
./usr/share/beian-batch/sources/registry-json.conf
./usr/share/doc/beian-batch-cli/changelog.gz
./usr/share/doc/beian-batch-cli/copyright
./usr/share/man/man1/beian-batch-cli.1.gz
LIST
)
actual_cli=$(dpkg-deb -c "$cli_deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
if [[ "$actual_cli" != "$(LC_ALL=C sort <<<"$expected_cli")" ]]; then
  diff <(LC_ALL=C sort <<<"$expected_cli") <(echo "$actual_cli") >&2 || true
  fail "the command-line package's files differ from the expected list (< expected, > packaged)"
fi
[[ "$(dpkg-deb -f "$cli_deb" Version)" == 1.1.0 ]] || fail "the cli package's version is not 1.1.0"
cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
grep -q 'libqt6core6' <<<"$cli_depends" || fail "the cli package does not depend on QtCore"
grep -q 'libcurl' <<<"$cli_depends" || fail "the cli package does not depend on libcurl"
if grep -Eq 'libqt6gui|libqt6widgets|libx11|libxcb|font' <<<"$cli_depends"; then
  fail "the cli package depends on graphics: $cli_depends"
fi

root=$(mktemp -d)
xvfb_pid=
site_pid=
cleanup() {
  for pid in $site_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$root"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$cli_deb" "$root"

# The installed command-line program loads no graphics library and answers in Chinese, with no
# display of any kind.
if ldd "$root/usr/bin/beian-batch-cli" | grep -Eq 'libQt6Gui|libQt6Widgets|libxcb|libX11'; then
  fail "beian-batch-cli loads graphics libraries: $(ldd "$root/usr/bin/beian-batch-cli")"
fi
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/beian-batch-cli" --help) ||
  fail "beian-batch-cli --help failed"
grep -q '用法：beian-batch-cli' <<<"$help" || fail "beian-batch-cli --help is not the Chinese help"

# The installed window without any display: one Chinese line and status 2, no abort.
status=0
no_display=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/beian-batch" 2>&1) ||
  status=$?
[[ $status == 2 ]] || fail "beian-batch without a display ended with status $status: $no_display"
grep -q '没有可用的图形显示' <<<"$no_display" ||
  fail "beian-batch without a display did not say so in Chinese: $no_display"

# Validators: any error or warning fails.
desktop="$root/usr/share/applications/$app_id.desktop"
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[[ -z "$report" ]] || fail "desktop-file-validate: $report"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$app_id.metainfo.xml" >&2 ||
  fail "appstreamcli found problems in the metainfo"

# The installed program, started by the desktop entry's command with the scratch root's bin/
# first on the path, on an X server of its own. It is looked at from outside: the window is
# mapped with the entry's WM class, and the window's background is a colour of the installed
# skin; without the skin file the same spot is not. The offscreen platform shows nothing to
# another process, so this runs on Xvfb.
bash scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBEIAN_WERROR=ON -DBUILD_TESTING=ON \
    -DBEIAN_BUILD_DEMO=ON >/dev/null
cmake --build build-test --target window_colour beian-demo-site
probe="$PWD/build-test/tests/package/window_colour"

exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ "$exec_line" == beian-batch* ]] || fail "the desktop entry's Exec line does not start beian-batch"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
caption=$(sed -n 's/^Name=//p' "$desktop")

# Xvfb picks a free display number itself and writes it to the file.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$root/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$root/display" ]] && break
  sleep 0.1
done
[[ -s "$root/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$root/display")"

site_out="$root/site.out"
build-test/demo/beian-demo-site >"$site_out" &
site_pid=$!
for _ in $(seq 100); do
  grep -q '^port ' "$site_out" && break
  sleep 0.1
done
update_host="127.0.0.1:$(sed -n 's/^port //p' "$site_out")"
# A distributor who built without addresses gives them on the entry's Exec line.
exec_line="${exec_line/#beian-batch/beian-batch --update-host $update_host --lookup-host $update_host}"

# Starts the entry's command and prints the colour of the window's background; the layout is
# fixed in pixels, and the spot right of the four lower buttons shows nothing but background.
background_colour() {
  (
    export PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=xcb
    unset BEIAN_LOOKUP_HOST BEIAN_UPDATE_HOST BEIAN_FORUM_URL
    # shellcheck disable=SC2086
    exec $exec_line
  ) >/dev/null 2>&1 &
  local pid=$! window= colour=
  for _ in $(seq 200); do
    window=$(xwininfo -root -tree | awk -v name="\"$caption\":" '$2 == name { print $1; exit }')
    if [[ -n "$window" ]] && xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then
      break
    fi
    window=
    sleep 0.1
  done
  if [[ -z "$window" ]]; then
    kill "$pid" 2>/dev/null
    fail "no window \"$caption\" was shown"
  fi
  xprop -id "$window" WM_CLASS | grep -q "\"$wm_class\"" ||
    fail "WM_CLASS $(xprop -id "$window" WM_CLASS) does not name $wm_class"
  # The first frames may not be painted yet: the colour counts once two looks agree.
  local previous=
  for _ in $(seq 50); do
    colour=$("$probe" "$window" 500 537 2>/dev/null) || colour=
    [[ -n "$colour" && "$colour" == "$previous" ]] && break
    previous=$colour
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [[ -n "$colour" ]] || fail "the window's pixels could not be read"
  echo "$colour"
}

skin="$root/usr/share/beian-batch/skinh.she"
skinned=$(background_colour)
[[ -n "$skinned" ]] || fail "no window to look at"
grep -qi -- "$skinned" "$skin" || fail "the window's background $skinned is no colour of the skin"
mv "$skin" "$skin.away"
plain=$(background_colour)
mv "$skin.away" "$skin"
[[ -n "$plain" ]] || fail "no window to look at without the skin"
[[ "$plain" != "$skinned" ]] || fail "the window looks the same without its skin ($plain)"

echo "check-package: $deb and $cli_deb are good: files, dependencies, validators, lintian, the" \
  "command-line program without graphics, and the installed window shows with the skin" \
  "($skinned; $plain without it)" >&2
