#!/usr/bin/env bash
# collection-task under Wine, in a prefix of its own, installed by hand as
# the package lays it out (the package itself: msi-test.sh): a good run and
# a failing one with their records in the registry, the environment
# collection.exe gets and its own temporary folder, its own failures (no
# data folder, a link in its place, a folder that is not the package's, a
# collection.txt it may not trust, no collection.exe beside it), the data
# folder held while it runs, and the push to the share: a copy byte for
# byte, never of a collection.txt someone holds open to forge it, values of
# Share that must run nothing and write nothing, a link among a drive
# path's folders, names planted on the share, a copy left by a stopped run,
# a share it cannot reach.
#
#   tests/wine/task-test.sh WINE EXE_DIR COMMIT_FILE STANDIN SCENARIO FAILING_SCENARIO TASK HOLD_FILE PARTIAL_FAILS
#
# EXE_DIR holds collection.exe and collection-report.exe; TASK is
# collection-task.exe with the one call Wine cannot answer (a security
# descriptor) read back by a double (wine_security.cpp). SCENARIO must
# succeed and FAILING_SCENARIO fail with status 1 (tests/e2e). HOLD_FILE
# (hold_file.cpp) holds a file open and forges it. PARTIAL_FAILS
# (tests/e2e/partial_write_fails.cpp), preloaded into Wine, fails every write
# of the share's partial copy.
set -euo pipefail
wine=$1 exe_dir=$(cd "$2" && pwd) commit_file=$3 standin=$4
scenario=$(cd "$5" && pwd) failing=$(cd "$6" && pwd) task_exe=$7 hold_file=$8 partial_fails=$9
set -o errtrace
trap 'echo "FAILED: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/lib.sh"
new_sandbox "$standin"

export WINEPREFIX=$tmp/prefix
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null; rm -rf "${sandboxes[@]}"' EXIT
bash "$here/prefix.sh" "$wine" "$WINEPREFIX" >/dev/null
"$wine" winecfg /v win10 >/dev/null 2>&1
# Once seen: the first process started right after winecfg failed to start
# ("Internal error"); the prefix is left to settle first.
"$(dirname "$wine")/wineserver" -w
c=$WINEPREFIX/drive_c
program=$c/Program\ Files/collection
data=$c/ProgramData/collection
system32=$c/windows/system32
mkdir -p "$program" "$system32/WindowsPowerShell/v1.0"
cp "$exe_dir/collection.exe" "$exe_dir/collection-report.exe" "$task_exe" "$program/"
# The stand-in answers where Windows keeps its PowerShell. collection-task
# gives collection.exe an environment of its own, so the stand-in reads
# which scenario it answers from a file beside it.
cp "$standin" "$system32/WindowsPowerShell/v1.0/powershell.exe"
answer_from() {
  printf 'FAKE_POWERSHELL_SCENARIO=%s\r\nFAKE_POWERSHELL_DEFAULTS=%s\r\nFAKE_POWERSHELL_LOG=%s\r\nFAKE_POWERSHELL_ENVIRONMENT=%s\r\n' \
    "$(winpath "$1")" "$(winpath "$defaults")" "$(winpath "$tmp/calls.log")" "$(winpath "$tmp/environment")" \
    >"$system32/WindowsPowerShell/v1.0/fake_powershell.env"
}
# Runs collection-task (or ARGS) with the stand-in answering from SCENARIO,
# from the caller's working folder; its status is printed, its output is in
# $tmp/stdout.
#   task SCENARIO [EXE] [ARGS...]
task() {
  local status attempt exe=${2:-$program/collection-task.exe}
  answer_from "$1"
  for attempt in 1 2; do
    status=0
    rm -f "$tmp/calls.log"
    (cd "$tmp/work" && "$wine" "$exe" "${@:3}" >"$tmp/stdout" 2>/dev/null) || status=$?
    never_started "$status" || break
    echo "task-test.sh: Wine did not start collection.exe (attempt $attempt)" >&2
  done
  echo "$status"
}
value() { machine_value "$1"; }
wrote_expected() {
  cmp -s "$data/collection.txt" <(sed "s/@VERSION@/$(cat "$commit_file")/" "$1/expect.collection.txt")
}
set_share() { "$wine" reg add 'HKLM\Software\collection' /v Share /t "${2:-REG_SZ}" /d "$1" /reg:64 /f >/dev/null 2>&1; }
host=$("$wine" cmd /c 'echo %COMPUTERNAME%' 2>/dev/null | tr -d '\r')
# The data folder as the package makes it.
"$wine" "$program/collection-task.exe" --prepare-data-folder >/dev/null 2>&1 || fail "the data folder could not be made"
[ -d "$data" ] || fail "no data folder was made"

