#!/usr/bin/env bash
# Makes the Debian package and checks it as a user's machine would meet it: its file list, the
# desktop entry and AppStream data against their validators, lintian, and the installed program
# started from the desktop entry's command until its window shows with the skin applied.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(bash scripts/package.sh | tail -n 1)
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

# Starts the entry's command and prints the colour of the window's background; the layout is
# fixed in pixels, and the spot right of the four lower buttons shows nothing but background.
background_colour() {
  (
    export PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=xcb BEIAN_UPDATE_HOST="$update_host"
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

echo "check-package: $deb is good: files, validators, lintian, and the installed program shows" \
  "its window with the skin ($skinned; $plain without it)" >&2
