#!/usr/bin/env bash
# Try the program without a lookup service: builds what is missing, starts a small demo site on
# 127.0.0.1, writes a demo list to import, and starts the program pointed at the site. The site
# stops when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DBEIAN_BUILD_DEMO=ON
cmake --build build --target beian-batch beian-skin beian-demo-site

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

cat >&2 <<TEXT
demo: the demo site listens on http://$site/
demo: import $demo_dir/demo-list.txt with "批量导入", then click "批量查询".
demo: every verdict shows: a number, 未备案, 备案已被删除, 未知; no-answer.example stays
demo: "查询中" until the time limit of 30 s ends its fetch. Then try "导出数据".
TEXT

program=("$PWD/build/app/beian-batch" --lookup-host "$site" --update-host "$site" "$@")
# The file dialogs open in the folder of the demo list.
cd "$demo_dir"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "${program[@]}"
else
  "${program[@]}"
fi