# A good run: collection.txt in the data folder, from System32's
# PowerShell, which got the environment collection-task makes and nothing
# else (Wine adds its own WINE* entries to every process); the record.
[ "$(task "$scenario")" = 0 ] || fail "a good run: $(cat "$tmp/stdout")"
wrote_expected "$scenario" || fail "a good run did not write the expected collection.txt"
[ ! -e "$tmp/work/collection.txt" ] || fail "a run wrote into the caller's folder"
[ "$(cat "$tmp/calls.log")" = "$(printf 'adapters 1\nuuid\nadapters 2')" ] || fail "the stand-in did not answer: $(cat "$tmp/calls.log")"
expected_env='PATH=C:\windows\System32\WindowsPowerShell\v1.0;C:\windows\System32;C:\windows
PATHEXT=.COM;.EXE
PSModulePath=C:\windows\System32\WindowsPowerShell\v1.0\Modules
SystemDrive=C:
SystemRoot=C:\windows
TEMP=C:\ProgramData\collection\temp
TMP=C:\ProgramData\collection\temp
windir=C:\windows'
[ "$(grep -v '^WINE' "$tmp/environment")" = "$expected_env" ] || fail "the environment: $(cat "$tmp/environment")"
[ "$(ls -A "$data")" = collection.txt ] || fail "the run left in the data folder: $(ls -A "$data")"
[ "$(value LastRunStatus)/$(value LastRunCollectionStatus)/$(value LastRunPush)/$(value LastRunMessage)" = "0x0/0x0/none/" ] ||
  fail "the record of a good run: $(value LastRunStatus)/$(value LastRunCollectionStatus)/$(value LastRunPush)/$(value LastRunMessage)"
[[ "$(value LastRunTime)" =~ ^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]Z$ ]] ||
  fail "the record's time: $(value LastRunTime)"
echo "a good run: collection.txt, System32's PowerShell with the task's environment only (TEMP its own), its record"

# The identity in the record, from the collection.txt the run wrote: Uuid,
# MacAddresses (in its order), Version, and LastSuccessTime, the good run's
# time; what --summary prints of it, one line the summary's schema takes
# and that agrees with the file, ending with 0; the values the inventory
# class reads, each of the type it reads.
identity=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); h=d["hostinfo_value"]; print(h["uuid"] + "/" + "\\0".join(h["mac_addresses"]) + "/" + d["version"])' "$data/collection.txt")
[ "$(value Uuid)/$(value MacAddresses)/$(value Version)" = "$identity" ] ||
  fail "the identity recorded: $(value Uuid)/$(value MacAddresses)/$(value Version), not $identity"
good_time=$(value LastRunTime)
[ "$(value LastSuccessTime)" = "$good_time" ] || fail "LastSuccessTime $(value LastSuccessTime), not the run's $good_time"
cp "$data/collection.txt" "$tmp/good.collection.txt"
[ "$(task "$scenario" "" --summary)" = 0 ] || fail "--summary after a good run: $(cat "$tmp/stdout")"
[ ! -e "$tmp/calls.log" ] || fail "--summary ran collection.exe"
python3 "$root/tests/release/check-summary.py" "$root/docs/collection-summary.schema.json" "$tmp/stdout" \
  "$data/collection.txt" "$host" || fail "the summary: $(cat "$tmp/stdout")"
