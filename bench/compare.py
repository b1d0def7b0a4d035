#!/usr/bin/env python3
"""Side-by-side measurements of collection on this machine, in one run.

1. Decoding: the adapter decoder against Python's json.loads on the same bytes.
2. A whole run against the floor (the same three stand-in queries started by
   bench/floor.cpp and nothing else), alternating pair by pair; median ratio.
3. Peak memory of a whole run against the size of the adapter output.

4. With --against OTHER: a whole 20,000-adapter run of this build against
   another collection binary (an older build, say) and the floor, interleaved;
   median ratio, and what the floor leaves for the command itself; the instructions each executes (callgrind, the command's
   process alone), per byte of query output it reads; that both write the
   same collection.txt, byte for byte but for the version; and the peak
   memory of both at three sizes.

Usage: bench/compare.py [build-dir] [--against OTHER-COLLECTION]   (default build/linux)
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ARGS = sys.argv[1:]
AGAINST = None
if '--against' in ARGS:
    at = ARGS.index('--against')
    AGAINST = os.path.abspath(ARGS[at + 1])
    del ARGS[at:at + 2]
BUILD = os.path.abspath(ARGS[0] if ARGS else os.path.join(ROOT, 'build', 'linux'))
COLLECTION = os.path.join(BUILD, 'collection')
FLOOR = os.path.join(BUILD, 'bench', 'collection_floor')
BENCH = os.path.join(BUILD, 'bench', 'collection_bench')
PEAK_RSS = os.path.join(BUILD, 'bench', 'peak_rss')
STANDIN = os.path.join(BUILD, 'tests', 'fake_powershell')
UUID = '4C4C4544-0042-3510-8052-B4C04F563132\r\n'


# Adapter names in turn: ASCII, accented Latin, CJK, and one holding what the
# document must escape (<, > and & as PowerShell escapes them, U+2028 raw).
NAMES = ('Ethernet {i}', 'Réseau sans fil – Büro {i}', '以太网 {i} 无线局域网',
         "O'Neil \\u003cUSB\\u003e \\u0026 Co. {i}\u2028dock")


def powershell_output(count):
    """count adapters as Windows PowerShell's ConvertTo-Json prints them."""
    items = []
    for i in range(count):
        name = NAMES[i % len(NAMES)].format(i=i)
        items.append('    {\r\n'
                     f'        "Name":  "{name}",\r\n'
                     f'        "InterfaceDescription":  "Intel(R) Ethernet Connection (7) I219-V #{i}",\r\n'
                     f'        "MacAddress":  "02-00-00-{(i >> 16) & 255:02X}-{(i >> 8) & 255:02X}-{i & 255:02X}",\r\n'
                     f'        "PnPDeviceID":  "PCI\\\\VEN_8086\\u0026DEV_15BC\\u0026SUBSYS_86721043\\\\3\\u0026{i}"\r\n'
                     '    }')
    return ('[\r\n' + ',\r\n'.join(items) + '\r\n]\r\n').encode()


def i350_output(count, indented):
    """count PCI adapters of one kind (Intel I350 ports), as PowerShell prints
    them (indented) or as compact JSON: the host the memory bound is set on."""
    items = []
    for i in range(count):
        fields = [('Name', f'Ethernet {i}'),
                  ('InterfaceDescription', f'Intel(R) I350 Gigabit Network Connection #{i}'),
                  ('MacAddress', f'00-1B-21-{(i >> 16) & 255:02X}-{(i >> 8) & 255:02X}-{i & 255:02X}'),
                  ('PnPDeviceID', f'PCI\\\\VEN_8086\\u0026DEV_1521\\\\{i}')]
        if indented:
            items.append('    {\r\n' + ',\r\n'.join(f'        "{k}":  "{v}"' for k, v in fields) + '\r\n    }')
        else:
            items.append('{' + ','.join(f'"{k}":"{v}"' for k, v in fields) + '}')
    return ('[\r\n' + (',\r\n' if indented else ',').join(items) + '\r\n]\r\n').encode()


