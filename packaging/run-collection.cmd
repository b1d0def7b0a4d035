@echo off
rem run-collection.cmd: runs collection.exe from this file's folder, in the data
rem folder %ProgramData%\collection, where it writes collection.txt.
rem Exit status: 2 when this wrapper cannot start the command (no collection.exe
rem beside it, or no data folder); otherwise collection.exe's own (0 or 1).
setlocal
if not exist "%~dp0collection.exe" exit /b 2
cd /d "%ProgramData%\collection" || exit /b 2
"%~dp0collection.exe"
exit /b %ERRORLEVEL%
