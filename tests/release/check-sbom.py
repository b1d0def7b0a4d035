#!/usr/bin/python3
"""Checks a CycloneDX 1.6 JSON SBOM against the official schema, with format
checks on.

Usage: check-sbom.py SCHEMA_DIR SBOM...
       check-sbom.py --self-test   (the date-time check against times that
                                    hold and times with one thing wrong)

SCHEMA_DIR holds bom-1.6.SNAPSHOT.schema.json and the spdx and jsf schemas it
refers to (tests/cyclonedx). Every format the schema uses must have a check
here: one that would be skipped silently (jsonschema skips a format it has
no checker for) stops the run instead. date-time is checked as RFC 3339 here,
since Debian's jsonschema checks it only with a module Debian does not ship;
iri-reference needs python3-rfc3987.

Debian's jsonschema (4.10) sorts the extra items of an array to word the
message of additionalItems, which fails on objects: the schema's licence
choice (a list of licence objects, or one expression) reaches it whenever a
component lists two licences. The message then names them in their order.
"""
import json
import os
import re
import sys

from jsonschema import Draft7Validator, FormatChecker, RefResolver
from jsonschema import _validators


def extras_msg(extras):
    return ', '.join(repr(extra) for extra in extras), 'was' if len(extras) == 1 else 'were'


_validators.extras_msg = extras_msg

# Matched against the whole value (fullmatch: "$" would also match before a
# final line break).
RFC3339 = re.compile(r'\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])T([01]\d|2[0-3]):[0-5]\d:([0-5]\d|60)'
                     r'(\.\d+)?(Z|[+-]([01]\d|2[0-3]):[0-5]\d)', re.I)


def formats_used(node, found):
    if isinstance(node, dict):
        if isinstance(node.get('format'), str):
            found.add(node['format'])
        for value in node.values():
            formats_used(value, found)
    elif isinstance(node, list):
        for value in node:
            formats_used(value, found)
    return found


# RFC 3339's date-time: each good one holds, each bad one has one thing wrong.
GOOD_TIMES = ['2026-12-16T11:10:36Z', '2026-12-16t11:10:36z', '2026-02-29T23:59:60.123+05:30',
              '1980-01-01T00:00:00-23:59', '2026-12-31T00:00:00+00:00']
BAD_TIMES = ['2026-12-16T11:10:36', '2026-00-16T11:10:36Z', '2026-13-16T11:10:36Z', '2026-12-00T11:10:36Z',
             '2026-12-32T11:10:36Z', '2026-12-16T24:00:00Z', '2026-12-16T11:60:36Z', '2026-12-16T11:10:61Z',
             '2026-12-16 11:10:36Z', '2026-12-16T11:10:36+24:00', '2026-12-16T11:10:36+05', '2026-12-16T11:10:36.Z',
             '26-12-16T11:10:36Z', '2026-12-16T11:10:36Zx', '2026-12-16T11:10:36Z\n', 'x2026-12-16T11:10:36Z']


def self_test():
    failed = [f'refused {t!r}' for t in GOOD_TIMES if not RFC3339.fullmatch(t)]
    failed += [f'accepted {t!r}' for t in BAD_TIMES if RFC3339.fullmatch(t)]
    for problem in failed:
        print(f'FAILED: the date-time check {problem}')
    if not failed:
        print(f'the date-time check takes {len(GOOD_TIMES)} times and refuses {len(BAD_TIMES)} with one thing wrong')
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    schema_dir = os.path.abspath(sys.argv[1])
    schemas = {}
    for name in ('bom-1.6.SNAPSHOT.schema.json', 'spdx.SNAPSHOT.schema.json', 'jsf-0.82.SNAPSHOT.schema.json'):
        with open(os.path.join(schema_dir, name), encoding='utf-8') as f:
            schemas[name] = json.load(f)
    checker = FormatChecker()
    checker.checks('date-time')(lambda value: not isinstance(value, str) or bool(RFC3339.fullmatch(value)))
    unchecked = set()
    for schema in schemas.values():
        unchecked |= formats_used(schema, set()) - set(checker.checkers)
    if unchecked:
        print(f'FAILED: no check for the formats {sorted(unchecked)}: install python3-rfc3987')
        return 1
    bom = schemas['bom-1.6.SNAPSHOT.schema.json']
    # The schema names its neighbours by file name: they resolve here, offline.
    store = {f'http://cyclonedx.org/schema/{name}': schema for name, schema in schemas.items()}
    resolver = RefResolver('http://cyclonedx.org/schema/bom-1.6.schema.json', bom, store=store)
    validator = Draft7Validator(bom, resolver=resolver, format_checker=checker)
    status = 0
    for path in sys.argv[2:]:
        with open(path, encoding='utf-8') as f:
            document = json.load(f)
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
        for error in errors:
            print(f'{path}: {"/".join(map(str, error.absolute_path))}: {error.message}')
        if errors:
            status = 1
        else:
            print(f'{path}: valid CycloneDX 1.6')
    return status


if __name__ == '__main__':
    sys.exit(main())