def host(tmp, count, output=None):
    """A scenario folder and a search path with the stand-in on it."""
    scenario = os.path.join(tmp, f'host-{count}')
    os.makedirs(scenario)
    with open(os.path.join(scenario, 'adapters.out'), 'wb') as f:
        f.write(powershell_output(count) if output is None else output)
    with open(os.path.join(scenario, 'uuid.out'), 'w', newline='') as f:
        f.write(UUID)
    with open(os.path.join(scenario, 'stderr.bytes'), 'w') as f:
        f.write('0')
    bin_dir = os.path.join(tmp, 'bin')
    os.makedirs(bin_dir, exist_ok=True)
    shutil.copy(STANDIN, os.path.join(bin_dir, 'powershell'))
    work = os.path.join(tmp, 'work')
    os.makedirs(work, exist_ok=True)
    env = {'PATH': bin_dir, 'FAKE_POWERSHELL_SCENARIO': scenario, 'FAKE_POWERSHELL_LOG': os.devnull}
    return env, work, os.path.getsize(os.path.join(scenario, 'adapters.out'))


def run(cmd, env, cwd):
    """Wall time of one command."""
    start = time.perf_counter()
    status = subprocess.call([cmd], env=env, cwd=cwd, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f'{cmd} failed with status {status}')
    return elapsed


def peak_memory(cmd, env, cwd):
    """Peak resident memory of one command, in bytes, measured by peak_rss."""
    out = subprocess.run([PEAK_RSS, cmd], env=env, cwd=cwd, capture_output=True, check=True)
    return int(out.stdout) * 1024


def decoding(tmp, rounds=7):
    """Pair by pair, so that a machine that speeds up or slows down affects both."""
    data = powershell_output(20000)
    path = os.path.join(tmp, 'adapters-20000.json')
    with open(path, 'wb') as f:
        f.write(data)
    text = data.decode()
    loops, _ = timeit.Timer(lambda: json.loads(text)).autorange()
    ours, python = [], []
    for _ in range(rounds):
        out = subprocess.run([BENCH, '--benchmark_filter=DecodeFile', '--benchmark_format=json',
                              '--benchmark_min_time=0.3'],
                             env=dict(os.environ, BENCH_ADAPTER_FILE=path), capture_output=True, check=True)
        ours.append(json.loads(out.stdout)['benchmarks'][0]['bytes_per_second'])
        python.append(len(data) / (min(timeit.repeat(lambda: json.loads(text), number=loops, repeat=3)) / loops))
    ratio = statistics.median(o / p for o, p in zip(ours, python))
    print(f'decoding {len(data) / 2**20:.1f} MiB, 20,000 adapters, {rounds} pairs: collection '
          f'{statistics.median(ours) / 2**20:.0f} MiB/s, json.loads {statistics.median(python) / 2**20:.0f} MiB/s, '
          f'median ratio {ratio:.1f}x (target >= 5x)')


def whole_run(tmp, pairs=100):
    env, work, _ = host(tmp, 6)
    for _ in range(5):
        run(COLLECTION, env, work), run(FLOOR, env, work)
    ratios = []
    for _ in range(pairs):
        ours = run(COLLECTION, env, work)
        floor = run(FLOOR, env, work)
        ratios.append(ours / floor)
    print(f'whole run against the floor, {pairs} pairs: median ratio {statistics.median(ratios):.3f} '
          f'(target <= 1.10)')


def scaling_and_memory(tmp):
    times = {}
    for count in (2000, 20000, 200000):
        env, work, size = host(os.path.join(tmp, f's{count}'), count)
        times[count] = statistics.median(run(COLLECTION, env, work) for _ in range(7))
        peak = max(peak_memory(COLLECTION, env, work) for _ in range(3))
        limit = 3 * size + 4 * 2**20
        print(f'{count} adapters: output {size / 2**20:.2f} MiB, run {times[count] * 1000:.1f} ms, '
              f'peak memory {peak / 2**20:.1f} MiB (target <= {limit / 2**20:.1f} MiB)')
    print(f'10x the adapters: {times[20000] / times[2000]:.1f}x, then {times[200000] / times[20000]:.1f}x '
          f'the time of a whole run (target <= 12x)')


