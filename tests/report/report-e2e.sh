#!/usr/bin/env bash
# collection-report end to end, on a folder of files that collection itself
# wrote for the sample host with different stand-in answers, plus files that
# are not documents. Checks the findings printed, the CSV, the exit status,
# and the command's own failures.
#
#   tests/report/report-e2e.sh REPORT COLLECTION STANDIN EXAMPLE_HOST [WINE]
#
# With WINE, the two commands are Windows builds run through it, and the
# stand-in is powershell.exe; links are not made (Wine shows a Unix link to a
# file as the file).
set -euo pipefail
# A command that fails where no check expects it says so, with its line.
set -o errtrace
trap 'echo "FAILED: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR
report=$(realpath "$1") collection=$(realpath "$2") standin=$(realpath "$3") example=$(cd "$4" && pwd) wine=${5:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $1"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
native() { if [ -n "$wine" ]; then echo "Z:$1" | tr / "\\\\"; else echo "$1"; fi; }
run() { if [ -n "$wine" ]; then "$wine" "$@"; else "$@"; fi; }

mkdir "$tmp/bin" "$tmp/drop"
if [ -n "$wine" ]; then cp "$standin" "$tmp/bin/powershell.exe"; else cp "$standin" "$tmp/bin/powershell"; fi
# collection.txt of the sample host with SCENARIO's answers, as HOST.txt in
# INTO (the drop folder unless given).
collect() {
  local host=$1 scenario=$2 into=${3:-$tmp/drop}
  rm -rf "$tmp/run/$host"
  mkdir -p "$tmp/run/$host"
  (cd "$tmp/run/$host" && PATH="$tmp/bin:$PATH" WINEPATH=$(native "$tmp/bin") \
    FAKE_POWERSHELL_SCENARIO=$(native "$scenario") FAKE_POWERSHELL_LOG=$(native "$tmp/run/$host/calls.log") \
    run "$collection" >"$tmp/run/$host/out" 2>&1) || fail "collection for $host: $(cat "$tmp/run/$host/out")"
  cp "$tmp/run/$host/collection.txt" "$into/$host.txt"
}
# A copy of the sample host's answers with its UUID and, when given, one
# MAC address changed.
variant() {
  local name=$1 uuid=$2 mac=${3:-}
  cp -r "$example" "$tmp/$name"
  printf '%s\r\n' "$uuid" >"$tmp/$name/uuid.out"
  if [ -n "$mac" ]; then sed -i "s/02-1A-2B-3C-4D-5E/$mac/g; s/02-11-22-33-44-55/02-11-22-33-44-56/" "$tmp/$name/adapters.out"; fi
}
variant zeros 00000000-0000-0000-0000-000000000000 02-1A-2B-3C-4D-5F
variant other 4C4C4544-0042-3510-8052-B4C04F563199 02-1A-2B-3C-4D-60
collect pc-alpha "$example"
collect pc-beta "$example"
collect pc-gamma "$tmp/zeros"
collect pc-delta "$tmp/other"
version=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$tmp/drop/pc-alpha.txt")

# What is not a document, and what is not a host's file at all.
head -c 100 "$tmp/drop/pc-alpha.txt" >"$tmp/drop/cut.txt"
printf '=HYPERLINK("x")' >"$tmp/drop/=formula.txt"
mkdir "$tmp/drop/folder.txt"
echo notes >"$tmp/drop/notes.md"
cp "$tmp/drop/pc-alpha.txt" "$tmp/drop/COM1.txt"
cp "$tmp/drop/pc-alpha.txt" "$tmp/drop/pc-alpha.txt.1234.partial"
cp "$tmp/drop/pc-alpha.txt" "$tmp/drop/.txt"
if [ -z "$wine" ]; then ln -s "$tmp/drop/pc-delta.txt" "$tmp/drop/link.txt"; fi
touch -d '2020-01-02 03:04:05 UTC' "$tmp/drop/pc-delta.txt"
touch -d '2026-12-30 06:00:01 UTC' "$tmp/drop/pc-alpha.txt.1234.partial"

status=0
run "$report" --csv "$(native "$tmp/report.csv")" --json "$(native "$tmp/report.json")" "$(native "$tmp/drop")" \
  >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
[ "$status" = 1 ] || fail "the report ended with $status: $(cat "$tmp/stderr")"
[ ! -s "$tmp/stderr" ] || fail "the report printed to standard error: $(cat "$tmp/stderr")"
link_line=
[ -n "$wine" ] || link_line='bad file link.txt: not a plain file (a link, folder or device)'
expected=$(grep -v '^$' <<EXPECTED
shared uuid 4c4c4544-0042-3510-8052-b4c04f563132: 2 hosts: pc-alpha pc-beta
placeholder uuid 00000000-0000-0000-0000-000000000000 (DMTF SMBIOS reference, DSP0134: the UUID of the system information structure is all 00h when not present, all FFh when not set): 1 host: pc-gamma
shared mac 02:11:22:33:44:55: 2 hosts: pc-alpha pc-beta
shared mac 02:11:22:33:44:56: 2 hosts: pc-delta pc-gamma
shared mac 02:1a:2b:3c:4d:5e: 2 hosts: pc-alpha pc-beta
shared mac 02:66:77:88:99:00: 4 hosts: pc-alpha pc-beta pc-delta pc-gamma
shared mac 02:aa:bb:cc:dd:ee: 4 hosts: pc-alpha pc-beta pc-delta pc-gamma
bad file =formula.txt: not a JSON object (offset 0)
bad file COM1.txt: a name Windows takes for a device
bad file cut.txt: unexpected end of JSON input
bad file folder.txt: not a plain file (a link, folder or device)
$link_line
stale file pc-delta.txt: written 2020-01-02T03:04:05Z, more than 7 days ago
partial file pc-alpha.txt.1234.partial: written 2026-12-30T06:00:01Z, a copy that stopped before its rename
EXPECTED
)
hosts=8
[ -z "$wine" ] && hosts=9
findings=$(grep -c . <<<"$expected")
# Each file read has an owner on Windows. Wine gives every file the account
# it runs as, never a host's computer account (DOMAIN\HOST$): under Wine,
# each file read is a foreign owner's, and on Linux owners are not read.
owners=
if [ -n "$wine" ]; then
  owners=$(tr -d '\r' <"$tmp/stdout" | sed -n 's/^foreign owner \([^:]*\): .*, not the host.s computer account$/\1/p' |
    tr '\n' ' ')
  [ "$owners" = "=formula.txt cut.txt pc-alpha.txt pc-beta.txt pc-delta.txt pc-gamma.txt " ] ||
    fail "the files of foreign owners under Wine: $owners; the report printed: $(cat "$tmp/stdout")"
  findings=$((findings + 6))
fi
[ "$(tr -d '\r' <"$tmp/stdout" | grep -v '^foreign owner ')" = "$expected"$'\n'"$hosts hosts, $findings findings" ] ||
  fail "the findings: $(diff <(echo "$expected") "$tmp/stdout")"

# The CSV: a header and one row per host in name order, each field quoted,
# the formula made inert.
python3 - "$tmp/report.csv" "$version" "$([ -z "$wine" ] && echo link)" <<'PY' || fail "the CSV"
import csv, sys
path, version, link = sys.argv[1], sys.argv[2], sys.argv[3]
raw = open(path, 'rb').read()
assert raw.endswith(b'\r\n') and b'\r\n' in raw
rows = list(csv.reader(open(path, encoding='utf-8', newline='')))
assert rows[0] == ['host', 'file_time', 'version', 'uuid', 'mac_addresses', 'pci_adapters', 'adapters', 'status'], rows[0]
hosts = [r[0] for r in rows[1:]]
want = ["'=formula", 'COM1', 'cut', 'folder'] + (['link'] if link else []) + ['pc-alpha', 'pc-beta', 'pc-delta', 'pc-gamma']
assert hosts == want, hosts
alpha = rows[hosts.index('pc-alpha') + 1]
assert alpha[2:] == [version, '4c4c4544-0042-3510-8052-b4c04f563132',
                     '02:1a:2b:3c:4d:5e 02:aa:bb:cc:dd:ee 02:11:22:33:44:55 02:66:77:88:99:00', '2', '6', 'ok'], alpha
delta = rows[hosts.index('pc-delta') + 1]
assert delta[1] == '2020-01-02T03:04:05Z', delta
cut = rows[hosts.index('cut') + 1]
assert cut[2:7] == [''] * 5 and cut[7] == 'unexpected end of JSON input', cut
for line in raw.split(b'\r\n')[1:-1]:
    assert line.startswith(b'"') and line.endswith(b'"'), line
PY

# The JSON: valid against its schema, and the same hosts and findings as
# the CSV and the console.
/usr/bin/python3 "$here/check-report-json.py" "$here/../../docs/collection-report.schema.json" "$tmp/report.json" ||
  fail "the JSON is not valid against its schema"
python3 - "$tmp/report.json" "$tmp/report.csv" "$tmp/stdout" <<'PY' || fail "the JSON's content"
import csv, json, sys
doc = json.load(open(sys.argv[1], encoding='utf-8'))
rows = list(csv.reader(open(sys.argv[2], encoding='utf-8', newline='')))[1:]
assert [h['host'] for h in doc['hosts']] == [r[0].lstrip("'") for r in rows], doc['hosts']
lines = [l for l in open(sys.argv[3], encoding='utf-8', newline='').read().replace('\r', '').split('\n')[:-2]]
assert len(doc['findings']) == len(lines), (len(doc['findings']), len(lines))
kinds = {'shared uuid': 'shared_uuid', 'placeholder uuid': 'placeholder_uuid', 'shared mac': 'shared_mac',
         'bad file': 'bad_file', 'stale file': 'stale_file', 'partial file': 'partial_file', 'version': 'version',
         'uuid changed on': 'uuid_changed', 'mac addresses changed on': 'mac_addresses_changed',
         'foreign owner': 'foreign_owner', 'new host': 'new_host', 'gone host': 'gone_host', 'unreported host': 'unreported_host',
         'unknown host': 'unknown_host'}
for finding, line in zip(doc['findings'], lines):
    assert kinds[next(k for k in kinds if line.startswith(k + ' '))] == finding['kind'], (finding, line)
alpha = next(h for h in doc['hosts'] if h['host'] == 'pc-alpha')
assert alpha['status'] == 'ok' and alpha['adapters'] == 6 and alpha['pci_adapters'] == 2, alpha
shared = next(f for f in doc['findings'] if f['kind'] == 'shared_uuid')
assert shared['hosts'] == ['pc-alpha', 'pc-beta'] and shared['detail'] is None, shared
PY

# What one thread prints for ARGS... is what every core prints, byte for
# byte, and both end with the same status.
same_as_one_thread() {
  local one=0 every=0
  run "$report" --threads 1 "$@" >"$tmp/one.out" 2>&1 || one=$?
  run "$report" "$@" >"$tmp/every.out" 2>&1 || every=$?
  if [ "$one" != "$every" ] || ! cmp -s "$tmp/one.out" "$tmp/every.out"; then
    fail "one thread and every core differ for $*: $(diff "$tmp/one.out" "$tmp/every.out")"
  fi
}

# Every thread count gives the same bytes as one thread: the findings, the
# CSV and the JSON (but for the time it says it was made).
for threads in 1 3 64; do
  run "$report" --threads "$threads" --csv "$(native "$tmp/threads.csv")" --json "$(native "$tmp/threads.json")" \
    "$(native "$tmp/drop")" >"$tmp/threads.out" 2>&1 || true
  if ! cmp -s "$tmp/threads.out" "$tmp/stdout" || ! cmp -s "$tmp/threads.csv" "$tmp/report.csv" ||
    ! cmp -s <(grep -v '^  "report_time": ' "$tmp/threads.json") <(grep -v '^  "report_time": ' "$tmp/report.json"); then
    fail "--threads $threads gave other bytes"
  fi
done

# A month later: pc-beta has a new board (another UUID), pc-gamma a new
# network card, pc-delta is gone, pc-new is new; pc-alpha is as it was.
# The earlier report is the CSV above, as written and as a spreadsheet saves
# it again.
mkdir "$tmp/later"
cp "$tmp/drop/pc-alpha.txt" "$tmp/later/"
variant board 4C4C4544-0042-3510-8052-B4C04F5631AA
variant card 00000000-0000-0000-0000-000000000000 02-1A-2B-3C-4D-61
collect pc-beta "$tmp/board" "$tmp/later"
collect pc-gamma "$tmp/card" "$tmp/later"
collect pc-new "$example" "$tmp/later"
python3 - "$tmp/report.csv" "$tmp/resaved.csv" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))
order = [7, 3, 0, 4, 1]  # status, uuid, host, mac_addresses, file_time
with open(sys.argv[2], 'w', encoding='utf-8-sig', newline='') as f:
    w = csv.writer(f, delimiter=';', lineterminator='\n', quoting=csv.QUOTE_MINIMAL)
    for r in rows:
        w.writerow([r[i].upper() if rows.index(r) == 0 else r[i] for i in order] + ['notes'])
