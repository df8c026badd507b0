#!/usr/bin/env bash
# Try the program without a lookup service: builds what is missing, starts a small demo site on
# 127.0.0.1, writes a demo list to import, and starts the program pointed at the site. The site
# stops when the program ends. Without a display there is no window to click: the same list is
# then looked up by beian-batch-cli against the same site, and the command is shown.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DBEIAN_BUILD_DEMO=ON
cmake --build build --target beian-batch beian-batch-cli beian-skin beian-demo-site

# The demo list, in the import's format: GBK text with CR LF line ends (these names are ASCII).
demo_dir="$PWD/build/demo-files"
mkdir -p "$demo_dir"
printf '%s\r\n' registered.example not-registered.example deleted.example unknown-page.example \
    also-registered.test no-answer.example > "$demo_dir/demo-list.txt"

site_out="$demo_dir/site.out"
: > "$site_out"
./build/demo/beian-demo-site > "$site_out" &
site_pid=$!
trap 'kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q '^port ' "$site_out" && break
  if ! kill -0 "$site_pid" 2>/dev/null; then
    echo "demo: the demo site did not start" >&2
    exit 1
  fi
  sleep 0.1
done
port=$(sed -n 's/^port //p' "$site_out")
site="127.0.0.1:$port"

# The site answers as a JSON registry service too; this source file reads it (the installed
# example registry-json.conf with the site's port).
demo_source="$demo_dir/demo-json.conf"
sed "s/127\.0\.0\.1:16181/$site/" dist/sources/registry-json.conf > "$demo_source"
# Runs do not take several sources end to end yet: the json source is shown with --check.
check=("$PWD/build/app/beian-batch-cli" --source "$demo_source" --check registered.example)

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  # A window on a hidden X server would ask for clicks nobody can make.
  cli=("$PWD/build/app/beian-batch-cli" "$demo_dir/demo-list.txt" --lookup-host "$site"
       --timeout 5 --jobs 2)
  cat >&2 <<TEXT
demo: there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot
demo: open. The same lookups without a window, with beian-batch-cli against the demo site:
demo:   ${cli[*]}
demo: (the demo site answers no-answer.example never; --timeout 5 ends that fetch after 5 s
demo: instead of 30 s). Running it now; the results follow on standard output.
TEXT
  status=0
  "${cli[@]}" "$@" || status=$?
  cat >&2 <<TEXT
demo: beian-batch-cli ended with status $status (3: some domain got no page, as
demo: no-answer.example never gets one). To see the window, run this script on a desktop.
demo: The same site as a JSON source, how one answer is read:
demo:   ${check[*]}
TEXT
  "${check[@]}" || true
  exit 0
fi

cat >&2 <<TEXT
demo: the demo site listens on http://$site/
demo: import $demo_dir/demo-list.txt with "批量导入", then click "批量查询".
demo: every verdict shows: a number, 未备案, 备案已被删除, 未知; no-answer.example stays
demo: "查询中" until the time limit of 30 s ends its fetch. Then try "导出数据".
demo: The site answers as a JSON source too; to see how one answer is read:
demo:   ${check[*]}
TEXT

program=("$PWD/build/app/beian-batch" --lookup-host "$site" --update-host "$site" "$@")
# The file dialogs open in the folder of the demo list.
cd "$demo_dir"
"${program[@]}"
