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
of the sample document against 200 files padded to 8 MiB each; 8
hostile files just under the 64 MiB limit, one set holding only MAC
addresses (about 3.3 million each), one a version that long; and hostile
files of many addresses each: 2,000 of 65,536 (2.1 MiB apiece; an OTHER
that holds every address as text is given 200 of them, a tenth, since 2,000
would take it about 15 GiB) and 2,000 of 1,024, the most a host may list:
their time and the peak they cost.

The report runs with one thread (--threads 1) and with its default, one a
core, against `cat` in one process and with every core (`xargs -P`); the
two report runs must give the same bytes. Then each open made to take 1 ms
(bench/slow_open.c, preloaded), as over a network share: one thread against
every core, on 5,000 files.

With --against OTHER, OTHER (another collection-report, an older build say)
runs beside this one: in each round cat, this build and OTHER one after the
other, and every peak measured for both.

Usage: bench/report_scale.py [build-dir] [--files N] [--rounds R] [--hostile-files H] [--against OTHER]
       (default build/linux, 100000, 5, 2000)
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from options import ARGS, option, text_option

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AGAINST = text_option('--against')
FILES = option('--files', 100000)
ROUNDS = option('--rounds', 5)
HOSTILE = option('--hostile-files', 2000)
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


def hostile_fleet(folder, template, kind):
    """8 files just under 64 MiB: `macs`, a document whose list of MAC
    addresses fills it; `version`, one whose version does."""
    os.makedirs(folder)
    room = 64 * 2**20 - 4096
    start, _, end = template.partition('"mac_addresses": [')
    for i in range(8):
        if kind == 'macs':
            head = start + '"mac_addresses": [\n'
            rest = end[end.index(']'):]
            count = (room - len(head) - len(rest)) // 34
            macs = ',\n'.join(f'            "02:{(n >> 24) & 0xff:02x}:{(n >> 16) & 0xff:02x}:{(n >> 8) & 0xff:02x}:'
                                f'{n & 0xff:02x}:{i:02x}"' for n in range(count))
            text = head + macs + '\n        ' + rest
        else:
            text = re.sub(r'"version": "[^"]*"', lambda _: '"version": "' + 'v' * (room - len(template)) + '"',
                          template)
        with open(os.path.join(folder, f'pc-{i}.txt'), 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)


def many_addresses(folder, template, files, count):
    """`files` documents of `count` MAC addresses each, none shared."""
    os.makedirs(folder)
    start, _, end = template.partition('"mac_addresses": [')
    rest = end[end.index(']'):]
    for i in range(files):
        macs = ',\n'.join(f'            "02:{(i >> 8) & 0xff:02x}:{i & 0xff:02x}:{(n >> 16) & 0xff:02x}:'
                            f'{(n >> 8) & 0xff:02x}:{n & 0xff:02x}"' for n in range(count))
        text = start + '"mac_addresses": [\n' + macs + '\n        ' + rest
        text = re.sub(r'"uuid": "[^"]*"', f'"uuid": "{i:08x}-0000-4000-8000-{i:012x}"', text)
        with open(os.path.join(folder, f'pc-{i:06d}.txt'), 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)


def slow_opens(tmp, template, builds):
    """Each open of a host's file made to take 1 ms (bench/slow_open.c,
    preloaded), as over a network share: one thread against every core."""
    shim = os.path.join(tmp, 'slow_open.so')
    subprocess.run(['cc', '-shared', '-fPIC', '-O2', '-o', shim, os.path.join(ROOT, 'bench', 'slow_open.c'), '-ldl'],
                   check=True)
    count = min(FILES, 5000)
    folder = os.path.join(tmp, 'slow')
    make_fleet(folder, template, count)
    env = dict(os.environ, LD_PRELOAD=shim)

    def run(command):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        return time.perf_counter() - start
    one = run([REPORT, '--threads', '1', folder])
    print(f'  each open 1 ms more, {count} files: one thread {one:.2f} s', end='')
    for name, exe in builds:
        every = run([exe, folder])
        print(f'; {name} {every:.2f} s ({one / every:.1f}x faster)', end='')
    print()
    shutil.rmtree(folder)