"$wine" reg query 'HKLM\Software\collection' /reg:64 >"$tmp/record" 2>/dev/null
python3 "$root/tests/release/check-mof.py" "$root/packaging/collection.mof" "$tmp/record" ||
  fail "the inventory class and the record: $(cat "$tmp/record")"
echo "the identity recorded; --summary: one line the schema takes, agreeing with collection.txt, 0; the inventory class's values"

# The temporary folder: what a stopped run left there goes before the next
# run, each entry as itself; a link there is never followed (Wine opens a
# Unix link as what it leads to, so the run refuses it, and what it leads to
# is untouched).
mkdir -p "$data/temp/sub" "$tmp/elsewhere"
echo left >"$data/temp/sub/left"
echo keep >"$tmp/elsewhere/kept"
[ "$(task "$scenario")" = 0 ] || fail "a run after a stopped one: $(cat "$tmp/stdout")"
[ "$(ls -A "$data")" = collection.txt ] || fail "what a stopped run left stayed: $(ls -RA "$data")"
mkdir "$data/temp"
ln -s "$tmp/elsewhere" "$data/temp/link"
[ "$(task "$scenario")" = 2 ] || fail "a run with a link in its temporary folder did not end with 2"
grep -q '^failed to start collection: C:\\ProgramData\\collection\\temp\\link: is a link that could not be opened as itself' "$tmp/stdout" ||
  fail "a link in the temporary folder: $(cat "$tmp/stdout")"
{ [ ! -e "$tmp/calls.log" ] && [ "$(cat "$tmp/elsewhere/kept")" = keep ]; } || fail "a link in the temporary folder: ran, or changed what it leads to"
rm -r "$data/temp"
echo "the temporary folder: what a stopped run left removed; a link there refused, never followed"

# A failing run: collection.exe's status and message pass through, and the
# record keeps them.
good_time=$(value LastSuccessTime)
cp "$data/collection.txt" "$tmp/good.collection.txt"
[ "$(task "$failing")" = 1 ] || fail "a failing run did not end with 1"
cmp -s "$tmp/stdout" "$failing/expect.stdout" || fail "a failing run's message: $(cat "$tmp/stdout")"
[ "$(value LastRunStatus)/$(value LastRunCollectionStatus)/$(value LastRunPush)" = "0x1/0x1/skipped" ] ||
  fail "the record of a failing run: $(value LastRunStatus)/$(value LastRunCollectionStatus)/$(value LastRunPush)"
[ "$(value LastRunMessage)" = "$(cat "$failing/expect.stdout")" ] || fail "the record's message: $(value LastRunMessage)"
echo "a failing run: 1 and its message passed through and recorded"

# A failed run leaves the identity and LastSuccessTime of the last good one,
# and --summary says so, ending with 1.
[ "$(value Uuid)/$(value MacAddresses)/$(value Version)" = "$identity" ] || fail "a failed run changed the identity"
[ "$(value LastSuccessTime)" = "$good_time" ] || fail "a failed run changed LastSuccessTime: $(value LastSuccessTime)"
[ "$(task "$scenario" "" --summary)" = 1 ] || fail "--summary after a failed run did not end with 1: $(cat "$tmp/stdout")"
python3 "$root/tests/release/check-summary.py" "$root/docs/collection-summary.schema.json" "$tmp/stdout" \
  "$tmp/good.collection.txt" "$host" || fail "the summary after a failed run: $(cat "$tmp/stdout")"
grep -q '"last_run_status":1,"last_success_time":"'"$good_time"'"}' "$tmp/stdout" || fail "the summary after a failed run: $(cat "$tmp/stdout")"
echo "a failed run: the last good identity and LastSuccessTime stay; --summary says so and ends with 1"

