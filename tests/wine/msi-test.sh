#!/usr/bin/env bash
# The Windows Installer package under Wine, in a fresh prefix of its own:
# refused on Windows 7; what stood in the data folder before the first
# install; a silent install that registers the daily task; a run through
# the installed wrapper with the stand-in PowerShell and the task's action;
# a repair that brings a deleted task back; an upgrade to a higher version
# with one task after it; a refused downgrade; installs and removals that
# fail and roll back; an uninstall that deletes the task; uninstall.cmd.
# A registered task is the file Wine writes for it,
# C:\windows\system32\tasks\collection (Wine's schtasks cannot list tasks).
#
#   tests/wine/msi-test.sh WINE EXE MAP COMMIT_FILE STANDIN SCENARIO FAILING_SCENARIO SCHTASKS REPORT
#
# SCENARIO must succeed and FAILING_SCENARIO fail with status 1 (tests/e2e).
# SCHTASKS is a stand-in schtasks.exe (fake_schtasks.cpp) that fails what
# FAKE_SCHTASKS_FAIL names: the package's actions must fail with it. REPORT
# is the collection-report.exe the package carries.
set -euo pipefail
wine=$1 exe=$2 map=$3 commit_file=$4 standin=$5
scenario=$(cd "$6" && pwd) failing=$(cd "$7" && pwd) fake_schtasks=$8 report=$9
# Any command that fails where no check expects it says so, with its line:
# no failure ends the test without a word (functions and command
# substitutions too; to standard error, which no substitution captures).
set -o errtrace
trap 'echo "FAILED: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/lib.sh"
new_sandbox "$standin"
# A failure says what failed, then what the last command run through Wine
# printed and which Wine processes are still running.
fail() {
  echo "FAILED: $1"
  local f
  for f in stdout stderr calls.log; do
    if [ -s "$tmp/$f" ]; then echo "--- the last run's $f:"; cat "$tmp/$f"; echo; fi
  done
  echo "--- Wine processes:"
  pgrep -a -f 'wine|\.exe' || echo "(none)"
  exit 1
}

# The release's package, version 9.9.9, and a higher one, 9.9.10, whose
# collection.exe differs by bytes appended after the image (it still runs).
python3 "$root/release/release.py" "$exe" "$report" "$map" "$commit_file" "$tmp/release" 9.9.9 >/dev/null
old_msi=$tmp/release/collection-9.9.9-x64.msi
mkdir "$tmp/next"
{ cat "$exe"; printf 'next version'; } >"$tmp/next/collection.exe"
python3 "$root/release/msi.py" "$tmp/next/collection-9.9.10-x64.msi" 9.9.10 "$tmp/next/collection.exe" "$report" >/dev/null
new_msi=$tmp/next/collection-9.9.10-x64.msi

export WINEPREFIX=$tmp/prefix
# Ends the prefix's wineserver before the sandbox goes, pass or fail.
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null; rm -rf "${sandboxes[@]}"' EXIT
bash "$here/prefix.sh" "$wine" "$WINEPREFIX" >/dev/null
# The stand-in answers where Windows keeps its PowerShell; the one first on
# the caller's search path is a decoy that cannot run at all, so a run that
# reaches it fails.
mkdir -p "$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0"
cp "$standin" "$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"
printf 'MZ: not a program' >"$tmp/bin/powershell.exe"
program=$WINEPREFIX/drive_c/Program\ Files/collection
data=$WINEPREFIX/drive_c/ProgramData/collection
msiexec() { local status=0; "$wine" msiexec "$@" /qn >/dev/null 2>&1 || status=$?; echo "$status"; }
# The products registered with Windows: "name version" per line.
registered() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ {name = ""} $1 == "DisplayName" {name = $3} $1 == "DisplayVersion" && name != "" {print name, $3}' |
    grep '^collection ' || true
}
# Runs a command file through cmd with the stand-in answering from SCENARIO;
# its status is printed, what it printed is in $tmp/stdout and $tmp/stderr.
wrapper() {
  local status=0
  rm -f "$tmp/calls.log"
  with_standin "$1" "$wine" cmd /c "$2" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
  echo "$status"
}
# Whether collection.txt in the data folder is SCENARIO's expected document.
wrote_expected() {
  cmp -s "$data/collection.txt" <(sed "s/@VERSION@/$(cat "$commit_file")/" "$1/expect.collection.txt")
}
# The wrapper's own failure: status 2, nothing printed, the command not run.
#   refused WRAPPER WHY
refused() {
  local status
  status=$(wrapper "$scenario" "$1")
  [ "$status" = 2 ] || fail "$2: the wrapper ended with $status, not 2"
  if [ -s "$tmp/stdout" ] || [ -s "$tmp/stderr" ]; then fail "$2: the wrapper printed $(cat "$tmp/stdout" "$tmp/stderr")"; fi
  [ ! -e "$tmp/calls.log" ] || fail "$2: the wrapper ran the command"
}