def main():
    builds = [('this build', REPORT)] + ([('other', AGAINST)] if AGAINST else [])
    with tempfile.TemporaryDirectory() as tmp:
        template = sample_document(tmp)
        fleet = os.path.join(tmp, 'fleet')
        make_fleet(fleet, template, FILES)
        total = sum(os.path.getsize(os.path.join(fleet, f)) for f in os.listdir(fleet))
        cores = os.cpu_count() or 1
        cat = ['sh', '-c', f'find "{fleet}" -name "*.txt" -exec cat {{}} + >/dev/null']
        cat_cores = ['sh', '-c', f'find "{fleet}" -name "*.txt" -print0 | xargs -0 -P {cores} -n 500 cat >/dev/null']
        commands = {name: [exe, '--csv', os.path.join(tmp, f'hosts-{n}.csv'), fleet]
                    for n, (name, exe) in enumerate(builds)}
        one_thread = [REPORT, '--threads', '1', '--csv', os.path.join(tmp, 'hosts-one.csv'), fleet]
        subprocess.run(cat, check=True)  # the cache warm
        times = {'cat': [], 'cat_cores': [], 'one': []} | {name: [] for name, _ in builds}
        findings, outputs = {}, {}
        for _ in range(ROUNDS):
            times['cat'].append(timed(cat)[0])
            times['cat_cores'].append(timed(cat_cores)[0])
            elapsed, done = timed(one_thread)
            times['one'].append(elapsed)
            outputs['one'] = done.stdout
            for name, _ in builds:
                elapsed, done = timed(commands[name])
                times[name].append(elapsed)
                findings[name] = done.stdout.decode().splitlines()[-1]
                outputs[name] = done.stdout
        c = statistics.median(times['cat'])
        cc = statistics.median(times['cat_cores'])
        one = statistics.median(times['one'])
        print(f'{FILES} files, {total / 2**20:.1f} MiB, {cores} cores (medians of {ROUNDS} interleaved rounds):')
        print(f'  cat of every file, one process: {c:.3f} s; with every core (xargs -P {cores}): {cc:.3f} s')
        same = outputs['one'] == outputs['this build'] and \
            open(one_thread[4], 'rb').read() == open(commands['this build'][2], 'rb').read()
        print(f'  this build, one thread (--threads 1): {one:.3f} s, {one / cc:.2f}x cat with every core; '
              f'the same bytes as every core: {"yes" if same else "NO"}')
        for name, _ in builds:
            r = statistics.median(times[name])
            peak = peak_mib(commands[name])
            print(f'  {name}: collection-report with its CSV {r:.3f} s, {r / cc:.2f}x cat with every core, '
                  f'{r / c:.2f}x one cat; {findings[name]}; '
                  f'peak memory {peak:.1f} MiB ({peak * 1024 / FILES:.2f} KiB a host)')
        slow_opens(tmp, template, builds)
        small, large = os.path.join(tmp, 'small'), os.path.join(tmp, 'large')
        make_fleet(small, template, 200)
        make_fleet(large, template, 200, pad=8 * 2**20)
        for name, exe in builds:
            print(f'  {name}: peak memory, 200 files: {peak_mib([exe, small]):.1f} MiB of {len(template) / 1024:.1f} '
                  f'KiB each; {peak_mib([exe, large]):.1f} MiB of 8 MiB each')
        shutil.rmtree(large)
        for kind in ('macs', 'version'):
            hostile = os.path.join(tmp, 'hostile-' + kind)
            hostile_fleet(hostile, template, kind)
            for name, exe in builds:
                elapsed, done = timed([exe, hostile])
                print(f'  {name}: 8 files of 64 MiB of {"MAC addresses" if kind == "macs" else "version"}: '
                      f'{elapsed:.2f} s, {len(done.stdout) / 2**20:.1f} MiB printed, '
                      f'peak memory {peak_mib([exe, hostile]):.1f} MiB')
            shutil.rmtree(hostile)
        for files, count in ((HOSTILE, 65536), (HOSTILE, 1024)):
            folder = os.path.join(tmp, f'many-{count}')
            many_addresses(folder, template, files, count)
            size = sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder)) / 2**20
            for name, exe in builds:
                used = folder
                if name != 'this build' and count > 1024:
                    # A tenth of them: all of them would take it about 15 GiB.
                    used = folder + '-tenth'
                    os.makedirs(used, exist_ok=True)
                    for f in sorted(os.listdir(folder))[:files // 10]:
                        os.link(os.path.join(folder, f), os.path.join(used, f))
                n = len(os.listdir(used))
                elapsed, done = timed([exe, used])
                print(f'  {name}: {n} files of {count} MAC addresses ({size * n / files:.0f} MiB): {elapsed:.2f} s, '
                      f'{done.stdout.decode().splitlines()[-1]}, peak memory {peak_mib([exe, used]):.1f} MiB')
            shutil.rmtree(folder)
            shutil.rmtree(folder + '-tenth', ignore_errors=True)


if __name__ == '__main__':
    main()
