#pragma once

// What collection-task does: the daily run (collection.exe in the data
// folder, the push to the drop share, the run's record) and the steps the
// package runs as SYSTEM in its place, so that no command file does.

namespace task {

// The daily task's run. Its status: 0; collection.exe's own when that is
// not 0; 2 when collection.exe could not be started; 3 when it succeeded
// but collection.txt could not be copied to the share.
int DailyRun();

// The run's record as one line of JSON (document::SummaryLine), for Intune
// Remediations' detection script: 0 when the host is healthy
// (SummaryHealthy), 1 otherwise or when the record cannot be read. It
// starts nothing and writes nothing.
int Summary();

// The share the package was given, against the rule the run applies: 0
// when there is none or it is taken, 3 when it is refused.
int CheckShare();

// The data folder made the package's, at install, upgrade and repair
// (platform::PrepareDataFolder), what was found and done printed and kept
// in the registry (LastPrepareTime, LastPrepareMessage): 0, or 2 when what
// stands there cannot be moved aside or the folder cannot be made.
int PrepareDataFolder();

// The daily task registered from the installed definition, then deleted:
// so that it is gone whether or not it was there. The deletion's status.
int DeleteTask();

}  // namespace task
