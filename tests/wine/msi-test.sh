#!/usr/bin/env bash
# The Windows Installer package under Wine, in a fresh prefix of its own:
# refused on Windows 7; what stood at the data folder before the first
# install (moved aside as itself, or the install fails, nothing deleted); a
# silent install with SHARE that runs nothing itself and returns at once;
# the task's action, which makes collection.txt, the share's copy and the
# run's record; a repair that brings a deleted task back, keeps
# collection.txt and takes no SHARE; an upgrade to a higher version with one
# task after it and collection.txt as it was; one over a data folder that is
# not the package's; a refused downgrade; installs and removals that fail
# and roll back; an uninstall that deletes the task and the registry key;
# uninstall.cmd. A registered task is the file Wine writes for it,
# C:\windows\system32\tasks\collection (Wine's schtasks cannot list tasks,
# and its /Run does nothing, nor does Wine start a task by its triggers).
#
#   tests/wine/msi-test.sh WINE EXE_DIR COMMIT_FILE STANDIN SCENARIO FAILING_SCENARIO SCHTASKS HOLD_FILE TASK HOLD_FOLDER
#
# EXE_DIR holds collection.exe and collection-report.exe; TASK is the
# collection-task.exe the package carries here: the product's, with the one
# call Wine cannot answer (a security descriptor) read back by a double
# (wine_security.cpp). SCENARIO must succeed and FAILING_SCENARIO fail with
# status 1 (tests/e2e). SCHTASKS is a stand-in for a program of System32
# (fake_schtasks.cpp): it fails what FAKE_SCHTASKS_FAIL names and logs its
# arguments to FAKE_SCHTASKS_LOG. HOLD_FILE (hold_file.cpp) holds a file or
# folder open without sharing its deletion, and may forge the file it holds;
# HOLD_FOLDER (hold_folder.cpp) holds a folder with the rights a user who
# made it keeps, and uses them when told.
set -euo pipefail
wine=$1 exe_dir=$(cd "$2" && pwd) commit_file=$3 standin=$4
scenario=$(cd "$5" && pwd) failing=$(cd "$6" && pwd) fake_schtasks=$7 hold_file=$8 task_exe=$9 hold_folder=${10}
# Any command that fails where no check expects it says so, with its line:
# no failure ends the test without a word (functions and command
# substitutions too; to standard error, which no substitution captures).
set -o errtrace
trap 'echo "FAILED: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/lib.sh"
new_sandbox "$standin"

# The package, version 9.9.9, and a higher one, 9.9.10, whose
# collection.exe differs by bytes appended after the image (it still runs).
mkdir "$tmp/exes" "$tmp/release" "$tmp/next"
cp "$exe_dir/collection.exe" "$exe_dir/collection-report.exe" "$task_exe" "$tmp/exes/"
python3 "$root/release/msi.py" "$tmp/release/collection-9.9.9-x64.msi" 9.9.9 "$tmp/exes" >/dev/null
old_msi=$tmp/release/collection-9.9.9-x64.msi
cp "$tmp/exes/collection-report.exe" "$tmp/exes/collection-task.exe" "$tmp/next/"
{ cat "$tmp/exes/collection.exe"; printf 'next version'; } >"$tmp/next/collection.exe"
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
value() { machine_value "$1"; }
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
  local status attempt
  answer_from "$1"
  for attempt in 1 2; do
    status=0
    (cd "$tmp/work" && "$wine" "$(action)" >"$tmp/stdout" 2>/dev/null) || status=$?
    never_started "$status" || break
    echo "msi-test.sh: Wine did not start collection.exe (attempt $attempt)" >&2
  done
  echo "$status"
}

# Windows 7 (what Wine 8 reports by default) is refused by the launch
# condition; from here on, Wine reports Windows 10.
"$wine" winecfg /v win7 >/dev/null 2>&1
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "the package installed on Windows 7"
nothing_installed "refused on Windows 7"
"$wine" winecfg /v win10 >/dev/null 2>&1
echo "refused on Windows 7"