task=$WINEPREFIX/drive_c/windows/system32/tasks/collection
# Nothing of the package on the host: no product, no task, no program folder.
nothing_installed() {
  [ -z "$(registered)" ] || fail "$1: registered: $(registered)"
  [ ! -e "$task" ] || fail "$1: a task is registered"
  [ ! -e "$program" ] || fail "$1: left in the program folder: $(ls "$program")"
}

# Windows 7 (what Wine 8 reports by default) is refused by the launch
# condition; from here on, Wine reports Windows 10.
"$wine" winecfg /v win7 >/dev/null 2>&1
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "the package installed on Windows 7"
nothing_installed "refused on Windows 7"
"$wine" winecfg /v win10 >/dev/null 2>&1
echo "refused on Windows 7"

# What stood in the data folder as collection.txt before the first install
# is not left to its owner: an empty folder goes; a folder that holds
# anything, or a link to a folder, makes the install fail with nothing
# installed and nothing changed inside or behind it.
mkdir -p "$data/collection.txt" "$tmp/elsewhere"
echo 'keep' >"$data/collection.txt/planted"
echo 'keep' >"$tmp/elsewhere/planted"
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "installed over a folder holding a file as collection.txt"
nothing_installed "a folder holding a file as collection.txt"
[ "$(cat "$data/collection.txt/planted")" = keep ] || fail "the install emptied a folder in place of collection.txt"
rm -r "$data/collection.txt"
ln -s "$tmp/elsewhere" "$data/collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "installed over a link to a folder as collection.txt"
nothing_installed "a link to a folder as collection.txt"
[ "$(cat "$tmp/elsewhere/planted")" = keep ] || fail "the install changed what a link as collection.txt leads to"
rm "$data/collection.txt"
mkdir "$data/collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install over an empty folder as collection.txt failed"
[ ! -e "$data/collection.txt" ] || fail "an empty folder as collection.txt stayed"
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the uninstall after the empty folder failed"
echo "planted before the install: a folder holding a file and a link to a folder refuse the install; an empty folder goes"

# Install, silently, over a read-only collection.txt someone put there.
mkdir -p "$data"
echo 'forged' >"$data/collection.txt"
chmod a-w "$data/collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install failed"
[ ! -e "$data/collection.txt" ] || fail "a collection.txt there before the install stayed"
[ "$(registered)" = "collection 9.9.9" ] || fail "registered after the install: $(registered)"
for f in collection.exe collection-report.exe $(grep -v '^#' "$root/packaging/files.txt" | xargs -n1 basename); do
  [ -f "$program/$f" ] || fail "not installed: $f"
done
cmp -s "$program/collection.exe" "$tmp/release/collection.exe" || fail "the installed collection.exe is not the release's"
cmp -s "$program/run-collection.cmd" "$root/packaging/run-collection.cmd" || fail "the installed wrapper differs"
cmp -s "$program/collection-task.xml" "$root/packaging/collection-task.xml" || fail "the installed task definition differs"
[ -d "$data" ] || fail "no data folder C:\\ProgramData\\collection"
[ -f "$task" ] || fail "the install registered no task"
echo "installed: $(registered), task registered, the collection.txt there before removed"