# Its own failures: 2, and nothing of collection.exe ran.
refused() {
  local status
  status=$(task "$scenario" "${2:-}")
  [ "$status" = 2 ] || fail "$1: ended with $status, not 2"
  [ ! -e "$tmp/calls.log" ] || fail "$1: collection.exe ran"
  grep -q "$3" "$tmp/stdout" || fail "$1: said $(cat "$tmp/stdout")"
}
mv "$data" "$data.away"
refused "without its data folder" "" '^failed to open the data folder: C:\\ProgramData\\collection: '
[ -z "$(value LastRunCollectionStatus)" ] || fail "a run that never started recorded a status of collection.exe"
[ "$(value LastRunStatus)" = 0x2 ] || fail "the record of a run that never started: $(value LastRunStatus)"
# A link in place of the data folder (Wine shows a Unix link to a folder as
# a reparse point where it stands): nothing is written where it leads.
ln -s "$data.away" "$data"
rm "$data.away/collection.txt"
refused "with a link in place of its data folder" "" 'is a symbolic link or junction$'
[ ! -e "$data.away/collection.txt" ] || fail "a run wrote through a link in place of its data folder"
rm "$data"
mv "$data.away" "$data"
# A data folder that is not the package's (opened to everyone: Wine reads
# the mode back as an ACL that lets Everyone read) or a collection.txt of
# two names: nothing runs.
mode=$(stat -c %a "$data")
chmod 755 "$data"
refused "in a data folder that is not the package's" "" "^failed to open the data folder: C:\\\\ProgramData\\\\collection: inherits access from the folder above it"
chmod "$mode" "$data"
[ "$(task "$scenario")" = 0 ] || fail "a good run before the second name: $(cat "$tmp/stdout")"
ln "$data/collection.txt" "$tmp/second-name"
refused "with a collection.txt of two names" "" 'collection.txt: is a hard link (the file has 2 names)$'
rm "$tmp/second-name"
{ [ "$(value LastRunStatus)" = 0x2 ] && grep -q 'is a hard link' <<<"$(value LastRunMessage)"; } ||
  fail "the record of a refused collection.txt: $(value LastRunStatus) $(value LastRunMessage)"
cp "$program/collection-task.exe" "$tmp/app/"
refused "without collection.exe beside it" "$tmp/app/collection-task.exe" '^failed to start collection: fork/exec '
echo "its own failures: 2 without a data folder, with a link in its place, in a folder not the package's,"
echo "  with a collection.txt of two names, without collection.exe beside it"

# The data folder is held while collection.exe runs: it cannot be moved
# away (and a link put in its place) under the run.
cp -r "$scenario" "$tmp/slow"
echo 3000 >"$tmp/slow/adapters.sleep.ms"
task "$tmp/slow" >"$tmp/slow.status" &
run=$!
for _ in $(seq 300); do grep -q '^adapters 1' "$tmp/calls.log" 2>/dev/null && break; sleep 0.1; done
grep -q '^adapters 1' "$tmp/calls.log" || fail "the slow run never started its first query"
moved=0
"$wine" cmd /c move 'C:\ProgramData\collection' 'C:\ProgramData\moved' >/dev/null 2>&1 && moved=1
wait "$run" || true
{ [ "$moved" = 0 ] && [ -d "$data" ] && [ ! -e "$c/ProgramData/moved" ]; } || fail "the data folder was moved while a run held it"
[ "$(cat "$tmp/slow.status")" = 0 ] || fail "the slow run ended with $(cat "$tmp/slow.status")"
echo "the data folder cannot be moved while a run holds it"

# The share: a copy of collection.txt as <host>.txt, byte for byte, the only
# file there; what the report makes of it.
share="$tmp/drop share"
mkdir "$share"
set_share "$(winpath "$share")\\"
[ "$(task "$scenario")" = 0 ] || fail "a run with a share: $(cat "$tmp/stdout")"
cmp -s "$data/collection.txt" "$share/$host.txt" || fail "the share's $host.txt is not collection.txt"
[ "$(ls "$share")" = "$host.txt" ] || fail "the share holds: $(ls "$share")"
[ "$(value LastRunPush)" = copied ] || fail "the record of a push: $(value LastRunPush)"
out=$("$wine" "$program/collection-report.exe" "$(winpath "$share")" 2>&1 | tr -d '\r') || true
# Wine keeps no owners of its own: the file is the account Wine runs as,
# never the host's computer account, so it is a foreign owner's here.
[ "$out" = "foreign owner $host.txt: $(sed -n 's/^foreign owner [^:]*: \(.*\), not the host.s computer account$/\1/p' <<<"$out"), not the host's computer account"$'\n'"1 host, 1 finding" ] ||
  fail "collection-report on the share: $out"
