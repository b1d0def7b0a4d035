#!/usr/bin/python3
"""Checks collection-report's --json documents against their schema.

Usage: check-report-json.py SCHEMA FILE...      every FILE must be valid
       check-report-json.py --self-test SCHEMA  documents the report can
                                                never write must be refused
                                                (a loosened copy of the
                                                schema fails this)

Exit status 0 when all is as it must be, 1 otherwise. Needs Debian's
python3-jsonschema (draft 2020-12).
"""
import json
import sys

from jsonschema import Draft202012Validator

UUID = '4c4c4544-0042-3510-8052-b4c04f563132'


def good():
    """A document the report writes; a fresh one each time."""
    return {
        'report_time': '2027-01-03T06:00:00Z',
        'report_version': '1.0.0',
        'hosts': [
            {'host': 'pc-a', 'source': 'pc-a.txt', 'file_time': '2027-01-02T06:00:03Z', 'status': 'ok',
             'version': 'v1', 'uuid': UUID, 'mac_addresses': ['02:1a:2b:3c:4d:5e'], 'pci_adapters': 1, 'adapters': 2},
            {'host': 'cut', 'source': 'cut.txt', 'file_time': None, 'status': 'unexpected end of JSON input',
             'version': None, 'uuid': None, 'mac_addresses': None, 'pci_adapters': None, 'adapters': None},
            # A row of an Intune export: how many adapters is unknown.
            {'host': 'PC-B', 'source': 'page-1.json row 1', 'file_time': '2027-01-02T06:00:03Z', 'status': 'ok',
             'version': 'unknown', 'uuid': UUID, 'mac_addresses': ['02:1a:2b:3c:4d:5e'], 'pci_adapters': None,
             'adapters': None},
        ],
        'findings': [
            {'kind': 'bad_file', 'value': 'cut', 'detail': 'unexpected end of JSON input', 'hosts': ['cut']},
            {'kind': 'shared_mac', 'value': '02:1a:2b:3c:4d:5e', 'detail': None, 'hosts': ['pc-a', 'pc-b']},
            {'kind': 'duplicate_host', 'value': 'pc01', 'detail': None, 'hosts': ['PC01', 'PC01.evil']},
        ],
    }


def changed(change):
    doc = good()
    change(doc)
    return doc


BAD = [  # (what, a document with that one thing wrong)
    ('an extra key', changed(lambda d: d.update(extra=1))),
    ('no findings', changed(lambda d: d.pop('findings'))),
    ('no time', changed(lambda d: d.pop('report_time'))),
    ('a local time', changed(lambda d: d.update(report_time='2027-01-03T07:00:00+01:00'))),
    ('no version', changed(lambda d: d.pop('report_version'))),
    ('a row without its source', changed(lambda d: d['hosts'][0].pop('source'))),
    ('an unknown kind', changed(lambda d: d['findings'][0].update(kind='other'))),
    ('hosts not a list', changed(lambda d: d['findings'][0].update(hosts='cut'))),
    ('a finding without detail', changed(lambda d: d['findings'][1].pop('detail'))),
    ('a time with a zone', changed(lambda d: d['hosts'][0].update(file_time='2027-01-02T06:00:03+01:00'))),
    ('an upper-case UUID', changed(lambda d: d['hosts'][0].update(uuid=UUID.upper()))),
    ('a good row without its version', changed(lambda d: d['hosts'][0].update(version=None))),
    ('a bad row with a version', changed(lambda d: d['hosts'][1].update(version='v1'))),
    ('a count below zero', changed(lambda d: d['hosts'][0].update(adapters=-1))),
    ('an empty host name', changed(lambda d: d['hosts'][0].update(host=''))),
]


def self_test(schema):
    failed = []
    validator = Draft202012Validator(schema)
    if list(validator.iter_errors(good())):
        failed.append('the good document is refused')
    for what, doc in BAD:
        if not list(validator.iter_errors(doc)):
            failed.append(f'{what}: taken')
    for problem in failed:
        print(f'FAILED: {problem}')
    if not failed:
        print(f'the schema takes the good document and refuses {len(BAD)} with one thing wrong')
    return 1 if failed else 0


def main():
    args = sys.argv[1:]
    testing = args[:1] == ['--self-test']
    if testing:
        args = args[1:]
    if not args or (testing and len(args) != 1):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(args[0], encoding='utf-8') as f:
        schema = json.load(f)
    if testing:
        return self_test(schema)
    validator = Draft202012Validator(schema)
    status = 0
    for path in args[1:]:
        with open(path, encoding='utf-8') as f:
            errors = list(validator.iter_errors(json.load(f)))
        for error in errors:
            print(f'{path}: {"/".join(map(str, error.absolute_path))}: {error.message}')
            status = 1
    return status


if __name__ == '__main__':
    sys.exit(main())
