@echo off
rem run-collection.cmd: runs collection.exe from this file's folder, in the data
rem folder %ProgramData%\collection, where it writes collection.txt.
rem Exit status: 2 when this wrapper cannot start the command (no collection.exe
rem beside it, or no data folder); otherwise collection.exe's own (0 or 1).
setlocal
set "data=%ProgramData%\collection"
if not exist "%~dp0collection.exe" exit /b 2
if not exist "%data%\" exit /b 2
cd /d "%data%"
rem Checked by where it is, not by its status: some cmd.exe versions get
rem "||" after cd wrong.
if /i not "%CD%"=="%data%" exit /b 2
"%~dp0collection.exe"
exit /b %ERRORLEVEL%