PY
changes=$(cat <<'EXPECTED'
uuid changed on pc-beta: 4c4c4544-0042-3510-8052-b4c04f563132 then, 4c4c4544-0042-3510-8052-b4c04f5631aa now
mac addresses changed on pc-gamma: added 02:1a:2b:3c:4d:61; removed 02:1a:2b:3c:4d:5f
new host pc-new: a file now, no row in the earlier report
gone host pc-delta: no file now, its file then written 2020-01-02T03:04:05Z
EXPECTED
)
for earlier in report.csv resaved.csv; do
  status=0
  run "$report" --since "$(native "$tmp/$earlier")" --json "$(native "$tmp/since.json")" "$(native "$tmp/later")" \
    >"$tmp/since.out" 2>"$tmp/stderr" || status=$?
  [ "$status" = 1 ] || fail "--since $earlier ended with $status: $(cat "$tmp/stderr")"
  got=$(tr -d '\r' <"$tmp/since.out" | grep -E '^(uuid changed|mac addresses changed|new host|gone host) ' |
    grep -v -E '^gone host (=formula|COM1|cut|folder|link)[.:]')
  [ "$got" = "$changes" ] || fail "--since $earlier: $(diff <(echo "$changes") <(echo "$got"))"
  # The files that were bad then are gone too.
  grep -q "^gone host =formula: no file now, its file then written 20" "$tmp/since.out" || fail "--since $earlier: =formula"
