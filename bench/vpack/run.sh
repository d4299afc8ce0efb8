#!/usr/bin/env bash
# vpack's benchmark: builds, extracts and compares with zip on a corpus of about 300 MB in about
# 3,000 files taken from this machine (text, programs, already-compressed data). Prints figures;
# the tests never run it. Usage: bench/vpack/run.sh [BUILD_DIR] (default build/native).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/native}" && pwd)
vpack=$build/tools/vpack/vpack
work=${VPACK_BENCH_DIR:-/tmp/vpack-bench}
[ -x "$vpack" ] || { echo "build vpack first: $vpack" >&2; exit 1; }
mkdir -p "$work"
cd "$work"

# The corpus, made once: ~1,000 text files, ~1,000 programs and libraries, ~1,000 compressed files.
if [ ! -f corpus.done ]; then
  rm -rf corpus && mkdir corpus
  python3 - <<'PY'
import os, shutil
def pick(roots, accept, limit_bytes, limit_files, sub):
    taken, total = 0, 0
    for r in roots:
        for d, _, files in os.walk(r):
            for f in sorted(files):
                p = os.path.join(d, f)
                try:
                    if os.path.islink(p) or not os.path.isfile(p): continue
                    s = os.path.getsize(p)
                except OSError: continue
                if s < 512 or s > 6 << 20 or not accept(p): continue
                dest = os.path.join('corpus', sub, '%04d_%s' % (taken, f))
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                try: shutil.copyfile(p, dest)
                except OSError: continue
                taken += 1; total += s
                if taken >= limit_files or total >= limit_bytes: return taken, total
    return taken, total
text = lambda p: p.endswith(('.h', '.hpp', '.txt', '.html', '.md', '.c', '.cc', '.py', '.xml', '.json', '.css', '.js', '.svg', '.rs', '.tex', '.ps'))
binary = lambda p: open(p, 'rb').read(4) == b'\x7fELF'
packed = lambda p: p.endswith(('.gz', '.xz', '.png', '.jpg', '.zip', '.jar', '.bz2', '.zst'))
t = pick(['/root/.rustup', '/usr/share', '/usr/include', '/usr/lib/python3'], text, 90 << 20, 1400, 'text')
b = pick(['/usr/bin', '/usr/lib/x86_64-linux-gnu', '/usr/libexec', '/usr/lib'], binary, 140 << 20, 700, 'bin')
c = pick(['/var/cache', '/root', '/usr/share', '/usr/lib', '/usr/local'], packed, 80 << 20, 900, 'packed')
# Compressed data made from the machine's own libraries when it holds too little of its own.
import gzip
made = 0
if c[1] < 80 << 20:
    for d, _, files in os.walk('/usr/lib/x86_64-linux-gnu'):
        for f in sorted(files):
            p = os.path.join(d, f)
            if os.path.islink(p) or not os.path.isfile(p) or not f.endswith('.a'): continue
            s = os.path.getsize(p)
            if s < 4096 or s > 12 << 20: continue
            with open(p, 'rb') as src, gzip.open('corpus/packed/%04d_%s.gz' % (c[0] + made, f), 'wb', 6) as dst:
                shutil.copyfileobj(src, dst)
            made += 1
            c = (c[0], c[1] + os.path.getsize('corpus/packed/%04d_%s.gz' % (c[0] + made - 1, f)))
            if c[1] >= 80 << 20 or made >= 300: break
        if c[1] >= 80 << 20 or made >= 300: break
    c = (c[0] + made, c[1])
print('corpus: text %d files %.1f MB, programs %d files %.1f MB, compressed %d files %.1f MB' %
      (t[0], t[1] / 1e6, b[0], b[1] / 1e6, c[0], c[1] / 1e6))
PY
  printf 'x' > UnPentaro.exe
  touch corpus.done
fi
cat > bench.toml <<TOML
[product]
name = "Bench"
release_date = 2024-05-01
[folders]
application = "%PROGRAMFILES%\\\\Bench"
[[component]]
name = "All"
[[component.folder]]
path = "%APPFOLDER%"
tree = "corpus"
[package]
uninstaller = "UnPentaro.exe"
TOML