echo "the share: $host.txt byte for byte, nothing else"

# Values of Share that must run nothing, write nothing anywhere, and end
# with 3, collection.txt written all the same. The quote one ended the
# command file's quoting and wrote a file from the data folder.
before=$(find "$c" "$tmp/work" "$share" -newer "$share/$host.txt" -type f | sort)
for bad in "$(winpath "$share")\" & (echo owned) > C:\\owned.txt & \"x" \
           "$(winpath "$share") & echo owned > C:\\owned.txt" "$(winpath "$share")\\%TEMP%" \
           'drop' '..\drop' "$(winpath "$share")\\..\\other" 'C:\drop\NUL'; do
  set_share "$bad"
  status=$(task "$scenario")
  [ "$status" = 3 ] || fail "Share [$bad] ended with $status, not 3"
  # Refused by the rule, before any open: but %TEMP%, which the rule takes
  # as a folder of that name, expanded by nothing, and not there.
  why='the share "'
  [[ "$bad" != *%TEMP% ]] || why='open '
  grep -qF "failed to copy to the share: $why" "$tmp/stdout" || fail "Share [$bad]: $(cat "$tmp/stdout")"
  wrote_expected "$scenario" || fail "Share [$bad] cost collection.txt"
  [ ! -e "$c/owned.txt" ] || fail "Share [$bad] ran a command"
  [ "$(value LastRunPush)" = failed ] || fail "the record of Share [$bad]: $(value LastRunPush)"
done
set_share "$(winpath "$share")" REG_EXPAND_SZ
{ [ "$(task "$scenario")" = 3 ] && grep -q 'is not a REG_SZ value' "$tmp/stdout"; } || fail "a REG_EXPAND_SZ share: $(cat "$tmp/stdout")"
after=$(find "$c" "$tmp/work" "$share" -newer "$share/$host.txt" -type f -not -path "$data/*" -not -name '*.reg' \
        -not -name environment -not -name calls.log -not -name fake_powershell.env | sort)
[ "$(ls "$share")" = "$host.txt" ] || fail "a refused share left: $(ls "$share")"
[ -z "$(comm -13 <(echo "$before") <(echo "$after"))" ] || fail "refused shares wrote: $(comm -13 <(echo "$before") <(echo "$after"))"
[ "$(task "$scenario" "" --check-share)" = 3 ] || fail "--check-share took a REG_EXPAND_SZ share"
set_share "$(winpath "$share")"
[ "$(task "$scenario" "" --check-share)" = 0 ] || fail "--check-share refused a good share: $(cat "$tmp/stdout")"
echo "Share values with a quote, &, %, relative, .., a device, not REG_SZ: 3, nothing run, nothing written"

# A collection.txt someone holds open for writing and forges (its bytes put
# back whenever they change, between collection.exe's end and the push): its
# bytes are never pushed nor recorded as the identity: the run refuses it
# (2), the record says why and keeps the last good identity.
printf '{"forged": true}' >"$tmp/forged"
rm -f "$tmp/ready" "$tmp/go" "$share/$host.txt"
"$wine" "$hold_file" "$(winpath "$data/collection.txt")" "$(winpath "$tmp/ready")" "$(winpath "$tmp/go")" \
  "$(winpath "$tmp/forged")" &
