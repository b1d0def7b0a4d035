#!/usr/bin/env python3
"""Checks the shipped Task Scheduler definition, read with an XML parser
(Wine's schtasks accepts nearly any XML, so registering it there shows
little).

Usage: check-task.py TASK.xml
       check-task.py --self-test TASK.xml   (TASK.xml must pass, and each copy
                                             of it with one thing wrong fail)

- UTF-16 little-endian with a byte-order mark, as schtasks /XML reads it,
  declaring that encoding, with CRLF line ends;
- runs as SYSTEM, by its SID S-1-5-18, and its one action, in that
  principal's context, is the installed collection-task.exe,
  "%ProgramFiles%\\collection\\collection-task.exe";
- two triggers: once a day (a calendar trigger, every 1 day), enabled, with
  a random delay above zero and at most two hours (a fleet does not reach
  the share in one second), and an end boundary after 2090 (a missed run
  starts when it can only for a time-based task with an end boundary, by
  "TaskSettings.StartWhenAvailable property"); and the first run, when the
  task is registered or updated ("registrationTriggerType Complex Type"),
  enabled, after a delay above zero and at most ten minutes, so that the
  install never waits for a run;
- a missed run starts when it can; it starts and keeps running on batteries;
  a second instance is never started beside a running one; a run is stopped
  after a time limit above zero and at most an hour, and may be stopped
  (AllowHardTerminate); the task is enabled.

Exit status 0 when all holds, 1 otherwise.
"""
import re
import sys
import xml.etree.ElementTree as ET

NS = {'t': 'http://schemas.microsoft.com/windows/2004/02/mit/task'}
WANT = {
    'Settings/StartWhenAvailable': 'true',
    'Settings/DisallowStartIfOnBatteries': 'false',
    'Settings/StopIfGoingOnBatteries': 'false',
    'Settings/MultipleInstancesPolicy': 'IgnoreNew',
    'Settings/Enabled': 'true',
    'Settings/RunOnlyIfIdle': 'false',
    'Settings/RunOnlyIfNetworkAvailable': 'false',
    'Settings/AllowHardTerminate': 'true',
    'Principals/Principal/UserId': 'S-1-5-18',
    'Actions/Exec/Command': '"%ProgramFiles%\\collection\\collection-task.exe"',
    'Triggers/CalendarTrigger/ScheduleByDay/DaysInterval': '1',
    'Triggers/CalendarTrigger/Enabled': 'true',
    'Triggers/RegistrationTrigger/Enabled': 'true',
}


def text(root, path):
    found = root.findall('/'.join('t:' + step for step in path.split('/')), NS)
    return [element.text for element in found]


def minutes(duration):
    """An xs:duration of hours, minutes and seconds, in minutes."""
    m = re.fullmatch(r'PT(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?', duration or '')
    if not m or not any(m.groups()):
        return None
    h, mins, s = (int(g or 0) for g in m.groups())
    return h * 60 + mins + s / 60


def problems(data):
    found = []
    if not data.startswith(b'\xff\xfe'):
        found.append('no UTF-16 little-endian byte-order mark')
    source = data.decode('utf-16')
    if not source.startswith('<?xml version="1.0" encoding="UTF-16"?>\r\n'):
        found.append('the declaration is not <?xml version="1.0" encoding="UTF-16"?> on a line of its own')
    if re.search('(?<!\r)\n', source):
        found.append('a line ends without CR LF')
    root = ET.fromstring(source.split('\n', 1)[1])
    if root.tag != '{%s}Task' % NS['t']:
        found.append(f'the root is {root.tag}, not a Task')
    for path, want in WANT.items():
        got = text(root, path)
        if got != [want]:
            found.append(f'{path}: {got}, not [{want!r}]')
    triggers = root.findall('t:Triggers/*', NS)
    kinds = sorted(t.tag.split('}')[1] for t in triggers)
    if kinds != ['CalendarTrigger', 'RegistrationTrigger']:
        found.append(f'triggers {kinds}, not one calendar and one registration trigger')
    first = minutes((text(root, 'Triggers/RegistrationTrigger/Delay') or [None])[0])
    if first is None or not 0 < first <= 10:
        found.append(f'the registration trigger\'s Delay {text(root, "Triggers/RegistrationTrigger/Delay")}: '
                     'not above zero and at most ten minutes')
    actions = root.findall('t:Actions/*', NS)
    if len(actions) != 1:
        found.append(f'{len(actions)} actions, not one')
    principal = root.find('t:Principals/t:Principal', NS)
    context = root.find('t:Actions', NS).get('Context')
    if principal is None or principal.get('id') != context:
        found.append(f'the action runs in context {context!r}, which is not the SYSTEM principal')
    delay = minutes((text(root, 'Triggers/CalendarTrigger/RandomDelay') or [None])[0])
    if delay is None or not 0 < delay <= 120:
        found.append(f'RandomDelay {text(root, "Triggers/CalendarTrigger/RandomDelay")}: not above zero and at most two hours')
    end = text(root, 'Triggers/CalendarTrigger/EndBoundary')
    if len(end) != 1 or not re.fullmatch(r'(\d{4})-\d\d-\d\dT\d\d:\d\d:\d\d', end[0] or '') or int(end[0][:4]) < 2090:
        found.append(f'EndBoundary {end}: not one after 2090')
    limit = minutes((text(root, 'Settings/ExecutionTimeLimit') or [None])[0])
    if limit is None or not 0 < limit <= 60:
        found.append(f'ExecutionTimeLimit {text(root, "Settings/ExecutionTimeLimit")}: not above zero and at most an hour')
    return found