files=$(find corpus -type f | wc -l)
bytes=$(du -sb corpus | cut -f1)
cores=$(nproc)
echo "corpus: $files files, $(awk "BEGIN{printf \"%.1f\", $bytes/1e6}") MB; $cores cores"

# Seconds and peak resident MB of a command.
measure() {
  /usr/bin/time -f '%e %M' -o time.out "$@" >/dev/null
  read -r secs kb < time.out
  echo "$secs $((kb / 1024))"
}
mb() { awk "BEGIN{printf \"%.1f\", $(stat -c %s "$1")/1e6}"; }

rm -f corpus.zip
read zip_s zip_m < <(measure zip -9 -r -q corpus.zip corpus)
read b9_s b9_m < <(measure "$vpack" build bench.toml -o bench9.pkg -q)
read b1_s b1_m < <(measure "$vpack" build bench.toml -o bench1.pkg -q -j 1)
identical=no; cmp -s bench9.pkg bench1.pkg && identical=yes
if "$vpack" build --help | grep -q '10 to 12'; then
  read b12_s b12_m < <(measure "$vpack" build bench.toml -o bench12.pkg -q -l 12)
else
  b12_s=-; b12_m=-
fi

rm -rf unzip.out && mkdir unzip.out
read unzip_s _ < <(measure unzip -o -q corpus.zip -d unzip.out)
cc -O2 -o bare_inflate "$root/bench/vpack/bare_inflate.c" -lz
"$vpack" inspect --json bench9.pkg | python3 -c '
import json, sys
p = json.load(sys.stdin)
for f in p["data_files"]:
    if f["position"] >= 0: print("%d\t%d" % (f["position"], f["index"]))' > entries.txt
rm -rf bare.out && mkdir bare.out
read bare_s bare_m < <(measure sh -c "./bare_inflate bench9.pkg bare.out < entries.txt")
rm -rf extract.out
read ex_s ex_m < <(measure "$vpack" extract bench9.pkg extract.out -q)

ratio() { awk "BEGIN{printf \"%.3f\", $1/$2}"; }
echo
printf '%-44s %10s %10s %10s\n' "" "seconds" "MB" "peak MB"
printf '%-44s %10s %10s %10s\n' "zip -9 -r" "$zip_s" "$(mb corpus.zip)" "$zip_m"
printf '%-44s %10s %10s %10s\n' "vpack build, level 9, $cores threads" "$b9_s" "$(mb bench9.pkg)" "$b9_m"
printf '%-44s %10s %10s %10s\n' "vpack build, level 9, 1 thread" "$b1_s" "$(mb bench1.pkg)" "$b1_m"
[ "$b12_s" != - ] && printf '%-44s %10s %10s %10s\n' "vpack build, level 12, $cores threads" "$b12_s" "$(mb bench12.pkg)" "$b12_m"
printf '%-44s %10s\n' "unzip -o -q" "$unzip_s"
printf '%-44s %10s %10s %10s\n' "bare zlib inflate loop" "$bare_s" "" "$bare_m"
printf '%-44s %10s %10s %10s\n' "vpack extract" "$ex_s" "" "$ex_m"
echo
echo "size, level 9 / zip -9:       $(ratio "$(stat -c %s bench9.pkg)" "$(stat -c %s corpus.zip)")  (goal: at most 1)"
[ "$b12_s" != - ] && echo "size, level 12 / zip -9:      $(ratio "$(stat -c %s bench12.pkg)" "$(stat -c %s corpus.zip)")  (goal: at most 0.98)"
echo "build time / zip -9:          $(ratio "$b9_s" "$zip_s")  (goal: at most 0.15 on 15 cores)"
echo "parallel output = 1 thread:   $identical"
echo "extract / bare inflate loop:  $(ratio "$ex_s" "$bare_s")  (goal: at most 1.15)"
echo "extract / unzip:              $(ratio "$ex_s" "$unzip_s")"