held=$!
for _ in $(seq 300); do [ -e "$tmp/ready" ] && break; sleep 0.1; done
[ -e "$tmp/ready" ] || fail "the forger never opened collection.txt"
status=$(task "$scenario")
touch "$tmp/go"
wait "$held" || true
[ "$status" = 2 ] || fail "a run with collection.txt held open to forge it ended with $status"
grep -q '^failed to read collection.txt: C:\\ProgramData\\collection\\collection.txt: ' "$tmp/stdout" ||
  fail "a forged collection.txt: $(cat "$tmp/stdout")"
[ ! -e "$share/$host.txt" ] || fail "the share got the forged collection.txt: $(cat "$share/$host.txt")"
[ "$(value LastRunPush)/$(value Uuid)" = "skipped/${identity%%/*}" ] ||
  fail "the record of a forged collection.txt: $(value LastRunPush)/$(value Uuid)"
[ "$(task "$scenario")" = 0 ] || fail "the run after the forger ended: $(cat "$tmp/stdout")"
cmp -s "$data/collection.txt" "$share/$host.txt" || fail "the run after the forger pushed no copy"
echo "a collection.txt held open and forged: never pushed nor recorded as the identity, 2, recorded"

# A share given as a drive path is opened folder by folder, each as itself:
# a link among its folders refuses the copy (3) and nothing is written
# where it leads.
mkdir -p "$tmp/real/drop"
ln -s "$tmp/real" "$tmp/linked"
set_share "$(winpath "$tmp/linked/drop")"
[ "$(task "$scenario")" = 3 ] || fail "a share behind a link did not end with 3"
grep -q "^failed to copy to the share: $(winpath "$tmp/linked" | sed 's/\\/\\\\/g'): is a symbolic link or junction$" "$tmp/stdout" ||
  fail "a share behind a link: $(cat "$tmp/stdout")"
[ -z "$(ls -A "$tmp/real/drop")" ] || fail "a share behind a link was written: $(ls -A "$tmp/real/drop")"
[ "$(value LastRunPush)" = failed ] || fail "the record of a share behind a link: $(value LastRunPush)"
set_share "$(winpath "$share")"
echo "a drive-path share with a link among its folders: 3, nothing written"

# Names planted on the share: partial names (of any random part) and the
# host's own file are never written through; the planted partials stay as
# they were, and the host's file becomes the run's.
for i in 1 2 3; do printf 'planted %s' "$i" >"$share/$host.txt.$(printf '%032x' "$i").partial"; done
printf 'planted' >"$share/$host.txt"
[ "$(task "$scenario")" = 0 ] || fail "a run with planted names: $(cat "$tmp/stdout")"
cmp -s "$data/collection.txt" "$share/$host.txt" || fail "the planted $host.txt was not replaced"
for i in 1 2 3; do
  [ "$(cat "$share/$host.txt.$(printf '%032x' "$i").partial")" = "planted $i" ] || fail "a planted partial name changed"
done
# A copy a stopped run left (as the partial files above are) is what the
# report shows; the next good run's file is whole.
out=$("$wine" "$program/collection-report.exe" "$(winpath "$share")" 2>&1 | tr -d '\r') || true
[ "$(grep -c "^partial file $host.txt.0*[123].partial: written " <<<"$out")" = 3 ] ||
  fail "the report does not show the partial copies: $out"
rm "$share/$host.txt".*.partial
echo "planted names on the share: left as they were, never the host's file; the report shows leftover copies"

# A copy whose writing fails (a full share): 3, recorded, the partial copy
# removed, the host's last good file as it was.
cp "$share/$host.txt" "$tmp/last-good.txt"
answer_from "$scenario"
status=0
(cd "$tmp/work" && LD_PRELOAD=$partial_fails "$wine" "$program/collection-task.exe" >"$tmp/stdout" 2>/dev/null) ||
  status=$?