def instructions(cmd, env, cwd):
    """Instructions the command's own process executes (callgrind's Ir)."""
    out = os.path.join(cwd, 'callgrind.out')
    subprocess.run([shutil.which('valgrind'), '--tool=callgrind', f'--callgrind-out-file={out}', cmd], env=env, cwd=cwd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        total = next(int(line.split()[1]) for line in f if line.startswith('summary:'))
    os.remove(out)
    return total


def written(cmd, env, cwd):
    """collection.txt as cmd writes it, its version left out."""
    run(cmd, env, cwd)
    with open(os.path.join(cwd, 'collection.txt'), 'rb') as f:
        return re.sub(rb'"version": "[^"]*"', b'"version": ""', f.read())


def against(tmp, other, pairs=41):
    env, work, size = host(os.path.join(tmp, 'against'), 20000)
    if written(COLLECTION, env, work) != written(other, env, work):
        sys.exit('the two builds write different documents')
    read = 2 * size + len(UUID)  # two adapter queries and the UUID
    mine, theirs_ir = instructions(COLLECTION, env, work), instructions(other, env, work)
    print(f'20,000 adapters, the same collection.txt from both; instructions: this build {mine / 1e6:.0f} M '
          f'({mine / read:.1f} per byte read), {other} {theirs_ir / 1e6:.0f} M ({theirs_ir / read:.1f} per byte)')
    for _ in range(3):
        run(COLLECTION, env, work), run(other, env, work), run(FLOOR, env, work)
    ratios, ours, theirs, floor = [], [], [], []
    for _ in range(pairs):
        theirs.append(run(other, env, work))
        ours.append(run(COLLECTION, env, work))
        floor.append(run(FLOOR, env, work))
        ratios.append(theirs[-1] / ours[-1])
    mine_ms, theirs_ms, floor_ms = (statistics.median(t) * 1000 for t in (ours, theirs, floor))
    print(f'20,000 adapters, {pairs} interleaved triples: this build {mine_ms:.1f} ms, '
          f'{other} {theirs_ms:.1f} ms, median speed-up {statistics.median(ratios):.2f}x; the floor (the three '
          f'queries alone) {floor_ms:.1f} ms, so the command\'s own time is {mine_ms - floor_ms:.1f} against '
          f'{theirs_ms - floor_ms:.1f} ms, and no command could be more than {theirs_ms / floor_ms:.2f}x faster '
          f'than the other')
    for count in (2000, 20000, 200000):
        env, work, size = host(os.path.join(tmp, f'm{count}'), count)
        mine = max(peak_memory(COLLECTION, env, work) for _ in range(3))
        other_peak = max(peak_memory(other, env, work) for _ in range(3))
        print(f'{count} adapters (output {size / 2**20:.2f} MiB): peak memory {mine / 2**20:.1f} MiB, '
              f'other {other_peak / 2**20:.1f} MiB; target {(3 * size + 4 * 2**20) / 2**20:.1f}, '
              f'aim {(1.5 * size + 2 * 2**20) / 2**20:.1f} MiB')


def i350_memory(tmp, other=None):
    """Peak memory on 20,000 I350 ports, compact and as PowerShell prints them."""
    for indented in (False, True):
        env, work, size = host(os.path.join(tmp, f'i350-{indented}'), 20000, i350_output(20000, indented))
        line = (f'20,000 I350 ports, {"as PowerShell prints them" if indented else "compact JSON"} '
                f'(output {size / 2**20:.2f} MiB): peak memory {max(peak_memory(COLLECTION, env, work) for _ in range(3)) / 2**20:.1f} MiB')
        if other:
            line += f', other {max(peak_memory(other, env, work) for _ in range(3)) / 2**20:.1f} MiB'
        print(line + f'; target {(3 * size + 4 * 2**20) / 2**20:.1f} MiB')


def main():
    for path in (COLLECTION, FLOOR, BENCH, STANDIN, PEAK_RSS):
        if not os.path.exists(path):
            sys.exit(f'missing {path}: build the linux preset first')
    with tempfile.TemporaryDirectory() as tmp:
        if AGAINST:
            against(tmp, AGAINST)
            i350_memory(tmp, AGAINST)
            return
        decoding(tmp)
        whole_run(os.path.join(tmp, 'run'))
        scaling_and_memory(os.path.join(tmp, 'scale'))
        i350_memory(tmp)


if __name__ == '__main__':
    main()