# One thing wrong each: (what, text replaced, its replacement), on the
# definition decoded; None as the replacement drops the line holding the text.
MUTANTS = [
    ('user', '<UserId>S-1-5-18<', '<UserId>S-1-5-19<'),
    ('command', 'collection-task.exe', 'other.cmd'),
    ('no random delay', '<RandomDelay>', None),
    ('zero random delay', '<RandomDelay>PT1H<', '<RandomDelay>PT0S<'),
    ('random delay above two hours', '<RandomDelay>PT1H<', '<RandomDelay>PT3H<'),
    ('no end boundary', '<EndBoundary>', None),
    ('an end boundary soon', '<EndBoundary>2099', '<EndBoundary>2027'),
    ('interval', '<DaysInterval>1<', '<DaysInterval>2<'),
    ('trigger disabled', '<Enabled>true</Enabled>\r\n      <RandomDelay>',
     '<Enabled>false</Enabled>\r\n      <RandomDelay>'),
    ('a third trigger', '</Triggers>', '<BootTrigger/></Triggers>'),
    ('no registration trigger',
     '<RegistrationTrigger>\r\n      <Enabled>true</Enabled>\r\n      <Delay>PT1M</Delay>\r\n    </RegistrationTrigger>', ''),
    ('no first-run delay', '<Delay>PT1M<', None),
    ('a first-run delay of an hour', '<Delay>PT1M<', '<Delay>PT1H<'),
    ('the first run disabled', '<Enabled>true</Enabled>\r\n      <Delay>', '<Enabled>false</Enabled>\r\n      <Delay>'),
    ('a second action', '</Actions>', '<Exec><Command>x</Command></Exec></Actions>'),
    ('context', '<Actions Context="System">', '<Actions Context="Other">'),
    ('when available', '<StartWhenAvailable>true<', '<StartWhenAvailable>false<'),
    ('batteries', '<DisallowStartIfOnBatteries>false<', '<DisallowStartIfOnBatteries>true<'),
    ('stop on batteries', '<StopIfGoingOnBatteries>false<', '<StopIfGoingOnBatteries>true<'),
    ('instances', '<MultipleInstancesPolicy>IgnoreNew<', '<MultipleInstancesPolicy>Parallel<'),
    ('task disabled', '<Enabled>true</Enabled>\r\n    <Hidden>', '<Enabled>false</Enabled>\r\n    <Hidden>'),
    ('idle', '<RunOnlyIfIdle>false<', '<RunOnlyIfIdle>true<'),
    ('network', '<RunOnlyIfNetworkAvailable>false<', '<RunOnlyIfNetworkAvailable>true<'),
    ('hard terminate', '<AllowHardTerminate>true<', '<AllowHardTerminate>false<'),
    ('no limit', '<ExecutionTimeLimit>', None),
    ('zero limit', '<ExecutionTimeLimit>PT15M<', '<ExecutionTimeLimit>PT0S<'),
    ('limit above an hour', '<ExecutionTimeLimit>PT15M<', '<ExecutionTimeLimit>PT61M<'),
    ('declaration', 'encoding="UTF-16"', 'encoding="UTF-8"'),
    ('line ends', '\r\n  <Settings>', '\n  <Settings>'),
]


def self_test(path):
    with open(path, 'rb') as f:
        data = f.read()
    failed = [f'the shipped definition: {p}' for p in problems(data)]
    source = data.decode('utf-16')
    for what, old, new in MUTANTS:
        if source.count(old) != 1:
            failed.append(f'{what}: {old!r} is not in the definition once')
            continue
        if new is None:
            start = source.rindex('\n', 0, source.index(old)) + 1
            mutant = source[:start] + source[source.index('\n', start) + 1:]
        else:
            mutant = source.replace(old, new)
        if not problems(mutant.encode('utf-16')):
            failed.append(f'{what}: accepted')
    if not problems(source.encode('utf-16-le')):
        failed.append('no byte-order mark: accepted')
    for problem in failed:
        print(f'FAILED: {problem}')
    if not failed:
        print(f'{path} passes; each of {len(MUTANTS) + 1} copies with one thing wrong fails')
    return 1 if failed else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--self-test':
        return self_test(sys.argv[2])
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], 'rb') as f:
        found = problems(f.read())
    for problem in found:
        print(f'FAILED: {sys.argv[1]}: {problem}')
    if not found:
        print(f'{sys.argv[1]}: SYSTEM, daily, when available, on batteries, one at a time, time-limited')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
