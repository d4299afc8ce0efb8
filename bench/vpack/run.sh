#!/usr/bin/env bash
# vpack's benchmark: builds, extracts and verifies a corpus of about 300 MB in about 3,000 files
# taken from this machine (text, programs, already-compressed data) and compares with zip and with
# bare zlib loops. Every tool runs VPACK_BENCH_ROUNDS times (default 3), in an order that rotates
# from round to round, with `sync` before each step; prints each round, its ratios, and medians.
# The tests never run it. Usage: bench/vpack/run.sh [BUILD_DIR] (default build/native).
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

rounds=${VPACK_BENCH_ROUNDS:-3}
cores=$(nproc)
files=$(find corpus -type f | wc -l)
bytes=$(du -sb corpus | cut -f1)
echo "corpus: $files files, $(awk "BEGIN{printf \"%.1f\", $bytes/1e6}") MB; $cores cores; $rounds rounds"
high=no
"$vpack" build --help | grep -q '10 to 12' && high=yes

cc -O2 -o bare_inflate "$root/bench/vpack/bare_inflate.c" -lz
cc -O2 -o bare_deflate "$root/bench/vpack/bare_deflate.c" -lz
# The package that extract and verify read, made once; the build steps write their own.
"$vpack" build bench.toml -o bench.pkg -q
"$vpack" inspect --json bench.pkg | python3 -c '
import json, sys
p = json.load(sys.stdin)
for f in p["data_files"]:
    if f["position"] >= 0: print("%d\t%d" % (f["position"], f["index"]))' > entries.txt
# The parallel reference deflates whole files, largest first so that no big one is left for the end.
find corpus -type f -printf '%s\t%p\n' | sort -rn | cut -f2 | tr '\n' '\0' > corpus.list
# Once, not timed: the package is the same with one thread as with all.
"$vpack" build bench.toml -o bench1.pkg -q -j 1
identical=no; cmp -s bench.pkg bench1.pkg && identical=yes

workers="1 2 4 8 $cores"
[ "$cores" -le 8 ] && workers=$(echo 1 2 4 8 | tr ' ' '\n' | awk -v c="$cores" '$1 <= c' | tr '\n' ' ')
steps="zip deflate_ref build9"
[ "$high" = yes ] && steps="$steps build12"
steps="$steps bare_inflate bare_crc"
for j in $workers; do steps="$steps extract_j$j verify_j$j"; done
set -- $steps
count=$#

# Each step: its outputs removed and the disk synced (not timed), then the command alone timed.
prepare() {
  case $1 in
    zip) rm -f corpus.zip ;;
    deflate_ref) rm -rf deflate.out; mkdir deflate.out ;;
    build9) rm -f b9.pkg ;;
    build12) rm -f b12.pkg ;;
    bare_inflate) rm -rf bare.out; mkdir bare.out ;;
    extract_j*) rm -rf extract.out ;;
  esac
  sync
}
run_only() {
  case $1 in
    zip) zip -9 -r -q corpus.zip corpus ;;
    deflate_ref) xargs -0 -P "$cores" -n 4 ./bare_deflate deflate.out < corpus.list ;;
    build9) "$vpack" build bench.toml -o b9.pkg -q ;;
    build12) "$vpack" build bench.toml -o b12.pkg -q -l 12 ;;
    bare_inflate) ./bare_inflate bench.pkg bare.out < entries.txt ;;
    bare_crc) ./bare_inflate bench.pkg --crc < entries.txt ;;
    extract_j*) "$vpack" extract bench.pkg extract.out -q -j "${1#extract_j}" ;;
    verify_j*) "$vpack" verify bench.pkg -q -j "${1#verify_j}" ;;
  esac
}
export vpack cores

: > results.txt
for ((r = 0; r < rounds; r++)); do
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  for ((k = 0; k < count; k++)); do
    i=$(( (r * 3 + k) % count + 1 ))  # each round starts three steps later
    name=${!i}
    prepare "$name"
    /usr/bin/time -f '%e %M' -o time.out bash -c "$(declare -f run_only); run_only $name" >/dev/null
    read -r secs kb < time.out
    echo "$r $name $secs $((kb / 1024))" >> results.txt
  done
  echo "load $r $load_before $(cut -d' ' -f1 /proc/loadavg)" >> results.txt
done

sizes="zip=$(stat -c %s corpus.zip) b9=$(stat -c %s b9.pkg)"
[ "$high" = yes ] && sizes="$sizes b12=$(stat -c %s b12.pkg)"
cmp -s b9.pkg bench.pkg || identical=no
python3 "$root/bench/vpack/report.py" results.txt "$cores" "$identical" $sizes
