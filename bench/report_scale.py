#!/usr/bin/env python3
"""collection-report at fleet scale, side by side with reading the same bytes.

Makes a folder of N collected files (default 100,000): a real document of the
sample host (written by collection with the stand-in) given a UUID and MAC
addresses of its own per host, with one host in 50 sharing another's
identity, one in 100 a placeholder UUID and one in 200 cut short. Then, with
the cache warm, alternates `cat` of every file to /dev/null with
collection-report on the folder (writing its CSV), and reports the median
of each and their ratio, the findings' count, and the report's peak memory
(bench/peak_rss). Last, peak memory against file size: 2,000 files
of the sample document against 200 files padded to 8 MiB each.

Usage: bench/report_scale.py [build-dir] [--files N] [--rounds R]   (default build/linux, 100000, 5)
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ARGS = sys.argv[1:]


def option(name, default):
    if name in ARGS:
        at = ARGS.index(name)
        value = ARGS[at + 1]
        del ARGS[at:at + 2]
        return int(value)
    return default


FILES = option('--files', 100000)
ROUNDS = option('--rounds', 5)
BUILD = os.path.abspath(ARGS[0] if ARGS else os.path.join(ROOT, 'build', 'linux'))
REPORT = os.path.join(BUILD, 'collection-report')


def sample_document(tmp):
    os.makedirs(os.path.join(tmp, 'bin'))
    os.makedirs(os.path.join(tmp, 'run'))
    shutil.copy(os.path.join(BUILD, 'tests', 'fake_powershell'), os.path.join(tmp, 'bin', 'powershell'))
    env = {'PATH': os.path.join(tmp, 'bin'), 'FAKE_POWERSHELL_SCENARIO': os.path.join(ROOT, 'examples', 'host'),
           'FAKE_POWERSHELL_LOG': os.path.join(tmp, 'calls.log')}
    subprocess.run([os.path.join(BUILD, 'collection')], cwd=os.path.join(tmp, 'run'), env=env, check=True)
    with open(os.path.join(tmp, 'run', 'collection.txt'), encoding='utf-8') as f:
        return f.read()


def make_fleet(folder, template, count, pad=0):
    os.makedirs(folder)
    uuid = re.compile(r'"uuid": "[^"]*"')
    macs = re.compile(r'02:(1a:2b:3c:4d:5e|aa:bb:cc:dd:ee|11:22:33:44:55|66:77:88:99:00)')
    padding = ' ' * pad
    for i in range(count):
        twin = i - 1 if i % 50 == 1 else i
        text = uuid.sub(f'"uuid": "{twin:08x}-0000-4000-8000-{twin:012x}"', template)
        if i % 100 == 7:
            text = uuid.sub('"uuid": "00000000-0000-0000-0000-000000000000"', text)
        n = [0]

        def mac(_):
            n[0] += 1
            v = twin * 4 + n[0]
            return '02:' + ':'.join(f'{(v >> s) & 0xff:02x}' for s in (32, 24, 16, 8, 0))
        text = macs.sub(mac, text)
        if pad:
            text = text.replace('{\n', '{\n' + padding + '\n', 1)
        if i % 200 == 3:
            text = text[:len(text) // 2]
        with open(os.path.join(folder, f'pc-{i:06d}.txt'), 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)


def timed(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, done


def peak_mib(command):
    """Peak resident memory of the command, measured by bench/peak_rss (a
    child of Python would count the interpreter's memory too)."""
    out = subprocess.run([os.path.join(BUILD, 'bench', 'peak_rss')] + command, capture_output=True, text=True)
    return int(out.stdout.splitlines()[-1]) / 1024  # after what the command printed


def main():
    with tempfile.TemporaryDirectory() as tmp:
        template = sample_document(tmp)
        fleet = os.path.join(tmp, 'fleet')
        make_fleet(fleet, template, FILES)
        total = sum(os.path.getsize(os.path.join(fleet, f)) for f in os.listdir(fleet))
        cat = ['sh', '-c', f'find "{fleet}" -name "*.txt" -exec cat {{}} + >/dev/null']
        report = [REPORT, '--csv', os.path.join(tmp, 'hosts.csv'), fleet]
        subprocess.run(cat, check=True)  # the cache warm
        cat_times, report_times = [], []
        findings = ''
        for _ in range(ROUNDS):
            cat_times.append(timed(cat)[0])
            elapsed, done = timed(report)
            report_times.append(elapsed)
            findings = done.stdout.decode().splitlines()[-1]
        c, r = statistics.median(cat_times), statistics.median(report_times)
        print(f'{FILES} files, {total / 2**20:.1f} MiB; the report: {findings}')
        print(f'cat of every file: {c:.3f} s; collection-report with its CSV: {r:.3f} s; ratio {r / c:.2f}x '
              f'(medians of {ROUNDS} interleaved pairs)')
        print(f'peak memory of the report, {FILES} files: {peak_mib(report):.1f} MiB')
        small, large = os.path.join(tmp, 'small'), os.path.join(tmp, 'large')
        make_fleet(small, template, 200)
        make_fleet(large, template, 200, pad=8 * 2**20)
        print(f'peak memory, 200 files: {peak_mib([REPORT, small]):.1f} MiB of {len(template) / 1024:.1f} KiB each; '
              f'{peak_mib([REPORT, large]):.1f} MiB of 8 MiB each')


if __name__ == '__main__':
    main()