# What stood at the data folder before the first install, which the package
# did not make, is moved aside as itself, to collection.<32 hex>.moved
# beside it, with all it holds; the package's folder is made in its place.
# Nothing is deleted and nothing behind a link changes.
moved() { find "$c/ProgramData" -maxdepth 1 -name 'collection.*.moved' | sort; }
one_moved() {
  local found
  found=$(moved)
  # Its failure to standard error: its caller captures standard output.
  { [ "$(wc -l <<<"$found")" = 1 ] && [ -n "$found" ]; } || fail "$1: moved aside: [${found}]" >&2
  [[ "$(basename "$found")" =~ ^collection\.[0-9a-f]{32}\.moved$ ]] || fail "$1: moved aside as $found" >&2
  echo "$found"
}
clear_moved() { moved | while read -r m; do rm -rf "$m"; done; }
# A link in the folder's place: Wine opens a Unix link to a folder as what
# it leads to, where Windows opens a junction as itself; collection-task sees
# the difference and refuses to move what it cannot hold as itself, so
# under Wine the install fails, and nothing behind the link changes.
mkdir -p "$tmp/elsewhere"
echo 'keep' >"$tmp/elsewhere/planted"
ln -s "$tmp/elsewhere" "$data"
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "installed with a link in place of the data folder"
nothing_installed "a link in place of the data folder"
{ [ "$(ls "$tmp/elsewhere")" = planted ] && [ "$(cat "$tmp/elsewhere/planted")" = keep ]; } ||
  fail "the install changed what a link in place of the data folder leads to: $(ls "$tmp/elsewhere")"
{ [ -L "$data" ] && [ -z "$(moved)" ]; } || fail "the link in place of the data folder was moved or removed"
rm "$data"
# A planted folder, held open by the user who made it with the right to
# change its ACL and to add files, shared for everything: the install
# succeeds and runs nothing (a stand-in PowerShell that never answers does
# not hold it); the folder goes aside whole; the handle kept to it then
# reaches only the folder moved aside.
mkdir -p "$data/sub" "$data/collection.txt.d"
echo 'planted' >"$data/version.dll"
echo 'forged' >"$data/collection.txt"
ln -s "$tmp/elsewhere" "$data/sub/link"
cp -r "$scenario" "$tmp/hang"
echo 600000 >"$tmp/hang/adapters.sleep.ms"
answer_from "$tmp/hang"
"$wine" "$hold_folder" "$(winpath "$data")" "$(winpath "$tmp/ready")" "$(winpath "$tmp/go")" &
held=$!
for _ in $(seq 300); do [ -e "$tmp/ready" ] && break; sleep 0.1; done
[ -e "$tmp/ready" ] || fail "the holder never opened the planted folder"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install over a planted folder held open failed"
[ ! -e "$tmp/calls.log" ] || fail "the install ran collection: $(cat "$tmp/calls.log")"
mode=$(stat -c %a "$data")
touch "$tmp/go"
status=0
wait "$held" || status=$?
[ "$status" = 0 ] || fail "the kept handle could not be used on what it holds (status $status)"
aside=$(one_moved "a planted folder held open")
{ [ "$(cat "$aside/version.dll")/$(cat "$aside/collection.txt")" = planted/forged ] && [ -d "$aside/collection.txt.d" ] &&
  [ -L "$aside/sub/link" ]; } || fail "the folder moved aside is not what was planted: $(ls -R "$aside")"
[ -e "$aside/through-the-handle" ] || fail "the kept handle's file is not in the folder moved aside"
prepared=$(value LastPrepareMessage)
{ grep -qF "Moved a folder the package did not make (it " <<<"$prepared" &&
  grep -qF " to C:\\ProgramData\\$(basename "$aside"). Made the folder C:\\ProgramData\\collection." <<<"$prepared"; } ||
  fail "the preparation's record does not say where the folder went: $prepared"
