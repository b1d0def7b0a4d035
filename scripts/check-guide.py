#!/usr/bin/python3
"""Checks what the administrators' guide shows against the real thing.

Usage: check-guide.py GUIDE SCHEMA COLLECTION STANDIN EXAMPLE-HOST

- Every ```json block in the guide is valid against the schema.
- The first one, the example document, is byte for byte what COLLECTION
  writes when the stand-in powershell STANDIN answers with the recorded
  queries of EXAMPLE-HOST, but for the value of "version".
- Every ```python block runs, in a folder holding that collection.txt, with
  exit status 0.
- The ```bat block that shows run-collection.cmd is the shipped file
  (packaging/run-collection.cmd, beside this script's folder), line for line.

Exit status 0 when all holds, 1 otherwise. Needs Debian's python3-jsonschema.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

from jsonschema import Draft202012Validator

VERSION = re.compile(r'"version": "[^"]*"')


def blocks(text, language):
    return re.findall(r'^```' + language + r'\n(.*?)^```$', text, flags=re.S | re.M)


def run_collection(collection, standin, host, tmp):
    bin_dir = os.path.join(tmp, 'bin')
    work = os.path.join(tmp, 'work')
    os.makedirs(bin_dir)
    os.makedirs(work)
    os.symlink(standin, os.path.join(bin_dir, 'powershell'))
    env = {'PATH': bin_dir, 'FAKE_POWERSHELL_SCENARIO': host,
           'FAKE_POWERSHELL_LOG': os.path.join(tmp, 'calls.log')}
    status = subprocess.run([collection], cwd=work, env=env).returncode
    with open(os.path.join(work, 'collection.txt'), encoding='utf-8', newline='') as f:
        return status, work, f.read()


def main():
    if len(sys.argv) != 6:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    guide_path, schema_path, collection, standin, host = sys.argv[1:]
    with open(guide_path, encoding='utf-8') as f:
        guide = f.read()
    with open(schema_path, encoding='utf-8') as f:
        validator = Draft202012Validator(json.load(f))
    ok = True

    documents = blocks(guide, 'json')
    if not documents:
        print('FAILED: no JSON document in the guide')
        return 1
    for n, text in enumerate(documents, 1):
        for error in validator.iter_errors(json.loads(text)):
            print(f'FAILED: document {n} of the guide: {"/".join(map(str, error.absolute_path))}: {error.message}')
            ok = False

    wrapper_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'packaging', 'run-collection.cmd')
    with open(wrapper_path, encoding='utf-8', newline='') as f:
        wrapper = f.read().replace('\r\n', '\n')
    shown = [b for b in blocks(guide, 'bat') if 'rem run-collection.cmd' in b]
    if shown != [wrapper]:
        print('FAILED: the guide does not show packaging/run-collection.cmd as it is, once')
        ok = False

    with tempfile.TemporaryDirectory() as tmp:
        status, work, written = run_collection(os.path.abspath(collection), os.path.abspath(standin),
                                               os.path.abspath(host), tmp)
        if status != 0:
            print(f'FAILED: the example run ended with status {status}')
            return 1
        # The guide shows the text inside a fenced block, which adds the line
        # break that the file does not have.
        if VERSION.sub('"version": ""', documents[0]) != VERSION.sub('"version": ""', written + '\n'):
            print('FAILED: the guide\'s example is not what a run against the example host writes:')
            print(written)
            ok = False
        for n, code in enumerate(blocks(guide, 'python'), 1):
            result = subprocess.run([sys.executable, '-c', code], cwd=work, capture_output=True, text=True)
            if result.returncode != 0:
                print(f'FAILED: Python block {n} of the guide: {result.stderr}')
                ok = False
            else:
                print(f'Python block {n}:\n{result.stdout}', end='')
    print(f'{len(documents)} documents valid, the example matches a run' if ok else '')
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