# A run through the wrapper writes collection.txt in the data folder with the
# PowerShell of System32, not the decoy first on the caller's search path
# (which collection.exe run directly does take); a failing run's status comes
# through; the wrapper's own failure is 2.
wrapper_path='C:\Program Files\collection\run-collection.cmd'
status=0
with_standin "$scenario" "$wine" "$program/collection.exe" >"$tmp/stdout" 2>/dev/null || status=$?
if [ "$status" != 1 ] || ! grep -q 'fork/exec' "$tmp/stdout"; then fail "the decoy powershell was not in the way: $status"; fi
status=$(wrapper "$scenario" "$wrapper_path")
[ "$status" = 0 ] || fail "the run through the wrapper ended with $status: $(cat "$tmp/stdout")"
[ "$(cat "$tmp/calls.log")" = "$(printf 'adapters 1\nuuid\nadapters 2')" ] ||
  fail "the stand-in in System32 did not answer: $(cat "$tmp/calls.log")"
wrote_expected "$scenario" || fail "collection.txt in the data folder is not the expected document"
[ ! -e "$tmp/work/collection.txt" ] || fail "the wrapper wrote into the caller's folder"
status=$(wrapper "$failing" "$wrapper_path")
[ "$status" = 1 ] || fail "a failing run through the wrapper ended with $status, not 1"
cmp -s "$tmp/stdout" "$failing/expect.stdout" || fail "the failing run's message: $(cat "$tmp/stdout")"
# Called from another command file, the wrapper leaves the caller's
# variables as they were.
printf '@echo off\r\nset "PATH=C:\\caller"\r\ncall "%s"\r\necho %%ERRORLEVEL%% [%%PATH%%] [%%data%%] [%%attributes%%]\r\n' \
  "$wrapper_path" >"$tmp/app/caller.cmd"
[ "$(wrapper "$scenario" "$(winpath "$tmp/app/caller.cmd")")" = 0 ] || fail "the calling command file failed"
[ "$(tr -d '\r' <"$tmp/stdout")" = '0 [C:\caller] [] []' ] || fail "the wrapper changed its caller's variables: $(cat "$tmp/stdout")"
cp "$root/packaging/run-collection.cmd" "$tmp/app/"
refused "$(winpath "$tmp/app/run-collection.cmd")" "without collection.exe beside it"
mv "$data" "$data.away"
refused "$wrapper_path" "without its data folder"
# A link in place of the data folder (Wine shows a Unix symbolic link to a
# folder as a reparse point, as Windows shows a junction): nothing is written
# where it leads.
ln -s "$data.away" "$data"
rm "$data.away/collection.txt"
refused "$wrapper_path" "with a link in place of its data folder"
[ ! -e "$data.away/collection.txt" ] || fail "the wrapper wrote through a link in place of its data folder"
rm "$data"
mv "$data.away" "$data"
# The folder swapped for a link between the wrapper's first check and its
# move into the folder: a copy of the installed wrapper waits there until
# the swap is made, and its second check refuses the link.
swapped=$program/run-swapped.cmd
python3 - "$program/run-collection.cmd" "$swapped" <<'EOF'
import sys
text = open(sys.argv[1], newline='').read()
move = 'cd /d "%data%"\r\n'
pause = 'echo ready>"%SWAP_READY%"\r\n:wait\r\nif not exist "%SWAP_GO%" goto wait\r\n'
assert text.count(move) == 1, 'the wrapper moves into the data folder once'
open(sys.argv[2], 'w', newline='').write(text.replace(move, pause + move))
EOF
rm -f "$data/collection.txt" "$tmp/ready" "$tmp/go"
SWAP_READY=$(winpath "$tmp/ready") SWAP_GO=$(winpath "$tmp/go") wrapper "$scenario" "$(winpath "$swapped")" \
  >"$tmp/swap.status" &
swap_run=$!
for _ in $(seq 600); do [ -e "$tmp/ready" ] && break; sleep 0.1; done
[ -e "$tmp/ready" ] || fail "the paused wrapper never reached its move"
mv "$data" "$data.away"
ln -s "$data.away" "$data"
touch "$tmp/go"
wait "$swap_run" || true
[ "$(cat "$tmp/swap.status")" = 2 ] || fail "a folder swapped for a link after the first check: the wrapper ended with $(cat "$tmp/swap.status"), not 2"
[ ! -e "$data.away/collection.txt" ] || fail "the wrapper wrote through a link swapped in after its first check"
rm "$data" "$swapped"
mv "$data.away" "$data"
[ "$(wrapper "$scenario" "$wrapper_path")" = 0 ] || fail "the run through the wrapper failed after the checks"
echo "wrapper: 0 and 1 passed through, 2 for its own failures (no collection.exe, no data folder, a link in its"
echo "place, before or after its move there); collection.txt written in the data folder by System32's powershell;"
echo "the caller's variables kept"

