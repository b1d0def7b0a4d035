#!/usr/bin/python3
"""Checks what the two guides show against the real thing.

Usage: check-guide.py [--self-test] REFERENCE DEPLOYMENT SCHEMA COLLECTION STANDIN EXAMPLE-HOST

With --self-test, the guides must pass, and each copy of them with one thing
wrong (one per rule below) must fail.

REFERENCE is docs/collection.md, DEPLOYMENT docs/DEPLOYMENT.md.
- Every ```json block in them is valid against the schema.
- The first one of DEPLOYMENT, the example document, is byte for byte what
  COLLECTION writes when the stand-in powershell STANDIN answers with the
  recorded queries of EXAMPLE-HOST, but for the value of "version".
- Every ```python block runs, in a folder holding that collection.txt, with
  exit status 0.
- Every link between files resolves: the file exists, and a #fragment names
  a heading of it (GitHub's rule: lower case, punctuation dropped, blanks
  as hyphens). The README's and collection-report.md's links are checked
  too.
- The Messages section of REFERENCE names every fixed text the command can
  print, read from the code: each literal that starts a printed message
  (PrintMessage) or an error's text (base::Error), in cmd/, hostinfo/ and
  platform/ but for the POSIX-only files, collection-report's and
  collection-task's.
- DEPLOYMENT's section on the daily task's program names every message
  collection-task prints (PrintMessage, say), read from its code.
- The statuses of uninstall.cmd (every exit /b N, N not 0) and of
  collection-task.exe (its status constants): each is a row of DEPLOYMENT's
  status table naming that file, every such row names a status the file
  ends with, and collection-task's are in REFERENCE's exit codes too.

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
LITERAL = re.compile(r'(?:PrintMessage\(|say\(|base::Error\{)"((?:[^"\\]|\\.)*)"')
# collection-task's own files: their texts are the daily task's program's.
TASK_FILES = ('collection-task', os.path.join('windows', 'child.cpp'), os.path.join('windows', 'data_folder.cpp'),
              os.path.join('windows', 'host.cpp'), os.path.join('windows', 'registry.cpp'))
TASK_STATUS = re.compile(r'constexpr int k\w+ = (\d+);')


def blocks(text, language):
    return re.findall(r'^```' + language + r'\n(.*?)^```$', text, flags=re.S | re.M)


def slug(heading):
    text = re.sub(r'[`*]', '', heading.strip().lower())
    return re.sub(r'[^\w\- ]', '', text).replace(' ', '-')


def without_code(text):
    return re.sub(r'^```.*?^```$', '', text, flags=re.S | re.M)


def anchors(text):
    return {slug(h) for h in re.findall(r'^#+ (.*)$', without_code(text), flags=re.M)}


def check_links(files):
    """`files`: (path, text) pairs; links resolve from each path."""
    problems = []
    for path, text in files:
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
        # POSIX-only files, and collection-report's own (its reference lists
        # them), are not collection.exe's.
        if os.sep + 'posix' + os.sep in path or 'collection-report' in path or path.endswith('folder.cpp') or \
                any(part in path for part in TASK_FILES):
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


def task_source():
    with open(os.path.join(ROOT, 'cmd', 'collection-task', 'task.cpp'), encoding='utf-8') as f:
        return f.read()


def check_task_messages(deployment):
    section = re.search(r"^## The daily task's program\n(.*?)(?=^## )", deployment, flags=re.S | re.M)
    if not section:
        return ["no section on the daily task's program in the deployment guide"]
    shown = section.group(1).replace('\\|', '|')
    texts = {t.replace('\\"', '"').strip() for t in LITERAL.findall(task_source())}
    if len(texts) < 4:
        return [f'only {len(texts)} collection-task message texts found: the pattern no longer matches its code']
    return [f'the deployment guide does not list collection-task\'s message "{t}"' for t in sorted(texts) if t not in shown]


def check_statuses(reference, deployment):
    problems = []
    with open(os.path.join(ROOT, 'packaging', 'uninstall.cmd'), encoding='utf-8') as f:
        own = {'uninstall.cmd': set(re.findall(r'exit /b (\d+)\s*$', f.read(), flags=re.M)) - {'0'}}
    own['collection-task.exe'] = set(TASK_STATUS.findall(task_source())) - {'0'}
    rows = re.findall(r'^\| (\d+)(?: \(0x[0-9A-F]+\))? \| `([\w-]+\.(?:cmd|exe))` \|', deployment, flags=re.M)
    for name, statuses in own.items():
        for status in sorted(statuses - {code for code, file in rows if file == name}):
            problems.append(f'{name} ends with {status}, which the deployment guide\'s status table does not give')
    for code, name in rows:
        if code not in own.get(name, set()):
            problems.append(f'the deployment guide gives {code} for {name}, which never ends with it')
    exit_codes = re.search(r'^## Exit codes\n(.*?)(?=^## )', reference, flags=re.S | re.M)
    for status in sorted(own['collection-task.exe']):
        if not exit_codes or not re.search(rf'^\| {status} \|', exit_codes.group(1), flags=re.M):
            problems.append(f'the reference\'s exit codes do not give collection-task\'s {status}')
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


def guide_problems(reference_path, reference, deployment_path, deployment, validator, run, show=False):
    """What does not hold of the two guides' texts; `run` is the example
    run: its status, folder and collection.txt. With `show`, what each Python
    block that ran well printed is shown."""
    guides = reference + '\n' + deployment
    problems = []
    documents = blocks(deployment, 'json')
    if not documents:
        return ['no JSON document in the deployment guide']
    for n, text in enumerate(blocks(guides, 'json'), 1):
        try:
            errors = list(validator.iter_errors(json.loads(text)))
        except json.JSONDecodeError as e:
            errors = [e]
        for error in errors:
            where = '/'.join(map(str, getattr(error, 'absolute_path', [])))
            problems.append(f'document {n} of the guides: {where}: {getattr(error, "message", error)}')

    others = [os.path.join(ROOT, 'README.md'), os.path.join(ROOT, 'docs', 'collection-report.md')]
    texts = []
    for path in others:
        with open(path, encoding='utf-8') as f:
            texts.append((path, f.read()))
    problems += check_links([(reference_path, reference), (deployment_path, deployment)] + texts)
    problems += check_messages(reference)
    problems += check_task_messages(deployment)
    problems += check_statuses(reference, deployment)

    _, work, written = run
    # The guide shows the text inside a fenced block, which adds the line
    # break that the file does not have.
    if VERSION.sub('"version": ""', documents[0]) != VERSION.sub('"version": ""', written + '\n'):
        problems.append('the example document is not what a run against the example host writes:\n' + written)
    for n, code in enumerate(blocks(guides, 'python'), 1):
        result = subprocess.run([sys.executable, '-c', code], cwd=work, capture_output=True, text=True)
        if result.returncode != 0:
            problems.append(f'Python block {n} of the guides: {result.stderr}')
        elif show:
            print(f'Python block {n}:\n{result.stdout}', end='')
    return problems


def in_guides(reference, deployment, old, new):
    """The two guides, with `old` as `new` in the first that holds it."""
    if old in reference:
        return reference.replace(old, new, 1), deployment
    if old in deployment:
        return reference, deployment.replace(old, new, 1)
    raise SystemExit(f'FAILED: the self-test needs {old!r} in the guides')


def self_test(reference_path, reference, deployment_path, deployment, validator, run):
    """Each rule refuses a copy of the guides with one thing wrong."""
    example = blocks(deployment, 'json')[0]
    uuid = re.search(r'"uuid": "([0-9a-f])', example)
    other = '1' if uuid.group(1) != '1' else '2'
    guides = reference + '\n' + deployment
    python = blocks(guides, 'python')[0]
    status_row = re.search(r'^\| \d+(?: \(0x[0-9A-F]+\))? \| `collection-task\.exe` \|.*\n', deployment, flags=re.M)
    task_message = re.search(r"^## The daily task's program\n.*?(failed to copy to the share: )", deployment, flags=re.S | re.M)
    exit_row = re.search(r'^## Exit codes\n.*?^(\| 2 \|.*\n)', reference, flags=re.S | re.M)
    message = re.search(r'^## Messages\n.*?(faild to update hardware informaiton)', reference, flags=re.S | re.M)
    mutants = [  # (what, what its problem says, reference, deployment)
        ('a document against the schema', 'document 1 of the guides',
         reference, deployment.replace('"uuid": "', '"uuid": "x', 1)),
        ('the example document', 'the example document is not',
         reference, deployment.replace(uuid.group(0), uuid.group(0)[:-1] + other, 1)),
        ('a Python block', 'Python block', *in_guides(reference, deployment, python, python + 'raise SystemExit(3)\n')),
        ('a link to a missing file', 'link to a missing file', reference + '\n[x](no-such-file.md)\n', deployment),
        ('a link to a missing heading', 'no heading for', reference, deployment + '\n[x](collection.md#no-such-heading)\n'),
        ('a message text', 'does not list the message text', reference[:message.start(1)] + reference[message.end(1):], deployment),
        ('a status row left out', 'status table does not give', reference, deployment.replace(status_row.group(0), '', 1)),
        ('a status the file never ends with', 'never ends with it', reference,
         deployment.replace(status_row.group(0), status_row.group(0) + '| 77 | `uninstall.cmd` | x |\n', 1)),
        ('collection-task\'s status in the exit codes', 'exit codes do not give', reference.replace(exit_row.group(1), '', 1), deployment),
        ('a message of collection-task', 'does not list collection-task',
         reference, deployment[:task_message.start(1)] + deployment[task_message.end(1):]),
    ]
    failed = [f'the guides themselves: {p}' for p in guide_problems(
        reference_path, reference, deployment_path, deployment, validator, run)]
    for what, says, ref, dep in mutants:
        if (ref, dep) == (reference, deployment):
            failed.append(f'{what}: the copy is not changed')
        elif not any(says in p for p in guide_problems(reference_path, ref, deployment_path, dep, validator, run)):
            failed.append(f'{what} wrong: not found ("{says}")')
    for problem in failed:
        print(f'FAILED: {problem}')
    if not failed:
        print(f'the guides pass; each of {len(mutants)} copies with one thing wrong fails')
    return 1 if failed else 0


def main():
    args = sys.argv[1:]
    testing = args[:1] == ['--self-test']
    if testing:
        args = args[1:]
    if len(args) != 6:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    reference_path, deployment_path, schema_path, collection, standin, host = args
    with open(reference_path, encoding='utf-8') as f:
        reference = f.read()
    with open(deployment_path, encoding='utf-8') as f:
        deployment = f.read()
    with open(schema_path, encoding='utf-8') as f:
        validator = Draft202012Validator(json.load(f))

    with tempfile.TemporaryDirectory() as tmp:
        run = run_collection(os.path.abspath(collection), os.path.abspath(standin), os.path.abspath(host), tmp)
        if run[0] != 0:
            print(f'FAILED: the example run ended with status {run[0]}')
            return 1
        if testing:
            return self_test(reference_path, reference, deployment_path, deployment, validator, run)
        documents = blocks(deployment, 'json')
        if documents and os.environ.get('GUIDE_REGENERATE') == '1' and \
                VERSION.sub('"version": ""', documents[0]) != VERSION.sub('"version": ""', run[2] + '\n'):
            shown = VERSION.search(documents[0])
            fresh = VERSION.sub(lambda _: shown.group(0), run[2] + '\n') if shown else run[2] + '\n'
            deployment = deployment.replace('```json\n' + documents[0] + '```', '```json\n' + fresh + '```', 1)
            with open(deployment_path, 'w', encoding='utf-8', newline='') as f:
                f.write(deployment)
            print(f'regenerated the example document in {deployment_path}')
        problems = guide_problems(reference_path, reference, deployment_path, deployment, validator, run, show=True)
    for problem in problems:
        print(f'FAILED: {problem}')
    if not problems:
        print(f'{len(blocks(reference + chr(10) + deployment, "json"))} documents valid, the example matches a run, '
              f'links resolve, every message text and status is listed')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
