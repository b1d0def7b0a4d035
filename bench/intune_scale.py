#!/usr/bin/env python3
"""collection-report --intune at fleet scale, side by side with Python.

Makes an Intune Remediations export of N rows (default 100,000) in pages
of 1,000, as Microsoft Graph gives them ("List deviceHealthScriptDeviceStates"
with $expand=managedDevice, each managed device with the properties such a
page holds): each row a host's summary line, one host in 50 sharing
another's UUID, one in 100 a placeholder UUID, one in 200 a detection that
printed no summary. Then, the cache warm, alternates collection-report
--intune over the pages with a Python script that reads the same pages
with json and makes the same findings (shared and placeholder UUIDs, shared
MAC addresses, bad rows, stale rows, versions), and reports the median of
each, their ratio, both findings' counts (which must agree) and the
report's peak memory (bench/peak_rss).

Usage: bench/intune_scale.py [build-dir] [--rows N] [--rounds R]
       (default build/linux, 100000, 5)
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from options import ARGS, option

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROWS = option('--rows', 100000)
ROUNDS = option('--rounds', 5)
BUILD = os.path.abspath(ARGS[0] if ARGS else os.path.join(ROOT, 'build', 'linux'))
REPORT = os.path.join(BUILD, 'collection-report')
PAGE = 1000
VERSION = '0123456789abcdef0123456789abcdef01234567'

# The same findings as the report's, from the pages alone: Python's own.
ORACLE = r'''
import calendar, json, sys, time
PLACEHOLDERS = set(sys.argv[1].split(','))
now = time.time()
uuids, macs, versions, bad, stale = {}, {}, {}, 0, 0
for path in sys.argv[2:]:
    with open(path, encoding='utf-8') as f:
        page = json.load(f)
    for row in page['value']:
        host = row['managedDevice']['deviceName']
        t = calendar.timegm(time.strptime(row['lastStateUpdateDateTime'][:19], '%Y-%m-%dT%H:%M:%S'))
        if t < now - 7 * 86400:
            stale += 1
        out = row['preRemediationDetectionScriptOutput']
        try:
            s = json.loads(out)
            if not s['uuid'] or not s['mac_addresses'] or not s['version']:
                raise ValueError
        except Exception:
            bad += 1
            continue
        uuids.setdefault(s['uuid'], set()).add(host)
        versions.setdefault(s['version'], set()).add(host)
        for m in s['mac_addresses']:
            macs.setdefault(m, set()).add(host)
findings = sum(1 for h in uuids.values() if len(h) > 1) + sum(1 for u in uuids if u in PLACEHOLDERS)
findings += sum(1 for h in macs.values() if len(h) > 1) + bad + stale
findings += len(versions) if len(versions) > 1 else 0
print(f'{findings} findings')
'''


def make_pages(folder):
    os.makedirs(folder)
    paths = []
    for p in range(0, ROWS, PAGE):
        rows = []
        for i in range(p, min(p + PAGE, ROWS)):
            twin = i - 1 if i % 50 == 1 else i
            uuid = '03000200-0400-0500-0006-000700080009' if i % 100 == 7 else f'{twin:08x}-0000-4000-8000-{twin:012x}'
            macs = [f'02:00:{(twin >> 16) & 0xff:02x}:{(twin >> 8) & 0xff:02x}:{twin & 0xff:02x}:{k:02x}' for k in (1, 2)]
            summary = json.dumps({'host': f'PC-{i:06d}', 'uuid': uuid, 'mac_addresses': macs,
                                  'mac_addresses_left_out': 0, 'version': VERSION,
                                  'last_run_time': '2027-01-02T06:00:03Z', 'last_run_status': 0,
                                  'last_success_time': '2027-01-02T06:00:03Z'}, separators=(',', ':'))
            device = {'@odata.type': '#microsoft.graph.managedDevice', 'id': f'{i:08x}-1111-4000-8000-000000000000',
                      'userId': f'{i:08x}-2222-4000-8000-000000000000', 'deviceName': f'PC-{i:06d}',
                      'managedDeviceOwnerType': 'company', 'enrolledDateTime': '2026-03-01T09:00:00Z',
                      'lastSyncDateTime': '2027-01-02T07:00:00Z', 'operatingSystem': 'Windows',
                      'complianceState': 'compliant', 'jailBroken': 'Unknown', 'managementAgent': 'mdm',
                      'osVersion': '10.0.22631.4602', 'easActivated': False, 'easDeviceId': '',
                      'emailAddress': f'user{i}@example.com', 'azureADRegistered': True,
                      'deviceEnrollmentType': 'windowsAzureADJoin', 'azureADDeviceId': f'{i:08x}-3333-4000-8000-000000000000',
                      'deviceRegistrationState': 'registered', 'isSupervised': False, 'isEncrypted': True,
                      'userPrincipalName': f'user{i}@example.com', 'model': 'Latitude 7440', 'manufacturer': 'Dell Inc.',
                      'imei': '', 'serialNumber': f'SN{i:08d}', 'phoneNumber': '', 'androidSecurityPatchLevel': '',
                      'userDisplayName': f'User {i}', 'wiFiMacAddress': macs[0].replace(':', '').upper(),
                      'subscriberCarrier': '', 'meid': '', 'totalStorageSpaceInBytes': 510770802688,
                      'freeStorageSpaceInBytes': 300000000000, 'managedDeviceName': f'user{i}_Windows_1/2/2027_6:00 AM',
                      'partnerReportedThreatState': 'unknown', 'deviceActionResults': [], 'hardwareInformation': None}
            out = None if i % 200 == 3 else summary
            rows.append({'@odata.type': '#microsoft.graph.deviceHealthScriptDeviceState',
                         'id': f'7e9a0c41-1111-4d2b-9c3e-5f6a7b8c9d0e:{i:08x}-1111-4000-8000-000000000000',
                         'detectionState': 'success' if out else 'fail',
                         'lastStateUpdateDateTime': '2020-01-02T06:01:10.1234567Z' if i % 300 == 5 else
                         time.strftime('%Y-%m-%dT%H:%M:%S.1234567Z', time.gmtime()),
                         'expectedStateUpdateDateTime': '2027-01-03T06:01:10Z', 'lastSyncDateTime': '2027-01-02T07:00:00Z',
                         'preRemediationDetectionScriptOutput': out, 'preRemediationDetectionScriptError': None,
                         'remediationScriptError': None, 'postRemediationDetectionScriptOutput': None,
                         'postRemediationDetectionScriptError': None, 'remediationState': 'skipped',
                         'assignmentFilterIds': [], 'managedDevice': device})
        page = {'@odata.context': 'https://graph.microsoft.com/beta/$metadata#deviceManagement/deviceHealthScripts'
                                  "('7e9a0c41-1111-4d2b-9c3e-5f6a7b8c9d0e')/deviceRunStates(managedDevice())",
                'value': rows}
        if p + PAGE < ROWS:
            page['@odata.nextLink'] = 'https://graph.microsoft.com/beta/deviceManagement/deviceHealthScripts/' \
                                      f'7e9a0c41-1111-4d2b-9c3e-5f6a7b8c9d0e/deviceRunStates?$skiptoken={p + PAGE}'
        path = os.path.join(folder, f'page-{p // PAGE + 1:04d}.json')
        with open(path, 'w', encoding='utf-8', newline='') as f:
            f.write(json.dumps(page, separators=(',', ':')))
        paths.append(path)
    return paths


def timed(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, done


def main():
    with tempfile.TemporaryDirectory() as tmp:
        pages = make_pages(os.path.join(tmp, 'pages'))
        size = sum(os.path.getsize(p) for p in pages) / 2**20
        placeholders = ','.join(['00000000-0000-0000-0000-000000000000', '03000200-0400-0500-0006-000700080009'])
        oracle = os.path.join(tmp, 'oracle.py')
        with open(oracle, 'w', encoding='utf-8') as f:
            f.write(ORACLE)
        report = [REPORT, '--intune'] + pages
        python = [sys.executable, oracle, placeholders] + pages
        subprocess.run(['cat'] + pages, stdout=subprocess.DEVNULL, check=True)  # the cache warm
        times = {'report': [], 'python': []}
        said = {}
        for _ in range(ROUNDS):
            for name, command in (('report', report), ('python', python)):
                elapsed, done = timed(command)
                times[name].append(elapsed)
                said[name] = done.stdout.decode().splitlines()[-1]
        r, p = statistics.median(times['report']), statistics.median(times['python'])
        peak = subprocess.run([os.path.join(BUILD, 'bench', 'peak_rss')] + report, capture_output=True, text=True)
        peak_mib = int(peak.stdout.splitlines()[-1]) / 1024
        found = said['report'].split(', ')[-1]
        print(f'{ROWS} rows in {len(pages)} pages of {PAGE}, {size:.1f} MiB, {os.cpu_count()} cores '
              f'(medians of {ROUNDS} interleaved rounds):')
        print(f'  collection-report --intune: {r:.3f} s, {said["report"]}; peak memory {peak_mib:.1f} MiB')
        print(f'  Python with json, the same findings: {p:.3f} s, {said["python"]}')
        print(f'  ratio: {r / p:.3f}x the Python script; findings agree: {"yes" if found == said["python"] else "NO"}')


if __name__ == '__main__':
    main()