done
/usr/bin/python3 "$here/check-report-json.py" "$here/../../docs/collection-report.schema.json" "$tmp/since.json" ||
  fail "the JSON with --since is not valid against its schema"
python3 - "$tmp/since.json" <<'PY' || fail "the changes in the JSON"
import json, sys
doc = json.load(open(sys.argv[1], encoding='utf-8'))
f = {(x['kind'], tuple(x['hosts'])): x for x in doc['findings']}
u = f[('uuid_changed', ('pc-beta',))]
assert (u['value'], u['detail']) == ('4c4c4544-0042-3510-8052-b4c04f5631aa', '4c4c4544-0042-3510-8052-b4c04f563132'), u
m = f[('mac_addresses_changed', ('pc-gamma',))]
assert (m['value'], m['detail']) == ('02:1a:2b:3c:4d:61', '02:1a:2b:3c:4d:5f'), m
g = next(x for x in doc['findings'] if x['kind'] == 'gone_host' and x['value'] == 'pc-delta')
assert g['hosts'] == [] and g['detail'] == '2020-01-02T03:04:05Z', g
assert f[('new_host', ('pc-new',))]['value'] == 'pc-new'
PY
same_as_one_thread --since "$(native "$tmp/resaved.csv")" "$(native "$tmp/later")"
# An earlier report that cannot be read: 2, and the line at fault.
{ head -3 "$tmp/report.csv"; printf '"pc-x","2026-12-01T06:00:00Z","v","not a uuid","","","","ok"\r\n'; } >"$tmp/broken.csv"
status=0
run "$report" --since "$(native "$tmp/broken.csv")" "$(native "$tmp/later")" >"$tmp/stdout2" 2>"$tmp/stderr" || status=$?
if [ "$status" != 2 ] || [ -s "$tmp/stdout2" ] ||
  [ "$(tr -d '\r' <"$tmp/stderr")" != "collection-report: cannot read the earlier report $(native "$tmp/broken.csv"): line 4: the uuid is not one" ]; then
  fail "a broken earlier report: $status, $(cat "$tmp/stderr")"