# The task's action, by hand: its command, with %ProgramFiles% as Windows
# expands it for SYSTEM (Wine's task file keeps no action to run).
action=$(python3 - "$program/collection-task.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
source = open(sys.argv[1], 'rb').read().decode('utf-16').split('\n', 1)[1]
ns = {'t': 'http://schemas.microsoft.com/windows/2004/02/mit/task'}
command = ET.fromstring(source).find('t:Actions/t:Exec/t:Command', ns).text
print(command.strip('"').replace('%ProgramFiles%', 'C:\\Program Files'))
PY
)
[ "$action" = "$wrapper_path" ] || fail "the task runs $action, not the installed wrapper"
rm -f "$data/collection.txt"
status=$(wrapper "$scenario" "$action")
[ "$status" = 0 ] || fail "the task's action ($action) ended with $status: $(cat "$tmp/stdout")"
wrote_expected "$scenario" || fail "the task's action did not write collection.txt in the data folder"
echo "the task's action wrote collection.txt"

# A repair brings back a task deleted by hand, and keeps collection.txt.
# Wine's msiexec has no /f; these are the properties /f sets.
"$wine" schtasks /Delete /TN collection /F >/dev/null 2>&1
[ ! -e "$task" ] || fail "the task could not be deleted by hand"
[ "$(msiexec /i "$(winpath "$old_msi")" REINSTALL=ALL REINSTALLMODE=omus)" = 0 ] || fail "the repair failed"
[ -f "$task" ] || fail "the repair did not bring the task back"
wrote_expected "$scenario" || fail "the repair changed collection.txt"
echo "a repair brought back the deleted task"

# Upgrade: one product and one task afterwards, the new collection.exe in
# place, and the task's action its wrapper. The upgrade clears what stood
# as collection.txt, as the first install does: the folder of an older
# version may have let users put it there.
[ "$(msiexec /i "$(winpath "$new_msi")")" = 0 ] || fail "the upgrade failed"
[ "$(registered)" = "collection 9.9.10" ] || fail "registered after the upgrade: $(registered)"
cmp -s "$program/collection.exe" "$tmp/next/collection.exe" || fail "the upgrade did not replace collection.exe"
[ "$(ls "$WINEPREFIX/drive_c/windows/system32/tasks")" = collection ] ||
  fail "tasks after the upgrade: $(ls "$WINEPREFIX/drive_c/windows/system32/tasks")"
[ -f "$program/run-collection.cmd" ] || fail "no wrapper for the task after the upgrade"
[ ! -e "$data/collection.txt" ] || fail "the upgrade kept the collection.txt it found"
[ "$(wrapper "$scenario" "$action")" = 0 ] || fail "the task's action failed after the upgrade"
echo "upgraded: $(registered), one task"

# Downgrade: refused (Windows Installer's 1603; Wine hands back its low
# byte), nothing changed.
status=$(msiexec /i "$(winpath "$old_msi")")
[ "$status" != 0 ] || fail "the older package installed over the newer one"
[ "$(registered)" = "collection 9.9.10" ] || fail "registered after the refused downgrade: $(registered)"
cmp -s "$program/collection.exe" "$tmp/next/collection.exe" || fail "the refused downgrade changed collection.exe"
[ -f "$task" ] || fail "the refused downgrade deleted the task"
echo "downgrade refused with status $status"

# Packages that fail on purpose, in a deferred action of their own after
# the task's (cmd.exe ending with 1), unless LET_IT_PASS is set:
#   failing OUT VERSION CONDITION SEQUENCE
failing() {
  python3 "$root/release/msi.py" "$1" "$2" "$tmp/next/collection.exe" "$report" >/dev/null
  msibuild "$1" \
    -q "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('ForcedFailure', 3106, 'System64Folder', '\"[System64Folder]cmd.exe\" /d /c exit 1')" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('ForcedFailure', '$3 AND NOT LET_IT_PASS', $4)"
}
# An uninstall that fails after deleting the task puts it back. It fails
# before any file goes: Wine does not restore removed files on a rollback,
# which the task's registration needs.
failing "$tmp/next/failing-removal.msi" 9.9.11 'REMOVE="ALL"' 1750
[ "$(msiexec /i "$(winpath "$tmp/next/failing-removal.msi")")" = 0 ] || fail "the upgrade to the package that fails its removal failed"
[ -f "$task" ] || fail "no task after the upgrade to 9.9.11"
[ "$(msiexec /x "$(winpath "$tmp/next/failing-removal.msi")")" != 0 ] || fail "the failing removal succeeded"
[ -f "$task" ] || fail "a removal that failed left no task"
[ -f "$program/collection.exe" ] || fail "a removal that failed left no collection.exe"
echo "a removal that failed after deleting the task left it registered"

