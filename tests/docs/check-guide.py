#!/usr/bin/python3
"""Checks what the two guides show against the real thing.

Usage: check-guide.py REFERENCE DEPLOYMENT SCHEMA COLLECTION STANDIN EXAMPLE-HOST

REFERENCE is docs/collection.md, DEPLOYMENT docs/DEPLOYMENT.md.
- Every ```json block in them is valid against the schema.
- The first one of DEPLOYMENT, the example document, is byte for byte what
  COLLECTION writes when the stand-in powershell STANDIN answers with the
  recorded queries of EXAMPLE-HOST, but for the value of "version".
- Every ```python block runs, in a folder holding that collection.txt, with
  exit status 0.
- The ```bat block that shows run-collection.cmd is the shipped file
  (packaging/run-collection.cmd), line for line, and shown once.
- Every link between files resolves: the file exists, and a #fragment names
  a heading of it (GitHub's rule: lower case, punctuation dropped, blanks
  as hyphens). The README's links are checked too.
- The Messages section of REFERENCE names every fixed text the command can
  print, read from the code: each literal that starts a printed message
  (PrintMessage) or an error's text (base::Error), in cmd/, hostinfo/ and
  platform/ but for the POSIX-only files.
- The statuses of the command files in packaging/ (run-collection.cmd,
  install.cmd, uninstall.cmd): every status one of them ends with by itself
  (exit /b N, N not 0) is a row of DEPLOYMENT's status table naming that
  file, every such row names a status the file ends with, and the wrapper's
  are in REFERENCE's exit codes too.

With GUIDE_REGENERATE=1 in the environment, an example document that differs
from the run is replaced in DEPLOYMENT by what the run wrote (keeping the
guide's "version"), instead of failing (scripts/regenerate-golden.sh).

Exit status 0 when all holds, 1 otherwise. Needs Debian's python3-jsonschema.
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

from jsonschema import Draft202012Validator

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VERSION = re.compile(r'"version": "[^"]*"')
LINK = re.compile(r'\]\(([^)\s]+)\)')
LITERAL = re.compile(r'(?:PrintMessage\(|base::Error\{)"((?:[^"\\]|\\.)*)"')


def blocks(text, language):
    return re.findall(r'^```' + language + r'\n(.*?)^```$', text, flags=re.S | re.M)


def slug(heading):
    text = re.sub(r'[`*]', '', heading.strip().lower())
    return re.sub(r'[^\w\- ]', '', text).replace(' ', '-')


def without_code(text):
    return re.sub(r'^```.*?^```$', '', text, flags=re.S | re.M)


def anchors(text):
    return {slug(h) for h in re.findall(r'^#+ (.*)$', without_code(text), flags=re.M)}


def check_links(paths):
    problems = []
    for path in paths:
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for target in LINK.findall(without_code(text)):
            if re.match(r'[a-z]+:', target):
                continue
            name, _, fragment = target.partition('#')
            linked = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
            if not os.path.exists(linked):
                problems.append(f'{os.path.relpath(path, ROOT)}: link to a missing file: {target}')
            elif fragment and linked.endswith('.md'):
                with open(linked, encoding='utf-8') as f:
                    if fragment not in anchors(f.read()):
                        problems.append(f'{os.path.relpath(path, ROOT)}: no heading for {target}')
    return problems


def printed_texts():
    """The fixed texts the Windows command can print, from the code."""
    texts = set()
    paths = [p for folder in ('cmd', 'hostinfo', 'platform')
             for p in glob.glob(os.path.join(ROOT, folder, '**', '*.cpp'), recursive=True)]
    for path in paths:
        if os.sep + 'posix' + os.sep in path:
            continue
        with open(path, encoding='utf-8') as f:
            for literal in LITERAL.findall(f.read()):
                texts.add(literal.replace('\\"', '"').strip())
    return texts


def check_messages(reference):
    section = re.search(r'^## Messages\n(.*?)(?=^## )', reference, flags=re.S | re.M)
    if not section:
        return ['no Messages section in the reference']
    shown = section.group(1).replace('\\|', '|')
    texts = printed_texts()
    if len(texts) < 10:
        return [f'only {len(texts)} message texts found in the code: the pattern no longer matches it']
    return [f'the reference does not list the message text "{t}"' for t in sorted(texts) if t not in shown]


COMMAND_FILES = ('run-collection.cmd', 'install.cmd', 'uninstall.cmd')


def check_statuses(reference, deployment):
    problems = []
    own = {}
    for name in COMMAND_FILES:
        with open(os.path.join(ROOT, 'packaging', name), encoding='utf-8') as f:
            own[name] = set(re.findall(r'exit /b (\d+)\s*$', f.read(), flags=re.M)) - {'0'}
    rows = re.findall(r'^\| (\d+)(?: \(0x[0-9A-F]+\))? \| `([\w-]+\.cmd)` \|', deployment, flags=re.M)
    for name, statuses in own.items():
        for status in sorted(statuses - {code for code, file in rows if file == name}):
            problems.append(f'{name} ends with {status}, which the deployment guide\'s status table does not give')
    for code, name in rows:
        if code not in own.get(name, set()):
            problems.append(f'the deployment guide gives {code} for {name}, which never ends with it')
    exit_codes = re.search(r'^## Exit codes\n(.*?)(?=^## )', reference, flags=re.S | re.M)
    for status in sorted(own['run-collection.cmd']):
        if not exit_codes or not re.search(rf'^\| {status} \|', exit_codes.group(1), flags=re.M):
            problems.append(f'the reference\'s exit codes do not give the wrapper\'s {status}')
    return problems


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
    if len(sys.argv) != 7:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    reference_path, deployment_path, schema_path, collection, standin, host = sys.argv[1:]
    with open(reference_path, encoding='utf-8') as f:
        reference = f.read()
    with open(deployment_path, encoding='utf-8') as f:
        deployment = f.read()
    with open(schema_path, encoding='utf-8') as f:
        validator = Draft202012Validator(json.load(f))
    guides = reference + '\n' + deployment
    problems = []

    documents = blocks(deployment, 'json')
    if not documents:
        print('FAILED: no JSON document in the deployment guide')
        return 1
    for n, text in enumerate(blocks(guides, 'json'), 1):
        for error in validator.iter_errors(json.loads(text)):
            problems.append(f'document {n} of the guides: {"/".join(map(str, error.absolute_path))}: {error.message}')

    with open(os.path.join(ROOT, 'packaging', 'run-collection.cmd'), encoding='utf-8', newline='') as f:
        wrapper = f.read().replace('\r\n', '\n')
    if [b for b in blocks(guides, 'bat') if 'rem run-collection.cmd' in b] != [wrapper]:
        problems.append('the guides do not show packaging/run-collection.cmd as it is, once')
    problems += check_links([reference_path, deployment_path, os.path.join(ROOT, 'README.md')])
    problems += check_messages(reference)
    problems += check_statuses(reference, deployment)

    with tempfile.TemporaryDirectory() as tmp:
        status, work, written = run_collection(os.path.abspath(collection), os.path.abspath(standin),
                                               os.path.abspath(host), tmp)
        if status != 0:
            print(f'FAILED: the example run ended with status {status}')
            return 1
        # The guide shows the text inside a fenced block, which adds the line
        # break that the file does not have.
        if VERSION.sub('"version": ""', documents[0]) != VERSION.sub('"version": ""', written + '\n'):
            if os.environ.get('GUIDE_REGENERATE') == '1':
                shown = VERSION.search(documents[0])
                fresh = VERSION.sub(lambda _: shown.group(0), written + '\n') if shown else written + '\n'
                with open(deployment_path, 'w', encoding='utf-8', newline='') as f:
                    f.write(deployment.replace('```json\n' + documents[0] + '```', '```json\n' + fresh + '```', 1))
                print(f'regenerated the example document in {deployment_path}')
            else:
                problems.append('the example document is not what a run against the example host writes:\n' + written)
        for n, code in enumerate(blocks(guides, 'python'), 1):
            result = subprocess.run([sys.executable, '-c', code], cwd=work, capture_output=True, text=True)
            if result.returncode != 0:
                problems.append(f'Python block {n} of the guides: {result.stderr}')
            else:
                print(f'Python block {n}:\n{result.stdout}', end='')
    for problem in problems:
        print(f'FAILED: {problem}')
    if not problems:
        print(f'{len(blocks(guides, "json"))} documents valid, the example matches a run, the wrapper is the '
              f'shipped one, links resolve, every message text and command-file status is listed')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