fi

# The hosts an inventory expects, as a list and as an export (Intune's
# device list): pc-alpha in another case and a DNS name, pc-missing
# without a file; the others are unknown.
printf 'PC-ALPHA\r\npc-beta.corp.example\r\n\r\npc-missing\r\n' >"$tmp/expected.txt"
printf 'Device ID,Device name,OS\r\n1,PC-ALPHA,Windows\r\n2,pc-beta.corp.example,Windows\r\n3,pc-missing,Windows\r\n' >"$tmp/intune.csv"
for list in expected.txt intune.csv; do
  status=0
  run "$report" --expect "$(native "$tmp/$list")" "$(native "$tmp/later")" >"$tmp/expect.out" 2>"$tmp/stderr" || status=$?
  [ "$status" = 1 ] || fail "--expect $list ended with $status: $(cat "$tmp/stderr")"
  got=$(tr -d '\r' <"$tmp/expect.out" | grep -E '^(unreported|unknown) host ')
  [ "$got" = $'unreported host pc-missing: expected, no file\nunknown host pc-gamma: a file, not expected\nunknown host pc-new: a file, not expected' ] ||
    fail "--expect $list: $got"
done

same_as_one_thread --expect "$(native "$tmp/intune.csv")" --since "$(native "$tmp/report.csv")" "$(native "$tmp/later")"