# Uninstall: the task, the program folder and the registration go,
# collection.txt and so its folder stay.
[ "$(wrapper "$scenario" "$action")" = 0 ] || fail "the run before the uninstall failed"
[ "$(msiexec /x "$(winpath "$tmp/next/failing-removal.msi")" LET_IT_PASS=1)" = 0 ] || fail "the uninstall failed"
nothing_installed "after the uninstall"
[ -f "$data/collection.txt" ] || fail "the uninstall removed collection.txt"
echo "uninstalled: no task, no program folder; kept: $(ls "$data")"

# An install that fails after registering the task deletes it again. As an
# upgrade, it leaves neither version: the older one is removed first, in a
# transaction of its own.
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install before the failing upgrade failed"
[ "$(wrapper "$scenario" "$action")" = 0 ] || fail "the run before the failing upgrade failed"
failing "$tmp/next/failing-install.msi" 9.9.12 'NOT REMOVE="ALL"' 6550
[ "$(msiexec /i "$(winpath "$tmp/next/failing-install.msi")")" != 0 ] || fail "the failing upgrade succeeded"
nothing_installed "after an upgrade that failed"
[ -f "$data/collection.txt" ] || fail "an upgrade that failed removed collection.txt"
echo "an upgrade that failed after registering the task left no task and neither version, and collection.txt as it was"

# A task deleted by hand: the uninstall still succeeds. Without a
# collection.txt, it takes the empty data folder too.
rm "$data/collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the second install failed"
"$wine" schtasks /Delete /TN collection /F >/dev/null 2>&1
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the uninstall without a task failed"
nothing_installed "after the uninstall without a task"
[ ! -e "$data" ] || fail "the empty data folder stayed"
echo "an uninstall without a task succeeds; without collection.txt it removes the data folder"

# uninstall.cmd, as a deployment tool runs it: whichever version is
# installed goes, with its log in C:\Windows\Logs; a second run ends with 0.
# Wine keeps only the low byte of a status, so it is read inside Wine, by a
# command file that runs uninstall.cmd with cmd /c.
deploy=$tmp/deploy
mkdir "$deploy"
cp "$root/packaging/uninstall.cmd" "$deploy/"
status_of() {
  printf '@echo off\r\ncmd /c "%s"\r\necho status=%%ERRORLEVEL%%\r\n' "$(winpath "$deploy/$1")" >"$tmp/status.cmd"
  local wine_status=0
  "$wine" cmd /c "$(winpath "$tmp/status.cmd")" >"$tmp/stdout" 2>"$tmp/stderr" || wine_status=$?
  echo "wine ended with $wine_status" >>"$tmp/stderr"
  tr -d '\r' <"$tmp/stdout" | sed -n 's/^status=//p'
}
logs=$WINEPREFIX/drive_c/windows/logs
[ "$(msiexec /i "$(winpath "$new_msi")")" = 0 ] || fail "the install before uninstall.cmd failed"
status=$(status_of uninstall.cmd)
[ "$status" = 0 ] || fail "uninstall.cmd ended with $status"
nothing_installed "after uninstall.cmd"
[ -s "$logs/collection-uninstall.log" ] || fail "uninstall.cmd left no log in C:\\Windows\\Logs"
status=$(status_of uninstall.cmd)
[ "$status" = 0 ] || fail "a second uninstall.cmd ended with $status"
echo "uninstall.cmd: removed the product and its task, logged to C:\\Windows\\Logs; a second run ends with 0"

