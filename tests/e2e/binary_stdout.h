#pragma once

// Puts standard output in binary mode, so bytes are written as they are (no
// LF to CR LF translation on Windows).
void setBinaryStdout();