# A folder of one good, fresh file: no findings, status 0 (under Wine, its
# owner's one, status 1); --days 0 makes it stale.
mkdir "$tmp/clean"
cp "$tmp/drop/pc-delta.txt" "$tmp/clean/"
touch "$tmp/clean/pc-delta.txt"
status=0
out=$(run "$report" "$(native "$tmp/clean")" | tr -d '\r') || status=$?
clean_status=0 clean_out="1 host, 0 findings"
if [ -n "$wine" ]; then
  clean_status=1 clean_out="$(grep '^foreign owner pc-delta.txt: ' <<<"$out")"$'\n'"1 host, 1 finding"
fi
if [ "$status" != "$clean_status" ] || [ "$out" != "$clean_out" ]; then fail "the clean folder: $status, $out"; fi
touch -d '1 hour ago' "$tmp/clean/pc-delta.txt"
status=0
out=$(run "$report" --days 0 "$(native "$tmp/clean")" | tr -d '\r') || status=$?
if [ "$status" != 1 ] || [ "$(grep -c '^stale file pc-delta.txt: written .*, more than 0 days ago$' <<<"$out")" != 1 ]; then
  fail "--days 0: $status, $out"
fi

# Its own failures: 2, with a message on standard error and nothing else.
own() {
  local status=0
  run "$report" "$@" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
  [ "$status" = 2 ] || fail "collection-report $* ended with $status"
  [ ! -s "$tmp/stdout" ] || fail "collection-report $* printed: $(cat "$tmp/stdout")"
  tr -d '\r' <"$tmp/stderr"
}
[[ "$(own "$(native "$tmp/no such folder")")" == "collection-report: cannot read the folder $(native "$tmp/no such folder"): "* ]] ||
  fail "a missing folder: $(cat "$tmp/stderr")"
[ "$(own)" = $'collection-report: no folder given\nusage: collection-report [--days N] [--since EARLIER.csv|EARLIER.json] [--expect FILE] [--csv FILE] [--json FILE] [--threads N] FOLDER | --intune PAGE.json...' ] ||
  fail "no folder: $(cat "$tmp/stderr")"
[[ "$(own --days x "$(native "$tmp/clean")")" == "collection-report: --days takes a whole number"* ]] || fail "--days x"
[[ "$(own --bogus "$(native "$tmp/clean")")" == "collection-report: unknown option --bogus"* ]] || fail "--bogus"
[[ "$(own --csv "$(native "$tmp/no such folder/x.csv")" "$(native "$tmp/clean")")" == "collection-report: cannot write the CSV: open "* ]] ||
  fail "an unwritable CSV: $(cat "$tmp/stderr")"
clean=$(native "$tmp/clean")
# Each refused value with one folder, so that each fails on its value, not
# on a second folder; each case's words, then the message it must begin with.
days='collection-report: --days takes a whole number of days from 0 to 36500'
while IFS='|' read -r words expected; do
  # shellcheck disable=SC2086 # the words of each case
  message=$(own $words "$clean")
  [[ "$message" == "$expected"$'\nusage: collection-report '* ]] || fail "$words: $message"