[ "$status" = 3 ] || fail "a copy whose writing fails ended with $status"
grep -q "^failed to copy to the share: write .*$host.txt: " "$tmp/stdout" || fail "a copy whose writing fails: $(cat "$tmp/stdout")"
[ "$(value LastRunPush)" = failed ] || fail "the record of a copy whose writing fails: $(value LastRunPush)"
[ "$(ls "$share")" = "$host.txt" ] || fail "a copy whose writing fails left: $(ls "$share")"
cmp -s "$share/$host.txt" "$tmp/last-good.txt" || fail "a copy whose writing fails changed the host's file"

# A copy that cannot replace the host's file (a folder stands in its place):
# 3, the record says so, no partial copy is left, and the folder stays.
rm "$share/$host.txt"
mkdir "$share/$host.txt"
[ "$(task "$scenario")" = 3 ] || fail "a copy over a folder did not end with 3"
grep -q "^failed to copy to the share: write .*$host.txt: " "$tmp/stdout" || fail "a copy over a folder: $(cat "$tmp/stdout")"
[ "$(value LastRunPush)" = failed ] || fail "the record of a copy over a folder: $(value LastRunPush)"
{ [ "$(ls "$share")" = "$host.txt" ] && [ -d "$share/$host.txt" ]; } || fail "a copy over a folder left: $(ls "$share")"
rmdir "$share/$host.txt"
# A share longer than the registry's usual value (300 characters): read
# whole, not cut at a buffer's size.
part=$(printf 'd%.0s' $(seq 100))
long="$tmp/$part/$part/$part"
set_share "$(winpath "$long")"
[ "$(task "$scenario")" = 3 ] || fail "a long share that is not there did not end with 3"
grep -qF "failed to copy to the share: open $(winpath "$tmp/$part"): " "$tmp/stdout" || fail "a long share: $(cat "$tmp/stdout")"
mkdir -p "$long"
[ "$(task "$scenario")" = 0 ] || fail "a long share: $(cat "$tmp/stdout")"
cmp -s "$data/collection.txt" "$long/$host.txt" || fail "a long share got no copy"
set_share "$(winpath "$share")"
[ "$(task "$scenario")" = 0 ] || fail "a run with the share again: $(cat "$tmp/stdout")"
echo "a copy over a folder: 3, recorded, nothing left; a share of 300 characters read whole"

# A computer name that cannot be a file's name on the share (Wine takes the
# name from the registry, where the test sets it): 3, nothing written there.
computer_name() {
  "$wine" reg add 'HKLM\System\CurrentControlSet\Control\ComputerName\ActiveComputerName' /v ComputerName \
    /d "$1" /f >/dev/null 2>&1
}
before=$(ls "$share")
computer_name CON
status=$(task "$scenario")
computer_name "$host"
[ "$status" = 3 ] || fail "a run as the host CON ended with $status"
grep -qF 'failed to copy to the share: the computer name "CON" names a device' "$tmp/stdout" ||
  fail "a run as the host CON: $(cat "$tmp/stdout")"
[ "$(ls "$share")" = "$before" ] || fail "a run as the host CON wrote on the share: $(ls "$share")"
[ "$(task "$scenario")" = 0 ] || fail "a run as $host again: $(cat "$tmp/stdout")"
echo "a computer name that names a device: 3, nothing written on the share"

# A share it cannot reach: 3, collection.txt written.
set_share "$(winpath "$tmp/no such share")"
[ "$(task "$scenario")" = 3 ] || fail "an unreachable share did not end with 3"
wrote_expected "$scenario" || fail "an unreachable share cost collection.txt"
grep -q '^failed to copy to the share: open ' "$tmp/stdout" || fail "an unreachable share: $(cat "$tmp/stdout")"
# A failed run copies nothing: the share keeps the last good file.
set_share "$(winpath "$share")"
cp "$share/$host.txt" "$tmp/last-good.txt"
[ "$(task "$failing")" = 1 ] || fail "a failing run with a share"
cmp -s "$share/$host.txt" "$tmp/last-good.txt" || fail "a failing run changed the share's file"
[ "$(ls "$share")" = "$host.txt" ] || fail "the share holds: $(ls "$share")"
echo "an unreachable share: 3; a failed run: nothing copied"
echo ok
