#!/usr/bin/python3
"""Checks a line collection-task --summary printed: the summary's schema
takes it, it fits Intune's 2,048 characters with its line end, and it
agrees with the collection.txt the run wrote.

Usage: check-summary.py SCHEMA LINE_FILE COLLECTION_TXT HOST
       check-summary.py --self-test SCHEMA [GUIDE]   lines the task never prints are refused,
                                                     and the guide's example line taken

Exit status 0 when all holds, 1 otherwise (the reason on standard error).
Needs Debian's python3-jsonschema (draft 2020-12).
"""
import json
import sys

from jsonschema import Draft202012Validator

KEYS = ['host', 'uuid', 'mac_addresses', 'mac_addresses_left_out', 'version', 'last_run_time', 'last_run_status',
        'last_success_time']


def problems(schema, raw, document=None, host=None):
    if len(raw) > 2048:
        return f'{len(raw)} bytes with its line end, more than 2048'
    if not raw.endswith(b'\r\n') or raw.count(b'\n') != 1:
        return 'not one line ended by CR LF'
    line = raw[:-2].decode('utf-8')
    pairs = json.loads(line, object_pairs_hook=lambda p: p)
    if [k for k, _ in pairs] != KEYS:
        return f'keys {[k for k, _ in pairs]}, not {KEYS}'
    summary = dict(pairs)
    if json.dumps(summary, separators=(',', ':'), ensure_ascii=False) != line:
        return 'not compact JSON'
    errors = list(Draft202012Validator(schema).iter_errors(summary))
    if errors:
        return 'the schema refuses it: ' + errors[0].message
    if document is not None:
        identity = document['hostinfo_value']
        want = (host, identity['uuid'], identity['mac_addresses'], 0, document['version'])
        got = (summary['host'], summary['uuid'], summary['mac_addresses'], summary['mac_addresses_left_out'],
               summary['version'])
        if got != want:
            return f'{got} does not agree with collection.txt: {want}'
    return None


def self_test(schema, guide=None):
    good = {'host': 'PC01', 'uuid': '4c4c4544-0042-3510-8052-b4c04f563132', 'mac_addresses': ['02:1a:2b:3c:4d:5e'],
            'mac_addresses_left_out': 0, 'version': 'unknown', 'last_run_time': '2027-01-02T06:00:03Z',
            'last_run_status': 0, 'last_success_time': '2027-01-02T06:00:03Z'}

    def line(s):
        return (json.dumps(s, separators=(',', ':')) + '\r\n').encode()

    bad = {
        'a key more': line(dict(good, extra=1)),
        'keys out of order': line(dict(reversed(list(good.items())))),
        'a blank after a colon': line(good).replace(b'"host":', b'"host": '),
        'an upper-case uuid': line(dict(good, uuid=good['uuid'].upper())),
        'a MAC with dashes': line(dict(good, mac_addresses=['02-1a-2b-3c-4d-5e'])),
        'a version of words': line(dict(good, version='hello world')),
        'a negative count': line(dict(good, mac_addresses_left_out=-1)),
        'a local time': line(dict(good, last_run_time='2027-01-02T06:00:03+01:00')),
        'an empty host': line(dict(good, host='')),
        'no line end': line(good)[:-2],
        'an LF line end': line(good)[:-2] + b'\n',
        'two lines': line(good) + line(good),
        'too long': line(dict(good, mac_addresses=['02:1a:2b:3c:4d:5e'] * 110)),
    }
    if problems(schema, line(good)) is not None:
        print('check-summary.py: the good line was refused: ' + problems(schema, line(good)), file=sys.stderr)
        return 1
    if guide:
        with open(guide, encoding='utf-8') as f:
            examples = [l for l in f.read().splitlines() if l.startswith('{"host":')]
        if len(examples) != 1 or problems(schema, (examples[0] + '\r\n').encode()) is not None:
            print(f'check-summary.py: the guide\'s example line: {examples}', file=sys.stderr)
            return 1
    missed = [name for name, raw in bad.items() if problems(schema, raw) is None]
    if missed:
        print('check-summary.py: took ' + ', '.join(missed), file=sys.stderr)
        return 1
    return 0


def main(argv):
    if len(argv) in (3, 4) and argv[1] == '--self-test':
        with open(argv[2], encoding='utf-8') as f:
            return self_test(json.load(f), argv[3] if len(argv) == 4 else None)
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding='utf-8') as f:
        schema = json.load(f)
    with open(argv[2], 'rb') as f:
        raw = f.read()
    with open(argv[3], encoding='utf-8') as f:
        document = json.load(f)
    found = problems(schema, raw, document, argv[4])
    if found:
        print('check-summary.py: ' + found, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