done <<CASES
--days -1|$days
--days 36501|$days
--days 123456|$days
--days 000001|$days
--days 1e3|$days
--days +1|$days
--days 1:|$days
--days :|$days
--days 00001x|$days
-x|collection-report: unknown option -x
CASES
[[ "$(own --days "$clean")" == "collection-report: --days takes a whole number of days from 0 to 36500"* ]] ||
  fail "--days given the folder as its value"
[[ "$(own --csv '' "$clean")" == "collection-report: --csv needs a file name"* ]] || fail "--csv ''"
[[ "$(own '')" == "collection-report: no folder given"* ]] || fail "an empty folder name"
# (Linux says it is not a regular file; Windows will not open a folder as a file.)
[[ "$(own --since "$clean" "$clean")" == "collection-report: cannot read the earlier report $clean: "* ]] ||
  fail "--since given a folder: $(cat "$tmp/stderr")"
if [ -z "$wine" ]; then
  # A FIFO is refused at once, never waited on for a writer.
  mkfifo "$tmp/earlier.fifo"
  [[ "$(own --since "$tmp/earlier.fifo" "$clean")" == "collection-report: cannot read the earlier report $tmp/earlier.fifo: is not a regular file" ]] ||
    fail "--since given a FIFO: $(cat "$tmp/stderr")"
fi
# Five digits are taken.
status=0
run "$report" --days 00007 "$clean" >/dev/null || status=$?
[ "$status" = "$clean_status" ] || fail "--days 00007 ended with $status"
[[ "$(own --days 36501 "$clean")" == "collection-report: --days takes a whole number of days from 0 to 36500"* ]] ||
  fail "--days 36501"
