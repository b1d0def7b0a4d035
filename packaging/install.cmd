@echo off
rem install.cmd: installs collection from the package beside this file, silently
rem and without restarting, then registers its daily task from the installed
rem collection-task.xml (replacing one that exists). For tools that deploy a
rem command line. The log: %TEMP%\collection-install.log.
rem Exit status: Windows Installer's own (0; 3010 or 1641 when a restart is
rem needed to finish, the task registered too; any other, such as 1603, when
rem nothing was installed), or this file's own, which have bit 29 set so that
rem no Windows code is one of them:
rem   536870913 (0x20000001)  not exactly one collection-*-x64.msi beside this file
rem   536870914 (0x20000002)  installed, but the task could not be registered
setlocal
set "system=%SystemRoot%\System32"
set "programs=%ProgramW6432%"
if not defined programs set "programs=%ProgramFiles%"
set "msi="
set "count=0"
rem The pattern unquoted, from this file's folder: a path with blanks needs
rem no quotes then.
pushd "%~dp0"
for %%F in (collection-*-x64.msi) do (
  set "msi=%%~fF"
  set /a count+=1
)
popd
if not "%count%"=="1" exit /b 536870913
start "" /wait "%system%\msiexec.exe" /i "%msi%" /qn /norestart /l*v "%TEMP%\collection-install.log"
set "status=%ERRORLEVEL%"
if not "%status%"=="0" if not "%status%"=="3010" if not "%status%"=="1641" exit /b %status%
"%system%\schtasks.exe" /Create /TN collection /XML "%programs%\collection\collection-task.xml" /F >nul
if errorlevel 1 exit /b 536870914
exit /b %status%
