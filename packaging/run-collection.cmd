@echo off
rem run-collection.cmd: runs collection.exe from this file's folder, in the data
rem folder %ProgramData%\collection, where it writes collection.txt, with only
rem Windows' own folders on PATH.
rem Exit status: 2 when this wrapper cannot start the command (no collection.exe
rem beside it, no data folder, or a link in its place); 3 when the run
rem succeeded but collection.txt could not be copied to the drop share;
rem otherwise collection.exe's own.
setlocal
rem This file's folder, read before the current folder changes: %~0 may name
rem the file relative to it.
set "here=%~dp0"
set "data=%ProgramData%\collection"
if not exist "%here%collection.exe" exit /b 2
if not exist "%data%\" exit /b 2
rem A junction or symbolic link in place of the folder would send the file
rem elsewhere; its attributes then hold "l", a reparse point.
for %%I in ("%data%") do set "attributes=%%~aI"
if not "%attributes:l=%"=="%attributes%" exit /b 2
cd /d "%data%"
rem Checked by where it is, not by cd's status: Wine 8's cmd runs what
rem follows "||" even after a cd that succeeded. The link check again, now
rem that cmd holds the folder as its current one: a folder swapped for a
rem link between the first check and cd is refused here. What remains: one
rem who may delete or rename the data folder can swap it for a link before
rem cd and back after it; the package's ACL, under which only SYSTEM and
rem Administrators may change the folder, closes that (untried on Windows).
if /i not "%CD%"=="%data%" exit /b 2
for %%I in ("%CD%") do set "attributes=%%~aI"
if not "%attributes:l=%"=="%attributes%" exit /b 2
rem collection.exe runs the first powershell on PATH; as SYSTEM that is the
rem machine's PATH, where a folder others can write to may come first.
set "PATH=%SystemRoot%\System32\WindowsPowerShell\v1.0;%SystemRoot%\System32;%SystemRoot%"
"%here%collection.exe"
rem Any other status than 0 (a stopped run's is negative) ends here.
if not "%ERRORLEVEL%"=="0" exit /b %ERRORLEVEL%
rem After a run that succeeded, a copy to the drop share the package was
rem given (SHARE), which only administrators can set: never from the
rem environment. A failed run copies nothing, so the share keeps the last
rem good file.
set "share="
for /f "tokens=1,2,*" %%A in ('"%SystemRoot%\System32\reg.exe" query HKLM\Software\collection /v Share /reg:64 2^>nul') do (
  if /i "%%A"=="Share" set "share=%%C"
)
if not defined share exit /b 0
if "%share:~-1%"=="\" set "share=%share:~0,-1%"
rem Written under a name of its own first, then renamed over the host's
rem file, so that a reader of the share never sees half a file.
set "partial=%share%\%COMPUTERNAME%.txt.%RANDOM%%RANDOM%.partial"
copy /b /y collection.txt "%partial%" >nul 2>&1
if errorlevel 1 goto copy_failed
move /y "%partial%" "%share%\%COMPUTERNAME%.txt" >nul 2>&1
if errorlevel 1 goto copy_failed
exit /b 0
:copy_failed
del /f /q "%partial%" >nul 2>&1
exit /b 3
