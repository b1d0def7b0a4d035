#!/usr/bin/env bash
# The Windows Installer package under Wine, in a fresh prefix of its own:
# refused on Windows 7; what stood in the data folder before the first
# install; a silent install with SHARE that gives, at once, collection.txt,
# the share's copy and the run's record; the task's action; a repair that
# brings a deleted task back and takes no SHARE; an upgrade to a higher
# version with one task after it; a refused downgrade; installs and removals
# that fail and roll back; an uninstall that deletes the task and the
# registry key; uninstall.cmd. A registered task is the file Wine writes
# for it, C:\windows\system32\tasks\collection (Wine's schtasks cannot list
# tasks, and its /Run does nothing).
#
#   tests/wine/msi-test.sh WINE EXE_DIR COMMIT_FILE STANDIN SCENARIO FAILING_SCENARIO SCHTASKS HOLD_FILE
#
# EXE_DIR holds the three executables with their linker maps. SCENARIO must
# succeed and FAILING_SCENARIO fail with status 1 (tests/e2e). SCHTASKS is a
# stand-in for a program of System32 (fake_schtasks.cpp): it fails what
# FAKE_SCHTASKS_FAIL names and logs its arguments to FAKE_SCHTASKS_LOG.
# HOLD_FILE (hold_file.cpp) holds a file open without sharing its deletion.
set -euo pipefail
wine=$1 exe_dir=$(cd "$2" && pwd) commit_file=$3 standin=$4
scenario=$(cd "$5" && pwd) failing=$(cd "$6" && pwd) fake_schtasks=$7 hold_file=$8
# Any command that fails where no check expects it says so, with its line:
# no failure ends the test without a word (functions and command
# substitutions too; to standard error, which no substitution captures).
set -o errtrace
trap 'echo "FAILED: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/lib.sh"
new_sandbox "$standin"

# The release's package, version 9.9.9, and a higher one, 9.9.10, whose
# collection.exe differs by bytes appended after the image (it still runs).
python3 "$root/release/release.py" "$exe_dir" "$commit_file" "$tmp/release" 9.9.9 >/dev/null
old_msi=$tmp/release/collection-9.9.9-x64.msi
mkdir "$tmp/next"
cp "$exe_dir/collection-report.exe" "$exe_dir/collection-task.exe" "$tmp/next/"
{ cat "$exe_dir/collection.exe"; printf 'next version'; } >"$tmp/next/collection.exe"
python3 "$root/release/msi.py" "$tmp/next/collection-9.9.10-x64.msi" 9.9.10 "$tmp/next" >/dev/null
new_msi=$tmp/next/collection-9.9.10-x64.msi

