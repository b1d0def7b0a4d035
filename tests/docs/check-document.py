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
VERSION = '06603decfb971044564aee1a47f991241033f05c'


def good():
    """A document the command writes; a fresh one each time, so that no case
    sees another case's change."""
    nic = {'Name': 'Ethernet', 'InterfaceDescription': 'Intel(R) Ethernet', 'PnPDeviceID': 'PCI\\VEN_8086',
           'MacAddress': '02-1A-2B-3C-4D-5E'}
    pci = dict(nic, MacAddress='02:1a:2b:3c:4d:5e')
    return {'pci_only_interfaces': [pci], 'all_interfaces': [nic],
            'hostinfo_value': {'mac_addresses': ['02:1a:2b:3c:4d:5e'], 'uuid': UUID}, 'version': VERSION}


def changed(change):
    doc = good()
    change(doc)
    return doc


def set_path(doc, path, value):
    for key in path[:-1]:
        doc = doc[key]
    doc[path[-1]] = value


def setter(path, value):
    return lambda d: set_path(d, path, value)


PCI_MAC = ['pci_only_interfaces', 0, 'MacAddress']
MACS = ['hostinfo_value', 'mac_addresses']
UUID_AT = ['hostinfo_value', 'uuid']

# Each a document the command can never write: why, the change, and where in
# the document every refusal must point (a list refuses at its own level, the
# one alternative it offers failing). The rest of the document is as written,
# so a refusal elsewhere would be for another reason.
NEVER_WRITTEN = [
    ('a fifth key', lambda d: d.update(extra=1), []),
    ('version missing', lambda d: d.pop('version'), []),
    ('version not a string', lambda d: d.update(version=1), ['version']),
    ('version in upper case', lambda d: d.update(version=VERSION.upper()), ['version']),
    ('version a short hash', lambda d: d.update(version=VERSION[:12]), ['version']),
    ('version with a line break after it', lambda d: d.update(version=VERSION + '\n'), ['version']),
    ('all_interfaces an object', lambda d: d.update(all_interfaces={}), ['all_interfaces']),
    ('an adapter with a fifth key', lambda d: d['all_interfaces'][0].update(Status='Up'), ['all_interfaces']),
    ('an adapter without MacAddress', lambda d: d['all_interfaces'][0].pop('MacAddress'), ['all_interfaces']),
    ('an adapter without Name', lambda d: d['all_interfaces'][0].pop('Name'), ['all_interfaces']),
    ('an adapter field null', setter(['all_interfaces', 0, 'Name'], None), ['all_interfaces']),
    ('an adapter field a number', setter(['all_interfaces', 0, 'Name'], 1), ['all_interfaces']),
    ('pci_only_interfaces empty rather than null', lambda d: d.update(pci_only_interfaces=[]),
     ['pci_only_interfaces']),
    ('a PCI entry whose identifier does not start with PCI',
     setter(['pci_only_interfaces', 0, 'PnPDeviceID'], 'ROOT\\PCI'), ['pci_only_interfaces']),
    ('a PCI entry in lower case', setter(['pci_only_interfaces', 0, 'PnPDeviceID'], 'pci\\x'),
     ['pci_only_interfaces']),
    ('a PCI entry with the MAC as reported', setter(PCI_MAC, '02-1A-2B-3C-4D-5E'), ['pci_only_interfaces']),
    ('a PCI entry with a lower-case dashed MAC', setter(PCI_MAC, '02-1a-2b-3c-4d-5e'), ['pci_only_interfaces']),
    ('no MAC address', setter(MACS, []), MACS),
    ('a MAC address in upper case', setter(MACS, ['02:1A:2B:3C:4D:5E']), MACS + [0]),
    ('a lower-case dashed MAC address', setter(MACS, ['02-1a-2b-3c-4d-5e']), MACS + [0]),
    ('a MAC address of 7 octets', setter(MACS, ['02:1a:2b:3c:4d:5e:6f']), MACS + [0]),
    ('a MAC address with a line break after it', setter(MACS, ['02:1a:2b:3c:4d:5e\n']), MACS + [0]),
    ('an 8-octet MAC address with a line break after it', setter(MACS, ['02:1a:2b:3c:4d:5e:6f:70\n']), MACS + [0]),
    ('a 20-octet MAC address with a line break after it', setter(MACS, [':'.join(['0a'] * 20) + '\n']), MACS + [0]),
    ('an empty MAC address in the list', setter(MACS, ['']), MACS + [0]),
    ('the UUID in upper case', setter(UUID_AT, UUID.upper()), UUID_AT),
    ('the UUID with group 1 in upper case', setter(UUID_AT, UUID[:0] + UUID[0:8].upper() + UUID[8:]),
     UUID_AT),
    ('the UUID with group 2 in upper case', setter(UUID_AT, UUID[:9] + UUID[9:13].upper() + UUID[13:]),
     UUID_AT),
    ('the UUID with group 3 in upper case', setter(UUID_AT, UUID[:14] + UUID[14:18].upper() + UUID[18:]),
     UUID_AT),
    ('the UUID with group 4 in upper case', setter(UUID_AT, UUID[:19] + UUID[19:23].upper() + UUID[23:]),
     UUID_AT),
    ('the UUID with group 5 in upper case', setter(UUID_AT, UUID[:24] + UUID[24:36].upper() + UUID[36:]),
     UUID_AT),
    ('the UUID empty', setter(UUID_AT, ''), UUID_AT),
    ('the UUID in braces', setter(UUID_AT, '{' + UUID + '}'), UUID_AT),
    ('the UUID with a line break after it', setter(UUID_AT, UUID + '\n'), UUID_AT),
    ('hostinfo_value with a third key', lambda d: d['hostinfo_value'].update(serial='x'), ['hostinfo_value']),
    ('hostinfo_value null', lambda d: d.update(hostinfo_value=None), ['hostinfo_value']),
]

# Documents the command does write, at the edges of the format.
WRITTEN = [
    ('as written', lambda d: None),
    ('no adapter list', lambda d: d.update(all_interfaces=None, pci_only_interfaces=None)),
    ('an empty adapter list', lambda d: d.update(all_interfaces=[], pci_only_interfaces=None)),
    ('a PCI entry with an unreadable MAC', setter(PCI_MAC, '')),
    ('8 and 20 octets', setter(MACS, ['02:1a:2b:3c:4d:5e:6f:70', ':'.join(['0a'] * 20)])),
    ('a repeated MAC address', setter(MACS, ['02:1a:2b:3c:4d:5e', '02:1a:2b:3c:4d:5e'])),
    ('a placeholder UUID', setter(UUID_AT, 'ffffffff-ffff-ffff-ffff-ffffffffffff')),
    ('no adapter list but MAC addresses from the second query',
     lambda d: d.update(all_interfaces=[], pci_only_interfaces=None)),
    ('a build outside a source checkout', lambda d: d.update(version='unknown')),
]


def self_test(validator):
    failures = 0
    for why, change in WRITTEN:
        errors = list(validator.iter_errors(changed(change)))
        if errors:
            print(f'FAILED: refused though the command writes it ({why}): {errors[0].message}')
            failures += 1
    for why, change, at in NEVER_WRITTEN:
        errors = list(validator.iter_errors(changed(change)))
        if not errors:
            print(f'FAILED: accepted though the command never writes it: {why}')
            failures += 1
        elif any(list(e.absolute_path)[:len(at)] != at for e in errors):
            print(f'FAILED: refused for another reason than {why}: {errors[0].message}')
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
