#!/usr/bin/env bash
# The developer dumps must print byte-identical text on every run: a map or a definition that
# differs between two runs means something read uninitialised memory or an unordered container.
# With QV_DUMP_REF naming a folder of another build's dumps, they must match those too.
set -euo pipefail
bin=$1
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

mkdir "$out/a" "$out/b"
"$here/dumps.sh" "$bin" "$out/a"
"$here/dumps.sh" "$bin" "$out/b"
diff -r "$out/a" "$out/b"
[[ -s "$out/a/defs.txt" ]]
[[ -s "$out/a/campaign_variants.txt" ]]
if [[ -n "${QV_DUMP_REF:-}" ]]; then
  diff -r "$QV_DUMP_REF" "$out/a"
fi
echo "dumps are deterministic"