export WINEPREFIX=$tmp/prefix
# Ends the prefix's wineserver before the sandbox goes, pass or fail.
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null; rm -rf "${sandboxes[@]}"' EXIT
bash "$here/prefix.sh" "$wine" "$WINEPREFIX" >/dev/null
c=$WINEPREFIX/drive_c
# The stand-in answers where Windows keeps its PowerShell, from the scenario
# a file beside it names (collection-task gives collection.exe an
# environment of its own).
powershell=$c/windows/system32/WindowsPowerShell/v1.0
mkdir -p "$powershell"
cp "$standin" "$powershell/powershell.exe"
answer_from() {
  printf 'FAKE_POWERSHELL_SCENARIO=%s\r\nFAKE_POWERSHELL_DEFAULTS=%s\r\nFAKE_POWERSHELL_LOG=%s\r\n' \
    "$(winpath "$1")" "$(winpath "$defaults")" "$(winpath "$tmp/calls.log")" >"$powershell/fake_powershell.env"
  rm -f "$tmp/calls.log"
}
answer_from "$scenario"
program=$c/Program\ Files/collection
data=$c/ProgramData/collection
task=$c/windows/system32/tasks/collection
msiexec() { local status=0; "$wine" msiexec "$@" /qn >/dev/null 2>&1 || status=$?; echo "$status"; }
# The products registered with Windows: "name version" per line.
registered() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ {name = ""} $1 == "DisplayName" {name = $3} $1 == "DisplayVersion" && name != "" {print name, $3}' |
    grep '^collection ' || true
}
value() {
  "$wine" reg query 'HKLM\Software\collection' /v "$1" /reg:64 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
key_exists() { "$wine" reg query 'HKLM\Software\collection' /reg:64 >/dev/null 2>&1; }
# Whether collection.txt in the data folder is SCENARIO's expected document.
wrote_expected() {
  cmp -s "$data/collection.txt" <(sed "s/@VERSION@/$(cat "$commit_file")/" "$1/expect.collection.txt")
}
# Nothing of the package on the host: no product, no task, no program
# folder, no registry key.
nothing_installed() {
  [ -z "$(registered)" ] || fail "$1: registered: $(registered)"
  [ ! -e "$task" ] || fail "$1: a task is registered"
  [ ! -e "$program" ] || fail "$1: left in the program folder: $(ls "$program")"
  ! key_exists || fail "$1: HKLM\\Software\\collection is left"
}
# The installed task's action, by hand: its command, with %ProgramFiles% as
# Windows expands it for SYSTEM (Wine's task file keeps no action to run).
action() {
  python3 - "$program/collection-task.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
source = open(sys.argv[1], 'rb').read().decode('utf-16').split('\n', 1)[1]
ns = {'t': 'http://schemas.microsoft.com/windows/2004/02/mit/task'}
command = ET.fromstring(source).find('t:Actions/t:Exec/t:Command', ns).text
print(command.strip('"').replace('%ProgramFiles%', 'C:\\Program Files'))
PY
}
run_task() {
  local status=0
  answer_from "$1"
  (cd "$tmp/work" && "$wine" "$(action)" >"$tmp/stdout" 2>/dev/null) || status=$?
  echo "$status"
}

# Windows 7 (what Wine 8 reports by default) is refused by the launch
# condition; from here on, Wine reports Windows 10.
"$wine" winecfg /v win7 >/dev/null 2>&1
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "the package installed on Windows 7"
nothing_installed "refused on Windows 7"
"$wine" winecfg /v win10 >/dev/null 2>&1
echo "refused on Windows 7"

# What stood in the data folder before the first install is not left to
# its owner: a link in the folder's place, or in collection.txt's, is
# never followed (Wine opens a Unix link to a folder as what it leads to,
# where Windows opens a junction as itself; collection-task sees the
# difference and refuses, so under Wine the install fails) and nothing
# behind it changes; a folder holding anything as collection.txt fails the
# install, with nothing installed and nothing inside changed.
mkdir -p "$tmp/elsewhere"
echo 'keep' >"$tmp/elsewhere/planted"
ln -s "$tmp/elsewhere" "$data"
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "installed with a link in place of the data folder"
nothing_installed "a link in place of the data folder"
{ [ "$(ls "$tmp/elsewhere")" = planted ] && [ "$(cat "$tmp/elsewhere/planted")" = keep ]; } ||
  fail "the install changed what a link in place of the data folder leads to: $(ls "$tmp/elsewhere")"
rm "$data"
mkdir -p "$data/collection.txt"
echo 'keep' >"$data/collection.txt/planted"
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "installed over a folder holding a file as collection.txt"
nothing_installed "a folder holding a file as collection.txt"
[ "$(cat "$data/collection.txt/planted")" = keep ] || fail "the install emptied a folder in place of collection.txt"
rm -r "$data/collection.txt"
ln -s "$tmp/elsewhere" "$data/collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "installed over a link to a folder as collection.txt"
nothing_installed "a link to a folder as collection.txt"
[ "$(ls "$tmp/elsewhere")" = planted ] || fail "the install changed what a link as collection.txt leads to"
rm "$data/collection.txt"
mkdir "$data/collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install over an empty folder as collection.txt failed"
wrote_expected "$scenario" || fail "an empty folder as collection.txt: no first run's collection.txt"
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the uninstall after the empty folder failed"
echo "planted before the install: links (never followed) and a folder holding a file refuse the install; an empty folder goes"

# A planted collection.txt another program holds open without sharing its
# deletion: the install goes on, and Windows deletes it at the next restart
# (PendingFileRenameOperations); until then the runs write into it, as the
# holder shares writing (one that did not would make them fail, each with
# its message and record).
rm -f "$data/collection.txt"
echo 'forged' >"$data/collection.txt"
"$wine" "$hold_file" "$(winpath "$data/collection.txt")" "$(winpath "$tmp/ready")" "$(winpath "$tmp/go")" &
held=$!
for _ in $(seq 300); do [ -e "$tmp/ready" ] && break; sleep 0.1; done
[ -e "$tmp/ready" ] || fail "the holder never opened collection.txt"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install over a collection.txt held open failed"
pending=$("$wine" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null |
          tr -d '\r' || true)
touch "$tmp/go"
wait "$held" || true
grep -qi 'ProgramData\\collection\\collection.txt' <<<"$pending" || fail "the held file is not deleted at the restart: $pending"
wrote_expected "$scenario" || fail "the first run did not write into the held file"
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the uninstall after the held file failed"
rm -f "$data/collection.txt"
echo "a planted collection.txt held open: the install goes on"

# Install, silently, with a share, over a read-only collection.txt someone
# put there: at once, collection.txt (the first run's, as SYSTEM, from
# System32's PowerShell), the share's <host>.txt byte for byte, and the
# run's record in the registry.
share="$tmp/drop share"
mkdir -p "$share" "$data"
echo 'forged' >"$data/collection.txt"
chmod a-w "$data/collection.txt"
answer_from "$scenario"
[ "$(msiexec /i "$(winpath "$old_msi")" "SHARE=$(winpath "$share")")" = 0 ] || fail "the install failed"
[ "$(registered)" = "collection 9.9.9" ] || fail "registered after the install: $(registered)"
for f in collection.exe collection-report.exe collection-task.exe $(grep -v '^#' "$root/packaging/files.txt" | xargs -n1 basename); do
  [ -f "$program/$f" ] || fail "not installed: $f"
done
[ ! -e "$program/run-collection.cmd" ] || fail "a command file for the task is installed"
cmp -s "$program/collection-task.exe" "$exe_dir/collection-task.exe" || fail "the installed collection-task.exe is not the release's"
cmp -s "$program/collection-task.xml" "$root/packaging/collection-task.xml" || fail "the installed task definition differs"
[ -f "$task" ] || fail "the install registered no task"
wrote_expected "$scenario" || fail "the install's first run gave no collection.txt"
[ "$(cat "$tmp/calls.log")" = "$(printf 'adapters 1\nuuid\nadapters 2')" ] || fail "the first run's queries: $(cat "$tmp/calls.log")"
host=$("$wine" cmd /c 'echo %COMPUTERNAME%' 2>/dev/null | tr -d '\r')
cmp -s "$data/collection.txt" "$share/$host.txt" || fail "the install's first run gave no copy on the share"
[ "$(ls "$share")" = "$host.txt" ] || fail "the share holds: $(ls "$share")"
[ "$(value Share)" = "$(winpath "$share")" ] || fail "the package kept the share as: $(value Share)"
[ "$(value LastRunStatus)/$(value LastRunCollectionStatus)/$(value LastRunPush)" = "0x0/0x0/copied" ] ||
  fail "the first run's record: $(value LastRunStatus)/$(value LastRunCollectionStatus)/$(value LastRunPush)"
echo "installed: $(registered), task registered; at once collection.txt, the share's $host.txt and the run's record"

# The task's action is the installed collection-task.exe; a failing run's
# status comes through.
[ "$(action)" = 'C:\Program Files\collection\collection-task.exe' ] || fail "the task runs $(action)"
[ "$(run_task "$scenario")" = 0 ] || fail "the task's action failed: $(cat "$tmp/stdout")"
cp "$share/$host.txt" "$tmp/last-good.txt"
[ "$(run_task "$failing")" = 1 ] || fail "a failing run through the task's action did not end with 1"
cmp -s "$share/$host.txt" "$tmp/last-good.txt" || fail "a failing run changed the share's file"
echo "the task's action: collection-task.exe, 0 and 1 passed through"

# A repair brings back a task deleted by hand, keeps collection.txt, and
# takes no SHARE: a standard user may start one. Wine's msiexec has no /f;
# these are the properties /f sets.
"$wine" schtasks /Delete /TN collection /F >/dev/null 2>&1
[ ! -e "$task" ] || fail "the task could not be deleted by hand"
[ "$(run_task "$scenario")" = 0 ] || fail "the run before the repair failed"
cp "$data/collection.txt" "$tmp/before-repair.txt"
[ "$(msiexec /i "$(winpath "$old_msi")" REINSTALL=ALL REINSTALLMODE=amus "SHARE=$(winpath "$tmp/elsewhere")")" = 0 ] ||
  fail "the repair failed"
[ -f "$task" ] || fail "the repair did not bring the task back"
[ "$(value Share)" = "$(winpath "$share")" ] || fail "a repair given SHARE changed the share to $(value Share)"
[ "$(ls "$tmp/elsewhere")" = planted ] || fail "a repair given SHARE copied there"
echo "a repair brought back the deleted task and kept the share it was given at the install"

# Upgrade: one product and one task afterwards, the new collection.exe in
# place, the share read back though not given again, collection.txt the
# new version's first run's.
[ "$(msiexec /i "$(winpath "$new_msi")")" = 0 ] || fail "the upgrade failed"
[ "$(registered)" = "collection 9.9.10" ] || fail "registered after the upgrade: $(registered)"
cmp -s "$program/collection.exe" "$tmp/next/collection.exe" || fail "the upgrade did not replace collection.exe"
[ "$(ls "$c/windows/system32/tasks")" = collection ] || fail "tasks after the upgrade: $(ls "$c/windows/system32/tasks")"
[ "$(value Share)" = "$(winpath "$share")" ] || fail "the upgrade kept the share as: $(value Share)"
wrote_expected "$scenario" || fail "no collection.txt after the upgrade"
[ "$(value LastRunPush)" = copied ] || fail "the upgrade's first run: $(value LastRunPush)"
echo "upgraded: $(registered), one task, the share kept"

# Downgrade: refused (Windows Installer's 1603; Wine hands back its low
# byte), nothing changed.
status=$(msiexec /i "$(winpath "$old_msi")")
[ "$status" != 0 ] || fail "the older package installed over the newer one"
[ "$(registered)" = "collection 9.9.10" ] || fail "registered after the refused downgrade: $(registered)"
[ -f "$task" ] || fail "the refused downgrade deleted the task"
echo "downgrade refused with status $status"

# Packages that fail on purpose, in a deferred action of their own (a test
# package's cmd.exe ending with 1), unless LET_IT_PASS is set:
#   failing OUT VERSION CONDITION SEQUENCE
failing() {
  python3 "$root/release/msi.py" "$1" "$2" "$tmp/next" >/dev/null
  msibuild "$1" \
    -q "INSERT INTO \`CustomAction\` (\`Action\`, \`Type\`, \`Source\`, \`Target\`) VALUES ('ForcedFailure', 3106, 'System64Folder', '\"[System64Folder]cmd.exe\" /d /c exit 1')" \
    -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Condition\`, \`Sequence\`) VALUES ('ForcedFailure', '$3 AND NOT LET_IT_PASS', $4)"
}
# An uninstall that fails after deleting the task puts it back. It fails
# before any file goes: Wine does not restore removed files on a rollback,
# which the task's registration needs.
failing "$tmp/next/failing-removal.msi" 9.9.11 'REMOVE="ALL"' 1750
[ "$(msiexec /i "$(winpath "$tmp/next/failing-removal.msi")")" = 0 ] || fail "the upgrade to the package that fails its removal failed"
[ "$(msiexec /x "$(winpath "$tmp/next/failing-removal.msi")")" != 0 ] || fail "the failing removal succeeded"
[ -f "$task" ] || fail "a removal that failed left no task"
[ -f "$program/collection.exe" ] || fail "a removal that failed left no collection.exe"
echo "a removal that failed after deleting the task left it registered"

# Uninstall: the task, the program folder, the registration and the
# registry key go (the share, the record, a value set by hand);
# collection.txt and so its folder stay.
"$wine" reg add 'HKLM\Software\collection' /v ByHand /d x /reg:64 /f >/dev/null 2>&1
[ "$(msiexec /x "$(winpath "$tmp/next/failing-removal.msi")" LET_IT_PASS=1)" = 0 ] || fail "the uninstall failed"
nothing_installed "after the uninstall"
[ -f "$data/collection.txt" ] || fail "the uninstall removed collection.txt"
echo "uninstalled: no task, no program folder, no registry key; kept: $(ls "$data")"

# An install that fails after registering the task deletes it again. As an
# upgrade, it leaves neither version: the older one is removed first, in a
# transaction of its own.
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install before the failing upgrade failed"
failing "$tmp/next/failing-install.msi" 9.9.12 'NOT REMOVE="ALL"' 6550
[ "$(msiexec /i "$(winpath "$tmp/next/failing-install.msi")")" != 0 ] || fail "the failing upgrade succeeded"
nothing_installed "after an upgrade that failed"
echo "an upgrade that failed after registering the task left no task and neither version"

# A share the rule refuses fails the install, with nothing installed.
# (Wine's msiexec cuts a property at a quote, so a value holding one cannot
# be given here: task-test.sh sets it in the registry.)
[ "$(msiexec /i "$(winpath "$old_msi")" 'SHARE=\\srv\drop & echo x > C:\owned.txt')" != 0 ] ||
  fail "installed with a share holding a redirection"
nothing_installed "a refused share"
[ ! -e "$c/owned.txt" ] || fail "a refused share ran a command"
[ "$(msiexec /i "$(winpath "$old_msi")" 'SHARE=drop')" != 0 ] || fail "installed with a relative share"
nothing_installed "a relative share"
echo "a share the rule refuses fails the install"

# A task deleted by hand: the uninstall still succeeds. Without a
# collection.txt, it takes the empty data folder too.
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the second install failed"
"$wine" schtasks /Delete /TN collection /F >/dev/null 2>&1
rm "$data/collection.txt"
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the uninstall without a task failed"
nothing_installed "after the uninstall without a task"
[ ! -e "$data" ] || fail "the empty data folder stayed: $(ls "$data")"
echo "an uninstall without a task succeeds; without collection.txt it removes the data folder"

# uninstall.cmd, as a deployment tool runs it: whichever version is
# installed goes, silently and without a restart, with its log in
# C:\Windows\Logs; a second run ends with 0. Wine keeps only the low byte of
# a status, so it is read inside Wine, by a command file that runs
# uninstall.cmd with cmd /c.
deploy=$tmp/deploy
mkdir "$deploy"
cp "$root/packaging/uninstall.cmd" "$deploy/"
status_of() {
  printf '@echo off\r\ncmd /c "%s"\r\necho status=%%ERRORLEVEL%%\r\n' "$(winpath "$deploy/$1")" >"$tmp/status.cmd"
  "$wine" cmd /c "$(winpath "$tmp/status.cmd")" >"$tmp/stdout" 2>"$tmp/stderr" || true
  tr -d '\r' <"$tmp/stdout" | sed -n 's/^status=//p'
}
# What a failed uninstall.cmd leaves to go on: its standard error, the
# product code it would have read, the end of its log.
uninstall_evidence() {
  echo "uninstall.cmd's standard error: $(tr -d '\r' <"$tmp/stderr")"
  echo "ProductCode: $(value ProductCode)"
  if [ -f "$logs/collection-uninstall.log" ]; then
    echo "the end of its log:"
    tr -d '\0\r' <"$logs/collection-uninstall.log" | tail -n 25
  else
    echo "no log: msiexec did not run"
  fi
}
logs=$c/windows/logs
[ "$(msiexec /i "$(winpath "$new_msi")")" = 0 ] || fail "the install before uninstall.cmd failed"
status=$(status_of uninstall.cmd)
[ "$status" = 0 ] || fail "uninstall.cmd ended with $status"
[ -z "$(registered)" ] || { uninstall_evidence; fail "after uninstall.cmd: registered: $(registered)"; }
nothing_installed "after uninstall.cmd"
[ -s "$logs/collection-uninstall.log" ] || fail "uninstall.cmd left no log in C:\\Windows\\Logs"
status=$(status_of uninstall.cmd)
[ "$status" = 0 ] || fail "a second uninstall.cmd ended with $status"
echo "uninstall.cmd: removed the product and its task, logged to C:\\Windows\\Logs; a second run ends with 0"

# The package's actions check schtasks' status: with a schtasks that fails
# (the stand-in, loaded as a program of its own in place of Wine's), the
# install fails and leaves nothing, and the removal fails before it removes
# a file. With msiexec.exe the stand-in too, uninstall.cmd asks for a
# silent removal of the product's code, without a restart, logged.
# The stand-ins are loaded in place of Wine's own programs for every process
# (collection-task starts schtasks.exe with an environment of its own, so
# the override is in the registry) and read what to fail from a file.
schtasks=$c/windows/system32/schtasks.exe
mv "$schtasks" "$schtasks.wine"
cp "$fake_schtasks" "$schtasks"
override() { "$wine" reg add 'HKCU\Software\Wine\DllOverrides' /v "$1" /d native /f >/dev/null 2>&1; }
override schtasks.exe
stand_in_fails() { printf 'FAKE_SCHTASKS_FAIL=%s\r\n' "$1" >"$c/windows/system32/fake_schtasks.env"; }
stand_in_fails /Create
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "installed with a task that could not be registered"
nothing_installed "an install whose task could not be registered"
stand_in_fails ""
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install with the stand-in schtasks failed"
stand_in_fails /Delete
[ "$(msiexec /x "$(winpath "$old_msi")")" != 0 ] || fail "removed with a task that could not be deleted"
stand_in_fails ""
[ -f "$program/collection.exe" ] || fail "a removal whose task could not be deleted removed collection.exe"
system_msiexec=$c/windows/system32/msiexec.exe
mv "$system_msiexec" "$system_msiexec.wine"
cp "$fake_schtasks" "$system_msiexec"
override msiexec.exe
printf 'FAKE_SCHTASKS_LOG=%s\r\n' "$(winpath "$tmp/msiexec.log")" >"$c/windows/system32/fake_schtasks.env"
status_of uninstall.cmd >/dev/null
code=$(value ProductCode)
[ "$(tr -d '\r' <"$tmp/msiexec.log")" = "/x $code /qn /norestart /l*v C:\\windows\\Logs\\collection-uninstall.log" ] ||
  fail "uninstall.cmd ran msiexec with: $(cat "$tmp/msiexec.log")"
mv "$system_msiexec.wine" "$system_msiexec"
mv "$schtasks.wine" "$schtasks"
echo "a task that cannot be registered fails the install; one that cannot be deleted fails the removal;"
echo "uninstall.cmd asks msiexec for /x of the product code, /qn /norestart, logged"
echo ok