[ -z "$(ls -A "$data")" ] || fail "the data folder holds: $(ls -A "$data")"
[ "$(stat -c %a "$data")" = "$mode" ] || fail "the kept handle's ACL reached the data folder: mode $(stat -c %a "$data")"
[ "$(ls "$tmp/elsewhere")" = planted ] || fail "the install changed what a planted link leads to"
[ -f "$task" ] || fail "the install registered no task"
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the uninstall after the planted folder failed"
clear_moved
echo "a planted folder held open with its ACL and add-file rights: moved aside whole, the install runs nothing;"
echo "  the kept handle reaches only the folder moved aside"

# A planted folder held open without sharing its deletion cannot be moved:
# the install fails, and nothing of it is deleted. A file in the folder's
# place is moved aside as itself.
mkdir -p "$data"
echo 'planted' >"$data/version.dll"
rm -f "$tmp/ready" "$tmp/go"
"$wine" "$hold_file" "$(winpath "$data")" "$(winpath "$tmp/ready")" "$(winpath "$tmp/go")" &
held=$!
for _ in $(seq 300); do [ -e "$tmp/ready" ] && break; sleep 0.1; done
[ -e "$tmp/ready" ] || fail "the holder never opened the planted folder"
[ "$(msiexec /i "$(winpath "$old_msi")")" != 0 ] || fail "installed over a planted folder held without delete sharing"
touch "$tmp/go"
wait "$held" || true
nothing_installed "a planted folder held without delete sharing"
{ [ "$(cat "$data/version.dll")" = planted ] && [ -z "$(moved)" ]; } || fail "the refused install changed the planted folder"
rm -r "$data"
echo 'a file' >"$data"
[ "$(msiexec /i "$(winpath "$old_msi")")" = 0 ] || fail "the install over a file in place of the data folder failed"
aside=$(one_moved "a file in place of the data folder")
{ [ "$(cat "$aside")" = 'a file' ] && [ -d "$data" ]; } || fail "the file in place of the data folder was not moved aside"
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the uninstall after the file failed"
clear_moved
echo "a planted folder held without delete sharing fails the install, nothing deleted; a file goes aside"

# A planted collection.txt its planter holds open and forges (its bytes put
# back whenever they change), in a planted folder: the folder goes aside
# with it, so no run writes into it and the share never gets its bytes.
mkdir -p "$data"
printf '{"forged": true}' >"$tmp/forged"
cp "$tmp/forged" "$data/collection.txt"
rm -f "$tmp/ready" "$tmp/go"
"$wine" "$hold_file" "$(winpath "$data/collection.txt")" "$(winpath "$tmp/ready")" "$(winpath "$tmp/go")" \
  "$(winpath "$tmp/forged")" &
held=$!
for _ in $(seq 300); do [ -e "$tmp/ready" ] && break; sleep 0.1; done
[ -e "$tmp/ready" ] || fail "the forger never opened collection.txt"
share="$tmp/drop share"
mkdir -p "$share"
[ "$(msiexec /i "$(winpath "$old_msi")" "SHARE=$(winpath "$share")")" = 0 ] || fail "the install over a forged collection.txt failed"
aside=$(one_moved "a forged collection.txt held open")
for run in 1 2; do
  [ "$(run_task "$scenario")" = 0 ] || fail "run $run after the forged collection.txt: $(cat "$tmp/stdout")"
done
touch "$tmp/go"
wait "$held" || true
host=$("$wine" cmd /c 'echo %COMPUTERNAME%' 2>/dev/null | tr -d '\r')
wrote_expected "$scenario" || fail "the runs did not write their own collection.txt"
cmp -s "$data/collection.txt" "$share/$host.txt" || fail "the share's $host.txt is not the run's: $(cat "$share/$host.txt")"
cmp -s "$aside/collection.txt" "$tmp/forged" || fail "the forged file moved aside changed"
[ "$(msiexec /x "$(winpath "$old_msi")")" = 0 ] || fail "the uninstall after the forged file failed"
rm -rf "$data" "$share"
clear_moved
echo "a planted collection.txt held open and forged: moved aside with its folder; the share has the run's own"