[[ "$(own --days 1 "$clean" "$clean")" == "collection-report: one folder only"* ]] || fail "a second folder"
[[ "$(own "$clean" --csv)" == "collection-report: --csv needs a value"* ]] || fail "--csv with no value"
status=0
run "$report" --days 36500 "$clean" >/dev/null || status=$?
[ "$status" = "$clean_status" ] || fail "--days 36500 ended with $status"
# --help and --version: on standard output, status 0.
[ "$(run "$report" --help | tr -d '\r')" = "usage: collection-report [--days N] [--since EARLIER.csv|EARLIER.json] [--expect FILE] [--csv FILE] [--json FILE] [--threads N] FOLDER | --intune PAGE.json..." ] || fail "--help"
[[ "$(run "$report" --version | tr -d '\r')" =~ ^collection-report\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version"

# The CSV goes in whole or not at all: a write that fails leaves the old one
# and no file of its own behind.
mkdir "$tmp/csv"
echo old >"$tmp/csv/hosts.csv"
if [ -z "$wine" ]; then
  # The file size limit makes every write fail (EFBIG, the signal ignored).
  # Its standard error goes through a pipe, which the limit does not reach.
  out=$( (trap '' XFSZ; ulimit -f 0; status=0
          "$report" --csv "$tmp/csv/hosts.csv" "$tmp/clean" 2>&1 >/dev/null || status=$?; echo "status $status") | cat)
  [ "$out" = "collection-report: cannot write the CSV: write $tmp/csv/hosts.csv: file too large"$'\n'"status 2" ] ||
    fail "a CSV write that fails: $out"
  { [ "$(cat "$tmp/csv/hosts.csv")" = old ] && [ "$(ls "$tmp/csv")" = hosts.csv ]; } || fail "a failed CSV left: $(ls "$tmp/csv")"
  # A link at the CSV's name is replaced, never written through.
  echo "someone else's" >"$tmp/csv/victim"
  ln -sf "$tmp/csv/victim" "$tmp/csv/link.csv"
  run "$report" --csv "$tmp/csv/link.csv" "$tmp/clean" >/dev/null
  { [ "$(cat "$tmp/csv/victim")" = "someone else's" ] && [ ! -L "$tmp/csv/link.csv" ] &&
    head -1 "$tmp/csv/link.csv" | grep -q '^host,'; } || fail "the CSV went through a link"
  # Standard output that takes nothing, or is closed: 2, and the reason.
  for redirect in ">/dev/full" ">&-"; do
    status=0
    eval "\"\$report\" \"\$tmp/clean\" $redirect 2>\"\$tmp/stderr\"" || status=$?
    [ "$status" = 2 ] || fail "standard output $redirect ended with $status"
    [ "$(cat "$tmp/stderr")" = "collection-report: cannot write the findings to standard output" ] ||
      fail "standard output $redirect: $(cat "$tmp/stderr")"
  done
fi
status=0
run "$report" --csv "$(native "$tmp/csv/hosts.csv")" "$clean" >/dev/null || status=$?
[ "$status" = "$clean_status" ] || fail "the CSV replaced: status $status"
head -1 "$tmp/csv/hosts.csv" | grep -q '^host,' || fail "the CSV replaced"
[ -z "$(find "$tmp/csv" -name '*.tmp')" ] || fail "a pending CSV left: $(ls "$tmp/csv")"
echo "ok: $hosts hosts, $findings findings; CSV; a clean folder; its own failures"
# What a fleet's own files hold. A host's file in capitals is the host's;
# a second file of its key (PC01.evil.txt) is a finding naming both, and
# neither stands in for the host against an inventory. The inventory as
# Windows PowerShell 5.1's Export-Csv writes it, type line first. The
# report's own JSON as the earlier report. Each fails before and passes now.
mkdir "$tmp/fleet"
cp "$tmp/drop/pc-alpha.txt" "$tmp/fleet/PC01.TXT"
cp "$tmp/drop/pc-delta.txt" "$tmp/fleet/pc02.txt"
printf '#TYPE Selected.Microsoft.ActiveDirectory.Management.ADComputer\r\n"Name","DNSHostName"\r\n"PC01","pc01.corp.example"\r\n"PC02","pc02.corp.example"\r\n"PC03","pc03.corp.example"\r\n' \
  >"$tmp/inventory.csv"
fleet() {
  local status=0
  run "$report" "$@" "$(native "$tmp/fleet")" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
  [ "$status" -le 1 ] || fail "the fleet's report $* ended with $status: $(cat "$tmp/stderr")"
  # The two hosts' files share addresses (the same sample host's answers);
  # under Wine every file is a foreign owner's, so the count of findings
  # differs there: the hosts are counted, the findings listed.
  tr -d '\r' <"$tmp/stdout" | grep -v '^foreign owner \|^shared mac ' | sed -E 's/^([0-9]+ hosts?), [0-9]+ findings?$/\1/'
}
[ "$(fleet --expect "$(native "$tmp/inventory.csv")" --json "$(native "$tmp/fleet.json")")" = "unreported host PC03: expected, no file
2 hosts" ] || fail "an inventory of Export-Csv's, a host's file in capitals: $(cat "$tmp/stdout")"
[ "$(fleet --since "$(native "$tmp/fleet.json")")" = "2 hosts" ] ||
  fail "the report's own JSON as the earlier report: $(cat "$tmp/stdout") $(cat "$tmp/stderr")"
cp "$tmp/drop/pc-delta.txt" "$tmp/fleet/PC01.evil.txt"
[ "$(fleet --expect "$(native "$tmp/inventory.csv")" --since "$(native "$tmp/fleet.json")" | grep -v '^shared uuid ')" = \
  "duplicate host pc01: 2 files, none taken for --since or --expect: PC01.TXT PC01.evil.txt
unreported host PC03: expected, no file
3 hosts" ] || fail "two files of one key: $(cat "$tmp/stdout")"
if [ -n "$wine" ]; then
  # Under Wine every file is the account Wine runs as: named as Windows
  # names it, its backslash as it is.
  tr -d '\r' <"$tmp/stdout" | grep -q '^foreign owner PC01.TXT: [^ ]*\\[^ ]*, not the host.s computer account$' ||
    fail "an owner as Windows names it: $(cat "$tmp/stdout")"
  ! grep -q 'x5c' "$tmp/stdout" || fail "an owner's backslash escaped: $(cat "$tmp/stdout")"
fi
python3 - "$tmp/fleet.json" <<'PY' || fail "the JSON's time and version"
import json, re, sys
doc = json.load(open(sys.argv[1], encoding='utf-8'))
assert list(doc)[:2] == ['report_time', 'report_version'], list(doc)
assert re.fullmatch(r'20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ', doc['report_time']), doc['report_time']
assert re.fullmatch(r'\d+\.\d+\.\d+', doc['report_version']), doc['report_version']
PY
echo "a fleet's files: names in any case, two files of one key, Export-Csv's type line, the report's JSON as --since"

# An Intune Remediations export: the fixture pages (written from Microsoft
# Graph's "deviceHealthScriptDeviceState resource type", its managedDevice
# expanded) give the findings a folder of the same hosts' files gives. The
# folder is made from the pages' rows by the oracle below, not by the report.
mkdir "$tmp/intune"
python3 - "$here/intune" "$tmp/intune" <<'PY'
import calendar, json, os, sys, time
pages, into = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(pages)):
    for row in json.load(open(os.path.join(pages, name), encoding='utf-8'))['value']:
        host = row['managedDevice']['deviceName']
        out = row['preRemediationDetectionScriptOutput']
        try:
            s = json.loads(out)
            assert s['uuid'] and s['mac_addresses'] and s['version']
            text = json.dumps({'pci_only_interfaces': None, 'all_interfaces': None,
                               'hostinfo_value': {'mac_addresses': s['mac_addresses'], 'uuid': s['uuid']},
                               'version': s['version']}, indent=4)
        except Exception:
            text = 'not a document'
        path = os.path.join(into, host + '.txt')
        open(path, 'w', encoding='utf-8').write(text)
        when = calendar.timegm(time.strptime(row['lastStateUpdateDateTime'][:19], '%Y-%m-%dT%H:%M:%S'))
        os.utime(path, (when, when))
PY
run "$report" --days 7 --json "$(native "$tmp/intune-folder.json")" "$(native "$tmp/intune")" >/dev/null 2>&1 || true
status=0
run "$report" --days 7 --json "$(native "$tmp/intune-rows.json")" --intune "$(native "$here/intune/page-1.json")" \
  "$(native "$here/intune/page-2.json")" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
[ "$status" = 1 ] || fail "--intune ended with $status: $(cat "$tmp/stderr")"
/usr/bin/python3 "$here/check-report-json.py" "$here/../../docs/collection-report.schema.json" "$tmp/intune-rows.json" ||
  fail "--intune's JSON is not valid against its schema"
python3 - "$tmp/intune-folder.json" "$tmp/intune-rows.json" <<'PY' || fail "--intune and the folder differ"
import json, sys
def findings(path):
    doc = json.load(open(path, encoding='utf-8'))
    return [(f['kind'], f['value'], f['hosts']) for f in doc['findings'] if f['kind'] != 'foreign_owner']
folder, rows = findings(sys.argv[1]), findings(sys.argv[2])
assert folder == rows, (folder, rows)
kinds = sorted({k for k, _, _ in rows})
assert kinds == ['bad_file', 'placeholder_uuid', 'shared_mac', 'shared_uuid', 'stale_file', 'version'], kinds
PY
tr -d '\r' <"$tmp/stdout" | grep -qx 'bad row PC-ZETA (page-2.json row 2): no identity: no run has succeeded yet (the last ended with 1)' ||
  fail "--intune's bad rows: $(cat "$tmp/stdout")"
# A page that is not one: 2, and why.
printf '\xff\xfe{\x00' >"$tmp/utf16.json"
[[ "$(own --intune "$(native "$tmp/utf16.json")")" == "collection-report: cannot read the Intune export $(native "$tmp/utf16.json"): UTF-16, not UTF-8 (offset 0)" ]] ||
  fail "a UTF-16 page: $(cat "$tmp/stderr")"
printf '{"value":[{"id":"x"}]}' >"$tmp/nodevice.json"
[[ "$(own --intune "$(native "$tmp/nodevice.json")")" == "collection-report: cannot read the Intune export $(native "$tmp/nodevice.json"): row 1: no managedDevice (was \$expand=managedDevice given?)" ]] ||
  fail "a page without managedDevice: $(cat "$tmp/stderr")"
[[ "$(own --intune)" == "collection-report: --intune needs the export's pages"* ]] || fail "--intune without pages"
[[ "$(own --intune "$clean")" == "collection-report: cannot read the Intune export $clean: "* ]] ||
  fail "--intune given a folder as a page: $(cat "$tmp/stderr")"
echo "--intune: the fixture pages give the findings of a folder of the same hosts; pages that are not refused"