# The drop share: given as SHARE at install, kept in the registry, read
# back by an upgrade that does not give it; a run that succeeds copies
# collection.txt there as <COMPUTERNAME>.txt, byte for byte, leaving no
# other file; a failed run copies nothing; a share it cannot write to gives
# the wrapper's 3 and keeps collection.txt. A local folder with a blank in
# its name stands in for the share.
share="$tmp/drop share"
mkdir "$share"
saved_share() {
  "$wine" reg query 'HKLM\Software\collection' /v Share /reg:64 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Share *REG_SZ *//p'
}
host=$("$wine" cmd /c 'echo %COMPUTERNAME%' 2>/dev/null | tr -d '\r')
[ -n "$host" ] || fail "no COMPUTERNAME under Wine"
rm -f "$data/collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")" "SHARE=$(winpath "$share")")" = 0 ] || fail "the install with SHARE failed"
[ "$(saved_share)" = "$(winpath "$share")" ] || fail "the package kept the share as: $(saved_share)"
[ "$(wrapper "$scenario" "$action")" = 0 ] || fail "a run with a share ended with $(wrapper "$scenario" "$action")"
cmp -s "$data/collection.txt" "$share/$host.txt" || fail "the share's $host.txt is not collection.txt"
[ "$(ls "$share")" = "$host.txt" ] || fail "the share holds: $(ls "$share")"
# The installed collection-report lists the host from the share.
status=0
"$wine" "$program/collection-report.exe" "$(winpath "$share")" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
[ "$status" = 0 ] || fail "collection-report on the share ended with $status: $(cat "$tmp/stdout" "$tmp/stderr")"
[ "$(tr -d '\r' <"$tmp/stdout")" = "1 host, 0 findings" ] || fail "collection-report on the share: $(cat "$tmp/stdout")"
cp "$share/$host.txt" "$tmp/last-good.txt"
status=$(wrapper "$failing" "$action")
[ "$status" = 1 ] || fail "a failing run with a share ended with $status"
cmp -s "$share/$host.txt" "$tmp/last-good.txt" || fail "a failing run changed the share's file"
[ "$(msiexec /i "$(winpath "$new_msi")")" = 0 ] || fail "the upgrade without SHARE failed"
[ "$(saved_share)" = "$(winpath "$share")" ] || fail "the upgrade kept the share as: $(saved_share)"
rm "$share/$host.txt"
[ "$(wrapper "$scenario" "$action")" = 0 ] || fail "a run with a share after the upgrade failed"
cmp -s "$data/collection.txt" "$share/$host.txt" || fail "after the upgrade, the share's file is not collection.txt"
"$wine" reg add 'HKLM\Software\collection' /v Share /d "$(winpath "$tmp/no such share")" /reg:64 /f >/dev/null 2>&1
status=$(wrapper "$scenario" "$action")
[ "$status" = 3 ] || fail "a run with a share it cannot reach ended with $status, not 3"
wrote_expected "$scenario" || fail "a share it cannot reach cost collection.txt"
[ "$(msiexec /x "$(winpath "$new_msi")")" = 0 ] || fail "the uninstall after the share failed"
[ -z "$(saved_share)" ] || fail "the uninstall left the share: $(saved_share)"
[ "$(ls "$share")" = "$host.txt" ] || fail "the share holds: $(ls "$share")"
echo "drop share: kept by the package and its upgrade, a copy after a good run (which the installed collection-report"
echo "reads), none after a failed one, 3 when unreachable"

# The package's actions check schtasks' status: with a schtasks that fails
# (the stand-in, loaded as a program of its own in place of Wine's), the
# install fails and leaves nothing, and the removal fails before it removes
# a file. (Wine does not put back the product's registration when a removal
# rolls back, so that is not checked.)
schtasks=$WINEPREFIX/drive_c/windows/system32/schtasks.exe
mv "$schtasks" "$schtasks.wine"
cp "$fake_schtasks" "$schtasks"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}schtasks.exe=n"
[ "$(FAKE_SCHTASKS_FAIL=/Create msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "installed with a task that could not be registered"
nothing_installed "an install whose task could not be registered"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install with the stand-in schtasks failed"
[ "$(FAKE_SCHTASKS_FAIL=/Delete msiexec /x "$(winpath "$old_msi")")" != 0 ] || fail "removed with a task that could not be deleted"
[ -f "$program/collection.exe" ] || fail "a removal whose task could not be deleted removed collection.exe"
mv "$schtasks.wine" "$schtasks"
echo "a task that cannot be registered fails the install; one that cannot be deleted fails the removal"
echo ok