# Install, silently, with a share: it returns without a run (the task's
# registration trigger makes the first, which Wine does not start); the
# task's action then gives collection.txt (as SYSTEM, from System32's
# PowerShell), the share's <host>.txt byte for byte, and the run's record in
# the registry.
share="$tmp/drop share"
mkdir -p "$share"
answer_from "$scenario"
[ "$(msiexec /i "$(winpath "$old_msi")" "SHARE=$(winpath "$share")")" = 0 ] || fail "the install failed"
[ "$(registered)" = "collection 9.9.9" ] || fail "registered after the install: $(registered)"
for f in collection.exe collection-report.exe collection-task.exe $(grep -v '^#' "$root/packaging/files.txt" | xargs -n1 basename); do
  [ -f "$program/$f" ] || fail "not installed: $f"
done
[ ! -e "$program/run-collection.cmd" ] || fail "a command file for the task is installed"
cmp -s "$program/collection-task.exe" "$tmp/exes/collection-task.exe" || fail "the installed collection-task.exe is not the package's"
cmp -s "$program/collection-task.xml" "$root/packaging/collection-task.xml" || fail "the installed task definition differs"
[ -f "$task" ] || fail "the install registered no task"
{ [ ! -e "$tmp/calls.log" ] && [ -z "$(ls -A "$data")" ]; } || fail "the install ran collection"
[ "$(value Share)" = "$(winpath "$share")" ] || fail "the package kept the share as: $(value Share)"
[ "$(run_task "$scenario")" = 0 ] || fail "the first run failed: $(cat "$tmp/stdout")"
wrote_expected "$scenario" || fail "the first run gave no collection.txt"
[ "$(cat "$tmp/calls.log")" = "$(printf 'adapters 1\nuuid\nadapters 2')" ] || fail "the first run's queries: $(cat "$tmp/calls.log")"
cmp -s "$data/collection.txt" "$share/$host.txt" || fail "the first run gave no copy on the share"
[ "$(ls "$share")" = "$host.txt" ] || fail "the share holds: $(ls "$share")"
[ "$(ls -A "$data")" = collection.txt ] || fail "the run left in the data folder: $(ls -A "$data")"
[ "$(value LastRunStatus)/$(value LastRunCollectionStatus)/$(value LastRunPush)" = "0x0/0x0/copied" ] ||
  fail "the first run's record: $(value LastRunStatus)/$(value LastRunCollectionStatus)/$(value LastRunPush)"
echo "installed: $(registered), task registered, nothing run; the first run: collection.txt, the share's $host.txt, the record"

# The task's action is the installed collection-task.exe; a failing run's
# status comes through.
[ "$(action)" = 'C:\Program Files\collection\collection-task.exe' ] || fail "the task runs $(action)"
[ "$(run_task "$scenario")" = 0 ] || fail "the task's action failed: $(cat "$tmp/stdout")"
cp "$share/$host.txt" "$tmp/last-good.txt"
[ "$(run_task "$failing")" = 1 ] || fail "a failing run through the task's action did not end with 1"
cmp -s "$share/$host.txt" "$tmp/last-good.txt" || fail "a failing run changed the share's file"
echo "the task's action: collection-task.exe, 0 and 1 passed through"

# A repair brings back a task deleted by hand, keeps collection.txt byte for
# byte, and takes no SHARE (a repair may be started by others than whoever
# installed). Wine's msiexec has no /f; these are the properties /f sets.
"$wine" schtasks /Delete /TN collection /F >/dev/null 2>&1
[ ! -e "$task" ] || fail "the task could not be deleted by hand"
[ "$(run_task "$scenario")" = 0 ] || fail "the run before the repair failed"
cp "$data/collection.txt" "$tmp/before-repair.txt"
[ "$(msiexec /i "$(winpath "$old_msi")" REINSTALL=ALL REINSTALLMODE=amus "SHARE=$(winpath "$tmp/elsewhere")")" = 0 ] ||
  fail "the repair failed"
