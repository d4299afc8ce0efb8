"""Prints the rounds of bench/vpack/run.sh, their ratios and the medians.
Usage: report.py RESULTS CORES IDENTICAL name=bytes..."""
import statistics
import sys

results, cores, identical = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sizes = dict(a.split('=') for a in sys.argv[4:])
secs, peak, load, steps = {}, {}, {}, []
for line in open(results):
    f = line.split()
    if f[0] == 'load':
        load[int(f[1])] = (f[2], f[3])
        continue
    r, name = int(f[0]), f[1]
    secs[r, name] = float(f[2])
    peak[name] = max(peak.get(name, 0), int(f[3]))
    if name not in steps:
        steps.append(name)
rounds = sorted(load)
steps.sort(key=lambda s: (s.rstrip('0123456789'), int(''.join(c for c in s if c.isdigit()) or 0)))
workers = sorted({int(s.split('_j')[1]) for s in steps if s.startswith('extract_j')})
top = 'j%d' % max(workers)

ratios = [('build9 / deflate_ref', 'build9', 'deflate_ref', 'goal: at most 1.0'),
          ('build9 / zip -9', 'build9', 'zip', 'goal: about 0.09'),
          ('build12 / zip -9', 'build12', 'zip', ''),
          ('extract %s / bare inflate' % top, 'extract_' + top, 'bare_inflate', 'goal: at most 0.35'),
          ('verify %s / bare inflate+crc32' % top, 'verify_' + top, 'bare_crc', 'goal: at most 0.35'),
          ('extract j1 / bare inflate', 'extract_j1', 'bare_inflate', ''),
          ('verify j1 / bare inflate+crc32', 'verify_j1', 'bare_crc', '')]
ratios = [x for x in ratios if x[1] in steps and x[2] in steps]
for w in workers[1:]:
    for tool in ('extract', 'verify'):
        ratios.append(('%s speed-up, %d workers' % (tool, w), '%s_j1' % tool, '%s_j%d' % (tool, w), ''))


def ratio(r, a, b):
    return secs[r, a] / secs[r, b] if secs[r, b] > 0 else float('nan')


print()
print('%-16s' % 'seconds' + ''.join('%10s' % ('round %d' % r) for r in rounds) + '%10s%10s' % ('median', 'peak MB'))
for s in steps:
    values = [secs[r, s] for r in rounds]
    print('%-16s' % s + ''.join('%10.2f' % v for v in values) + '%10.2f%10d' % (statistics.median(values), peak[s]))
print('%-16s' % 'load before' + ''.join('%10s' % load[r][0] for r in rounds))
print('%-16s' % 'load after' + ''.join('%10s' % load[r][1] for r in rounds))
print()
print('%-36s' % 'ratio' + ''.join('%10s' % ('round %d' % r) for r in rounds) + '%10s' % 'median')
for label, a, b, goal in ratios:
    values = [ratio(r, a, b) for r in rounds]
    line = '%-36s' % label + ''.join('%10.3f' % v for v in values) + '%10.3f' % statistics.median(values)
    print(line + ('  (%s)' % goal if goal else ''))
print()
zip_bytes = int(sizes['zip'])
for key, label in (('b9', 'level 9'), ('b12', 'level 12')):
    if key in sizes:
        print('size, %s / zip -9: %.3f' % (label, int(sizes[key]) / zip_bytes))
print('package with 1 thread = with %d: %s' % (cores, identical))
