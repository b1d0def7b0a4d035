#!/usr/bin/python3
"""Checks documents against the JSON Schema of collection.txt.

Usage: check-document.py SCHEMA FILE...        every FILE must be valid
       check-document.py --self-test SCHEMA    documents the command can never
                                               write must be refused

Exit status 0 when all is as it must be, 1 otherwise. Needs Debian's
python3-jsonschema (draft 2020-12).
"""
import json
import sys

from jsonschema import Draft202012Validator

UUID = '1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d'
NIC = {'Name': 'Ethernet', 'InterfaceDescription': 'Intel(R) Ethernet', 'PnPDeviceID': 'PCI\\VEN_8086',
       'MacAddress': '02-1A-2B-3C-4D-5E'}


def good():
    pci = dict(NIC, MacAddress='02:1a:2b:3c:4d:5e')
    return {'pci_only_interfaces': [pci], 'all_interfaces': [NIC],
            'hostinfo_value': {'mac_addresses': ['02:1a:2b:3c:4d:5e'], 'uuid': UUID}, 'version': 'abc'}


def changed(change):
    doc = good()
    change(doc)
    return doc


def set_path(doc, path, value):
    for key in path[:-1]:
        doc = doc[key]
    doc[path[-1]] = value


# Each a document the command can never write, and why.
NEVER_WRITTEN = [
    ('a fifth key', lambda d: d.update(extra=1)),
    ('version missing', lambda d: d.pop('version')),
    ('version not a string', lambda d: d.update(version=1)),
    ('all_interfaces an object', lambda d: d.update(all_interfaces={})),
    ('an adapter with a fifth key', lambda d: d['all_interfaces'][0].update(Status='Up')),
    ('an adapter without MacAddress', lambda d: d['all_interfaces'][0].pop('MacAddress')),
    ('an adapter field null', lambda d: set_path(d, ['all_interfaces', 0, 'Name'], None)),
    ('an adapter field a number', lambda d: set_path(d, ['all_interfaces', 0, 'Name'], 1)),
    ('pci_only_interfaces empty rather than null', lambda d: d.update(pci_only_interfaces=[])),
    ('a PCI entry whose identifier does not start with PCI',
     lambda d: set_path(d, ['pci_only_interfaces', 0, 'PnPDeviceID'], 'ROOT\\PCI')),
    ('a PCI entry in lower case', lambda d: set_path(d, ['pci_only_interfaces', 0, 'PnPDeviceID'], 'pci\\x')),
    ('a PCI entry with the MAC as reported',
     lambda d: set_path(d, ['pci_only_interfaces', 0, 'MacAddress'], '02-1A-2B-3C-4D-5E')),
    ('no MAC address', lambda d: set_path(d, ['hostinfo_value', 'mac_addresses'], [])),
    ('a MAC address in upper case', lambda d: set_path(d, ['hostinfo_value', 'mac_addresses'], ['02:1A:2B:3C:4D:5E'])),
    ('a MAC address of 7 octets',
     lambda d: set_path(d, ['hostinfo_value', 'mac_addresses'], ['02:1a:2b:3c:4d:5e:6f'])),
    ('a MAC address with a line break after it',
     lambda d: set_path(d, ['hostinfo_value', 'mac_addresses'], ['02:1a:2b:3c:4d:5e\n'])),
    ('an empty MAC address in the list', lambda d: set_path(d, ['hostinfo_value', 'mac_addresses'], [''])),
    ('the UUID in upper case', lambda d: set_path(d, ['hostinfo_value', 'uuid'], UUID.upper())),
    ('the UUID empty', lambda d: set_path(d, ['hostinfo_value', 'uuid'], '')),
    ('the UUID in braces', lambda d: set_path(d, ['hostinfo_value', 'uuid'], '{' + UUID + '}')),
    ('the UUID with a line break after it', lambda d: set_path(d, ['hostinfo_value', 'uuid'], UUID + '\n')),
    ('hostinfo_value with a third key', lambda d: d['hostinfo_value'].update(serial='x')),
    ('hostinfo_value null', lambda d: d.update(hostinfo_value=None)),
]

# Documents the command does write, at the edges of the format.
WRITTEN = [
    ('as written', lambda d: None),
    ('no adapter list', lambda d: d.update(all_interfaces=None, pci_only_interfaces=None)),
    ('an empty adapter list', lambda d: d.update(all_interfaces=[], pci_only_interfaces=None)),
    ('a PCI entry with an unreadable MAC', lambda d: set_path(d, ['pci_only_interfaces', 0, 'MacAddress'], '')),
    ('8 and 20 octets', lambda d: set_path(d, ['hostinfo_value', 'mac_addresses'],
                                           ['02:1a:2b:3c:4d:5e:6f:70', ':'.join(['0a'] * 20)])),
    ('a repeated MAC address', lambda d: set_path(d, ['hostinfo_value', 'mac_addresses'],
                                                  ['02:1a:2b:3c:4d:5e', '02:1a:2b:3c:4d:5e'])),
]


def self_test(validator):
    failures = 0
    for why, change in WRITTEN:
        errors = list(validator.iter_errors(changed(change)))
        if errors:
            print(f'FAILED: refused though the command writes it ({why}): {errors[0].message}')
            failures += 1
    for why, change in NEVER_WRITTEN:
        if validator.is_valid(changed(change)):
            print(f'FAILED: accepted though the command never writes it: {why}')
            failures += 1
    print(f'{len(WRITTEN)} documents accepted, {len(NEVER_WRITTEN)} refused' if not failures else '')
    return failures == 0


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    test = args[0] == '--self-test'
    if test:
        args = args[1:]
    with open(args[0], encoding='utf-8') as f:
        schema = json.load(f)
    Draft202012Validator.check_schema(schema)
    validator = Draft202012Validator(schema)
    if test:
        return 0 if self_test(validator) else 1
    ok = True
    for path in args[1:]:
        with open(path, 'rb') as f:
            doc = json.loads(f.read().decode('utf-8'))
        for error in validator.iter_errors(doc):
            print(f'{path}: {"/".join(map(str, error.absolute_path))}: {error.message}')
            ok = False
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
