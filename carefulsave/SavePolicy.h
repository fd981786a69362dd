#pragma once

// The careful save's promise: whatever fails, the power included, the file under the name holds
// its old bytes or the new ones, and it stays the file it was, with everything it carries.

#include "carefulsave/FileSystem.h"
#include "carefulsave/OpenFile.h"

#include <span>
#include <string>

// Puts the bytes into the file of that name in the current directory as careful editors save:
//
// - A plain file of the user's own that a new file could stand in for without any other change
//   (one name only, not reached through a link, a group the user may give, no extended
//   attributes or ACL, no inode flags a new file would lack) is replaced: the bytes go to a new
//   file beside it, which is flushed and renamed over it, so it holds the old bytes or the new
//   ones whatever happens.
// - Every other file is rewritten in place, through the descriptor the kernel gave when it
//   opened the name, following links by its own rules: the bytes are written over its start
//   and flushed before it is cut to their length. So is a file beside which no new file fits,
//   or one that cannot be renamed over (a file mounted onto the name).
// - A missing file is made anew through a new file renamed into place.
//
// The first save of a run that takes effect in a directory also removes what a save killed
// half-way left there: new files beside the name that no save holds any more.
//
// Throws FileError; the file then holds its old bytes or, when the in-place rewrite failed
// part way, as many of the new ones as were written.
void saveCarefully(FileSystem& fileSystem, const std::string& name,
                   std::span<const unsigned char> bytes);

// How far a save got. Once the new bytes stand under the name (renamed into place, or written
// whole over the old ones), the save has taken effect: a later failure, of a flush say, only
// puts its lasting through a power cut in doubt.
struct SaveProgress {
    bool written = false;
};

void saveCarefully(FileSystem& fileSystem, const std::string& name,
                   std::span<const unsigned char> bytes, SaveProgress& progress);

enum class InPlace { allowed, refused };

// The same for a file that the caller has opened under the name (openByName, for reading and
// writing) and already proved to be the one under it: the save works from that descriptor, so
// that it concerns the very file that was checked, locked and read. It is replaced only when the
// name still leads to it. With in-place rewriting refused, a file that cannot be replaced is left
// alone and false returned. Closes the file. Throws FileError.
bool saveThrough(FileSystem& fileSystem, const std::string& name, OpenFile& file,
                 std::span<const unsigned char> bytes, SaveProgress& progress,
                 InPlace inPlace = InPlace::allowed);
