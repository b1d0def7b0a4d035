#pragma once

// A folder of files read as untrusted input: its entries, and one file's
// bytes, never through a link.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/read_loop.h"

namespace platform {

struct FolderEntry {
    // UTF-8; on POSIX the bytes as they are; on Windows an unpaired
    // surrogate kept as base::utf8::FromUtf16Exact writes it, so that the
    // name opens again (ReadPlainFile).
    std::string name;
    bool regularFile;                      // a plain file, not a link, folder or device
    std::optional<std::int64_t> modified;  // seconds since 1970-01-01 UTC; none when `error` says why
    // Why nothing could be learnt of the entry (the system's text); then it
    // is not a regular file and has no time.
    std::optional<base::Error> error = std::nullopt;
};

// The entries of `folder`, in no particular order, without "." and "..",
// nor an entry that went between the listing and the look at it. Where each
// entry is looked at on its own (POSIX), up to `threads` threads look. The
// error is the system's text.
std::expected<std::vector<FolderEntry>, base::Error> ListFolder(const std::string& folder, unsigned threads = 1);

// The bytes of the plain file `folder`/`name` into `out`, opened without
// following a link in its place: a link, folder or device is refused, and so
// is a file of more than `limit` bytes (FileTooLarge), before more than
// `limit` + 1 of them are read. With `owner`, the plain file's owner too,
// read from the same handle before its bytes: on Windows the account that
// created it, as DOMAIN\NAME (the SID's text where no name is known), or
// nothing where it cannot be read; on POSIX always nothing, since a share
// mounted there shows the mount's owner, not the Windows account that wrote
// the file.
// Failures carry their kind: kTooLarge, kNotFound, kRefused (a link,
// folder or device), and on Windows kBusy for a file another program held
// without sharing it through five opens 25 to 100 ms apart (a virus
// scanner holds a new file for a moment, as SQLite's os_win.c knows).
std::optional<base::Error> ReadPlainFile(const std::string& folder, const std::string& name, std::size_t limit,
                                         std::string& out, std::optional<std::string>* owner = nullptr);

// The plain file at `path` (one the user named: a link to a file is
// followed) handed to `piece` a read at a time, each at most `pieceSize`
// bytes, in order; a folder, device or pipe is refused before anything is
// read. `piece` returns false to stop early. The error is the system's text.
std::optional<base::Error> ReadFileInPieces(const std::string& path, std::size_t pieceSize,
                                            const std::function<bool(std::string_view)>& piece);

}  // namespace platform