[ -f "$task" ] || fail "the repair did not bring the task back"
cmp -s "$data/collection.txt" "$tmp/before-repair.txt" || fail "the repair changed collection.txt"
[ -z "$(moved)" ] || fail "the repair moved the package's own folder aside"
[ "$(value Share)" = "$(winpath "$share")" ] || fail "a repair given SHARE changed the share to $(value Share)"
[ "$(ls "$tmp/elsewhere")" = planted ] || fail "a repair given SHARE copied there"
echo "a repair brought back the deleted task, kept collection.txt and the share it was given at the install"

# Upgrade: one product and one task afterwards, the new collection.exe in
# place, the share read back though not given again, collection.txt as it
# was, byte for byte: an upgrade runs nothing and removes no record.
[ "$(msiexec /i "$(winpath "$new_msi")")" = 0 ] || fail "the upgrade failed"
[ "$(registered)" = "collection 9.9.10" ] || fail "registered after the upgrade: $(registered)"
cmp -s "$program/collection.exe" "$tmp/next/collection.exe" || fail "the upgrade did not replace collection.exe"
[ "$(ls "$c/windows/system32/tasks")" = collection ] || fail "tasks after the upgrade: $(ls "$c/windows/system32/tasks")"
[ "$(value Share)" = "$(winpath "$share")" ] || fail "the upgrade kept the share as: $(value Share)"
cmp -s "$data/collection.txt" "$tmp/before-repair.txt" || fail "the upgrade changed collection.txt"
[ -z "$(moved)" ] || fail "the upgrade moved the package's own folder aside"
echo "upgraded: $(registered), one task, the share and collection.txt kept"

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
# That package is first an upgrade over a data folder that is no longer the
# package's (opened to everyone: Wine reads the mode back as an ACL that
# lets Everyone read): it goes aside with its collection.txt, and the
# package's is made in its place.
failing "$tmp/next/failing-removal.msi" 9.9.11 'REMOVE="ALL"' 1750
chmod 755 "$data"
[ "$(msiexec /i "$(winpath "$tmp/next/failing-removal.msi")")" = 0 ] || fail "the upgrade to the package that fails its removal failed"
aside=$(one_moved "an upgrade over a data folder that is not the package's")
{ cmp -s "$aside/collection.txt" "$tmp/before-repair.txt" && [ -z "$(ls -A "$data")" ]; } ||
  fail "the upgrade over a folder that is not the package's: moved $(ls -A "$aside"), kept $(ls -A "$data")"
clear_moved
echo "an upgrade over a data folder that is not the package's moved it aside whole"
[ "$(run_task "$scenario")" = 0 ] || fail "the run after the upgrade failed: $(cat "$tmp/stdout")"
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
cp "$data/collection.txt" "$tmp/before-refused.txt"
[ "$(msiexec /i "$(winpath "$old_msi")" 'SHARE=\\srv\drop & echo x > C:\owned.txt')" != 0 ] ||
  fail "installed with a share holding a redirection"
nothing_installed "a refused share"
[ ! -e "$c/owned.txt" ] || fail "a refused share ran a command"
[ "$(msiexec /i "$(winpath "$old_msi")" 'SHARE=drop')" != 0 ] || fail "installed with a relative share"
nothing_installed "a relative share"
# The record as it was: the refused installs kept the package's folder and
# its collection.txt, and moved nothing aside.
{ cmp -s "$data/collection.txt" "$tmp/before-refused.txt" && [ -z "$(moved)" ]; } ||
  fail "a refused install changed the data folder: $(ls -A "$data"), moved [$(moved)]"
echo "a share the rule refuses fails the install; collection.txt stays as it was"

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
# It reads the product code from the 64-bit view whatever cmd runs it (a
# 32-bit deployment agent's reads the 32-bit view otherwise): Wine here has
# no 32-bit cmd to show it, so its query is read.
grep -qF 'query HKLM\Software\collection /v ProductCode /reg:64' "$deploy/uninstall.cmd" ||
  fail "uninstall.cmd reads the product code without /reg:64"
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
